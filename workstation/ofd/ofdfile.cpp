/*
 * Unpacks an OFD package into a folder on disk and builds the document and signature objects that
 * the scene draws from. open() runs the steps in order: extraction, then OFD.xml into a list of
 * document bodies, then for each body the document followed by its signature list. Failures in the
 * first two steps end the call with an error text, while a document or signature that cannot be
 * read is left out. The static functions at the end turn a signed value into a stamp picture: they
 * cut an embedded ZIP package out of its bytes and draw that through a scene, and so another
 * OfdFile, of its own.
 */
#include "ofdfile.h"

#include "ofddocument.h"
#include "ofdgraphicsscene.h"
#include "ofdpackage.h"
#include "ofdpage.h"
#include "boundedxml.h"
#include "package.h"
#include "picturebounds.h"
#include "usertempdirs.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QXmlStreamReader>

#include <cmath>

using namespace OfdXml;

namespace {

// Cleared once the first package of the run has removed what ended runs left in the cache.
bool firstFileOfRun = true;

// One name serves the cleanup at the first package, the unpacking folder and the folder for a seal
// package, so abandoned folders of both kinds are found under the same parent.
const QString cacheName = QStringLiteral("ofd_cache");

// Rounds halves up and never goes below one pixel, as an image needs a positive size: 2.5 gives 3,
// 0.3 gives 1, and a negative length also gives 1.
int roundedPixels(double length)
{
    return qMax(1, int(std::floor(length + 0.5)));
}

// The first four parts between spaces; more are not looked at.
QRectF stampBoundary(const QString &text)
{
    double values[4];
    int count = 0;
    for (int at = 0; at < text.size() && count < 4;) {
        const int space = text.indexOf(QLatin1Char(' '), at);
        const int end = space < 0 ? text.size() : space;
        // Runs of spaces leave empty parts, which are skipped: "10 20  30 40 50" gives 10, 20, 30,
        // 40 and stops. A part that is no number counts as 0.
        if (end > at)
            values[count++] = text.midRef(at, end - at).toDouble();
        at = end + 1;
    }
    // Fewer than four parts give a null rectangle; addSealStamps passes over such a stamp because
    // its width and height are 0.
    return count < 4 ? QRectF() : QRectF(values[0], values[1], values[2], values[3]);
}

} // namespace

OfdFile::OfdFile(QObject *parent) : QObject(parent)
{
    if (firstFileOfRun) {
        // Only folders no live reader holds: another window or program of the user's may be
        // showing a package unpacked there.
        const QString cache = cacheDir();
        if (!cache.isEmpty())
            vorn::RunFolder::removeAbandoned(cache);
        firstFileOfRun = false;
    }
}

OfdFile::~OfdFile()
{
    clear();
}

QString OfdFile::cacheDir()
{
    return vorn::userTempDir(cacheName);
}

void OfdFile::clear()
{
    // The documents are also QObject children of this reader; deleting them here takes them off
    // its child list, so ~QObject does not delete them a second time.
    qDeleteAll(m_documents);
    m_documents.clear();
    // Signatures are plain structs without a parent, so this is where they are freed. Pointers
    // handed out by signatures() end here.
    for (const QList<OfdSignature *> &signatures : qAsConst(m_signatures))
        qDeleteAll(signatures);
    m_signatures.clear();
    m_bodies.clear();
    m_documentFiles.clear();
    m_partsRead = OfdResourceFiles();
    m_filePath.clear();
    m_signaturesLoc.clear();
    m_errorString.clear();
}

OfdDocument *OfdFile::document(int index) const
{
    // An index out of range gives null, which is also how the scene learns that a package opened
    // without any usable document.
    return index >= 0 && index < m_documents.size() ? m_documents.at(index) : nullptr;
}

QString OfdFile::joined(const QString &folder, const QString &location) const
{
    return OfdPackage::join(m_tempDir, folder, location);
}

// The lists below are appended to, not replaced, so use a new object for each package, as
// OfdGraphicsScene::loadFile does.
bool OfdFile::open(const QString &path)
{
    m_filePath = path;
    if (!unzipPackage(path) || !parseOfdXml())
        return false;
    // A package may hold several documents; those that cannot be loaded are left out, and so is
    // one named again (it would be the same document).
    for (const auto &body : qAsConst(m_bodies)) {
        const QString path = joined(m_tempDir, body.first);
        if (m_documentFiles.contains(path))
            continue;
        // Noted before loading, so that a file which fails to load is not tried again when a later
        // body names it.
        m_documentFiles.insert(path);
        auto *document = new OfdDocument(this);
        if (!document->load(path, m_tempDir, &m_partsRead)) {
            delete document;
            continue;
        }
        m_documents.append(document);
        QList<OfdSignature *> signatures;
        if (!body.second.isEmpty())
            parseSignatures(joined(m_tempDir, body.second), document, &signatures);
        // Appended even when empty: the index in m_signatures must stay the same as in
        // m_documents, or stamps would appear on another document's pages.
        m_signatures.append(signatures);
    }
    return true;
}

