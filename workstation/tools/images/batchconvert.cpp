/*
 * Converts the images of a folder tree into a mirror of that tree below a save folder, with one
 * output per image or one per folder depending on the mode. A walk handles a folder's own images
 * first, then its subfolders. Each output path is claimed before any conversion to it starts, so
 * that no source and no earlier output of the run is overwritten. An output counts as written only
 * when the file on disk changed; the others are gathered as failures, with a reason where one is
 * known.
 */
#include "batchconvert.h"

#include "durablefiles.h"
#include "imagemagickhelper.h"
#include "ocrtext.h"
#include "ofdhelper.h"
#include "orderedwork.h"
#include "staticdata.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <Magick++.h>

#include <sys/stat.h>

#include <exception>
#include <vector>

namespace BatchConvert {

namespace {

// What a file at a path was before a conversion: an output counts only if the conversion left a
// file there that is not the one found before (an earlier run's output hides no failure).
struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 modified = 0;
    qint64 size = 0;

    // A missing path, a failed stat or anything but a regular file gives the empty stamp.
    static FileStamp of(const QString &path)
    {
        FileStamp stamp;
        struct stat st{};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return stamp;
        stamp.exists = true;
        stamp.device = st.st_dev;
        stamp.inode = st.st_ino;
        // Nanoseconds are kept so that a rewrite within the same second, even at the same size,
        // can still be told apart.
        stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        stamp.size = st.st_size;
        return stamp;
    }

    // False when either stamp is empty, so a file that appears where there was none counts as new.
    bool sameFile(const FileStamp &other) const
    {
        return exists && other.exists && device == other.device && inode == other.inode
            && modified == other.modified && size == other.size;
    }
};

// Works on the path's text only: it needs no existing file and does not resolve symbolic links,
// unlike the canonical paths used for the overwrite checks.
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"));
}

// The workers the images of a folder convert on. Not the global pool: the converters wait on work
// of their own there (the TIFF writer's listing, the PDF writer's pages), which a pool whose every
// thread is such a waiting conversion would never start.
QThreadPool &fileWorkers()
{
    static QThreadPool pool;
    return pool;
}

// Converts and tells whether this call wrote the output.
bool convertUnit(int mode, const QStringList &inputs, const QString &output, QString *failure)
{
    // The stamp has to be taken before converting. If a.pdf remains from an earlier run and the
    // converter reports success without touching it, both stamps match and the unit fails.
    const FileStamp before = FileStamp::of(output);
    const bool converted = convert(mode, inputs, output, failure);
    const FileStamp after = FileStamp::of(output);
    return converted && after.exists && !after.sameFile(before);
}

} // namespace

// Modes outside this range take the merging branch of the walk, giving one output per folder.
bool perFile(int mode)
{
    return mode >= ToJpg && mode <= ToTxt;
}

QString extensionOf(int mode)
{
    // Indexed by the mode itself, so the entries must follow the order of the mode values,
    // starting with ToJpg at 0.
    static const char *const extensions[] = {".jpg", ".tif", ".pdf", ".pdf", ".ofd", ".ofd", ".txt",
                                             ".tif", ".pdf", ".pdf", ".ofd", ".ofd", ".txt"};
    return mode >= ToJpg && mode <= MergeTxt ? QString::fromLatin1(extensions[mode]) : QString();
}

// Dispatches to the converter for the mode. The single-image modes for TIFF and JPG use only the
// first input, while the others pass the whole list on. A caught exception or an unknown mode
// returns false without setting a reason here.
bool convert(int mode, const QStringList &images, const QString &output, QString *failure)
{
    try {
        switch (mode) {
        case ToTif:
            // Every page of the image into one TIFF with the settings' compression, as the format
            // conversion writes it, through the streaming TIFF writer, which keeps JPEG data as
            // it is where the settings allow.
            return ImageMagickHelper::imagesToMultiPageTif(images.mid(0, 1), output, failure);
        case ToJpg:
            qDebug() << "imageFormatConvert" << images.value(0) << output;
            if (!imageFormatConvert(images.value(0), output, failure))
                return false;
            qDebug() << "imageFormatConvert finished" << images.value(0) << output;
            return true;
        case ToPdf:
        case MergePdf: return ImageMagickHelper::imagesToPdf(images, output, failure);
        case ToDoublePdf:
        case MergeDoublePdf: return ImageMagickHelper::imagesToDoubleLayerPdf(images, output, failure);
        case ToOfd:
        case MergeOfd: return OFDHelper::imagesToOfd(images, output, failure);
        case ToDoubleOfd:
        case MergeDoubleOfd: return OFDHelper::imagesToDoubleLayerOfd(images, output, failure);
        case ToTxt:
        case MergeTxt: return OcrText::imagesToTextFile(images, output, failure);
        case MergeTif: return ImageMagickHelper::imagesToMultiPageTif(images, output, failure);
        default: return false;
        }
    } catch (const Magick::Exception &e) {
        // An image the library cannot read or write fails this output only.
        qWarning() << "Caught exception: " << e.what() << output;
    } catch (const std::exception &e) {
        qWarning() << "conversion failed" << e.what() << output;
    }
    return false;
}

