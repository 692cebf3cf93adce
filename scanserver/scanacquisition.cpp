#include "scanacquisition.h"

#include "imageconversions.h"
#include "imagehelper.h"
#include "scannersession.h"
#include "scanjob.h"
#include "scanrequest.h"

#include "durablefiles.h"
#include "jpegpages.h"
#include "serverstate.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTransform>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <sched.h>

using vorn::PageCompression;
using vorn::PageEncoding;
using vorn::PageFileFormat;

namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"));
}

// A rotation setting that turns the pages (anything else keeps them as scanned).
bool turnsPages(int degrees)
{
    return degrees == 90 || degrees == 180 || degrees == 270;
}

// Turns a page clockwise by a quarter, half or three-quarter turn, as the scanner's own rotation
// would have.
QImage rotated(const QImage &page, int degrees)
{
    if (!turnsPages(degrees))
        return page;
    QImage out = page.transformed(QTransform().rotate(degrees));
    out.setDotsPerMeterX(degrees == 180 ? page.dotsPerMeterX() : page.dotsPerMeterY());
    out.setDotsPerMeterY(degrees == 180 ? page.dotsPerMeterY() : page.dotsPerMeterX());
    return out;
}

// A sheet with next to nothing on it, as the workstation's blank-page test judges it.
bool isBlankSheet(const QImage &page)
{
    return ImageHelper::isBlankPage(QImage2CvMat(page), 0.98);
}

// The hidden name a file is written under until it is complete.
QString partPathOf(const QString &path)
{
    return QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName()
        + QStringLiteral(".part");
}

// The folder of a PDF's journal pages (see PageFileWriter::setPageJournal) while it is written.
QString journalPathOf(const QString &partPath)
{
    return partPath + QStringLiteral("s");
}

// Writes one file completely under a hidden name beside its final one and only then gives it its
// name, so a killed server or a full disk never leaves a truncated page listed.
class DurableFile
{
public:
    explicit DurableFile(const QString &path) : m_path(path), m_part(partPathOf(path))
    {
        QFile::remove(m_part);
    }

    const QString &partPath() const { return m_part; }
    const QString &path() const { return m_path; }

    // Call once the content at partPath() is written; on failure nothing is left. The disk gets
    // the content meanwhile (unless the caller flushes the file at once itself): filing the page
    // flushes it before the page counts as filed.
    bool commit(bool written, bool flushedAtOnce = false)
    {
        if (written) {
            if (!flushedAtOnce)
                vorn::startWriteback(m_part);
            if (vorn::renameNoReplace(m_part, m_path, nullptr, false))
                return true;
        }
        QFile::remove(m_part);
        return false;
    }

private:
    QString m_path;
    QString m_part;
};

// Encodes the pages into files of one folder: one file for types that hold many pages, else one
// per page.
class FolderPageWriter
{
public:
    // Single-page files are numbered from firstIndex on (0 is "temp", 1 "temp2", ...), so that
    // pages written elsewhere part-way keep their names. flushedAtOnce: the caller flushes each
    // single-page file as soon as it is written (see lastPath()).
    FolderPageWriter(const QString &folder, const AcquisitionSettings &settings, int firstIndex = 0,
                     bool flushedAtOnce = false)
        : m_flushedAtOnce(flushedAtOnce),
          m_folder(folder),
          m_extension(fileExtensionForFormat(settings.fileFormat)),
          m_encoding(pageEncodingForFormat(settings.fileFormat, settings.jpegQuality)),
          m_count(firstIndex)
    {
    }

    int written() const { return m_count; }

    QString firstFileName() const { return QStringLiteral("%1/temp%2").arg(m_folder, m_extension); }
    bool multiPage() const { return m_encoding.multiPage; }

    bool add(const QImage &page)
    {
        if (m_encoding.multiPage) {
            if (!m_writer) {
                m_file = std::make_unique<DurableFile>(firstFileName());
                m_writer = std::make_unique<vorn::PageFileWriter>(m_file->partPath(), m_encoding);
                // A killed server leaves the pages of a PDF here, for the next start to salvage.
                QDir(journalPathOf(m_file->partPath())).removeRecursively();
                m_writer->setPageJournal(journalPathOf(m_file->partPath()));
            }
            return report(m_writer->addPage(page), m_writer->errorString());
        }
        return addFile([&](const QString &part) { return vorn::writePageFile(part, page, m_encoding); });
    }

