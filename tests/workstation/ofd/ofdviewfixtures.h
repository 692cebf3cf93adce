/*
 * Builds the XML parts of small OFD packages as UTF-8 bytes. The page builders nest: object
 * strings go into a page's content, and package() joins the contents with the document, resource
 * and root parts into a list of names and bytes that OfdTest::makeZip can write. IDs and paths
 * have to agree across parts, because each builder writes its references as plain text. Arguments
 * are inserted unescaped, so markup passes through and literal text must already be valid XML. The
 * signature parts are separate: a caller adds them and supplies a root part that names them.
 */
#pragma once

// Hand-written OFD packages for the viewer's tests: parts built from small strings, zipped as
// they are, and the DER signature values that carry a seal package.
#include "ofdtestsupport.h"

namespace OfdViewFixture {

inline QByteArray ofdXml(const QString &docRoot = "Doc_0/Document.xml", const QString &signatures = QString())
{
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\" "
                  "Version=\"1.1\" DocType=\"OFD\"><ofd:DocBody><ofd:DocInfo><ofd:DocID>abc</ofd:DocID>"
                  "<ofd:Title>标题</ofd:Title></ofd:DocInfo><ofd:DocRoot>" + docRoot + "</ofd:DocRoot>";
    // An empty path omits the element altogether, which is how package() gets an unsigned root
    // part.
    if (!signatures.isEmpty())
        xml += "<ofd:Signatures>" + signatures + "</ofd:Signatures>";
    return (xml + "</ofd:DocBody></ofd:OFD>").toUtf8();
}

// A document of pages with the given IDs (content in Pages/Page_<id>/Content.xml), 100 x 100 mm.
inline QByteArray documentXml(const QList<int> &pageIds, const QString &common = QString())
{
    QString xml = "<ofd:Document xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:CommonData>"
                  "<ofd:PageArea><ofd:PhysicalBox>0 0 100 100</ofd:PhysicalBox></ofd:PageArea>"
                  "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes><ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>"
                  + common + "</ofd:CommonData><ofd:Pages>";
    // Both %1 markers take the same id: 3 gives ID 3 and Pages/Page_3/Content.xml, the name
    // package() stores under Doc_0.
    for (int id : pageIds)
        xml += QString("<ofd:Page ID=\"%1\" BaseLoc=\"Pages/Page_%1/Content.xml\"/>").arg(id);
    return (xml + "</ofd:Pages></ofd:Document>").toUtf8();
}

// The head goes before ofd:Content, so it can hold page-level elements; the objects all share one
// layer.
inline QByteArray contentXml(const QString &objects, const QString &head = QString())
{
    return ("<ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\">" + head + "<ofd:Content><ofd:Layer ID=\"1\">" + objects
            + "</ofd:Layer></ofd:Content></ofd:Page>")
        .toUtf8();
}

// A filled rectangle in one colour over the given box (mm).
inline QString filledRect(int id, const QRectF &box, const QString &rgb)
{
    // The path repeats only the width and height, since its coordinates start at the corner of
    // Boundary. A 30 x 40 box at (10, 20) gives Boundary 10 20 30 40 and a path through 30 0, 30
    // 40 and 0 40.
    return QString("<ofd:PathObject ID=\"%1\" Boundary=\"%2 %3 %4 %5\" Fill=\"true\" Stroke=\"false\">"
                   "<ofd:FillColor Value=\"%6\"/><ofd:AbbreviatedData>M 0 0 L %4 0 L %4 %5 L 0 %5 C</ofd:AbbreviatedData>"
                   "</ofd:PathObject>")
        .arg(id)
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height())
        .arg(rgb);
}

inline QString textObject(int id, const QRectF &box, const QString &text, const QString &attributes = QString())
{
    // Attributes and text are filled in by one arg call, so a marker such as %7 inside the
    // attributes is not replaced by the text. Font 1 has to be declared in a resource part by the
    // caller.
    return QString("<ofd:TextObject ID=\"%1\" Boundary=\"%2 %3 %4 %5\" Font=\"1\" Size=\"5\" %6>"
                   "<ofd:TextCode X=\"0\" Y=\"5\">%7</ofd:TextCode></ofd:TextObject>")
        .arg(id)
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height())
        .arg(attributes, text);
}

inline QByteArray resXml(const QString &content)
{
    return ("<ofd:Res xmlns:ofd=\"http://www.ofdspec.org/2016\" BaseLoc=\"Res\">" + content + "</ofd:Res>").toUtf8();
}

// A package of pages: ID i + 1 for the content at index i.
inline OfdTest::Entries package(const QList<QByteArray> &contents, const QString &common = QString(),
                                const QString &publicRes = QString(), const QString &documentRes = QString())
{
    QList<int> ids;
    for (int i = 0; i < contents.size(); ++i)
        ids << i + 1;
    OfdTest::Entries entries{{"OFD.xml", ofdXml()},
                             {"Doc_0/Document.xml", documentXml(ids, common)},
                             {"Doc_0/PublicRes.xml", resXml(publicRes)},
                             {"Doc_0/DocumentRes.xml", resXml(documentRes)}};
    for (int i = 0; i < contents.size(); ++i)
        entries << qMakePair(QString("Doc_0/Pages/Page_%1/Content.xml").arg(i + 1), contents.at(i));
    return entries;
}

// Lengths must lie between 0 and 65535, as two length bytes are the longest form written.
inline QByteArray derLength(int length)
{
    QByteArray bytes;
    if (length < 0x80) {
        bytes.append(char(length));
    } else if (length < 0x100) {
        bytes.append(char(0x81)).append(char(length));
    } else {
        // High byte first: 300 becomes 82 01 2C.
        bytes.append(char(0x82)).append(char(length >> 8)).append(char(length & 0xff));
    }
    return bytes;
}

// A DER SEQUENCE holding one OCTET STRING of the given content, as a seal signature carries its
// seal's package.
inline QByteArray derSealValue(const QByteArray &content)
{
    // The inner value is built first because the outer length also counts its tag and length
    // bytes. For 200 bytes of content the result starts 30 81 CB 04 81 C8, with 203 = 1 + 2 + 200.
    QByteArray octets = QByteArray(1, 0x04) + derLength(content.size()) + content;
    return QByteArray(1, 0x30) + derLength(octets.size()) + octets;
}

inline QByteArray signaturesXml(const QString &baseLoc = "Sign_0/Signature.xml")
{
    // The second signature has no BaseLoc, so it points to no signature part.
    return ("<ofd:Signatures xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:MaxSignId>1</ofd:MaxSignId>"
            "<ofd:Signature ID=\"1\" Type=\"Seal\" BaseLoc=\"" + baseLoc + "\"/><ofd:Signature ID=\"2\" Type=\"Seal\"/>"
            "</ofd:Signatures>")
        .toUtf8();
}

inline QByteArray signatureXml(const QString &stamps, const QString &signedValue = "SignedValue.dat")
{
    QString xml = "<ofd:Signature xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:SignedInfo>"
                  "<ofd:Provider ProviderName=\"测试签章\"/><ofd:SignatureMethod>1.2.156.10197.1.501</ofd:SignatureMethod>"
                  "<ofd:SignatureDateTime>20240101000000Z</ofd:SignatureDateTime>" + stamps + "</ofd:SignedInfo>";
    // An empty name yields a signature without a SignedValue element.
    if (!signedValue.isEmpty())
        xml += "<ofd:SignedValue>" + signedValue + "</ofd:SignedValue>";
    return (xml + "</ofd:Signature>").toUtf8();
}

} // namespace OfdViewFixture
