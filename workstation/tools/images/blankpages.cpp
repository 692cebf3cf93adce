#include "blankpages.h"

#include "imagehelper.h"

#include <QDebug>
#include <QFile>
#include <QFuture>
#include <QThreadPool>
#include <QVector>
#include <QtConcurrent>

#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <memory>

namespace BlankPages {

bool isBlankFile(const QString &path)
{
    try {
        const cv::Mat image = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED);
        return !image.empty() && ImageHelper::isBlankPage(image, 0.98);
    } catch (const cv::Exception &e) {
        qWarning() << "Caught exception: " << e.what();
    }
    return false;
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