    // A page of a single-page JPEG type, encoded already.
    bool addEncoded(const QByteArray &jpeg)
    {
        if (m_encoding.multiPage)
            return report(false, firstFileName());
        return addFile([&](const QString &part) {
            vorn::PageFileWriter writer(part, m_encoding);
            return writer.addEncodedPage(jpeg) && writer.finish();
        });
    }

    // The single-page file the last successful add() wrote.
    QString lastPath() const { return m_lastPath; }

    // Finishes a multi-page file. False when it could not be completed: then it is not under its
    // name, and what was written stays for salvage() or saveUnfinishedIn() until abandon().
    bool finish()
    {
        if (!m_writer)
            return true;
        if (m_writer->finish() && m_file->commit(true)) {
            m_writer.reset();
            removeJournal();
            m_file.reset();
            return true;
        }
        return report(false, firstFileName());
    }

    // Takes into this writer's multi-page TIFF the pages that reached the disk whole in other's,
    // which failed part-way, each as it was written. False when they could not be written here.
    bool takePagesOf(const FolderPageWriter &other)
    {
        if (!other.m_file || other.m_encoding.format != PageFileFormat::Tiff || !m_encoding.multiPage)
            return true;
        qWarning() << "多页文件写入失败，取其已写入的页面";
        if (!m_writer) {
            m_file = std::make_unique<DurableFile>(firstFileName());
            m_writer = std::make_unique<vorn::PageFileWriter>(m_file->partPath(), m_encoding);
        }
        return report(m_writer->addPagesOf(other.m_file->partPath()) >= 0, firstFileName());
    }

    // Saves a PDF that could not be saved here into another folder: its pages are still in memory.
    bool saveUnfinishedIn(const QString &folder)
    {
        if (!m_writer || m_encoding.format != PageFileFormat::Pdf)
            return false;
        DurableFile file(QStringLiteral("%1/temp%2").arg(folder, m_extension));
        return file.commit(m_writer->finishAt(file.partPath()));
    }

    void abandon()
    {
        m_writer.reset();
        removeJournal();
        if (m_file)
            m_file->commit(false);
        m_file.reset();
    }

private:
    void removeJournal()
    {
        if (m_file)
            QDir(journalPathOf(m_file->partPath())).removeRecursively();
    }

    // The next single-page file, written by write at its hidden name.
    bool addFile(const std::function<bool(const QString &part)> &write)
    {
        const QString path = m_count == 0
            ? firstFileName()
            : QStringLiteral("%1/temp%2%3").arg(m_folder).arg(m_count + 1).arg(m_extension);
        DurableFile file(path);
        const bool ok = file.commit(write(file.partPath()), m_flushedAtOnce);
        if (ok) {
            ++m_count;
            m_lastPath = path;
        }
        return report(ok, path);
    }

    static bool report(bool ok, const QString &what)
    {
        if (!ok)
            qWarning() << "页面写入失败:" << what;
        return ok;
    }

    const bool m_flushedAtOnce;
    QString m_folder;
    QString m_extension;
    PageEncoding m_encoding;
    std::unique_ptr<DurableFile> m_file;
    std::unique_ptr<vorn::PageFileWriter> m_writer;
    int m_count = 0;
    QString m_lastPath;
};

// Takes the scanned sheets on a worker thread while the next sheets are read: drops blank ones
// when asked, turns them, and writes them into the scan folder. Pages the scan folder cannot take
// go into a new folder under keepRoot, with every page after them.
class PageFiler : public vorn::ScanLineSink
{
public:
    PageFiler(const QString &folder, const QString &keepRoot, const AcquisitionSettings &settings)
        : m_settings(settings), m_scanFolder(folder), m_keepRoot(keepRoot), m_primary(folder, settings, 0, true),
          m_inline(usableCores() <= 1), m_flusher([this]() { flushWritten(); })
    {
        const PageEncoding encoding = pageEncodingForFormat(settings.fileFormat, settings.jpegQuality);
        m_jpegQuality = encoding.jpegQuality;
        m_lineByLine = m_inline && encoding.format == PageFileFormat::Jpeg && !encoding.multiPage
            && !settings.discardBlank && !turnsPages(settings.rotation);
        // Files are written on a worker of their own, but where one core would only switch between
        // encoding there and reading here; sheets taken line by line are encoded here and written
        // there, so that waiting for the disk never holds up the reading.
        if (!m_inline || m_lineByLine)
            m_worker = std::thread([this]() { run(); });
    }

