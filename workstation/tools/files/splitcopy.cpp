#include "splitcopy.h"

#include "durablefiles.h"
#include "numberednames.h"
#include "stepjournal.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace SplitCopy {

namespace {

QString suffixOf(const QString &name)
{
    return NumberedNames::suffixOf(name);
}

// The old name up to its first ".": 0001.a.jpg keeps the width 4.
int firstStemWidth(const QString &name)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name.size() : dot;
}

// The job's journal lies in the destination while the job runs.
const char JournalName[] = ".split-copy-journal";
// An entry folder marked by an earlier version of the program, killed while it filled the folder.
const char EntryMark[] = ".split-copy";

// Copies from to the new name to: the copy is made whole and on disk under a temporary name beside
// to and only then takes its name, so a kill or a full disk never leaves half a page under it. When
// resuming an entry an earlier run of the job left unfinished (killed), a page it copied already is
// there whole and counts as copied; any other file at to makes the copy fail.
bool copyWhole(const QString &from, const QString &to, bool resuming, QString *error)
{
    if (QFileInfo::exists(to))
        return resuming && vorn::sameFileContent(from, to);
    return vorn::copyFileWhole(from, to, error, false);
}

// What makes a job this job: a journal left with another digest is another job's.
QString jobDigest(const Params &p)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const stSplitEntry &e : p.entries)
        out << e.ajdh << e.dh << e.ys;
    out << p.checkedFolders << p.imageRoot << p.destination << p.storageFields << p.namingValues << p.nameFilters
        << p.namingMode << p.prefix << p.prefixNamesColumn << p.startNumber << p.numberWidth << p.suffix;
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QString entryFolder(const Params &params, int k)
{
    QString folder = params.destination;
    for (const QString &field : params.storageFields)
        folder += QLatin1Char('/') + params.namingValues.value(field).value(k);
    return folder;
}

// One job's state: the offsets into each volume and the listing of each volume, read once.
class Job
{
public:
    Job(const Params &params, const std::function<void(const QString &)> &progress)
        : m_params(params), m_progress(progress), m_checked(params.checkedFolders.cbegin(), params.checkedFolders.cend())
    {
    }

    // A journal this job left when it was killed is taken up: its finished entries are passed
    // over, and an entry it had begun is gone on with, its folder and the pages in it its own.
    // The journal goes when the job returns.
    Report run()
    {
        m_journal = vorn::StepJournal(m_params.destination + QLatin1Char('/') + QLatin1String(JournalName));
        const QStringList identity{QStringLiteral("split-copy"), jobDigest(m_params)};
        if (m_journal.head() == identity) {
            for (const QStringList &record : m_journal.records()) {
                if (record.value(0) == QLatin1String("begin"))
                    m_begun.insert(record.value(1).toInt());
                else if (record.value(0) == QLatin1String("done"))
                    m_finished.insert(record.value(1).toInt());
            }
            qInfo() << "分件续做：" << m_finished.size() << "个条目已完成";
        } else if (!QDir().mkpath(m_params.destination) || !m_journal.begin(identity)) {
            m_report.failure = QStringLiteral("目标文件夹无法写入：%1").arg(m_params.destination);
            return m_report;
        }
        for (int k = 0; k < m_params.entries.size() && !m_ended; ++k) {
            if (m_checked.contains(m_params.entries.at(k).ajdh))
                copyEntry(k);
        }
        m_journal.remove();
        return m_report;
    }

private:
    void note(const QString &failure)
    {
        if (m_report.failure.isEmpty())
            m_report.failure = failure;
    }

    void end(const QString &failure)
    {
        note(failure);
        m_ended = true;
    }

    const QStringList *volumeListing(const QString &ajdh)
    {
        auto it = m_listings.find(ajdh);
        if (it == m_listings.end())
            it = m_listings.insert(ajdh, SplitEntries::volumeImages(m_params.imageRoot + QLatin1Char('/') + ajdh,
                                                                    m_params.nameFilters));
        return &it.value();
    }

