/*
 * Turns a list of page images into one PDF, two-layer PDF, multi-page TIFF or OFD by handing it to
 * the writer that fits the kind. An exception from a writer becomes a plain false, so mergeFiles
 * meets one form of failure. Success is then judged by the output file as well as by the writer's
 * word.
 */
#include "documentmerge.h"

#include "imagemagickhelper.h"
#include "ofdhelper.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>

#include <exception>

namespace DocumentMerge {

QString defaultExtension(Kind kind)
{
    switch (kind) {
    case Pdf:
    case DoubleLayerPdf:
        return QStringLiteral(".pdf");
    case MultiPageTif:
        return QStringLiteral(".tif");
    case Ofd:
        return QStringLiteral(".ofd");
    }
    return QString();
}

QString withDefaultExtension(const QString &path, Kind kind)
{
    return QFileInfo(path).suffix().isEmpty() ? path + defaultExtension(kind) : path;
}

namespace {

bool runWriter(Kind kind, const QStringList &paths, const QString &output, QString *failure)
{
    try {
        switch (kind) {
        case Pdf:
            return ImageMagickHelper::imagesToPdf(paths, output, failure);
        case DoubleLayerPdf:
            return ImageMagickHelper::imagesToDoubleLayerPdf(paths, output, failure);
        case MultiPageTif:
            return ImageMagickHelper::imagesToMultiPageTif(paths, output, failure);
        case Ofd:
            if (OFDHelper::mergeImagesToOfd(paths, output))
                return true;
            qWarning() << "合并到ofd失败" << output << OFDHelper::lastError;
            if (failure)
                *failure = OFDHelper::lastError;
            return false;
        }
    } catch (const std::exception &e) {
        qWarning() << "合并失败" << output << e.what();
    }
    return false;
}

} // namespace

bool mergeFiles(Kind kind, const QStringList &paths, const QString &output, QString *failure)
{
    // File times have whole-second precision on some file systems.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    if (!runWriter(kind, paths, output, failure))
        return false;
    // A document left by an earlier run fails the time test: started at 10:00:05.4, the bound is
    // 10:00:04.4, so a file stamped 10:00:05 passes and one stamped 10:00:03 does not.
    const QFileInfo written(output);
    return written.isFile() && written.size() > 0 && written.lastModified() >= started;
}

} // namespace DocumentMerge
