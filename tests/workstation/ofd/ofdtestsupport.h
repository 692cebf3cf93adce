#pragma once

// Reading OFD packages back with Debian's unzip and xmllint, capturing log lines, and the start of
// every OFD test program: a runtime folder of its own (the ofd_temp folders live there), a
// GUI application for the fonts, our ImageMagick policy and a pinned default font.
#include "fontsubstitutions.h"
#include "imagemagickhelper.h"
#include "ofdpeer.h"

#include <QApplication>
#include <QDomDocument>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <private/qzipwriter_p.h>
#include <QtTest>

namespace OfdTest {

using OfdPeer::fileBytes;
using OfdPeer::runTool;

// Entry names of a zip file in archive order, as unzip lists them.
inline QStringList entries(const QString &zip)
{
    return QString::fromUtf8(runTool("unzip", {"-Z1", zip})).split('\n', Qt::SkipEmptyParts);
}

inline QByteArray part(const QString &zip, const QString &name)
{
    return runTool("unzip", {"-p", zip, name});
}

inline QDomDocument xmlPart(const QString &zip, const QString &name)
{
    QDomDocument doc;
    doc.setContent(part(zip, name));
    return doc;
}

// Whether every XML part of the package is well-formed for xmllint.
inline bool wellFormed(const QString &zip, QString *complaint)
{
    for (const QString &name : entries(zip)) {
        if (!name.endsWith(".xml"))
            continue;
        QTemporaryDir dir;
        const QString path = dir.filePath("part.xml");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(part(zip, name));
        file.close();
        int code = -1;
        QByteArray errors;
        runTool("xmllint", {"--noout", path}, &code, &errors);
        if (code != 0) {
            *complaint = name + ": " + QString::fromUtf8(errors);
            return false;
        }
    }
    return true;
}

// Elements of a DOM by qualified name, in document order.
inline QList<QDomElement> elements(const QDomDocument &doc, const QString &name)
{
    QList<QDomElement> list;
    const QDomNodeList nodes = doc.elementsByTagName(name);
    for (int i = 0; i < nodes.size(); ++i)
        list << nodes.at(i).toElement();
    return list;
}

inline void collectIds(const QDomElement &element, QList<int> *ids)
{
    if (element.hasAttribute("ID"))
        *ids << element.attribute("ID").toInt();
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        collectIds(child, ids);
}

// Every ID attribute of every XML part of the package.
inline QList<int> allIds(const QString &zip)
{
    QList<int> ids;
    for (const QString &name : entries(zip)) {
        if (name.endsWith(".xml"))
            collectIds(xmlPart(zip, name).documentElement(), &ids);
    }
    return ids;
}

using Entries = QList<QPair<QString, QByteArray>>;

// A zip of the given entries, names as they are (hostile ones included).
inline bool makeZip(const QString &path, const Entries &entries)
{
    QZipWriter zip(path);
    for (const auto &entry : entries)
        zip.addFile(entry.first, entry.second);
    zip.close();
    return zip.status() == QZipWriter::NoError;
}

// Log lines written while it lives.
class LogCapture
{
public:
    LogCapture() { previous = qInstallMessageHandler(&LogCapture::handler); instance() = this; }
    ~LogCapture() { qInstallMessageHandler(previous); instance() = nullptr; }
    QStringList lines() const { QMutexLocker lock(&mutex); return captured; }
    bool contains(const QString &text) const
    {
        for (const QString &line : lines())
            if (line.contains(text))
                return true;
        return false;
    }

private:
    static LogCapture *&instance() { static LogCapture *current = nullptr; return current; }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (LogCapture *capture = instance()) {
            QMutexLocker lock(&capture->mutex);
            capture->captured << message;
        }
    }
    QtMessageHandler previous = nullptr;
    mutable QMutex mutex;
    QStringList captured;
};

// A page of one colour with a mark, at the given resolution, saved in the format its name gives.
inline bool makePage(const QString &path, int width, int height, int xDpi, int yDpi, QColor colour = Qt::white)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    for (int y = height / 10; y < height / 4; ++y)
        for (int x = width / 10; x < width / 4; ++x)
            image.setPixel(x, y, qRgb(220, 20, 20));
    image.setDotsPerMeterX(qRound(xDpi / 0.0254));
    image.setDotsPerMeterY(qRound(yDpi / 0.0254));
    return image.save(path);
}

// A multi-page TIFF of four pages of different sizes and resolutions (the last one 200 x 100 dpi),
// each page made as its own file and joined by libtiff's own tool.
inline bool makeFourPageTiff(const QString &path)
{
    const QList<QList<int>> pages = {{600, 900, 300, 300}, {900, 600, 300, 300}, {300, 300, 150, 150}, {800, 400, 200, 100}};
    QStringList arguments;
    for (int i = 0; i < pages.size(); ++i) {
        const QList<int> &p = pages.at(i);
        const QString one = path + QString(".page%1.tif").arg(i);
        if (!makePage(one, p.at(0), p.at(1), p.at(2), p.at(3), i % 2 ? QColor(Qt::yellow) : QColor(Qt::white)))
            return false;
        arguments << one;
    }
    int code = -1;
    runTool("tiffcp", arguments + QStringList{path}, &code);
    for (const QString &one : arguments)
        QFile::remove(one);
    return code == 0;
}
// The page boxes of the four pages above.
inline QStringList fourPageBoxes()
{
    return {"0.000 0.000 50.800 76.200", "0.000 0.000 76.200 50.800", "0.000 0.000 50.800 50.800",
            "0.000 0.000 101.600 101.600"};
}