bool OfdFile::unzipPackage(const QString &path)
{
    // This trial opening supplies the system's own reason, such as a missing file, before any
    // folder is made.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorString = QStringLiteral("无法打开文件: %1").arg(file.errorString());
        return false;
    }
    file.close();
    m_unpacked = std::make_unique<vorn::RunFolder>(cacheName, QStringLiteral("ofd_temp_"));
    m_tempDir = m_unpacked->path();
    if (m_tempDir.isEmpty()) {
        m_errorString = QStringLiteral("无法创建临时目录");
        return false;
    }
    // The bounded reader checks declared sizes and inflation before anything is written.
    Xlsx::detail::PackageReader reader(OfdPackage::readerLimits());
    if (!reader.open(path)) {
        qWarning() << "OFD包无法读取:" << reader.errorString();
        m_errorString = QStringLiteral("无法读取ZIP文件");
        return false;
    }
    // A missing or unwritten OFD.xml is not noticed here; parseOfdXml reports it when it opens the
    // file.
    for (int i = 0; i < reader.count(); ++i)
        OfdPackage::extractEntry(reader, i, m_tempDir); // entries that cannot be written are left out
    return true;
}

bool OfdFile::parseOfdXml()
{
    Part part(m_tempDir + QStringLiteral("/OFD.xml"));
    if (!part.opened()) {
        m_errorString = QStringLiteral("无法读取OFD.xml: %1").arg(part.openError());
        return false;
    }
    // Element names paired with the members that take their text. With several bodies the members
    // keep the last value read, while m_bodies keeps the root and signature list of each body.
    const QList<QPair<const char *, QString *>> texts = {
        {"DocID", &m_docId},       {"Title", &m_title},     {"Author", &m_author},
        {"CreationDate", &m_creationDate}, {"ModDate", &m_modDate}, {"Creator", &m_creator},
        {"DocRoot", &m_docRoot},   {"Signatures", &m_signaturesLoc}};
    Reader &reader = part.reader();
    while (nextStart(reader)) {
        if (isStart(reader, "OFD")) {
            m_version = attribute(reader, "Version");
            m_docType = attribute(reader, "DocType");
            continue;
        }
        if (isStart(reader, "DocBody")) {
            if (reader.take(1))
                m_bodies.append(QPair<QString, QString>());
            continue;
        }
        for (const auto &text : texts) {
            if (isStart(reader, text.first)) {
                *text.second = elementText(reader);
                // Text found before any DocBody still needs an entry to go into, as last() must
                // not be called on an empty list.
                if (m_bodies.isEmpty())
                    m_bodies.append(QPair<QString, QString>());
                // The member's address tells which element was read, so the two locations are also
                // stored with the body being read. Bodies with roots A and B leave both in
                // m_bodies, but only B in m_docRoot.
                if (text.second == &m_docRoot)
                    m_bodies.last().first = m_docRoot;
                else if (text.second == &m_signaturesLoc)
                    m_bodies.last().second = m_signaturesLoc;
                break;
            }
        }
    }
    part.finish();
    // The loop also ends on malformed XML, so the error is looked at afterwards. Bodies read up to
    // that point are not used, because open() then returns false.
    if (reader.hasError()) {
        m_errorString = QStringLiteral("XML解析错误: %1").arg(reader.errorString());
        return false;
    }
    return true;
}

// The result does not affect the document: open() ignores it and keeps whatever signatures were
// gathered.
bool OfdFile::parseSignatures(const QString &path, const OfdDocument *document, QList<OfdSignature *> *signatures)
{
    if (!m_partsRead.admit(path, document))
        return false;
    Part part(path);
    if (!part.opened()) {
        qDebug() << "无法打开Signatures.xml:" << path;
        return false;
    }
    // Locations in the list are resolved against the folder of the list itself, not the package's
    // root.
    const QString folder = QFileInfo(path).absolutePath();
    Reader &reader = part.reader();
    while (nextStart(reader)) {
        if (!isStart(reader, "Signature"))
            continue;
        // Counts signatures actually read; entries whose file could not be opened do not use up
        // the limit.
        if (signatures->size() >= maxSignatures) {
            qWarning() << "签名过多，只读取前" << maxSignatures << "个";
            break;
        }
        const QString baseLoc = attribute(reader, "BaseLoc");
        // A signature file named again would give the same signature.
        const QString signature = baseLoc.isEmpty() ? QString() : joined(folder, baseLoc);
        if (!baseLoc.isEmpty() && m_partsRead.admit(signature, document))
            parseSignature(signature, intAttribute(reader, "ID"), attribute(reader, "Type"), signatures);
    }
    part.finish();
    return true;
}

