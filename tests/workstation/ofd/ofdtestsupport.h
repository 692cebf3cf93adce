#pragma once

// Reading OFD packages back with Debian's unzip and xmllint, capturing log lines, and the start of
// every OFD test program: a runtime folder of its own (the fixed ofd_temp folders live there), a
// GUI application for the fonts, our ImageMagick policy and a pinned default font.
#include "fontsubstitutions.h"
#include "imagemagickhelper.h"
#include "ofdpeer.h"

#include <QApplication>
#include <QDomDocument>
#include <QFont>
#include <QImage>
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

// A test whose fixtures and outputs live in one temporary folder.
class FolderTest : public QObject
{
protected:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

inline int runTests(QObject &test, int argc, char **argv)
{
    // The fixed temporary folders of the counter and the merge live in this runtime folder.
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