    void copyEntry(int k)
    {
        const stSplitEntry &entry = m_params.entries.at(k);
        const QString source = m_params.imageRoot + QLatin1Char('/') + entry.ajdh;
        if (!QFileInfo(source).isDir()) {
            qWarning().noquote() << m_params.imageRoot << entry.ajdh << "is not exists";
            end(QStringLiteral("案卷目录不存在：%1").arg(source));
            return;
        }
        const QStringList &files = *volumeListing(entry.ajdh);
        if (m_progress)
            m_progress(QStringLiteral("正在分件：%1").arg(entry.dh));
        const QString folder = entryFolder(m_params, k);
        const int start = m_offsets.value(entry.ajdh);
        m_offsets[entry.ajdh] = start + entry.ys;
        if (m_finished.contains(k))
            return;
        int n = m_params.namingMode == Custom ? m_params.startNumber - 1 : 0;
        bool folderMade = false;
        const QString mark = folder + QLatin1Char('/') + QLatin1String(EntryMark);
        const bool resuming = m_begun.contains(k) || QFileInfo::exists(mark);
        if (!resuming && !m_journal.append({QStringLiteral("begin"), QString::number(k)})) {
            end(QStringLiteral("分件记录无法写入：%1").arg(m_journal.path()));
            return;
        }
        for (int i = start; i < start + entry.ys && !m_ended; ++i) {
            if (i >= files.size()) {
                qWarning() << "超出文件数量..";
                note(QStringLiteral("%1的图像不足：需要%2页").arg(entry.ajdh).arg(start + entry.ys));
                break;
            }
            const QString from = source + QLatin1Char('/') + files.at(i);
            if (!QFileInfo::exists(from)) {
                qWarning().noquote() << from << "is not found";
                note(QStringLiteral("原文件不存在：%1").arg(from));
                continue;
            }
            const QString to = folder + QLatin1Char('/') + targetName(m_params, k, ++n, files.at(i));
            QString why;
            if (!folderMade && !vorn::makeFolderBelow(m_params.destination, folder, &why)) {
                qWarning().noquote() << "Failed to create directory:" << folder << why;
                qWarning().noquote() << QStringLiteral("拷贝文件失败：%1").arg(to);
                end(QStringLiteral("文件夹无法创建：%1").arg(folder));
                break;
            }
            folderMade = true;
            QString error;
            if (!copyWhole(from, to, resuming, &error)) {
                qWarning().noquote() << QStringLiteral("拷贝文件失败：%1").arg(to) << error;
                end(QStringLiteral("拷贝文件失败：%1").arg(to));
                break;
            }
            ++m_report.copied;
        }
        if (m_ended)
            return;
        QFile::remove(mark);
        if (folderMade)
            vorn::syncFolder(folder);
        m_journal.append({QStringLiteral("done"), QString::number(k)});
    }

    const Params &m_params;
    const std::function<void(const QString &)> &m_progress;
    const QSet<QString> m_checked;
    QHash<QString, int> m_offsets;
    QHash<QString, QStringList> m_listings;
    vorn::StepJournal m_journal;
    QSet<int> m_begun;
    QSet<int> m_finished;
    Report m_report;
    bool m_ended = false;
};

} // namespace

QString targetName(const Params &params, int k, int n, const QString &sourceName)
{
    switch (params.namingMode) {
    case NumberedKeepingWidth:
        return NumberedNames::codeText(n, firstStemWidth(sourceName)) + QLatin1Char('.') + suffixOf(sourceName);
    case KeepNames:
        return sourceName;
    default:
        break;
    }
    const QString stem = params.prefixNamesColumn ? params.namingValues.value(params.prefix).value(k) + QLatin1Char('-')
                                                  : params.prefix;
    return stem + NumberedNames::codeText(n, params.numberWidth) + params.suffix + QLatin1Char('.')
        + suffixOf(sourceName);
}

Report run(const Params &params, const std::function<void(const QString &)> &progress)
{
    return Job(params, progress).run();
}

} // namespace SplitCopy
