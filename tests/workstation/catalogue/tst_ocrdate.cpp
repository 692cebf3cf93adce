// Dates in OCR results rewritten into the catalogue's form, and the finishing rule of OCR texts.

#include "ocrdate.h"

#include <QtTest>

// Checks three text functions with tables of rows: formatOcrDate() rewrites a text that is one
// whole date, chineseNumeralToDigits() turns a single part of a date into digits, and
// finishOcrText() trims and rewrites when the date switch is on. QtTest calls the _data function
// first and then runs the test of the same name once for each row. A text that is not taken as a
// date must come back unchanged, so such rows expect their own input.
class TestOcrDate : public QObject
{
    Q_OBJECT

private slots:
    void formatOcrDate_data();
    void formatOcrDate();
    void chineseNumeralToDigits_data();
    void chineseNumeralToDigits();
    void finishOcrText_data();
    void finishOcrText();
};

void TestOcrDate::formatOcrDate_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    QTest::newRow("digits with 年月日") << "2024年3月5日" << "yyyyMMdd" << "20240305";
    // The 年月日 form drops leading zeros although the format says MM and dd, so the iso row further
    // down also ends as 3月5日.
    QTest::newRow("into 年月日 without zeros") << "2024年3月5日" << "yyyy年MM月dd日" << "2024年3月5日";
    QTest::newRow("into dashes") << "2024年3月5日" << "yyyy-MM-dd" << "2024-03-05";
    QTest::newRow("numerals with 〇") << "二〇二四年三月五日" << "yyyyMMdd" << "20240305";
    QTest::newRow("numerals with 零") << "二零二四年三月五日" << "yyyyMMdd" << "20240305";
    QTest::newRow("numerals with 十") << "二〇二四年十二月三十一日" << "yyyy/MM/dd" << "2024/12/31";
    QTest::newRow("numerals without 日") << "二〇二四年三月五" << "yyyyMMdd" << "20240305";
    QTest::newRow("short dashes") << "2024-3-5" << "yyyyMMdd" << "20240305";
    QTest::newRow("short slashes") << "2024/3/5" << "yyyyMMdd" << "20240305";
    QTest::newRow("iso") << "2024-03-05" << "yyyy年MM月dd日" << "2024年3月5日";
    QTest::newRow("eight digits with blanks") << " 20240305 " << "yyyy/MM/dd" << "2024/03/05";
    // February 2024 has 29 days, so the 30th is no date and the text is left alone.
    QTest::newRow("no such day") << "2024年2月30日" << "yyyyMMdd" << "2024年2月30日";
    QTest::newRow("no such numeral day") << "二〇二四年二月三十日" << "yyyyMMdd" << "二〇二四年二月三十日";
    QTest::newRow("four pieces") << "2024年3月5日上午" << "yyyyMMdd" << "2024年3月5日上午";
    QTest::newRow("no 日") << "2024年3月" << "yyyyMMdd" << "2024年3月";
    QTest::newRow("two pieces") << "三月五日" << "yyyyMMdd" << "三月五日";
    // A scheme's joiner can stand between the pieces when they were read from separate boxes; it
    // is dropped along with the blanks.
    QTest::newRow("joined boxes") << "2024年 | 3月5日" << "yyyyMMdd" << "20240305";
    // These digits look the same left alone or written as yyyyMMdd. The next row has dashes and
    // shows that an empty format means yyyyMMdd.
    QTest::newRow("unknown form") << "20240305" << "dd.MM.yyyy" << "20240305";
    QTest::newRow("empty form") << "2024-3-5" << "" << "20240305";
    QTest::newRow("numerals, ten alone") << "二〇二三年四月十日" << "yyyyMMdd" << "20230410";
    QTest::newRow("numerals, letter O for 〇") << "二O二三年四月十日" << "yyyyMMdd" << "20230410";
    QTest::newRow("numerals, letter o for 〇") << "二o二三年十月二十日" << "yyyy-MM-dd" << "2023-10-20";
    QTest::newRow("digits, letter O for 0") << "2O23年4月1O日" << "yyyyMMdd" << "20230410";
    QTest::newRow("dashes, letter o for 0") << "2o23-04-1o" << "yyyyMMdd" << "20230410";
    QTest::newRow("three-digit year") << "223年4月10日" << "yyyyMMdd" << "223年4月10日";
    QTest::newRow("numeral year of three digits") << "二二三年四月十日" << "yyyyMMdd" << "二二三年四月十日";
    // Four digits are not enough for a year: one below 1000 is refused as well.
    QTest::newRow("year 0999") << "0999-04-10" << "yyyyMMdd" << "0999-04-10";
    // The letter counts as a zero only inside a date, so other texts keep their letters.
    QTest::newRow("letters without date stay") << "Oo" << "yyyyMMdd" << "Oo";
    QTest::newRow("no date") << "档案编号 A1-001" << "yyyyMMdd" << "档案编号 A1-001";
    QTest::newRow("empty") << "" << "yyyyMMdd" << "";
}

void TestOcrDate::formatOcrDate()
{
    QFETCH(QString, input);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // The leading :: reaches the free function; the test slot of the same name would hide it.
    QCOMPARE(::formatOcrDate(input, format), expected);
}

void TestOcrDate::chineseNumeralToDigits_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("expected");

    QTest::newRow("digit map") << "二〇二四" << "2024";
    QTest::newRow("blank dropped") << "2024 " << "2024";
    QTest::newRow("joiner dropped") << "| 3" << "3";
    // The value of 十 depends on its neighbours: alone it is 10, a digit after it is added (十二 is
    // 10 + 2), and a digit before it multiplies (二十三 is 2 x 10 + 3).
    QTest::newRow("ten") << "十" << "10";
    QTest::newRow("ten and") << "十二" << "12";
    QTest::newRow("tens") << "二十" << "20";
    QTest::newRow("tens and") << "二十三" << "23";
    QTest::newRow("thirty-one") << "三十一" << "31";
    QTest::newRow("nothing") << "月" << "";
}

void TestOcrDate::chineseNumeralToDigits()
{
    QFETCH(QString, part);
    QFETCH(QString, expected);
    QCOMPARE(::chineseNumeralToDigits(part), expected);
}

void TestOcrDate::finishOcrText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dateEnabled");
    QTest::addColumn<QString>("expected");

    QTest::newRow("switch off keeps blanks") << " 2024年3月5日 " << false << " 2024年3月5日 ";
    QTest::newRow("switch on rewrites") << " 2024年3月5日 " << true << "20240305";
    // The blanks at both ends go even though no date is found; the line break inside stays.
    QTest::newRow("several lines are no date") << " 2024年3月5日\n会议纪要 " << true << "2024年3月5日\n会议纪要";
}

void TestOcrDate::finishOcrText()
{
    QFETCH(QString, text);
    QFETCH(bool, dateEnabled);
    QFETCH(QString, expected);
    QCOMPARE(::finishOcrText(text, dateEnabled, "yyyyMMdd"), expected);
}

// Only strings are handled, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestOcrDate)
#include "tst_ocrdate.moc"
