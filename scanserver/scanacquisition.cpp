#include "scanacquisition.h"

#include "imageconversions.h"
#include "imagehelper.h"
#include "scannersession.h"
#include "scanrequest.h"

#include <QDateTime>
#include <QDebug>
#include <QTransform>

#include <cmath>
#include <memory>

using vorn::PageCompression;
using vorn::PageEncoding;
using vorn::PageFileFormat;

namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"));
}

// Turns a page clockwise by a quarter, half or three-quarter turn, as the scanner's own rotation
// would have.
QImage rotated(const QImage &page, int degrees)
{
    if (degrees != 90 && degrees != 180 && degrees != 270)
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

// Files the pages as they arrive: one file for types that hold many pages, else one per page.
class PageFiler
{
public:
    PageFiler(const QString &folder, const AcquisitionSettings &settings)
        : m_folder(folder),
          m_extension(fileExtensionForFormat(settings.fileFormat)),
          m_encoding(pageEncodingForFormat(settings.fileFormat, settings.jpegQuality))
    {
    }

    QString firstFileName() const { return QStringLiteral("%1/temp%2").arg(m_folder, m_extension); }

    bool add(const QImage &page)
    {
        if (m_encoding.multiPage) {
            if (!m_writer)
                m_writer = std::make_unique<vorn::PageFileWriter>(firstFileName(), m_encoding);
            return report(m_writer->addPage(page), m_writer->errorString());
        }
        const QString path = m_count == 0
            ? firstFileName()
            : QStringLiteral("%1/temp%2%3").arg(m_folder).arg(m_count + 1).arg(m_extension);
        ++m_count;
        return report(vorn::writePageFile(path, page, m_encoding), path);
    }

    void finish()
    {
        if (m_writer && !m_writer->finish())
            qWarning() << "页面写入失败:" << m_writer->errorString();
        m_writer.reset();
    }

private:
    static bool report(bool ok, const QString &what)
    {
        if (!ok)
            qWarning() << "页面写入失败:" << what;
        return ok;
    }

    QString m_folder;
    QString m_extension;
    PageEncoding m_encoding;
    std::unique_ptr<vorn::PageFileWriter> m_writer;
    int m_count = 0;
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

void acquireToFolder(const AcquisitionSettings &settings, const QString &folder)
{
    qDebug() << "start DTWAIN_SysInitialize:" << now();
    vorn::ScannerSession scanner;
    const bool started = scanner.initialize();
    qDebug() << "end DTWAIN_SysInitialize:" << now();
    if (!started) {
        qDebug() << "TWAIN初始化失败";
        return;
    }
    QStringList sources;
    const bool listed = scanner.listSources(&sources);
    qDebug() << "sources" << listed << sources.size();
    if (!listed || sources.isEmpty()) {
        qWarning() << "未找到数据源";
        return;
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
        return;
    }
    qDebug() << "pixel type" << settings.pixelType
             << scanner.setPixelType(vorn::ScanPixelType(qBound(0, settings.pixelType, 2)));
    applySettings(scanner, settings);

    PageFiler filer(folder, settings);
    qDebug() << "tmpPath" << folder;
    qDebug() << "start scan: " << now();
    qDebug() << "start scan:" << filer.firstFileName() << settings.fileFormat << settings.pixelType
             << settings.showUi;
    if (settings.showUi)
        qDebug() << "the source has no dialog of its own here; scanning with the settings given";
    int sheet = 0;
    const int pages = scanner.acquire([&](const QImage &page) {
        ++sheet;
        if (settings.discardBlank && isBlankSheet(page)) {
            qDebug() << "blank page skipped:" << sheet;
            return true;
        }
        return filer.add(rotated(page, settings.rotation));
    });
    filer.finish();
    qDebug() << "finished scan:" << now();
    if (pages < 0)
        qDebug() << "扫描错误:" << scanner.lastStatus();
}