// Maps a source folder to its place below the save folder: with root /scan and save folder /out,
// /scan/a/b becomes /out/a/b. The root itself and folders outside it map to /out.
QString mirrorFolder(const QString &root, const QString &saveDir, const QString &folder)
{
    const QString cleanRoot = cleanAbsolute(root);
    const QString cleanFolder = cleanAbsolute(folder);
    const QString save = cleanAbsolute(saveDir);
    if (!FolderWalk::inside(cleanFolder, cleanRoot) || cleanFolder == cleanRoot)
        return save;
    return save + QLatin1Char('/') + QDir(cleanRoot).relativeFilePath(cleanFolder);
}

// The root is read from m_options because the parameter has already been moved from; m_options
// must therefore be declared before m_root.
Walk::Walk(Options options, const std::atomic<bool> &cancelled, Progress progress)
    : m_options(std::move(options))
    , m_root(cleanAbsolute(m_options.root))
    , m_cancelled(cancelled)
    , m_progress(std::move(progress))
{
}

void Walk::run()
{
    qDebug() << "start task: " << QThread::currentThreadId() << now();
    m_failures.clear();
    m_outputs.clear();
    m_written = 0;
    // The canonical path is empty when the root does not exist, and the run then ends with nothing
    // written and no failures.
    m_canonicalRoot = QFileInfo(m_root).canonicalFilePath();
    if (m_canonicalRoot.isEmpty() || !QFileInfo(m_canonicalRoot).isDir())
        return;
    m_tree = std::make_unique<FolderWalk>(m_root);
    // A save folder inside the image folder is never walked: its outputs would be converted again.
    const QString save = QFileInfo(m_options.saveDir).canonicalFilePath();
    // Set only for a save folder strictly inside the root. If it equals the root, skipping it
    // would skip the whole tree, so the field stays empty and claim protects the sources instead.
    m_canonicalSave = !save.isEmpty() && save != m_canonicalRoot && FolderWalk::inside(save, m_canonicalRoot)
        ? save : QString();
    walk(QFileInfo(m_root));
    qDebug() << "end task: " << now();
}

void Walk::walk(const QFileInfo &folder)
{
    if (!folder.isDir())
        return;
    const QFileInfoList images = FolderWalk::filesOf(folder.absoluteFilePath(), imageFileFilters);
    qDebug() << "ImageConvertDlg::batchConvertImage" << folder.absoluteFilePath() << images.size();
    if (!images.isEmpty()) {
        // Cancelling is checked only before a folder with images is started: a folder under way is
        // finished, and a cancelled one is left without entering its subfolders.
        if (m_cancelled) {
            qDebug() << "return taskIscanceled";
            return;
        }
        if (m_progress)
            m_progress(QStringLiteral("处理中：%1").arg(folder.fileName()));
        if (perFile(m_options.mode))
            convertFiles(images);
        else
            mergeFolder(folder, images);
    }
    if (!m_options.recursive)
        return;
    const QFileInfoList subfolders = m_tree->subfolders(folder.absoluteFilePath());
    QStringList names;
    for (const QFileInfo &sub : subfolders)
        names << sub.fileName();
    qDebug() << "subDir" << folder.absoluteFilePath() << names;
    for (const QFileInfo &sub : subfolders) {
        if (walks(sub))
            walk(sub);
    }
}

// Compares canonical paths, so the save folder is recognised even when it is reached through a
// symbolic link.
bool Walk::walks(const QFileInfo &folder) const
{
    if (m_canonicalSave.isEmpty() || !FolderWalk::inside(folder.canonicalFilePath(), m_canonicalSave))
        return true;
    qDebug() << "skip the save folder" << folder.absoluteFilePath();
    return false;
}

// Expects a canonical path, as the root and save folder it is compared with are canonical too.
// Images inside a nested save folder are outputs, not sources, and may be replaced.
bool Walk::isSource(const QString &path) const
{
    return FolderWalk::inside(path, m_canonicalRoot)
        && (m_canonicalSave.isEmpty() || !FolderWalk::inside(path, m_canonicalSave))
        && QDir::match(imageFileFilters, QFileInfo(path).fileName());
}

