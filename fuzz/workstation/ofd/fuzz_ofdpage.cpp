// One page's content file (Content.xml) in a package that is otherwise sound: a template page, a
// font, a picture and a signature with a stamp on the page, so that mutations reach the page
// model, every graphic item and the scene rather than the zip.
#include "ofdfuzzing.h"

#include <QBuffer>
#include <private/qzipwriter_p.h>

namespace {

// Goes into the root element of each part that package() writes itself; the page under test is
// stored as it comes, so the input has to declare the prefix on its own.
const char ns[] = "xmlns:ofd=\"http://www.ofdspec.org/2016\"";

// Encodes a small image in memory, so the target needs no picture file on disk. The same bytes
// serve as the page's image resource and as the tail of the stamp's signed value.
QByteArray picture()
{
    QImage image(40, 30, QImage::Format_RGB32);
    // A new QImage holds uninitialised memory; filling it gives the same PNG on every run, so one
    // input always makes the same package.
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Wraps content as the only page, with ID 1. An input reaches the fixed parts through their IDs: 2
// is the template page, 3 the font, 4 the picture. Changing one of these numbers cuts off saved
// inputs that refer to it.
QByteArray package(const QByteArray &content)
{
    QByteArray zip;
    QBuffer device(&zip);
    device.open(QIODevice::WriteOnly);
    QZipWriter writer(&device);
    writer.addFile("OFD.xml", QByteArray("<ofd:OFD ") + ns + " Version=\"1.1\" DocType=\"OFD\"><ofd:DocBody><ofd:DocInfo>"
                   "<ofd:DocID>a</ofd:DocID></ofd:DocInfo><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>"
                   "<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures></ofd:DocBody></ofd:OFD>");
    writer.addFile("Doc_0/Document.xml", QByteArray("<ofd:Document ") + ns + "><ofd:CommonData><ofd:MaxUnitID>99</ofd:MaxUnitID>"
                   "<ofd:PageArea><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea>"
                   "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes><ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>"
                   "<ofd:TemplatePage ID=\"2\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/></ofd:CommonData>"
                   "<ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages></ofd:Document>");
    writer.addFile("Doc_0/PublicRes.xml", QByteArray("<ofd:Res ") + ns + " BaseLoc=\"Res\"><ofd:Fonts><ofd:Font ID=\"3\" "
                   "FontName=\"宋体\" FamilyName=\"宋体\"/></ofd:Fonts></ofd:Res>");
    writer.addFile("Doc_0/DocumentRes.xml", QByteArray("<ofd:Res ") + ns + " BaseLoc=\"Res\"><ofd:MultiMedias><ofd:MultiMedia "
                   "ID=\"4\" Type=\"Image\"><ofd:MediaFile>pic.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias></ofd:Res>");
    writer.addFile("Doc_0/Res/pic.png", picture());
    writer.addFile("Doc_0/Tpls/Tpl_0/Content.xml", QByteArray("<ofd:Page ") + ns + "><ofd:Content><ofd:Layer ID=\"5\">"
                   "<ofd:PathObject ID=\"6\" Boundary=\"10 10 50 20\"><ofd:AbbreviatedData>M 0 0 L 50 20 C</ofd:AbbreviatedData>"
                   "</ofd:PathObject></ofd:Layer></ofd:Content></ofd:Page>");
    writer.addFile("Doc_0/Pages/Page_0/Content.xml", content);
    writer.addFile("Doc_0/Signs/Signatures.xml", QByteArray("<ofd:Signatures ") + ns + "><ofd:Signature ID=\"1\" "
                   "BaseLoc=\"Sign_0/Signature.xml\"/></ofd:Signatures>");
    // PageRef 1 is the ID that Document.xml gives the page under test, so the stamp belongs to
    // that page.
    writer.addFile("Doc_0/Signs/Sign_0/Signature.xml", QByteArray("<ofd:Signature ") + ns + "><ofd:SignedInfo>"
                   "<ofd:StampAnnot ID=\"1\" PageRef=\"1\" Boundary=\"20 20 30 30\"/></ofd:SignedInfo>"
                   "<ofd:SignedValue>Value.dat</ofd:SignedValue></ofd:Signature>");
    writer.addFile("Doc_0/Signs/Sign_0/Value.dat", QByteArray("\x30\x04\x04\x02", 4) + picture());
    // Closing writes the zip's central directory, by which a reader finds the entries, so it has
    // to come before the array is returned.
    writer.close();
    return zip;
}

} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    OfdFuzzing::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Kept in a named variable because the call below passes a bare pointer into its bytes.
    const QByteArray zip = package(FuzzTarget::bytes(data, size));
    OfdFuzzing::openPackage(FuzzTarget::write(reinterpret_cast<const uint8_t *>(zip.constData()), size_t(zip.size()),
                                              QStringLiteral("page.ofd")));
    return 0;
}