// A picture of a package as a PNG that shows page index of the source file, pixel for pixel as Qt
// reads the source: empty when it does, else what differs.
inline QString storedAsPngOf(const QByteArray &picture, const QString &source, int index = 0)
{
    if (!picture.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("not a PNG");
    const QImage stored = QImage::fromData(picture, "PNG");
    QImageReader reader(source);
    if (!reader.jumpToImage(index) && index > 0)
        return QStringLiteral("no page %1 in %2").arg(index).arg(source);
    const QImage original = reader.read();
    if (stored.isNull() || original.isNull() || stored.size() != original.size())
        return QStringLiteral("size %1x%2, not %3x%4")
            .arg(stored.width()).arg(stored.height()).arg(original.width()).arg(original.height());
    if (stored.convertToFormat(QImage::Format_RGB32) != original.convertToFormat(QImage::Format_RGB32))
        return QStringLiteral("pixels differ");
    return QString();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A white page at 200 dpi with one line of text drawn at (100, 150) px, 64 px high.
inline bool makeTextPage(const QString &path, const QString &text, int width = 1400)
{
    QImage page(width, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(7874);
    page.setDotsPerMeterY(7874);
    QPainter painter(&page);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(64);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(100, 150), text);
    painter.end();
    return page.save(path, "PNG");
}

// A BMP that states no resolution at all.
inline bool makeZeroDpiBmp(const QString &path)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::gray);
    if (!image.save(path, "BMP"))
        return false;
    QByteArray bmp = fileBytes(path);
    bmp.replace(38, 8, QByteArray(8, '\0')); // pixels per metre, across and down
    return writeBytes(path, bmp);
}

// A file named as a picture that holds none.
inline bool makeNoise(const QString &path)
{
    return writeBytes(path, QByteArray(4096, '\x5a'));
}

// Adds copies of the named entry's directory record to the zip, each pointing at the same data.
inline bool makeOverlappingBomb(const QString &zip, const QByteArray &name, int copies)
{
    QByteArray bytes = fileBytes(zip);
    const auto le16 = [&bytes](int at) { return int(quint8(bytes.at(at))) | int(quint8(bytes.at(at + 1))) << 8; };
    const auto le32 = [&](int at) { return le16(at) | le16(at + 2) << 16; };
    const auto put16 = [&bytes](int at, int value) { bytes[at] = char(value & 0xff); bytes[at + 1] = char(value >> 8); };
    const auto put32 = [&](int at, int value) { put16(at, value & 0xffff); put16(at + 2, (value >> 16) & 0xffff); };
    const int end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    const int count = le16(end + 10);
    const int size = le32(end + 12);
    const int offset = le32(end + 16);
    const int record = bytes.indexOf(QByteArray("PK\x01\x02", 4), offset);
    int at = record;
    QByteArray found;
    for (int i = 0; i < count && found.isEmpty(); ++i) {
        const int length = 46 + le16(at + 28) + le16(at + 30) + le16(at + 32);
        if (bytes.mid(at + 46, le16(at + 28)) == name)
            found = bytes.mid(at, length);
        at += length;
    }
    if (found.isEmpty())
        return false;
    QByteArray extra;
    for (int i = 0; i < copies; ++i) {
        QByteArray copy = found;
        const QByteArray copyName = name.left(name.size() - 3) + QByteArray::number(100 + i);
        copy.replace(46, name.size(), copyName);
        extra += copy;
    }
    bytes.insert(offset + size, extra);
    const int newEnd = end + extra.size();
    put16(newEnd + 8, count + copies);
    put16(newEnd + 10, count + copies);
    put32(newEnd + 12, size + extra.size());
    return writeBytes(zip, bytes);
}

// A test whose fixtures and outputs live in one temporary folder.
class FolderTest : public QObject
{
protected:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

inline int runTests(QObject &test, int argc, char **argv)
{
    // The temporary folders of the counter and the merge live in this runtime folder.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    ImageMagickHelper::initImageLibrary(argv[0]);
    QApplication app(argc, argv);
    installFontSubstitutions();
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    return QTest::qExec(&test, argc, argv);
}

} // namespace OfdTest

#define OFD_TEST_MAIN(TestClass)                                                                              \
    int main(int argc, char **argv)                                                                           \
    {                                                                                                         \
        TestClass test;                                                                                       \
        return OfdTest::runTests(test, argc, argv);                                                           \
    }