// Appends one signature, owned by the list from then on, or nothing when the file does not open.
// Broken XML still yields a signature with the fields read before the error.
bool OfdFile::parseSignature(const QString &path, int id, const QString &type, QList<OfdSignature *> *signatures)
{
    Part part(path);
    if (!part.opened()) {
        qDebug() << "无法打开Signature.xml:" << path;
        return false;
    }
    auto *signature = new OfdSignature;
    signature->id = id;
    signature->type = type;
    signature->filePath = path;
    const QString folder = QFileInfo(path).absolutePath();
    Reader &reader = part.reader();
    while (nextStart(reader)) {
        if (isStart(reader, "Provider")) {
            signature->providerName = attribute(reader, "ProviderName");
        } else if (isStart(reader, "SignatureMethod")) {
            signature->signatureMethod = elementText(reader);
        } else if (isStart(reader, "SignatureDateTime")) {
            signature->signatureDateTime = elementText(reader);
        } else if (isStart(reader, "StampAnnot") && reader.take(1)) {
            OfdStampAnnot stamp;
            stamp.id = intAttribute(reader, "ID");
            stamp.pageRef = intAttribute(reader, "PageRef");
            stamp.boundary = stampBoundary(attribute(reader, "Boundary"));
            signature->stamps.append(stamp);
        } else if (isStart(reader, "SignedValue")) {
            signature->signedValue = elementText(reader);
            // The element holds a location, not the value itself. The joined path is what
            // loadSealImage later opens, and it is part of the scene's key for reusing seal
            // pictures.
            signature->signedValuePath = joined(folder, signature->signedValue);
        }
    }
    part.finish();
    signatures->append(signature);
    qDebug() << "解析签名: ID=" << id << "类型=" << type << "提供者=" << signature->providerName << "印章数="
             << signature->stamps.size();
    return true;
}

// ---------------------------------------------------------------- seal pictures

