#include "blankpages.h"

#include "imagehelper.h"
#include "orderedwork.h"
#include "pagefile.h"
#include "pagereads.h"

#include <QDebug>
#include <QFile>
#include <QFuture>
#include <QThreadPool>
#include <QVector>
#include <QtConcurrent>

#include <atomic>
#include <memory>

namespace BlankPages {

namespace {

// Memory the pages being judged may hold at once: a file decodes only when its page fits beside
// those in work (or nothing else is), so many files ahead never mean many huge pages at once.
MemoryBudget &decodeBudget()
{
    static MemoryBudget budget(qint64(512) << 20);
    return budget;
}

} // namespace

bool isBlankFile(const QString &path)
{
    // The page reader refuses a huge claim before decoding, and a page that does not decode whole:
    // neither is blank.
    PageFile file(path);
    if (!file.isOpen())
        return false;
    const PageFile::Facts &facts = file.facts(0);
    // The decoded page and its matrix.
    const qint64 bytes = 2 * qint64(facts.width) * facts.height * 4;
    decodeBudget().take(bytes);
    bool blank = false;
    try {
        QImage decoded;
        if (file.read(0, decoded)) {
            const cv::Mat image = PageReads::toMat(decoded, PageReads::MatForm::Unchanged);
            decoded = QImage();
            blank = !image.empty() && ImageHelper::isBlankPage(image, 0.98);
        }
    } catch (const cv::Exception &e) {
        qWarning() << "Caught exception: " << e.what();
    }
    decodeBudget().give(bytes);
    return blank;
}

QStringList find(const QStringList &files, const std::function<bool(int)> &beforeFile)
{
    // Files still queued when the walk stops are skipped by their tasks.
    const auto stopped = std::make_shared<std::atomic_bool>(false);
    const int ahead = qMax(2, QThreadPool::globalInstance()->maxThreadCount());
    QVector<QFuture<bool>> judged;
    judged.reserve(files.size());
    auto queueUpTo = [&](int end) {
        while (judged.size() < qMin(end, files.size())) {
            const QString path = files.at(judged.size());
            judged.append(QtConcurrent::run([path, stopped] { return !stopped->load() && isBlankFile(path); }));
        }
    };
    QStringList blank;
    for (int i = 0; i < files.size(); ++i) {
        if (!beforeFile(i))
            break;
        queueUpTo(i + ahead);
        if (judged[i].result())
            blank.append(files.at(i));
    }
    stopped->store(true);
    return blank;
}

} // namespace BlankPages