    // Where the scanner hands its sheets over line by line, or null. Only on one core, where the
    // reading thread encodes each sheet anyway, and for pages that are filed as they were scanned
    // (single JPEG files, not turned, not tested for blankness): the lines are then encoded while
    // they are still in the cache, and no sheet is held in memory.
    vorn::ScanLineSink *lineSink() { return m_lineByLine ? this : nullptr; }

    bool beginSheet(int width, int lines, int channels, int dotsPerMeter) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stuck)
                return false;
            // The memory of a page the worker has written takes the next one.
            if (!m_spare.isEmpty())
                m_encoder.reuse(m_spare.takeLast());
        }
        return m_encoder.begin(width, lines, channels, dotsPerMeter, dotsPerMeter, m_jpegQuality);
    }

    void addLines(const uchar *data, int count, int bytesPerLine) override
    {
        m_encoder.addLines(data, count, bytesPerLine);
    }

    bool endSheet(bool complete) override
    {
        if (!complete) {
            std::lock_guard<std::mutex> lock(m_mutex);
            return !m_stuck;
        }
        if (!m_encoder.finish()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stuck = true;
            m_changed.notify_all();
            return false;
        }
        return queue(Sheet{QImage(), m_encoder.takeJpeg()});
    }

    ~PageFiler() { finish(); }

    QString firstFileName() const { return m_primary.firstFileName(); }
    QString keptElsewhere() const { return m_keptFolder; }
    // The page files of the scan folder that reached the disk; complete after finish().
    QStringList flushed() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_flushed;
    }

    // Queues a sheet; waits while the worker is a few sheets behind. False once no page can be
    // written anywhere: the sheets still in the feeder are better left there.
    bool add(const QImage &sheet)
    {
        if (!m_worker.joinable()) {
            // One core reads and encodes in turn either way: handing the sheet to another thread
            // would only add switches between them.
            if (!m_stuck)
                takeSheet(sheet);
            return !m_stuck;
        }
        return queue(Sheet{sheet, QByteArray()});
    }

    // Waits for every queued page to be written and finishes the files.
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_done)
                return;
            m_done = true;
            m_changed.notify_all();
        }
        if (m_worker.joinable())
            m_worker.join();
        else
            finishFiles();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_flushDone = true;
            m_changed.notify_all();
        }
        m_flusher.join();
    }

