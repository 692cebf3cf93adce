/*
 * Builds, checks and orders the names of scanned image files. One naming rule of prefix, code
 * length and suffix serves both ways: a number is written into a base name, and the code is taken
 * back out as text that can be read as a number. Folder listings come in text order, so numeric
 * order needs a further sort with the natural comparison.
 */
#include "filenaming.h"

#include "scanrequest.h"

#include <QDebug>
#include <QDir>

const QStringList &imageNameFilters()
{
    static const QStringList filters = {
        QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
        QStringLiteral("*.tif"), QStringLiteral("*.tiff"), QStringLiteral("*.bmp"),
        QStringLiteral("*.BMP"), QStringLiteral("*.TIF"), QStringLiteral("*.TIFF"),
        QStringLiteral("*.pdf"), QStringLiteral("*.PDF")};
    return filters;
}

QFileInfoList listImageFiles(const QString &folder)
{
    QDir dir(folder);
    dir.setNameFilters(imageNameFilters());
    dir.setFilter(QDir::Files);
    // Text order puts temp10.jpg before temp2.jpg.
    dir.setSorting(QDir::Name);
    return dir.entryInfoList();
}

QString scanFileBaseName(const stScannerOpt &opt, qint64 number)
{
    // Prefix "A", length 4 and number 7 give "A0007". A negative width would make arg() pad on the
    // right, hence the floor of 0.
    return opt.scanner_code_prefix
        + QStringLiteral("%1").arg(number, qMax(0, opt.scanner_code_len), 10, QLatin1Char('0'))
        + opt.scanner_code_suffix;
}

QString getFileTailNoByScannerOpt(const QString &name, const stScannerOpt &opt)
{
    if (name.isEmpty())
        return QString();
    const QString &prefix = opt.scanner_code_prefix;
    const QString &suffix = opt.scanner_code_suffix;
    const int expected = prefix.size() + opt.scanner_code_len + suffix.size();
    // The exact length also rejects a number that outgrew its padding: with prefix "A" and length
    // 4, "A12345" fails.
    if (name.size() != expected) {
        qDebug() << "getFileTailNoByScannerOpt" << "长度不匹配" << name << "期望长度:" << expected
                 << "实际长度:" << name.size();
        return QString();
    }
    if (!prefix.isEmpty() && !name.startsWith(prefix)) {
        qDebug() << "getFileTailNoByScannerOpt" << "前缀不匹配" << name << "期望前缀:" << prefix;
        return QString();
    }
    if (!suffix.isEmpty() && !name.endsWith(suffix)) {
        qDebug() << "getFileTailNoByScannerOpt" << "后缀不匹配" << name << "期望后缀:" << suffix;
        return QString();
    }
    const QString code = name.mid(prefix.size(), opt.scanner_code_len);
    for (const QChar c : code) {
        if (!c.isDigit()) {
            qDebug() << "getFileTailNoByScannerOpt" << "编码部分包含非数字字符" << name << "编码:" << code;
            return QString();
        }
    }
    qDebug() << "getFileTailNoByScannerOpt" << "校验通过" << name << "提取编码:" << code;
    return code;
}

qint64 scanCodeValue(const QString &code)
{
    quint64 value = 0;  // a code longer than 18 digits wraps, never overflows
    for (const QChar c : code) {
        // Other characters are skipped, so "scan1_20" reads as 120 and text without digits as 0.
        if (c.isDigit())
            value = value * 10 + quint64(c.digitValue());
    }
    return qint64(value);
}

namespace {

QString leadOf(const QString &name)
{
    for (int i = 0; i < name.size(); ++i) {
        if (name.at(i).isDigit())
            return name.left(i);
    }
    return name;
}

// All the digits of a name read as one number (wrapping like the signed value is meant to).
qint64 digitValue(const QString &name)
{
    return scanCodeValue(name);
}

} // namespace

bool naturalFileLess(const QFileInfo &a, const QFileInfo &b)
{
    const QString an = a.fileName();
    const QString bn = b.fileName();
    // "01" and "1" after the same lead tie, so neither name is less.
    if (leadOf(an) == leadOf(bn))
        return digitValue(an) < digitValue(bn);
    return an < bn;
}