// Reserves an output path for this run. With a.png and a.tif in one folder and JPG as target, both
// want a.jpg: the first gets it and the second is refused. The reservation stays even if the
// conversion later fails.
bool Walk::claim(const QString &output)
{
    // Empty for an output that does not exist yet, which therefore cannot replace a source.
    const QString canonical = QFileInfo(output).canonicalFilePath();
    const bool replacesSource = !canonical.isEmpty() && isSource(canonical);
    if (m_outputs.contains(output) || replacesSource) {
        qWarning() << "output not written: it would replace a source or an output of this run" << output;
        return false;
    }
    m_outputs.insert(output);
    return true;
}

// The reason pointer must not be null, since it is read for the log on failure.
bool Walk::makeFolder(const QString &folder, QString *why) const
{
    if (vorn::makeFolderBelow(m_options.saveDir, folder, why))
        return true;
    qWarning() << "创建目录失败" << folder << *why;
    return false;
}

// Converts each image to its own output in parallel. The list must not be empty, because the
// target folder is derived from its first image.
void Walk::convertFiles(const QFileInfoList &images)
{
    const QString outFolder = mirrorFolder(m_root, m_options.saveDir, images.first().absolutePath());
    QString refused;
    const bool folderMade = makeFolder(outFolder, &refused);
    QList<Unit> units;
    for (const QFileInfo &image : images) {
        qDebug() << "conver image" << image.fileName();
        // Only the last suffix is replaced: page.1.tif becomes page.1.jpg.
        const QString output = outFolder + QLatin1Char('/') + image.completeBaseName() + extensionOf(m_options.mode);
        // A JPG converted to JPG into its own folder is already what was asked for.
        if (cleanAbsolute(output) != cleanAbsolute(image.absoluteFilePath()))
            units.append(Unit{{image.absoluteFilePath()}, output, folderMade && claim(output)});
    }
    const int mode = m_options.mode;
    // Each worker writes only its own unit's failure.
    std::vector<QString> why(size_t(units.size()), refused);
    // Read anew for each folder, so the separate pool follows the global pool's current limit.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    fileWorkers().setMaxThreadCount(threads);
    // The tasks hold references to units and why, which are declared earlier and so are destroyed
    // after work. Claims were settled while the list was built, so the workers never touch the set
    // of outputs.
    OrderedWork<bool> work(
        units.size(),
        [&units, &why, mode](int i) {
            const Unit &unit = units.at(i);
            return unit.claimed && convertUnit(mode, unit.inputs, unit.output, &why[size_t(i)]);
        },
        threads, &fileWorkers());
    // The i-th result is taken as that of unit i, so this relies on results arriving in list
    // order. Counters and failure lists are changed only here, on the walking thread, and need no
    // lock.
    for (int i = 0; i < units.size(); ++i) {
        if (work.next()) {
            ++m_written;
        } else {
            m_failures << units.at(i).output;
            if (!why[size_t(i)].isEmpty())
                m_reasons.insert(units.at(i).output, why[size_t(i)]);
        }
    }
}

void Walk::mergeFolder(const QFileInfo &folder, const QFileInfoList &images)
{
    // The parent folder is mirrored, because the output is named after the folder itself: with
    // root /scan and save folder /out, the images of /scan/a/b go to /out/a/b.pdf. The root's own
    // images go to /out/scan.pdf.
    const QString outFolder = mirrorFolder(m_root, m_options.saveDir, folder.absolutePath());
    QString refused;
    const bool folderMade = makeFolder(outFolder, &refused);
    const QString output = outFolder + QLatin1Char('/') + folder.fileName() + extensionOf(m_options.mode);
    if (!folderMade || !claim(output)) {
        // A refused claim is listed as a failure too, so the folder does not vanish from the
        // result.
        m_failures << output;
        if (!refused.isEmpty())
            m_reasons.insert(output, refused);
        return;
    }
    QStringList inputs;
    for (const QFileInfo &image : images)
        inputs << image.absoluteFilePath();
    QString failure;
    // Runs on the walking thread, not on the file workers, so folders are merged one after
    // another.
    if (convertUnit(m_options.mode, inputs, output, &failure)) {
        ++m_written;
    } else {
        m_failures << output;
        if (!failure.isEmpty())
            m_reasons.insert(output, failure);
    }
}

} // namespace BatchConvert