private:
    static constexpr size_t MaxQueued = 3;

    // A sheet for the worker: a page, or a JPEG file encoded already.
    struct Sheet
    {
        QImage page;
        QByteArray jpeg;
    };

    bool queue(Sheet &&sheet)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this]() { return m_queue.size() < MaxQueued || m_stuck; });
        if (m_stuck)
            return false;
        m_queue.push_back(std::move(sheet));
        m_changed.notify_all();
        return true;
    }

    // The cores this process may run on.
    static int usableCores()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
    }

    void run()
    {
        for (;;) {
            Sheet sheet;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this]() { return !m_queue.empty() || m_done; });
                if (m_queue.empty())
                    break;
                sheet = std::move(m_queue.front());
                m_queue.pop_front();
                m_changed.notify_all();
            }
            if (sheet.jpeg.isEmpty()) {
                takeSheet(sheet.page);
                continue;
            }
            ++m_sheet;
            const bool written = write([&](FolderPageWriter &writer) { return writer.addEncoded(sheet.jpeg); });
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!written) {
                m_stuck = true;
                m_changed.notify_all();
            }
            m_spare.push_back(std::move(sheet.jpeg));
        }
        finishFiles();
    }

    void takeSheet(const QImage &page)
    {
        ++m_sheet;
        if (m_settings.discardBlank && isBlankSheet(page)) {
            qDebug() << "blank page skipped:" << m_sheet;
            return;
        }
        if (!write(rotated(page, m_settings.rotation))) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stuck = true;
            m_changed.notify_all();
        }
    }

    bool write(const QImage &page)
    {
        return write([&](FolderPageWriter &writer) { return writer.add(page); });
    }

    // Adds a page by add to the scan folder's writer, or to the one of the pages kept aside once
    // the scan folder failed.
    bool write(const std::function<bool(FolderPageWriter &)> &add)
    {
        if (!m_fallback && add(m_primary)) {
            if (!m_primary.multiPage()) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_toFlush.push_back(m_primary.lastPath());
                m_changed.notify_all();
            }
            return true;
        }
        if (!m_fallback && !openFallback())
            return false;
        return add(*m_fallback);
    }

    bool makeKeepFolder()
    {
        if (!m_keptFolder.isEmpty())
            return true;
        if (m_keepRoot.isEmpty())
            return false;
        m_keptFolder = ::makeKeepFolder(m_keepRoot, m_scanFolder);
        if (!m_keptFolder.isEmpty())
            qWarning() << "扫描目录写入失败，扫描件保留在:" << m_keptFolder;
        return !m_keptFolder.isEmpty();
    }

    // Switches to the folder of the pages kept aside; a multi-page file brings along the pages it
    // had taken.
    bool openFallback()
    {
        if (!makeKeepFolder()) {
            m_primary.abandon();
            return false;
        }
        m_fallback = std::make_unique<FolderPageWriter>(m_keptFolder, m_settings, m_primary.written());
        const bool taken = m_fallback->takePagesOf(m_primary);
        m_primary.abandon();
        return taken;
    }

    void finishFiles()
    {
        if (m_fallback) {
            m_fallback->finish();
            return;
        }
        if (m_primary.finish())
            return;
        // The multi-page file could not be completed in the scan folder: its pages go where
        // they are kept.
        if (makeKeepFolder() && m_primary.saveUnfinishedIn(m_keptFolder)) {
            m_primary.abandon();
            return;
        }
        if (!openFallback() || !m_fallback->finish())
            qWarning() << "未归档扫描件无法保留:" << m_keptFolder;
    }

    // Flushes each page file of the scan folder to the disk as soon as it is written, on a thread
    // of its own, so that waiting for the disk overlaps the encoding of the next pages and filing
    // them later finds nothing left to wait for.
    void flushWritten()
    {
        for (;;) {
            QString path;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this]() { return !m_toFlush.empty() || m_flushDone; });
                if (m_toFlush.empty())
                    return;
                path = m_toFlush.front();
                m_toFlush.pop_front();
            }
            if (vorn::syncFile(path)) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_flushed << QFileInfo(path).absoluteFilePath();
            }
        }
    }

    const AcquisitionSettings m_settings;
    const QString m_scanFolder;
    const QString m_keepRoot;
    FolderPageWriter m_primary;
    std::unique_ptr<FolderPageWriter> m_fallback;
    QString m_keptFolder;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Sheet> m_queue;
    // Memory of written JPEG files, for the next sheets the encoder takes.
    QList<QByteArray> m_spare;
    bool m_done = false;
    bool m_stuck = false;
    std::deque<QString> m_toFlush;
    QStringList m_flushed;
    bool m_flushDone = false;
    int m_sheet = 0;
    // Sheets are encoded on the reading thread itself (one core), or on m_worker.
    const bool m_inline;
    bool m_lineByLine = false;
    int m_jpegQuality = -1;
    vorn::JpegPageEncoder m_encoder;
    std::thread m_worker;
    std::thread m_flusher;
};

// Steps that only set what the source offers; a refused setting changes nothing else.
void applySettings(vorn::ScannerSession &scanner, const AcquisitionSettings &s)
{
    qDebug() << "DTWAIN_EnableFeeder" << s.feeder << scanner.enableFeeder(s.feeder);
    qDebug() << "DTWAIN_EnableDuplex" << s.duplex << scanner.enableDuplex(s.duplex);
    if (s.rotation == 360)
        qDebug() << "automatic rotation is not offered by the source; pages are kept as scanned";
    else
        qDebug() << "DTWAIN_CV_ICAPROTATION" << s.rotation;
    qDebug() << "Resolution" << s.dpi << scanner.setResolution(s.dpi);
    qDebug() << "PaperSize" << s.paperSize << scanner.setPaperSize(s.paperSize);
    qDebug() << "DTWAIN_CV_ICAPJPEGQUALITY" << s.jpegQuality;
    qDebug() << "DTWAIN_SetBrightness" << s.brightness << scanner.setBrightness(s.brightness);
    qDebug() << "DTWAIN_SetContrast" << s.contrast << scanner.setContrast(s.contrast);
    // The source cannot drop blank sheets itself here: acquireToFolder drops them before filing.
    qDebug() << "DTWAIN_CV_ICAPAUTODISCARDBLANKPAGES" << (s.discardBlank ? -1 : -2);
    const bool doubleFeed = scanner.setDoubleFeedDetection(s.doubleFeed);
    qDebug() << (s.doubleFeed ? "DTWAIN_CV_CAPDOUBLEFEEDDETECTION 0 " : "DTWAIN_CV_CAPDOUBLEFEEDDETECTION NULL ")
             << doubleFeed;
}

} // namespace

