#include "splitcopy.h"

#include "durablefiles.h"
#include "numberednames.h"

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

// Whether two files hold the same bytes.
bool sameContent(const QString &a, const QString &b)
{
    QFile one(a);
    QFile two(b);
    if (one.size() != two.size() || !one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly))
        return false;
    while (!one.atEnd()) {
        if (one.read(1 << 20) != two.read(1 << 20))
            return false;
    }
    return true;
}

// Lies in an entry's folder while the job fills it.
const char EntryMark[] = ".split-copy";

// Copies from to the new name to: the copy is made whole and on disk under a temporary name beside
// to and only then takes its name, so a kill or a full disk never leaves half a page under it. When
// resuming an entry an earlier run of the job left unfinished (killed), a page it copied already is
// there whole and counts as copied; any other file at to makes the copy fail.
bool copyWhole(const QString &from, const QString &to, bool resuming, QString *error)
{
    if (QFileInfo::exists(to))
        return resuming && sameContent(from, to);
    return vorn::copyFileWhole(from, to, error, false);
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

    Report run()
    {
        for (int k = 0; k < m_params.entries.size() && !m_ended; ++k) {
            if (m_checked.contains(m_params.entries.at(k).ajdh))
                copyEntry(k);
        }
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
        int n = m_params.namingMode == Custom ? m_params.startNumber - 1 : 0;
        bool folderMade = false;
        // A folder still marked was being filled by a run killed before the entry was done; a
        // folder this run makes is marked until its pages are all there.
        const QString mark = folder + QLatin1Char('/') + QLatin1String(EntryMark);
        const bool resuming = QFileInfo::exists(mark);
        const bool fresh = !QFileInfo::exists(folder);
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
            if (!folderMade && !QDir().mkpath(folder)) {
                qWarning().noquote() << "Failed to create directory:" << folder;
                qWarning().noquote() << QStringLiteral("拷贝文件失败：%1").arg(to);
                end(QStringLiteral("文件夹无法创建：%1").arg(folder));
                break;
            }
            if (!folderMade && fresh && !vorn::writeWholeFile(mark, QByteArray())) {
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
        if (!m_ended && (fresh || resuming))
            QFile::remove(mark);
        m_offsets[entry.ajdh] = start + entry.ys;
    }

    const Params &m_params;
    const std::function<void(const QString &)> &m_progress;
    const QSet<QString> m_checked;
    QHash<QString, int> m_offsets;
    QHash<QString, QStringList> m_listings;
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
