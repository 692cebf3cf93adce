#pragma once

#include <QDate>
#include <QString>

// Recognised dates rewritten into the one form the catalogue keeps. Dates with Arabic digits or
// Chinese numerals (三十一 included), with 年月日, "-" or "/" separators, or as eight digits.
// Stateless; any thread.

// The text's date in the named form ("yyyyMMdd", "yyyy-MM-dd", "yyyy/MM/dd", "yyyy年MM月dd日"), or the
// text unchanged when it is no date.
QString formatOcrDate(const QString &text, const QString &formatName);

QDate parseOcrDate(const QString &text);
QDate parseChineseDate(const QString &text);

// One part of a date as decimal digits: 二〇二四 -> 2024, 三十一 -> 31; other characters are dropped.
QString chineseNumeralToDigits(const QString &part);
bool containsChineseNumeral(const QString &text);

// 0 to 3 for the four form names; any other name is 0.
int ocrDateFormatCode(const QString &formatName);

// What the screenshot and region OCR put on the clipboard for the text the engine returned: with the
// date switch on the trimmed text rewritten as a date (when it is one), else the text as it came.
QString finishOcrText(const QString &ocrText, bool dateEnabled, const QString &dateFormat);
