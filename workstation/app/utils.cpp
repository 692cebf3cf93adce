#include "utils.h"

#include "toast.h"
#include "usertempdirs.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

#include <malloc.h>

namespace Utils {

namespace {

// Round to nearest with halves towards positive infinity (0.5 -> 1, -2.5 -> -2).
long long roundHalfUp(double value)
{
    return static_cast<long long>(std::floor(value + 0.5));
}

} // namespace

void clearDir(const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    // The folder may lie where others can reach (a temporary folder): never empty a folder that is
    // a link or belongs to someone else.
    if (!vorn::isOwnDirectory(path)) {
        qWarning().noquote() << "clearDir: not a folder of this user, left alone:" << path;
        return;
    }
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (QFile::remove(entry.absoluteFilePath()))
            continue; // a file, or a link (the link goes, its target stays)
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively(); // does not follow links
    }
}

QString matchItem(const QString &text, const QStringList &items, bool fallback)
{
    if (items.contains(text))
        return text;
    for (const QString &item : items) {
        int pos = 0;
        for (const QChar c : item) {
            if (pos < text.size() && c == text.at(pos))
                ++pos;
        }
        if (pos == text.size())
            return item;
    }
    return fallback && !items.isEmpty() ? items.first() : QString();
}

bool isDigits(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    return digits.match(text).hasMatch();
}

bool isValidFileName(const QString &text)
{
    if (text.isEmpty())
        return false;
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : text) {
        if (forbidden.contains(c))
            return false;
    }
    return true;
}

int mmToPixel(float mm, int dpi)
{
    return int(roundHalfUp(double(mm) / 25.4 * dpi));
}

float pixelToMm(int pixels, int dpi)
{
    return float(double(roundHalfUp(double(pixels) * 25.4 / dpi * 100.0)) / 100.0);
}

QString randomString(int n)
{
    static const QString alphabet =
        QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString result;
    for (int i = 0; i < n; ++i)
        result.append(alphabet.at(std::rand() % alphabet.size()));
    return result;
}

void showToast(const QString &message, const QString &textColor, const QString &backgroundColor)
{
    vorn::showFadingToast(message, textColor, backgroundColor, false);
}

QStringList splitDigitRuns(const QString &text)
{
    static const QRegularExpression runs(QStringLiteral("(\\d+)|(\\D+)"));
    QStringList parts;
    auto it = runs.globalMatch(text);
    while (it.hasNext())
        parts.append(it.next().captured(0));
    return parts;
}

void returnLargeBlocksToSystem()
{
    // A fixed threshold also stops the allocator from moving it. 1 MB: far below a page, above the
    // small objects of the widgets and models.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

} // namespace Utils
