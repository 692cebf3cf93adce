#include "ofdconversion.h"

#include "ocrengine.h"
#include "ofdhelper.h"
#include "ofdpictures.h"
#include "ofdwriter.h"
#include "utils.h"

#include <QDebug>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QVector>
#include <QThreadPool>
#include <QtConcurrent>

#include <opencv2/core.hpp>

#include <atomic>
#include <climits>
#include <memory>

namespace OfdConversion {

namespace {

// What one page of an image gives the document, worked out on a worker.
struct PreparedPage
{
    enum Outcome { Ready, NotDecoded, NotNeeded } outcome = NotNeeded;
    int page = -1; // of a multi-page file; -1 for a file of one page
    QSizeF sizeMm;
    QList<OfdWriterText> texts;
    // Why a page was not decoded, as the page reader says it.
    QString why;
    // False for a page left to be judged as its picture is recoded for the package.
    bool judged = true;
};

using OfdPictures::Resolution;

OfdWriterText invisibleText(const stOcrTextBox &box, const QString &text, const Resolution &dpi)
{
    OfdWriterText run;
    run.text = text;
    run.boundary = QRectF(Utils::pixelToMm(box.x, dpi.x), Utils::pixelToMm(box.y, dpi.y),
                          Utils::pixelToMm(box.width, dpi.x), Utils::pixelToMm(box.height, dpi.y));
    run.fontFamily = QStringLiteral("SimSun");
    // Glyphs are as high as the line: the size is measured down the page.
    run.size = Utils::pixelToMm(fittedPixelSize(text, box.width, box.height), dpi.y);
    run.fill = false;
    run.color = Qt::black;
    run.fitToText = false;
    return run;
}

// The page's size from its pixels, and its recognised text.
void placePage(PreparedPage &page, const QSize &pixels, const Resolution &dpi, const cv::Mat &image,
               const MatBoxProvider &boxes)
{
    page.sizeMm = QSizeF(Utils::pixelToMm(pixels.width(), dpi.x), Utils::pixelToMm(pixels.height(), dpi.y));
    page.outcome = PreparedPage::Ready;
    if (!boxes)
        return;
    const QList<stOcrTextBox> found = boxes(image);
    if (found.isEmpty())
        qDebug() << "无ocr文本块";
    for (const stOcrTextBox &box : found) {
        const QString text = QString::fromUtf8(box.text).trimmed();
        if (!text.isEmpty())
            page.texts.append(invisibleText(box, text, dpi));
    }
}

// One page of a file, judged by decoding it (its pixels kept only for recognition). The package
// stores a file of one page as it is (one that its orientation turns is recoded, turned, as are
// the pages of a file of several): so are the page size and the boxes.
PreparedPage preparePage(const QString &path, int index, int count, const MatBoxProvider &boxes)
{
    // A page to recognise waits for its turn before it is decoded: the pages behind it are then not
    // held decoded while the few recognisers work.
    std::unique_ptr<vorn::RecognitionTurn> turn(boxes ? new vorn::RecognitionTurn : nullptr);
    PreparedPage page;
    page.page = count > 1 ? index : -1;
    if (!boxes && OfdPictures::storedRecoded(path, count)) {
        // Its picture is made by decoding it, which judges it: decoding it here too would decode
        // every such page twice.
        const OfdPictures::Page facts = OfdPictures::storedPage(path, index);
        page.judged = false;
        placePage(page, facts.pixels, OfdPictures::resolutionOf(facts.xDpi, facts.yDpi), cv::Mat(), boxes);
        return page;
    }
    OfdPictures::Page facts;
    cv::Mat image;
    const bool decoded = boxes ? OfdPictures::readPage(path, index, &facts, &image, &page.why)
                               : OfdPictures::checkPage(path, index, &page.why);
    if (!decoded) {
        qWarning() << "page not decoded:" << path << index + 1;
        page.outcome = PreparedPage::NotDecoded;
        return page;
    }
    if (!boxes)
        facts = OfdPictures::storedPage(path, index);
    placePage(page, facts.pixels, OfdPictures::resolutionOf(facts.xDpi, facts.yDpi), image, boxes);
    return page;
}

// Decodes (and recognises) the pages side by side, every page of every file a job of its own; the
// document is still assembled in list order, and nothing past the first page that ends the
// conversion is worked on once that is known. A file that does not open ends it at its first page.
QVector<QVector<PreparedPage>> preparePages(const QStringList &images, const MatBoxProvider &boxes)
{
    QVector<QVector<PreparedPage>> files(images.size());
    struct Job
    {
        int file;
        int page;
        int count;
        PreparedPage *slot; // written by the one worker of the job
    };
    QVector<Job> jobs;
    for (int i = 0; i < images.size(); ++i) {
        const PageFile file = OfdPictures::open(images.at(i));
        if (!file.isOpen()) {
            PreparedPage page;
            page.outcome = PreparedPage::NotDecoded;
            page.why = file.reason();
            files[i] = {page};
            break;
        }
        files[i].resize(file.pageCount());
        for (int page = 0; page < file.pageCount(); ++page)
            jobs.append({i, page, file.pageCount(), files[i].data() + page});
    }
    std::atomic<int> firstEnd{INT_MAX};
    const auto prepare = [&](int index) {
        if (index > firstEnd.load())
            return;
        const Job &job = jobs.at(index);
        PreparedPage page = preparePage(images.at(job.file), job.page, job.count, boxes);
        if (page.outcome == PreparedPage::NotDecoded) {
            int seen = firstEnd.load();
            while (index < seen && !firstEnd.compare_exchange_weak(seen, index)) {
            }
        }
        *job.slot = std::move(page);
    };
    QThreadPool &workers = OfdPictures::workers();
    QList<QFuture<void>> running;
    if (jobs.size() == 1)
        prepare(0);
    for (int i = 0; jobs.size() > 1 && i < jobs.size(); ++i)
        running << QtConcurrent::run(&workers, prepare, i);
    for (QFuture<void> &page : running)
        page.waitForFinished();
    // The pages after the first that ends are not worked on: the file of that page ends there.
    if (firstEnd.load() < jobs.size()) {
        const Job &end = jobs.at(firstEnd.load());
        files[end.file].resize(end.page + 1);
        files.resize(end.file + 1);
    }
    return files;
}

} // namespace

int fittedPixelSize(const QString &text, int bw, int bh)
{
    const int limit = qMax(bw, bh) + 15;
    const int start = qMin(bw, bh);
    QFont font = QGuiApplication::font();
    const auto advance = [&font, &text](int pixels) {
        font.setPixelSize(qMax(1, pixels));
        return QFontMetricsF(font).horizontalAdvance(text);
    };
    int n = start;
    double width = advance(n);
    while (width > limit && n > 1) {
        --n;
        width = advance(n);
    }
    return width > limit ? start : n;
}

bool writeImagesOfd(const QStringList &images, const QString &ofdPath, const MatBoxProvider &boxes, QString *failure)
{
    OfdWriter writer;
    writer.setTitle(QStringLiteral("Generated OFD"));
    writer.setAuthor(QStringLiteral("qt-ofd"));
    writer.setCreator(QStringLiteral("qt-ofd"));
    writer.setPageArea(QRectF(0, 0, 210, 297));

    const QVector<QVector<PreparedPage>> files = preparePages(images, boxes);
    int pageNumber = 0;
    QVector<OfdPictures::PageOfFile> unjudged;
    for (int i = 0; i < files.size(); ++i) {
        const QString &path = images.at(i);
        for (const PreparedPage &prepared : files.at(i)) {
            ++pageNumber;
            if (!prepared.judged)
                unjudged.append({path, qMax(0, prepared.page), pageNumber - 1});
            if (prepared.outcome == PreparedPage::NotDecoded) {
                // An earlier page not judged yet may not decode either: the first is named.
                QString why;
                const int earlier = OfdPictures::firstUnreadable(unjudged, &why);
                const QString message = earlier < 0 ? PageFile::unreadablePage(pageNumber, path, prepared.why)
                                                    : PageFile::unreadablePage(unjudged.at(earlier).number + 1,
                                                                               unjudged.at(earlier).path, why);
                qWarning() << "图像加载失败：" << message;
                if (failure)
                    *failure = message;
                return false;
            }
            const QRectF box(QPointF(0, 0), prepared.sizeMm);
            const int page = writer.addPage(box);
            qDebug() << "add page" << page << prepared.sizeMm;
            for (const OfdWriterText &text : prepared.texts) {
                // Archive content stays out of the log: the page and the length only.
                qDebug() << "addText" << page << text.text.size();
                writer.addText(page, text);
            }
            writer.addImage(page, OfdWriterImage{path, box, prepared.page});
        }
    }

    QString error;
    int unreadablePage = 0;
    if (!writer.write(ofdPath, &error, &unreadablePage)) {
        if (unreadablePage > 0)
            qWarning() << "图像加载失败：" << error;
        else if (boxes)
            qWarning() << "Failed to write OFD with text:" << error << ofdPath;
        else
            qWarning() << "Failed to write OFD:" << error;
        if (failure)
            *failure = error;
        return false;
    }
    return true;
}

} // namespace OfdConversion

bool OFDHelper::imagesToOfd(const QStringList &images, const QString &ofdPath, QString *failure)
{
    return OfdConversion::writeImagesOfd(images, ofdPath, OfdConversion::MatBoxProvider(), failure);
}

bool OFDHelper::imagesToDoubleLayerOfd(const QStringList &images, const QString &ofdPath, QString *failure)
{
    return OfdConversion::writeImagesOfd(images, ofdPath, [](const cv::Mat &page) { return ocrMatBoxes(page); },
                                         failure);
}
