/*
 * Joins the images of a folder in pairs, or cuts them in two halves, and writes the results to a
 * matching folder below the export folder. Both runs pass through start() first, because
 * subfolders() relies on the tree made there. For a folder the memory of its jobs is reckoned up
 * front, then the jobs run on the global pool while the walking thread takes their results in
 * listing order. Joins write their destination from the pool; halves only get passing names there,
 * and the walking thread numbers and places them. Cancelling adds no failure line of its own.
 */
#include "splitjoin.h"

#include "pagefile.h"

#include "durablefiles.h"
#include "imagemagickhelper.h"
#include "jpegjoin.h"
#include "magickfiles.h"
#include "orderedwork.h"
#include "replacingfile.h"
#include "staticdata.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QVector>

#include <Magick++.h>

#include <exception>
#include <memory>

namespace SplitJoin {

namespace {

// Works on the text of the path only: links stay unresolved, unlike the canonical paths in
// refusal(). Dropping a trailing slash matters to outputFolder(), as QFileInfo::fileName() of
// "/scan/A/" is empty.
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// ImageMagick's joins and splits hold their pages decoded at 16 bits a sample while they work, some
// 2.5 times eight bytes a pixel of the pages they read; JPEG pairs joined by libjpeg hold what
// JpegJoin reckons from their headers. Only as many run side by side as the memory budget admits,
// so that the job stays under a gigabyte whatever the pages' size (one always runs).
qint64 needOf(const QStringList &paths)
{
    // Comes to 20 bytes a pixel of each file's first page. A page of 2480 x 3508 needs about 174
    // MB, so four of them stay below pageBudget (839 MB) and five do not. A file that does not
    // open counts as nothing.
    qint64 pixels = 0;
    for (const QString &path : paths) {
        const PageFile file(path);
        pixels += file.isOpen() ? qint64(file.facts(0).width) * file.facts(0).height : 0;
    }
    return pixels * 8 * 5 / 2;
}

constexpr qint64 pageBudget = qint64(800) << 20;
// libjpeg's joins are counted to the block, not estimated: eight A4 pairs (106 MB each) fit, and
// the job still stays under a gigabyte.
constexpr qint64 joinBudget = qint64(880) << 20;

// The two halves of one image, written under passing names beside their final place.
struct Halves
{
    // Stays false only in the default value that a cancelled job returns, which lets splitFolder()
    // tell a skipped image from a failed one.
    bool started = false;
    bool ok = false;
    QString parts[2];
};

// Runs on a pool thread. Whatever goes wrong comes back as ok == false, and splitFolder() turns
// that into a failure line.
Halves cutInTwo(const QString &source, const QString &folder, int index, int direction)
{
    Halves halves;
    halves.started = true;
    const QString suffix = QFileInfo(source).suffix();
    try {
        Magick::Image image;
        if (!MagickFiles::readFirstPage(source, image))
            return halves;
        QList<Magick::Image> parts;
        if (!ImageMagickHelper::splitIntoParts(image, parts, direction, 2) || parts.size() != 2)
            return halves;
        // Both halves take the density of the source image; the dpi option plays no part here.
        const double density = MagickFiles::xDpi(image);
        for (int k = 0; k < 2; ++k) {
            // The index keeps the names of images cut at the same time apart, as in
            // ".splitjoin-3-0.jpg". The name is stored before the save, so that discard() also
            // finds a half whose writing failed midway. The prefix must match the pattern in
            // removeUnplaced().
            halves.parts[k] = QStringLiteral("%1/.splitjoin-%2-%3.%4").arg(folder).arg(index).arg(k).arg(suffix);
            if (!ImageMagickHelper::saveImage(halves.parts[k], parts[k], density, int(parts[k].type())))
                return halves;
        }
        halves.ok = true;
    } catch (const Magick::Exception &e) {
        // An image the library cannot read fails that image only.
        qWarning() << "Caught exception: " << e.what() << source;
    } catch (const std::exception &e) {
        // Reached for other errors, such as memory running out. Magick::Exception is itself a
        // std::exception, so its handler has to stand first.
        qWarning() << "split failed" << e.what() << source;
    }
    return halves;
}

// Halves a killed split wrote under their passing names and never placed.
void removeUnplaced(const QString &folder)
{
    const QDir dir(folder);
    // Names that begin with a dot are hidden on Unix and would not be listed without QDir::Hidden.
    for (const QString &name : dir.entryList({QStringLiteral(".splitjoin-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        qDebug() << "removing a part an unfinished split left" << dir.filePath(name);
        QFile::remove(dir.filePath(name));
    }
}

// A part may have been placed already or never written; QFile::remove then just returns false,
// which is ignored.
void discard(const Halves &halves)
{
    for (const QString &part : halves.parts) {
        if (!part.isEmpty())
            QFile::remove(part);
    }
}

// Puts a written part at its numbered name through the writer: an existing file of that name is
// replaced keeping its permissions and owner, and the part counts as placed only once the folder
// is flushed.
bool place(const QString &part, const QString &destination)
{
    qDebug() << "write magick" << destination;
    QString error;
    if (ReplacingFile::putInPlace(part, destination, &error))
        return true;
    qWarning() << "part not placed" << destination << error;
    return false;
}

} // namespace

QString outputFolder(const QString &root, const QString &exportDir, const QString &folder)
{
    const QString cleanRoot = cleanAbsolute(root);
    const QString cleanFolder = cleanAbsolute(folder);
    const QString target = cleanAbsolute(exportDir);
    // A folder that is not below the root is treated like the root itself. With root /scan/A and
    // export folder /out, /scan/A/b goes to /out/b and /scan/A to /out/A.
    if (cleanFolder == cleanRoot || !FolderWalk::inside(cleanFolder, cleanRoot))
        return target + QLatin1Char('/') + QFileInfo(cleanRoot).fileName();
    return target + QLatin1Char('/') + QDir(cleanRoot).relativeFilePath(cleanFolder);
}

QString numberedName(int number, const QString &sourceName)
{
    // The width is a minimum for arg(): number 7 with "0001.tar.jpg" gives "0007.jpg", and number
    // 100 with "12.jpg" gives "100.jpg". Without a dot the whole name serves as both width and
    // suffix, so 3 with "scan" gives "0003.scan".
    const int dot = sourceName.indexOf(QLatin1Char('.'));
    const int width = dot < 0 ? sourceName.size() : dot;
    const QString suffix = sourceName.mid(sourceName.lastIndexOf(QLatin1Char('.')) + 1);
    return QStringLiteral("%1.%2").arg(number, width, 10, QLatin1Char('0')).arg(suffix);
}

// The two numbers add up to 2 * count + 1. Two images give (4, 1) and (2, 3); three give (6, 1),
// (2, 5) and (4, 3). For indexes from 0 to count - 1 each page number comes up once, so no two
// halves claim the same one.
QPair<int, int> bookPages(int index, int count)
{
    const int pages = 2 * count;
    if (index % 2 == 0)
        return {pages - index, index + 1};
    return {index + 1, pages - index};
}

QString refusal(const QString &root, const QString &exportDir)
{
    const QString source = QFileInfo(root).canonicalFilePath();
    const QString target = QFileInfo(exportDir).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, which leaves nothing to
    // compare. A missing root is then caught by start().
    if (source.isEmpty() || target.isEmpty())
        return QString();
    if (FolderWalk::inside(target, source))
        return QStringLiteral("导出目录不能是图像目录或其子目录");
    // The root's images go to <export>/<root name>: that must not be the root itself.
    if (QFileInfo(outputFolder(source, target, source)).canonicalFilePath() == source)
        return QStringLiteral("导出目录下与图像目录同名的目录就是图像目录本身，请另选导出目录");
    return QString();
}

// The flag is held by reference and must outlive the walk.
Walk::Walk(Options options, const std::atomic<bool> &cancelled, Progress progress)
    : m_options(std::move(options))
    , m_cancelled(cancelled)
    , m_progress(std::move(progress))
{
}

bool Walk::start()
{
    // Lets one Walk run again without the lines of the run before. A root that is no folder ends
    // the run with an empty failure list.
    m_failures.clear();
    if (!QFileInfo(m_options.root).isDir())
        return false;
    m_tree = std::make_unique<FolderWalk>(m_options.root);
    return true;
}

void Walk::join()
{
    if (start())
        joinFolder(QFileInfo(cleanAbsolute(m_options.root)));
}

void Walk::split()
{
    if (start())
        splitFolder(QFileInfo(cleanAbsolute(m_options.root)));
}

QFileInfoList Walk::subfolders(const QFileInfo &folder)
{
    // An empty list is what stops the recursion when only the root is wanted.
    return m_options.recursive ? m_tree->subfolders(folder.absoluteFilePath()) : QFileInfoList();
}

QString Walk::outputFolderOf(const QFileInfo &folder)
{
    const QString out = outputFolder(m_options.root, m_options.exportDir, folder.absoluteFilePath());
    QString why;
    if (vorn::makeFolderBelow(m_options.exportDir, out, &why))
        return out;
    qWarning() << "创建目录失败" << out << why;
    // One line stands for the whole folder. The callers skip its images on the empty result but
    // still go on to its subfolders.
    m_failures << QStringLiteral("失败：") + why;
    return QString();
}

void Walk::joinFolder(const QFileInfo &folder)
{
    qDebug() << "BatchSplitJoinTool::batchJoinImages" << folder.absoluteFilePath() << m_options.recursive;
    const QFileInfoList images = FolderWalk::filesOf(folder.absoluteFilePath(), imageFileFilters);
    // An odd last image is left out without a failure line: five images make two pairs. With fewer
    // than two images no output folder is made.
    const int pairs = images.size() / 2;
    const QString out = pairs > 0 ? outputFolderOf(folder) : QString();
    if (!out.isEmpty()) {
        const auto pairOf = [&images](int k) {
            return QStringList{images.at(2 * k).absoluteFilePath(), images.at(2 * k + 1).absoluteFilePath()};
        };
        // The second pair, 0003.jpg and 0004.jpg, becomes 0002.jpg.
        const auto destinationOf = [&](int k) {
            return out + QLatin1Char('/') + numberedName(k + 1, images.at(2 * k).fileName());
        };
        QVector<qint64> needs;
        for (int k = 0; k < pairs; ++k) {
            // A result of 0 or less from JpegJoin means its reckoning does not apply, and the
            // higher general estimate is used.
            const qint64 direct = JpegJoin::memoryNeed(pairOf(k), destinationOf(k), m_options.direction == 1);
            needs << (direct > 0 ? direct : needOf(pairOf(k)));
        }
        // needs, budget and work must be declared in this order, since each refers to the one
        // before. Locals are destroyed in reverse, so an early return takes work down first.
        MemoryBudget budget(joinBudget, [&needs](int k) { return needs.at(k); });
        // 0: skipped after a cancel, 1: joined, 2: failed.
        const auto joinPair = [&](int k) {
            const QFileInfo &first = images.at(2 * k);
            qDebug() << "isCanceled" << m_cancelled.load() << first.fileName();
            if (m_cancelled)
                return 0;
            // Called from pool threads, possibly several at once, so the callback must cope with
            // that.
            if (m_progress)
                m_progress(QStringLiteral("正在处理：") + first.fileName());
            const QStringList pair = pairOf(k);
            const QString destination = destinationOf(k);
            const bool joined = m_options.direction == 1 ? ImageMagickHelper::joinHorizontal(pair, destination)
                                                         : ImageMagickHelper::joinVertical(pair, destination);
            return joined ? 1 : 2;
        };
        OrderedWork<int> work(pairs, [&](int k) {
            const int outcome = joinPair(k);
            // The joined image is already written and only an int is handed on, hence 0 bytes.
            budget.made(k, 0);
            return outcome;
        }, QThreadPool::globalInstance()->maxThreadCount(), QThreadPool::globalInstance(), budget.admitter());
        for (int k = 0; k < pairs; ++k) {
            const int outcome = work.next();
            budget.release();
            if (outcome == 0)
                return;
            // Only the walking thread appends here, so the list needs no lock and keeps listing
            // order.
            if (outcome == 2)
                m_failures << QStringLiteral("失败：") + images.at(2 * k).absoluteFilePath() + QLatin1Char('&')
                        + images.at(2 * k + 1).absoluteFilePath();
        }
    }
    // Also catches a cancel that came after the last pair had started, or in a folder without
    // pairs.
    if (m_cancelled)
        return;
    for (const QFileInfo &sub : subfolders(folder))
        joinFolder(sub);
}

void Walk::splitFolder(const QFileInfo &folder)
{
    qDebug() << "BatchSplitJoinTool::batchSplitImages" << folder.absoluteFilePath();
    const QFileInfoList images = FolderWalk::filesOf(folder.absoluteFilePath(), imageFileFilters);
    const QString out = images.isEmpty() ? QString() : outputFolderOf(folder);
    if (!out.isEmpty()) {
        // Must come before any cutting starts, or it would delete the new halves as well.
        removeUnplaced(out);
        QVector<qint64> needs;
        for (const QFileInfo &image : images)
            needs << needOf({image.absoluteFilePath()});
        MemoryBudget budget(pageBudget, [&needs](int i) { return needs.at(i); });
        const auto cut = [&](int i) {
            qDebug() << "isCanceled" << m_cancelled.load() << images.at(i).fileName();
            if (m_cancelled)
                return Halves();
            if (m_progress)
                m_progress(QStringLiteral("正在处理：") + images.at(i).fileName());
            return cutInTwo(images.at(i).absoluteFilePath(), out, i, m_options.direction);
        };
        OrderedWork<Halves> work(images.size(), [&](int i) {
            Halves halves = cut(i);
            budget.made(i, 0);
            return halves;
        }, QThreadPool::globalInstance()->maxThreadCount(), QThreadPool::globalInstance(), budget.admitter());
        int running = 0;
        for (int i = 0; i < images.size(); ++i) {
            // Numbering depends on how many earlier images were placed, so it is done here in
            // listing order and not in the pool.
            const Halves halves = work.next();
            budget.release();
            if (!halves.started)
                return;
            const QFileInfo &image = images.at(i);
            bool placed = halves.ok;
            if (halves.ok) {
                // In listing order a failed image leaves no gap: if the second of three fails, the
                // third gets 3 and 4. In booklet order numbers follow from the index, so the
                // failed image's two stay unused.
                const QPair<int, int> pages = m_options.bookOrder ? bookPages(i, images.size())
                                                                  : qMakePair(running + 1, running + 2);
                qDebug() << out << numberedName(pages.first, image.fileName());
                // The second half is not tried once the first could not be placed.
                placed = place(halves.parts[0], out + QLatin1Char('/') + numberedName(pages.first, image.fileName()))
                    && place(halves.parts[1], out + QLatin1Char('/') + numberedName(pages.second, image.fileName()));
                if (placed)
                    running += 2;
            }
            if (!placed) {
                discard(halves);
                m_failures << QStringLiteral("分割失败： ") + image.absoluteFilePath();
            }
        }
    }
    if (m_cancelled)
        return;
    for (const QFileInfo &sub : subfolders(folder))
        splitFolder(sub);
}

} // namespace SplitJoin
