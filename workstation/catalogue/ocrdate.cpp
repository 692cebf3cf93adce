/*
 * Turns recognised text into a calendar date and writes that date in one of four forms.
 * finishOcrText leads to formatOcrDate, which asks parseOcrDate for a date and hands the text back
 * when there is none. Parsing first puts zeros in place of misread letters, then takes one of two
 * paths: text with Chinese numerals is cut at 年, 月 and 日 and each piece converted, other text is
 * tried against the Arabic forms. An invalid QDate is the signal for "no date" all the way
 * through.
 */
#include "ocrdate.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

// 十 is in this set although chineseDigit refuses it, so a text whose only numeral is 十 still takes
// the Chinese path in parseDate.
const QString &chineseNumerals()
{
    static const QString numerals = QStringLiteral("零〇一二三四五六七八九十");
    return numerals;
}

// The value of 零〇一…九; -1 for anything else (十 included, which the value-sum rule handles).
int chineseDigit(QChar c)
{
    static const QHash<QChar, int> digits = {
        {QChar(0x96F6), 0}, {QChar(0x3007), 0}, {QChar(0x4E00), 1}, {QChar(0x4E8C), 2}, {QChar(0x4E09), 3},
        {QChar(0x56DB), 4}, {QChar(0x4E94), 5}, {QChar(0x516D), 6}, {QChar(0x4E03), 7}, {QChar(0x516B), 8},
        {QChar(0x4E5D), 9}};
    return digits.value(c, -1);
}

const QChar kTen(0x5341);

const QRegularExpression &separators()
{
    static const QRegularExpression re(QStringLiteral("年|月|日"));
    return re;
}

// Year, month and day from three pieces split at 年, 月 and 日; an invalid date for any other count.
bool splitDateParts(const QString &s, int &year, int &month, int &day)
{
    // The empty piece after a closing 日 is skipped, so 2024年5月6日 gives exactly 2024, 5 and 6. The
    // pieces are taken by position; which separator stood between them is not checked.
    const QStringList pieces = s.split(separators(), Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return false;
    int values[3];
    // A piece without any numeral becomes an empty string, and toInt makes that 0, which cannot
    // pass as a month or day.
    for (int i = 0; i < 3; ++i)
        values[i] = chineseNumeralToDigits(pieces.at(i).trimmed()).toInt();
    year = values[0];
    month = values[1];
    day = values[2];
    return true;
}

// The pattern must capture year, month and day as groups 1 to 3. Numbers out of range, such as
// month 13, give an invalid QDate rather than a failure here.
QDate dateFromPattern(const QString &s, const QRegularExpression &re)
{
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

} // namespace

int ocrDateFormatCode(const QString &formatName)
{
    static const QHash<QString, int> codes = {{QStringLiteral("yyyyMMdd"), 0},
                                              {QStringLiteral("yyyy-MM-dd"), 1},
                                              {QStringLiteral("yyyy/MM/dd"), 2},
                                              {QStringLiteral("yyyy年MM月dd日"), 3}};
    return codes.value(formatName, 0);
}

bool containsChineseNumeral(const QString &text)
{
    for (const QChar c : text)
        if (chineseNumerals().contains(c))
            return true;
    return false;
}

QString chineseNumeralToDigits(const QString &part)
{
    // Without 十 the piece is read digit by digit, which suits years and keeps leading zeros: 二〇二四
    // becomes 2024 and 〇五 becomes 05.
    if (!part.contains(kTen)) {
        QString digits;
        for (const QChar c : part) {
            const int d = chineseDigit(c);
            if (d >= 0)
                digits += QChar('0' + d);
            else if (c.isDigit())
                digits += c;
        }
        return digits;
    }
    int sum = 0;
    int last = 0;
    for (const QChar c : part) {
        const int d = chineseDigit(c);
        if (d >= 0 || c.isDigit()) {
            last = d >= 0 ? d : c.digitValue();
            sum += last;
        } else if (c == kTen) {
            // The digit before 十 is already in the sum, so it is taken off again when its tenfold
            // goes in: 三十一 runs 3, then 3 + 30 - 3 = 30, then 31. A leading 十 counts as one ten,
            // so 十二 is 12.
            sum += (last ? last : 1) * 10 - last;
            last = 0;
        }
    }
    return QString::number(sum);
}

QDate parseChineseDate(const QString &text)
{
    int year, month, day;
    if (!splitDateParts(text, year, month, day) || year <= 0 || month <= 0 || day <= 0)
        return {};
    return QDate(year, month, day);
}

namespace {

// The recognition reads 〇 (and 0) as the letter O or o now and then: in a date it is a zero.
QString withZeros(const QString &text)
{
    // The zero has to match its surroundings: an Arabic 0 suits the patterns in parseDate, while 〇
    // keeps a Chinese text uniform, as in 二O二四 read as 二〇二四.
    const QChar zero = containsChineseNumeral(text) ? QChar(0x3007) : QChar('0');
    QString s = text;
    s.replace(QChar('O'), zero);
    s.replace(QChar('o'), zero);
    return s;
}

QDate parseDate(const QString &s)
{
    // Tested before the 年月日 branch, because a Chinese date holds those separators too;
    // parseChineseDate also copes with Arabic digits mixed in.
    if (containsChineseNumeral(s))
        return parseChineseDate(s);
    if (s.contains(QStringLiteral("年")) && s.contains(QStringLiteral("月")) && s.contains(QStringLiteral("日"))) {
        int year, month, day;
        if (!splitDateParts(s, year, month, day))
            return {};
        return QDate(year, month, day);
    }
    static const QRegularExpression dashed(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression slashed(QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    // The first valid candidate wins. The patterns add what the fixed forms refuse, such as
    // 2024-5-6 with single digits, and the eight digits of 20240506.
    for (const QDate &d : {QDate::fromString(s, Qt::ISODate), QDate::fromString(s, QStringLiteral("yyyy/MM/dd")),
                           dateFromPattern(s, dashed), dateFromPattern(s, slashed), dateFromPattern(s, compact)}) {
        if (d.isValid())
            return d;
    }
    return {};
}

} // namespace

QDate parseOcrDate(const QString &text)
{
    const QDate date = parseDate(withZeros(text.trimmed()));
    // A year of fewer than four digits is no archive date.
    return date.isValid() && date.year() >= 1000 ? date : QDate();
}

QString formatOcrDate(const QString &text, const QString &formatName)
{
    const QDate date = parseOcrDate(text);
    // The caller's own text goes back, not the copy in which O was turned into zero, so ordinary
    // words keep their letters.
    if (!date.isValid())
        return text;
    switch (ocrDateFormatCode(formatName)) {
    case 1:
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    case 2:
        return date.toString(QStringLiteral("yyyy/MM/dd"));
    case 3:
        // Month and day are written without leading zeros: 6 May 2024 becomes 2024年5月6日.
        return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
    default:
        return date.toString(QStringLiteral("yyyyMMdd"));
    }
}

QString finishOcrText(const QString &ocrText, bool dateEnabled, const QString &dateFormat)
{
    // With the switch on, surrounding white space goes even when the text is no date.
    return dateEnabled ? formatOcrDate(ocrText.trimmed(), dateFormat) : ocrText;
}
