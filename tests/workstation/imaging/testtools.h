#pragma once

// Running the Debian tools the image tests make fixtures with and read results back with.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QStringList>
#include <QtTest>

#include "residentmemory.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

namespace TestTools {

// Standard output of a finished program.
inline QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Standard error of a finished program (ImageMagick's compare writes its measure there).
inline QString runErrors(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardError());
}

// Files in a folder and below it, hidden ones too.
inline QStringList filesUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Makes a fixture with ImageMagick's convert; the last argument is the output file.
inline void make(const QStringList &arguments)
{
    int code = -1;
    run(QStringLiteral("convert"), arguments, &code);
    QVERIFY2(code == 0, qPrintable(arguments.join(' ')));
}

// Fills the file system of folder (a small one of the test's own) but for about keep bytes, with
// a file "filler" there.
inline void fillDisk(const QString &folder, qint64 keep)
{
    QFile filler(folder + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(1024, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {}
    filler.close();
    QVERIFY(QFile::resize(filler.fileName(), qMax<qint64>(0, filler.size() - keep)));
}

// The file's bytes as one checksum; empty for a file that cannot be read.
inline QByteArray digestOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                          : QByteArray();
}

// The pixels as stored: depth and channels kept.
inline cv::Mat pixelsOf(const QString &path)
{
    return cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED);
}

inline bool samePixels(const cv::Mat &a, const cv::Mat &b)
{
    return !a.empty() && a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Gives a JPEG file (one without EXIF data) an EXIF block holding only the orientation, in front
// of its other segments.
inline void setExifOrientation(const QString &path, quint16 orientation)
{
    QFile jpeg(path);
    QVERIFY(jpeg.open(QIODevice::ReadOnly));
    const QByteArray data = jpeg.readAll();
    jpeg.close();
    QByteArray exif = QByteArray::fromHex("ffe10022" "457869660000" "4d4d002a00000008" "0001" "011200030000000100000000"
                                          "00000000");
    exif[4 + 6 + 8 + 2 + 8] = char(orientation >> 8);
    exif[4 + 6 + 8 + 2 + 9] = char(orientation & 0xff);
    QVERIFY(jpeg.open(QIODevice::WriteOnly | QIODevice::Truncate));
    jpeg.write(data.left(2) + exif + data.mid(2));
}

// Resolution across and down in dots per inch, as identify reports them.
inline QSize densitiesOf(const QString &path)
{
    const QStringList parts =
        run("identify", {"-format", "%x %y %U", path + "[0]"}).split(' ', Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return QSize();
    const double factor = parts.at(2).contains("Centimeter") ? 2.54 : 1.0;
    return QSize(int(std::lround(parts.at(0).toDouble() * factor)), int(std::lround(parts.at(1).toDouble() * factor)));
}

// The permission bits of a file (through links) and how many names it has.
inline int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

inline int namesOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_nlink) : 0;
}

// Gives a page the shape the tests of protected and linked pages need: "private" makes it 0600,
// "two names" gives it a second name (a hard link) in elsewhere, "linked" moves it into elsewhere
// (0640) and leaves this user's link under its name. Returns the file that holds the page.
inline QString shapePage(const QString &page, const QString &shape, const QString &elsewhere)
{
    const QByteArray name = QFile::encodeName(page);
    const QString moved = elsewhere + QLatin1Char('/') + QFileInfo(page).fileName();
    if (shape == QLatin1String("private")) {
        ::chmod(name.constData(), 0600);
    } else if (shape == QLatin1String("two names")) {
        ::link(name.constData(), QFile::encodeName(elsewhere + QStringLiteral("/also-") + QFileInfo(page).fileName()).constData());
    } else if (shape == QLatin1String("linked")) {
        QFile::rename(page, moved);
        ::chmod(QFile::encodeName(moved).constData(), 0640);
        QFile::link(moved, page);
        return moved;
    }
    return page;
}

} // namespace TestTools