int salvageUnfinishedFiles(const QString &folder)
{
    int salvaged = 0;
    for (const QString &extension : {QStringLiteral(".tif"), QStringLiteral(".pdf")}) {
        const QString first = QStringLiteral("%1/temp%2").arg(folder, extension);
        const QString part = partPathOf(first);
        const QString journal = journalPathOf(part);
        const QString unfinished = part + QStringLiteral(".old");
        // A salvage killed part-way left the unfinished file set aside, and perhaps part of the new
        // file under the hidden name: the file set aside is salvaged again.
        const bool setAside = QFileInfo::exists(unfinished);
        if (!QFileInfo::exists(part) && !QFileInfo::exists(journal) && !setAside)
            continue;
        // A PDF that took its name before the kill holds the pages of its journal.
        if (!QFileInfo::exists(part) && !setAside && QFileInfo::exists(first)) {
            QDir(journal).removeRecursively();
            continue;
        }
        QString target = first;
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = QStringLiteral("%1/temp-%2%3").arg(folder).arg(n).arg(extension);
        // The unfinished file moves aside first: the new one's hidden name may be its name.
        if (setAside)
            QFile::remove(part);
        else if (QFileInfo::exists(part) && !QFile::rename(part, unfinished))
            continue;
        DurableFile file(target);
        int pages = 0;
        bool written = false;
        if (extension == QLatin1String(".pdf")) {
            pages = QDir(journal).entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
            written = pages > 0 && vorn::writePdfFromJournal(journal, file.partPath());
        } else {
            // The complete pages as they were written: JPEG pages are not encoded a second time.
            vorn::PageFileWriter writer(file.partPath(), pageEncodingForFormat(906, -1));
            pages = writer.addPagesOf(unfinished);
            written = pages > 0 && writer.finish();
        }
        // No complete page: a PDF's pages are all in its journal, a TIFF's are read from the file.
        const bool noPage = pages == 0
            && (extension == QLatin1String(".tif") || !QFileInfo::exists(unfinished) || QFileInfo(unfinished).size() == 0);
        if (file.commit(written)) {
            qWarning() << "中断的多页扫描已恢复:" << target << pages;
            salvaged += pages;
            QFile::remove(unfinished);
            QDir(journal).removeRecursively();
        } else if (noPage) {
            qWarning() << "中断的多页扫描没有完整的页面:" << part;
            QFile::remove(unfinished);
            QDir(journal).removeRecursively();
        } else {
            // Kept as it is, under a name that goes with the job's other pages.
            qWarning() << "中断的多页扫描无法恢复，原样保留:" << part;
            if (QFileInfo::exists(unfinished))
                vorn::renameNoReplace(unfinished, QStringLiteral("%1/unfinished%2").arg(folder, extension));
        }
    }
    return salvaged;
}

AcquisitionSettings acquisitionSettingsFromRequest(const stScannerOpt &opt)
{
    AcquisitionSettings s;
    s.source = opt.source;
    s.feeder = opt.feeder_enabled;
    s.duplex = opt.duplex_enabled;
    s.dpi = int(opt.dpi);
    s.pixelType = opt.pixel_type;
    s.fileFormat = opt.scanner_file_format;
    s.rotation = int(opt.angle);
    s.paperSize = opt.paper_size;
    s.jpegQuality = opt.scanQuality;
    s.showUi = opt.ui_enabled;
    s.brightness = opt.brightness;
    s.contrast = opt.contrast;
    s.discardBlank = opt.ignore_blank_page;
    s.doubleFeed = opt.check_double_feed;
    return s;
}