QPixmap OfdFile::loadSealImage(const QString &signedValuePath, const QSizeF &size)
{
    // A null pixmap stands for every failure in this function; addSealStamps logs it and goes on
    // to the next stamp.
    QFile file(signedValuePath);
    if (signedValuePath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QPixmap();
    const QByteArray bytes = file.readAll();
    // An electronic seal signature is a DER SEQUENCE.
    if (bytes.size() < 4 || quint8(bytes.at(0)) != 0x30)
        return QPixmap();
    const QByteArray package = findSealPackage(bytes, 0, bytes.size());
    if (!package.isEmpty())
        return renderSealPackage(package, size);
    // Bounded as every picture from outside is before Qt decodes it: SVG pictures within the bounds
    // of the XML of an OFD part (Qt's SVG reader holds none of its own), then the picture's claim.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray kind = reader.format().toLower();
    if (kind == "svgz" || (kind == "svg" && !Xlsx::XmlBounds().check(bytes).ok())) {
        qWarning() << "印章图片未读取（SVG）" << signedValuePath;
        return QPixmap();
    }
    const vorn::PictureClaim claim = vorn::claimOfPicture(reader, bytes);
    if (!claim.within()) {
        qWarning() << "印章图片超出上限，未读取" << signedValuePath << claim.size;
        return QPixmap();
    }
    const QImage picture = reader.read();
    if (picture.isNull())
        return QPixmap();
    return QPixmap::fromImage(picture.scaled(roundedPixels(size.width()), roundedPixels(size.height()),
                                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QByteArray OfdFile::findSealPackage(const QByteArray &bytes, int start, int length)
{
    // Each call starts with fresh limits; the nested calls share this one object.
    OfdSealSearch search;
    return findSealPackage(bytes, start, length, search, 0);
}

namespace {

// Reads four bytes from i, so the caller must keep i + 3 inside the data.
bool signatureAt(const QByteArray &bytes, int i, char third, char fourth)
{
    return bytes.at(i) == 'P' && bytes.at(i + 1) == 'K' && bytes.at(i + 2) == third && bytes.at(i + 3) == fourth;
}

// The length of a DER OCTET STRING whose tag is at i, with its header size; false for none.
bool octetLength(const QByteArray &bytes, int i, int end, int *length, int *header)
{
    // The caller guarantees that i + 1 is inside the range; the longer forms check their own extra
    // bytes. 04 40 gives length 64 and header 2, 04 81 C8 gives 200 and 3, and 04 82 01 F4 gives
    // 500 and 4.
    const quint8 first = quint8(bytes.at(i + 1));
    if (first < 0x80) {
        *length = first;
        *header = 2;
    } else if (first == 0x81 && i + 2 < end) {
        *length = quint8(bytes.at(i + 2));
        *header = 3;
    } else if (first == 0x82 && i + 3 < end) {
        *length = (quint8(bytes.at(i + 2)) << 8) | quint8(bytes.at(i + 3));
        *header = 4;
    } else {
        // Indefinite lengths (0x80) and those of three or more length bytes are not entered as
        // nested ranges, but the plain scan of the range around them still covers their bytes.
        return false;
    }
    return true;
}

} // namespace

QByteArray OfdFile::findSealPackage(const QByteArray &bytes, int start, int length, OfdSealSearch &search,
                                    int depth)
{
    const int count = bytes.size();
    // Added in 64 bits, as start + length could overflow an int, then cut to the data's real end.
    const int end = int(qMin(qint64(start) + length, qint64(count)));
    // Nested ranges may overlap without end in crafted data: the search as a whole looks at a
    // bounded number of bytes.
    search.work += qMax(0, end - start);
    // The outermost range counts towards the work but is itself never refused, so a large value
    // still gets its one plain scan.
    if (depth > 0 && search.work > OfdSealSearch::maxWork)
        return QByteArray();
    search.searched.insert(qMakePair(start, length));
    for (int i = qMax(start, 0); i < end - 4; ++i) {
        // The bytes P K 3 4 open a ZIP local file header, and P K 5 6 the end of central directory
        // record.
        if (!signatureAt(bytes, i, 3, 4))
            continue;
        for (int j = i + 4; j < end - 4; ++j) {
            // The end record is 22 bytes long without its comment. A header at 100 and an end
            // record at 900 give mid(100, 822), which is bytes 100 to 921; mid() stops at the end
            // of the data if fewer remain.
            if (signatureAt(bytes, j, 5, 6))
                return bytes.mid(i, j + 22 - i);
        }
        // Without an end record, everything from the header to the end of the range is returned,
        // and the package reader decides whether it can be opened.
        return bytes.mid(i, end - i);
    }
    if (depth >= OfdSealSearch::maxDepth)
        return QByteArray();
    // Each offset is tried as an OCTET STRING tag without following the DER structure, so a chance
    // 0x04 inside other data can start a nested search too. The limits on size, depth and work
    // keep that bounded.
    for (int i = qMax(start, 0); i < end - 2; ++i) {
        if (quint8(bytes.at(i)) != 0x04)
            continue;
        int inner = 0;
        int header = 0;
        if (!octetLength(bytes, i, end, &inner, &header))
            continue;
        // A nested range must hold more than 100 bytes and lie wholly inside the current one. As
        // its header is left out, each level is shorter than the one above.
        if (inner <= 100 || inner >= count || qint64(i) + header + inner > end)
            continue;
        // A range searched before found nothing then and would find nothing now.
        if (search.searched.contains(qMakePair(i + header, inner)))
            continue;
        const QByteArray found = findSealPackage(bytes, i + header, inner, search, depth + 1);
        if (!found.isEmpty())
            return found;
    }
    return QByteArray();
}

QPixmap OfdFile::renderSealPackage(const QByteArray &package, const QSizeF &size)
{
    // Declared before the scene so that it is destroyed after it: the folder outlives the reader
    // working on seal.ofd.
    const vorn::RunFolder run(cacheName, QStringLiteral("ofd_seal_temp_"));
    const QString folder = run.path();
    if (folder.isEmpty())
        return QPixmap();
    const QString path = folder + QStringLiteral("/seal.ofd");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "打开seal.ofd失败" << path;
        return QPixmap();
    }
    file.write(package);
    // Closing writes out what is buffered, so the scene reads the whole file.
    file.close();

    OfdGraphicsScene scene;
    // Seal mode draws no stamps of its own, so a seal package that carries itself ends here.
    scene.setSealMode(true);
    // Loading shows the first page at once, and showPage adds the white paper and stamps when seal
    // mode is off, so the mode must be set before this call.
    if (!scene.loadFile(path))
        return QPixmap();
    const int w = roundedPixels(size.width());
    const int h = roundedPixels(size.height());
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. The transparent fill lets the signed page show through
    // wherever the seal draws nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The whole page is stretched to the stamp's box, even when the proportions differ.
    scene.render(&painter, QRectF(0, 0, w, h), scene.sceneRect(), Qt::IgnoreAspectRatio);
    painter.end();
    return QPixmap::fromImage(image);
}