PageEncoding pageEncodingForFormat(int fileFormat, int jpegQuality)
{
    PageEncoding e;
    e.jpegQuality = jpegQuality;
    switch (fileFormat) {
    case 100: e.format = PageFileFormat::Bmp; break;
    case 250:
    case 251: e.format = PageFileFormat::Pdf; break;
    case 600: case 900: e.format = PageFileFormat::Tiff; e.compression = PageCompression::None; break;
    case 500: case 906: e.format = PageFileFormat::Tiff; e.compression = PageCompression::Lzw; break;
    case 803: case 905: e.format = PageFileFormat::Tiff; e.compression = PageCompression::Jpeg; break;
    case 700: case 901: e.format = PageFileFormat::Tiff; e.compression = PageCompression::Group3; break;
    case 800: case 902: e.format = PageFileFormat::Tiff; e.compression = PageCompression::Group4; break;
    default: e.format = PageFileFormat::Jpeg; break;
    }
    e.multiPage = (fileFormat >= 900 && fileFormat <= 906) || fileFormat == 250 || fileFormat == 251;
    return e;
}

QStringList loadScanSourceNames()
{
    QStringList names;
    vorn::ScannerSession scanner;
    if (!scanner.initialize()) {
        qDebug() << "TWAIN初始化失败";
        return names;
    }
    const bool listed = scanner.listSources(&names);
    qDebug() << "sources" << listed << names.size();
    if (!listed || names.isEmpty())
        qWarning() << "未找到数据源";
    return names;
}

AcquisitionOutcome acquireToFolder(const AcquisitionSettings &settings, const QString &folder,
                                   const QString &keepRoot)
{
    AcquisitionOutcome outcome;
    qDebug() << "start DTWAIN_SysInitialize:" << now();
    vorn::ScannerSession scanner;
    const bool started = scanner.initialize();
    qDebug() << "end DTWAIN_SysInitialize:" << now();
    if (!started) {
        qDebug() << "TWAIN初始化失败";
        return outcome;
    }
    QStringList sources;
    const bool listed = scanner.listSources(&sources);
    qDebug() << "sources" << listed << sources.size();
    if (!listed || sources.isEmpty()) {
        qWarning() << "未找到数据源";
        return outcome;
    }
    QString lastName;
    for (int i = 0; i < sources.size(); ++i) {
        lastName = sources.at(i);
        qDebug() << "source:" << i << lastName;
        if (lastName == settings.source)
            break;
    }
    qDebug() << "open source: " << lastName;
    if (!scanner.openSource(settings.source)) {
        qWarning() << "打开失败:" << settings.source << scanner.lastStatus();
        return outcome;
    }
    // A resolution the source does not offer would be changed behind the operator's back.
    int lowest = 0;
    int highest = 0;
    if (settings.dpi != 0 && scanner.resolutionRange(&lowest, &highest)
        && (settings.dpi < lowest || settings.dpi > highest)) {
        qWarning() << "分辨率超出范围:" << settings.dpi << lowest << highest;
        outcome.refused = true;
        return outcome;
    }
    qDebug() << "pixel type" << settings.pixelType
             << scanner.setPixelType(vorn::ScanPixelType(qBound(0, settings.pixelType, 2)));
    applySettings(scanner, settings);

    PageFiler filer(folder, keepRoot, settings);
    qDebug() << "tmpPath" << folder;
    qDebug() << "start scan: " << now();
    qDebug() << "start scan:" << filer.firstFileName() << settings.fileFormat << settings.pixelType
             << settings.showUi;
    if (settings.showUi)
        qDebug() << "the source has no dialog of its own here; scanning with the settings given";
    // The request server tells the client the job is alive while the scanner keeps returning.
    scanner.setActivityHook([](int pagesSoFar) { noteJobPages(pagesSoFar); });
    const int pages = scanner.acquire([&](const QImage &page) { return filer.add(page); }, filer.lineSink());
    filer.finish();
    outcome.keptElsewhere = filer.keptElsewhere();
    outcome.flushed = filer.flushed();
    qDebug() << "finished scan:" << now();
    if (pages < 0)
        qDebug() << "扫描错误:" << scanner.lastStatus();
    return outcome;
}
