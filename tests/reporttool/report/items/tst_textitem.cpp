// The text item: its properties and their notifications, what needs expanding, value formatting
// (and the number formats that are refused), followers and their message boxes, overflow, the
// sizing rules, splitting, hiding when empty, painting at the six angles with ruled lines, and
// input that must not break the layout. Fonts are pinned; paintings are checked by pixel probes.
#include "datasourcemanager.h"
#include "designelementsfactory.h"
#include "fontsubstitutions.h"
#include "itempainting.h"
#include "pagedesignintf.h"
#include "scriptenginemanager.h"
#include "testprompter.h"
#include "textitem.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QtTest>

using Tabulon::BaseDesignIntf;
using Tabulon::TextItem;

namespace {

// Line heights and widths depend on the font, so tests that measure or probe text use this one.
// initTestCase installs the font substitutions before the first of them runs.
QFont pinnedFont(int points = 10)
{
    return QFont(QStringLiteral("Arial"), points);
}

TextItem *makeText(BaseDesignIntf *parent, const QString &name, const QString &content,
                   QSizeF size = QSizeF(400, 100))
{
    auto *item = new TextItem(parent, parent);
    // The name is more than a label: setFollowTo and childByName find items by it, so it must be
    // unique within a band for the link tests to mean anything.
    item->setObjectName(name);
    item->setFont(pinnedFont());
    item->setSize(size);
    item->setContent(content);
    return item;
}

// The box of the dark pixels of an image, and their mean position.
struct Ink
{
    // Both this and the centre keep their empty defaults if no dark pixel was found, so check the
    // count before reading them.
    QRect box;
    QPointF centre;
    int count = 0;
};

Ink inkOf(const QImage &image)
{
    Ink ink;
    // The minima start beyond the image and the maxima below zero, so the first dark pixel sets
    // all four.
    int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
    qreal sumX = 0, sumY = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only pixels of at most middle grey count as ink, which drops the faint fringe of
            // antialiased letters. Pure blue has a grey value of 39 and still counts, which
            // opacityAndColour relies on.
            if (qGray(image.pixel(x, y)) > 128)
                continue;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
            sumX += x;
            sumY += y;
            ++ink.count;
        }
    }
    if (ink.count) {
        // QRect built from two points includes both, so right() and bottom() are the last inked
        // column and row, and a single pixel gives a box of 1 by 1.
        ink.box = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
        ink.centre = QPointF(sumX / ink.count, sumY / ink.count);
    }
    return ink;
}

QImage render(TextItem *item)
{
    return Fixtures::renderItem(item);
}

// The rows ruled across the item (the rules start one margin in; probed near both ends).
QList<int> ruledRows(const QImage &image, int margin)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        // Asking for ink at both ends keeps short text from passing as a rule. In an item 300 wide
        // with a margin of 4, the probes are at x 6 and x 297.
        if (qGray(image.pixel(margin + 2, y)) < 128 && qGray(image.pixel(image.width() - 3, y)) < 128)
            rows << y;
    }
    return rows;
}

// Empty lines and outer blanks are dropped, so a break left at the place of a cut does not count
// when the lines of two parts are joined and compared with the original.
QStringList lines(const QString &text)
{
    return text.trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// One row with the column "total", given to a manager as an outside model.
class NumberSource
{
public:
    explicit NumberSource(const QVariant &value)
    {
        m_model.setHorizontalHeaderLabels({QStringLiteral("total")});
        auto *item = new QStandardItem;
        // setData keeps the value as a number; a cell built from text would hold a string and
        // bypass the handling of doubles under test.
        item->setData(value, Qt::DisplayRole);
        m_model.appendRow(item);
    }
    // Only a pointer to the member model is passed on, so the source must live as long as the
    // manager reads from it.
    void attach(Tabulon::DataSourceManager &manager, const QString &name) { manager.addModel(name, &m_model, false); }

private:
    QStandardItemModel m_model;
};

struct BandScene
{
    BandScene()
    {
        // The band is made through the page under the key "Data". The cast leaves a null pointer
        // if that yields no band, which followers() checks before using it.
        band = qobject_cast<Tabulon::BandDesignIntf *>(page.createItemByKey(QStringLiteral("Data")));
    }
    Tabulon::PageDesignIntf page;
    Tabulon::BandDesignIntf *band = nullptr;
};

} // namespace

class TextItemTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots, since text measured before the substitutions are in place
    // could come out with other sizes.
    void initTestCase() { installFontSubstitutions(); }
    // Runs after each test, also after one that failed halfway. The shared script engine would
    // otherwise keep a pointer to a manager that was local to that test.
    void cleanup() { Tabulon::ScriptEngineManager::instance().setDataManager(nullptr); }

    void registrationAndProperties()
    {
        auto &factory = Tabulon::DesignElementsFactory::instance();
        QVERIFY(factory.isRegistered(QStringLiteral("TextItem")));
        QCOMPARE(factory.attribsMap().value(QStringLiteral("TextItem")).tag, QStringLiteral("TextItem"));
        QCOMPARE(factory.attribsMap().value(QStringLiteral("TextItem")).alias, QStringLiteral("Text Item"));

        TextItem item;
        QVERIFY(qobject_cast<Tabulon::IPageInit *>(&item));
        const QMetaObject *meta = item.metaObject();
        QStringList names;
        // Starting at propertyOffset() leaves out inherited properties. The list follows the order
        // of declaration, so adding, renaming or moving a property of the class means changing the
        // list below as well.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        QCOMPARE(names, QStringList({"content", "margin", "alignment", "autoWidth", "autoHeight",
                                     "font", "backgroundOpacity", "backgroundMode", "backgroundColor",
                                     "fontColor", "angle", "foregroundOpacity", "underlines",
                                     "adaptFontToSize", "trimValue", "lineSpacing",
                                     "underlineLineSize", "allowHTML", "allowHTMLInFields", "format",
                                     "valueType", "followTo", "backgroundBrushStyle", "textIndent",
                                     "textLayoutDirection", "fillInSecondPass", "watermark",
                                     "replaceCRwithBR", "hideIfEmpty", "fontLetterSpacing"}));
        QCOMPARE(item.alignment(), Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
        QCOMPARE(item.margin(), 4);
        QVERIFY(item.trimValue());
        QCOMPARE(item.storageTypeName(), QStringLiteral("TextItem"));
    }

    void notifications()
    {
        TextItem item;
        QSignalSpy changes(&item, &BaseDesignIntf::propertyChanged);
        // These setters announce each call, whether or not the value differs: trimValue is already
        // true by default, as checked above.
        item.setTrimValue(true);
        item.setLineSpacing(1);
        item.setUnderlineLineSize(1);
        QCOMPARE(changes.count(), 3); // also unchanged
        // In contrast to the three calls above, none of these four adds to the count.
        item.setAngle(TextItem::Angle0);
        item.setAllowHTML(false);
        item.setFollowTo(QString());
        item.setFormat(QStringLiteral("%.2f"));
        QCOMPARE(changes.count(), 3);
        // 250 is clamped to 100. Of the two opacity calls only one raises the count from 3 to 4,
        // so the clamped call is not announced and the change to 40 is.
        item.setForegroundOpacity(250);
        QCOMPARE(item.foregroundOpacity(), 100);
        item.setForegroundOpacity(40);
        QCOMPARE(changes.count(), 4);
        item.setContent(QStringLiteral("new"));
        QCOMPARE(changes.last().at(0).toString(), QStringLiteral("content"));
        QCOMPARE(changes.last().at(2).toString(), QStringLiteral("new"));
        // Turning the watermark on also switches the background to transparent, so the two
        // properties are not independent.
        item.setWatermark(true);
        QCOMPARE(item.backgroundMode(), BaseDesignIntf::TransparentMode);
    }

    void expansionIsNeeded_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("needed");
        // A closed pair of braces is enough, even without the $D, $V or $S in front of it; an
        // opening brace alone is not.
        QTest::newRow("braces alone") << "{x}" << true;
        QTest::newRow("field") << "Sum $D{sales.total}" << true;
        QTest::newRow("plain") << "no references" << false;
        QTest::newRow("open brace") << "{ unclosed" << false;
    }
    void expansionIsNeeded()
    {
        QFETCH(QString, content);
        TextItem item;
        item.setContent(content);
        QFETCH(bool, needed);
        QCOMPARE(item.isNeedExpandContent(), needed);
    }

    void formatting_data()
    {
        QTest::addColumn<int>("valueType");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        // The text shown and the refusal are separate columns because a refused format still gives
        // text: the value as it would appear without a format, plus an entry in the error list.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        // The decimal comma comes from the German locale that main() sets up. Rows without a
        // usable format show a point whatever the locale.
        QTest::newRow("two decimals") << int(TextItem::Double) << "%.2f" << QVariant(1234.5) << "1234,50" << false;
        // Numbers given as text are read with a decimal point, although the output uses the comma.
        QTest::newRow("number text") << int(TextItem::Double) << "%.1f" << QVariant("2.5") << "2,5" << false;
        QTest::newRow("percent kept") << int(TextItem::Double) << "%.0f%%" << QVariant(12.0) << "12%" << false;
        QTest::newRow("empty format") << int(TextItem::Double) << "" << QVariant(1234.5) << "1234.5" << false;
        QTest::newRow("no percent") << int(TextItem::Double) << "x" << QVariant(1234.5) << "1234.5" << false;
        // Unformatted numbers are tidied: the binary remainder of a sum is dropped, giving
        // 2510010.94. The next row guards the other side, where a short general format would turn
        // 15000000 into 1.5e+07.
        QTest::newRow("sum without noise") << int(TextItem::Double) << "" << QVariant(2510010.9399999916) << "2510010.94" << false;
        QTest::newRow("plain never exponent") << int(TextItem::Double) << "x" << QVariant(15000000.0) << "15000000" << false;
        // In a pattern the comma stands for grouping and the point for decimals, and the locale
        // then picks the characters, so the two appear swapped in German output.
        QTest::newRow("grouped fixed") << int(TextItem::Double) << "#,##0.00" << QVariant(2510010.9399999916) << "2.510.010,94" << false;
        QTest::newRow("grouped from text") << int(TextItem::Double) << "#,##0.00" << QVariant("2510010.94") << "2.510.010,94" << false;
        QTest::newRow("grouped integer") << int(TextItem::Double) << "#,##0" << QVariant(1234567.8) << "1.234.568" << false;
        QTest::newRow("fixed places") << int(TextItem::Double) << "0.00" << QVariant(0.5) << "0,50" << false;
        // A "#" after the point drops a place that is not needed, where "0" keeps it: 2.5 gives
        // "2,5" here, while 0.5 under "0.00" gives "0,50".
        QTest::newRow("optional places") << int(TextItem::Double) << "0.##" << QVariant(2.5) << "2,5" << false;
        // A percent sign in a pattern multiplies by 100, so 0.125 becomes 12,5%. The printf form
        // above only prints the sign, so 12.0 stays 12%.
        QTest::newRow("percent pattern") << int(TextItem::Double) << "0.0%" << QVariant(0.125) << "12,5%" << false;
        QTest::newRow("negative grouped") << int(TextItem::Double) << "#,##0.00" << QVariant(-1234.5) << "-1.234,50" << false;
        // The sign is decided after rounding: -0.004 rounds to zero and loses its minus, while
        // -0.006 rounds to -0,01 and keeps it.
        QTest::newRow("negative zero") << int(TextItem::Double) << "#,##0.00" << QVariant(-0.004) << "0,00" << false;
        QTest::newRow("negative hundredth") << int(TextItem::Double) << "#,##0.00" << QVariant(-0.006) << "-0,01" << false;
        QTest::newRow("literal text") << int(TextItem::Double) << "¥#,##0.00元" << QVariant(1234.5) << "¥1.234,50元" << false;
        QTest::newRow("date") << int(TextItem::DateTime) << "dd.MM.yyyy" << QVariant("2024-03-05T10:00:00") << "05.03.2024" << false;
        // Text that cannot be read as a date is shown as it stands and is not reported as an
        // error, unlike a refused number format.
        QTest::newRow("not a date") << int(TextItem::DateTime) << "dd.MM.yyyy" << QVariant("yesterday") << "yesterday" << false;
        // The same text as in the row "date" under another format: a result remembered by its text
        // alone would come out as 05.03.2024.
        QTest::newRow("same date in hours") << int(TextItem::DateTime) << "HH:mm" << QVariant("2024-03-05T10:00:00") << "10:00" << false;
        QTest::newRow("date of a date variant") << int(TextItem::DateTime) << "yyyy/MM/dd HH:mm"
                                                << QVariant(QDateTime(QDate(2024, 3, 5), QTime(10, 0))) << "2024/03/05 10:00" << false;
        // printf trusts the format about the argument it gets. A double is passed, so %s and %n
        // would take it for a pointer, %d for an int, and a second conversion would read an
        // argument that is not there. Such formats must be refused before they reach the
        // formatting call.
        QTest::newRow("string conversion") << int(TextItem::Double) << "%s" << QVariant(1234.5) << "1234.5" << true;
        QTest::newRow("write conversion") << int(TextItem::Double) << "%n" << QVariant(1234.5) << "1234.5" << true;
        QTest::newRow("two conversions") << int(TextItem::Double) << "%.2f %.2f" << QVariant(1234.5) << "1234.5" << true;
        QTest::newRow("integer conversion") << int(TextItem::Double) << "%d" << QVariant(1234.5) << "1234.5" << true;
    }
    void formatting()
    {
        QFETCH(int, valueType);
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        Tabulon::DataSourceManager manager;
        // Refusals are reported through the manager known to the script engine, so without this
        // line the error list below would stay empty in all rows.
        Tabulon::ScriptEngineManager::instance().setDataManager(&manager);
        TextItem item;
        item.setValueType(TextItem::ValueType(valueType));
        item.setFormat(format);
        // scriptValue() gives access to the stored value itself; assigning to it stands in for the
        // expansion of a field, and formatFieldValue() then reads it.
        item.scriptValue() = value;
        QCOMPARE(item.formatFieldValue(), shown);
        QCOMPARE(manager.errorsList().isEmpty(), !refused);
    }

    // A long list formats more dates than are kept between rows: every row still shows its own.
    void datesOfManyRows()
    {
        Tabulon::DataSourceManager manager;
        Tabulon::ScriptEngineManager::instance().setDataManager(&manager);
        TextItem item;
        item.setValueType(TextItem::DateTime);
        const QDate first(1990, 1, 1);
        // One item is used for both formats, so a date kept from the first format would show up as
        // a wrong result in the second.
        for (const QString &format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd.MM.yy HH:mm")}) {
            item.setFormat(format);
            // The first round takes each of the 20000 days, the second every other day. The second
            // round thus comes back to dates that may have been dropped since, and in a different
            // rhythm.
            for (int round = 0; round < 2; ++round) {
                for (int day = 0; day < 20000; day += round + 1) {
                    const QString written = first.addDays(day).toString(Qt::ISODate) + QStringLiteral("T08:30:00");
                    item.scriptValue() = written;
                    const QString shown = item.formatFieldValue();
                    // Qt formats the same text directly as the reference. The failure names the
                    // date and the format, which a comparison inside these loops would not show.
                    if (shown != QDateTime::fromString(written, Qt::ISODate).toString(format))
                        QFAIL(qPrintable(QStringLiteral("%1 in %2 shown as %3").arg(written, format, shown)));
                }
            }
        }
        QVERIFY(manager.errorsList().isEmpty());
    }

    void formattedFieldKeepsTheRestOfTheText_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("printf") << "%.2f" << QVariant(1234.5) << "Total: 1234,50 EUR";
        QTest::newRow("pattern") << "#,##0.00" << QVariant(2510010.9399999916) << "Total: 2.510.010,94 EUR";
    }
    void formattedFieldKeepsTheRestOfTheText()
    {
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        Tabulon::DataSourceManager manager;
        NumberSource source(value);
        source.attach(manager, QStringLiteral("sales"));
        TextItem item;
        item.setValueType(TextItem::Double);
        item.setFormat(format);
        item.setContent(QStringLiteral("Total: $D{sales.total} EUR"));
        // The update replaces only the reference by the formatted number. The words around it are
        // neither formatted nor lost.
        item.updateItemSize(&manager, Tabulon::FirstPass);
        QCOMPARE(item.content(), shown);
    }

    void sumsShowWithoutNoise()
    {
        Tabulon::DataSourceManager manager;
        NumberSource source(2510010.9399999916);
        source.attach(manager, QStringLiteral("sales"));
        TextItem field;
        field.setContent(QStringLiteral("Total: $D{sales.total}"));
        field.updateItemSize(&manager, Tabulon::FirstPass);
        QCOMPARE(field.content(), QStringLiteral("Total: 2510010.94"));
        TextItem script;
        // In binary doubles 0.1 + 0.2 gives 0.30000000000000004, so a script result needs the same
        // tidying as a field.
        script.setContent(QStringLiteral("Sum: $S{0.1 + 0.2}"));
        script.updateItemSize(&manager, Tabulon::FirstPass);
        QCOMPARE(script.content(), QStringLiteral("Sum: 0.3"));
    }

    void unformattedFieldKeepsItsText()
    {
        Tabulon::DataSourceManager manager;
        NumberSource source(1234.5);
        source.attach(manager, QStringLiteral("sales"));

        TextItem unformatted;
        // Neither a value type nor a format is set here, so the number keeps its decimal point in
        // spite of the German locale.
        unformatted.setContent(QStringLiteral("Total: $D{sales.total}"));
        unformatted.updateItemSize(&manager, Tabulon::FirstPass);
        QCOMPARE(unformatted.content(), QStringLiteral("Total: 1234.5"));
    }

    void followers()
    {
        BandScene scene;
        QVERIFY(scene.band);
        TextItem *first = makeText(scene.band, QStringLiteral("first"), QStringLiteral("a"));
        TextItem *second = makeText(scene.band, QStringLiteral("second"), QString());
        TextItem *third = makeText(scene.band, QStringLiteral("third"), QString());
        // Collects the messages that setFollowTo raises, so the test can read them and does not
        // wait for someone to close a box.
        vorn::TestPrompter prompter;

        QSignalSpy changes(second, &BaseDesignIntf::propertyChanged);
        second->setFollowTo(QStringLiteral("first"));
        // Setting the same name again changes nothing and is not announced, hence the count of 1
        // below.
        second->setFollowTo(QStringLiteral("first"));
        QCOMPARE(first->follower(), second);
        QCOMPARE(changes.count(), 1);

        QSignalSpy refusals(third, &BaseDesignIntf::propertyChanged);
        // An item has room for one follower. The second candidate is refused: its own followTo
        // falls back to empty and the existing link stays as it was.
        third->setFollowTo(QStringLiteral("first"));
        QCOMPARE(third->followTo(), QString());
        QCOMPARE(first->follower(), second);
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().last().title, QStringLiteral("Error"));
        QCOMPARE(prompter.prompts().last().text,
                 QStringLiteral("TextItem \" first \" already has folower \" second \" "));
        // The last notification goes from the refused name back to empty, so a listener that
        // already shows "first" learns that it did not hold.
        QCOMPARE(refusals.last().at(1).toString(), QStringLiteral("first"));
        QCOMPARE(refusals.last().at(2).toString(), QString());

        third->setFollowTo(QStringLiteral("nobody"));
        QCOMPARE(third->followTo(), QString());
        QCOMPARE(prompter.prompts().last().text, QStringLiteral("TextItem \" nobody \" not found!"));
        // An item that names itself is treated like an unknown name, which keeps it from becoming
        // its own follower.
        third->setFollowTo(QStringLiteral("third"));
        QCOMPARE(prompter.prompts().last().text, QStringLiteral("TextItem \" third \" not found!"));
        QCOMPARE(prompter.prompts().size(), 3);

        // Unlinking: no message, no notification.
        changes.clear();
        // Clearing the name must also clear the pointer held by the item that was followed;
        // otherwise text would still be passed on to it.
        second->setFollowTo(QString());
        QCOMPARE(first->follower(), nullptr);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(prompter.prompts().size(), 3);
    }

    void overflowGoesToTheFollower()
    {
        BandScene scene;
        const QString text = QStringLiteral("l1\nl2\nl3\nl4\nl5\nl6");
        TextItem *first = makeText(scene.band, QStringLiteral("first"), text, QSizeF(400, 100));
        TextItem *second = makeText(scene.band, QStringLiteral("second"), QString(), QSizeF(400, 100));
        second->setFollowTo(QStringLiteral("first"));
        QVERIFY(first->isNeedUpdateSize(Tabulon::FirstPass));
        // Six lines do not fit into a height of 100, and it is this update that moves the rest to
        // the follower. No data manager is needed because the text holds no references.
        first->updateItemSize(nullptr, Tabulon::FirstPass);
        const QStringList kept = lines(first->content());
        const QStringList passed = lines(second->content());
        QVERIFY(!kept.isEmpty());
        QVERIFY(!passed.isEmpty());
        // Comparing the joined lists shows that no line was lost, repeated or put out of order at
        // the cut.
        QCOMPARE(kept + passed, lines(text));
        // The content has just been shortened, so the sizes are measured again before the height
        // is compared.
        first->initTextSizes();
        QVERIFY(first->textSize().height() <= first->height());
    }

    void linksOfRenderedCopies()
    {
        BandScene scene;
        makeText(scene.band, QStringLiteral("first"), QStringLiteral("a"));
        TextItem *second = makeText(scene.band, QStringLiteral("second"), QString());
        second->setFollowTo(QStringLiteral("first"));
        std::unique_ptr<BaseDesignIntf> copy(scene.band->cloneItem(Tabulon::PreviewMode));
        // The link is found by name, so it can be set only once all the copies exist. The clone
        // therefore needs this call after it has been built.
        copy->resolveLinksRecursive();
        auto *copyFirst = dynamic_cast<TextItem *>(copy->childByName(QStringLiteral("first")));
        auto *copySecond = dynamic_cast<TextItem *>(copy->childByName(QStringLiteral("second")));
        QVERIFY(copyFirst && copySecond);
        // The follower must be the copied item and not the one in the source band, or rendered
        // text would flow into the template.
        QCOMPARE(copyFirst->follower(), copySecond);
    }

    void contextMenu()
    {
        BandScene scene;
        TextItem *first = makeText(scene.band, QStringLiteral("first"), QStringLiteral("a"));
        TextItem *second = makeText(scene.band, QStringLiteral("second"), QStringLiteral("b"));
        first->setAllowHTML(true);
        QMenu menu;
        // An entry put in beforehand shows where the item inserts its own: "Edit" and a separator
        // in front, the rest behind.
        menu.addAction(QStringLiteral("Existing"));
        first->addContextMenuActions(&menu);
        QStringList texts;
        for (QAction *action : menu.actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, QStringList({"Edit", "-", "Existing", "-", "Auto height", "Allow HTML",
                                     "Allow HTML in fields", "Stretch to max height", "Transparent",
                                     "Watermark", "Hide if empty"}));
        // The return type of the lambda is taken from its returns, so the null pointer needs the
        // cast to match QAction *. A text that is not in the menu gives null.
        auto entry = [&menu](const QString &text) {
            for (QAction *action : menu.actions()) {
                if (action->text() == text)
                    return action;
            }
            return static_cast<QAction *>(nullptr);
        };
        // The check marks are read from the item when the menu is built, so allowHTML had to be
        // set before.
        QVERIFY(entry(QStringLiteral("Allow HTML"))->isChecked());
        QVERIFY(!entry(QStringLiteral("Auto height"))->isChecked());

        // The property entries set the whole selection, Transparent only the item itself.
        first->setSelected(true);
        second->setSelected(true);
        QAction *autoHeight = entry(QStringLiteral("Auto height"));
        // In a real menu Qt flips a checkable entry before it is triggered. The handler is called
        // directly here, so the state has to be set by hand first.
        autoHeight->setChecked(true);
        first->handleContextMenuAction(autoHeight);
        QVERIFY(first->autoHeight() && second->autoHeight());
        QAction *transparent = entry(QStringLiteral("Transparent"));
        transparent->setChecked(true);
        first->handleContextMenuAction(transparent);
        QCOMPARE(first->backgroundMode(), BaseDesignIntf::TransparentMode);
        QCOMPARE(second->backgroundMode(), BaseDesignIntf::OpaqueMode);
    }

    void takesThePageFont()
    {
        Tabulon::PageDesignIntf page;
        QFont font(QStringLiteral("Arial"), 14);
        // The font is changed before the text item is built, because the item takes it over in its
        // constructor.
        page.pageItem()->setFont(font);
        auto *band = qobject_cast<Tabulon::BandDesignIntf *>(page.createItemByKey(QStringLiteral("Data")));
        // Declared after the page, so it is destroyed first and leaves its parent band while that
        // still exists.
        TextItem item(band, band);
        QCOMPARE(item.font(), font);
    }

    void sizes()
    {
        const QString longLine = QStringLiteral("a long single line that is far wider than the item");
        TextItem wide;
        wide.setFont(pinnedFont());
        wide.setSize(QSizeF(100, 60));
        wide.setAutoWidth(TextItem::MaxStringLength);
        wide.setContent(longLine);
        wide.updateItemSize(nullptr, Tabulon::FirstPass);
        // The item was only 100 wide, so a single line proves that the text was measured without
        // wrapping and the width grew to hold it, with a margin on either side.
        QCOMPARE(wide.textDocument()->lineCount(), 1);
        QCOMPARE(wide.width(), wide.textSize().width() + 2 * wide.margin());

        TextItem tall;
        tall.setFont(pinnedFont());
        tall.setSize(QSizeF(300, 20));
        tall.setBorderLineSize(3);
        tall.setAutoHeight(true);
        tall.setContent(QStringLiteral("one\ntwo\nthree"));
        QVERIFY(tall.isNeedUpdateSize(Tabulon::FirstPass));
        tall.updateItemSize(nullptr, Tabulon::FirstPass);
        // The border of 3 is added at the top and at the bottom, which makes the 6.
        QCOMPARE(tall.height(), tall.textDocument()->size().height() + 6);

        TextItem shrunk;
        shrunk.setFont(pinnedFont(20));
        shrunk.setSize(QSizeF(60, 10));
        shrunk.setAdaptFontToSize(true);
        shrunk.setContent(QString(200, QLatin1Char('w')));
        // 200 wide letters cannot fit into 60 by 10 at any readable size, so shrinking has to stop
        // at a lower bound of 2 pixels instead of running to zero.
        QCOMPARE(shrunk.textDocument()->defaultFont().pixelSize(), 2);

        TextItem fitted;
        fitted.setFont(pinnedFont(20));
        fitted.setSize(QSizeF(600, 200));
        fitted.setAdaptFontToSize(true);
        fitted.setContent(QStringLiteral("fits"));
        // Fitting works in both directions: with room to spare the font grows beyond the 20 points
        // that were set.
        QCOMPARE(fitted.textDocument()->defaultFont().pixelSize(), 70);
    }

    void splitting()
    {
        TextItem item;
        item.setFont(pinnedFont());
        item.setSize(QSizeF(400, 400));
        item.setBorderLinesFlags(BaseDesignIntf::AllLines);
        item.setContent(QStringLiteral("l1\nl2\nl3\nl4\nl5\nl6"));
        // firstLineHeight() and canSplitAt() rely on measured text, so the sizes are computed
        // first.
        item.initTextSizes();
        QVERIFY(item.firstLineHeight() > 0);
        // A cut exactly at the height of the first line is refused and one pixel more is accepted,
        // so a top part always has room for a line.
        QVERIFY(!item.canSplitAt(int(item.firstLineHeight())));
        QVERIFY(item.canSplitAt(int(item.firstLineHeight()) + 1));

        // Room for about three of the six lines, so both parts receive some text. Both are cut
        // from the same untouched item with the same height, as they must be to fit together.
        const int height = int(item.firstLineHeight() * 3) + 4;
        std::unique_ptr<BaseDesignIntf> top(item.cloneTopPart(height));
        std::unique_ptr<BaseDesignIntf> bottom(item.cloneBottomPart(height));
        auto *topText = static_cast<TextItem *>(top.get());
        auto *bottomText = static_cast<TextItem *>(bottom.get());
        QCOMPARE(lines(topText->content()) + lines(bottomText->content()), lines(item.content()));
        QVERIFY(lines(topText->content()).size() < 6);
        // The edges at the cut stay open: the top part loses its bottom line and the lower part
        // its top line, so that together they still read as one box.
        QVERIFY(!(topText->borderLines() & BaseDesignIntf::BottomLine));
        QVERIFY(topText->borderLines() & BaseDesignIntf::TopLine);
        QVERIFY(!(bottomText->borderLines() & BaseDesignIntf::TopLine));
        QVERIFY(bottomText->borderLines() & BaseDesignIntf::BottomLine);
        // The top part shrinks to the text it really holds instead of keeping the height it was
        // offered.
        QCOMPARE(topText->height(), topText->textSize().height() + 2 * item.borderLineSize());

        std::unique_ptr<BaseDesignIntf> empty(item.cloneAsEmpty(77));
        QCOMPARE(static_cast<TextItem *>(empty.get())->content(), QString());
        QCOMPARE(empty->height(), 77.0);
    }

    // What is left of a text once a part is cut off its top measures and cuts as that rest laid out
    // by itself, cut after cut down to its end, and the parts hold every character in order.
    void theRestOfACutTextCutsAsItsOwnText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lineSpacing");
        QTest::addColumn<qreal>("indent");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<qreal>("width");
        QStringList words;
        for (int i = 0; i < 1500; ++i)
            words << QStringLiteral("word%1").arg(i);
        const QString plain = words.join(QLatin1Char(' '));
        // Pieces that a careless cut would damage: a combining accent, a character made of a
        // surrogate pair, a no-break space, several kinds of line break, a tab and a word wider
        // than a line.
        QString mixed;
        const QStringList pieces = {QStringLiteral("archive"), QStringLiteral("\u6863\u6848\u76EE\u5F55"),
                                    QStringLiteral("cafe\u0301"), QStringLiteral("\U0001F4C4doc"),
                                    QStringLiteral("x\u00A0y"), QStringLiteral("\n"), QStringLiteral("\n\n"),
                                    QStringLiteral("\r\n"), QStringLiteral("\n   indented"), QStringLiteral("\t"),
                                    QStringLiteral("\u2028"), QStringLiteral("\u3002"),
                                    QStringLiteral("averyveryverylongwordthatfillsmorethanthewholewidthofaline")};
        // There are 13 pieces and 7 shares no factor with 13, so the index visits all of them.
        // Adding i / 5 shifts the sequence every five steps, which gives the pieces changing
        // neighbours: the indices begin 0, 7, 1, 8, 2 and then 10.
        for (int i = 0; i < 1200; ++i)
            mixed += pieces.at((i * 7 + i / 5) % pieces.size()) + QLatin1Char(' ');
        // Every third word is Latin with a number, so lines contain both directions.
        QString arabic;
        for (int i = 0; i < 600; ++i)
            arabic += (i % 3 ? QStringLiteral("\u0643\u062A\u0627\u0628 ") : QStringLiteral("book%1 ").arg(i));
        // After every 40th word a line separator is followed by a space, so the next line starts
        // with a blank inside the same paragraph.
        QString separated;
        for (int i = 0; i < 1500; ++i)
            separated += QStringLiteral("word%1").arg(i) + (i % 40 == 39 ? QStringLiteral("\u2028 ") : QStringLiteral(" "));
        QTest::newRow("one long paragraph") << plain << 1 << 0.0 << true << 400.0;
        QTest::newRow("one long paragraph, its first line indented") << plain << 1 << 30.0 << true << 400.0;
        QTest::newRow("one long paragraph of lines that start with a space")
            << separated << 1 << 0.0 << true << 400.0;
        QTest::newRow("paragraphs, clusters, breaks") << mixed << 1 << 0.0 << true << 400.0;
        QTest::newRow("line spacing") << mixed << 4 << 0.0 << true << 300.0;
        QTest::newRow("first lines indented") << mixed << 1 << 30.0 << true << 300.0;
        QTest::newRow("untrimmed") << mixed << 1 << 0.0 << false << 250.0;
        // A width of 60 is far less than the longest word needs, so lines break within words. The
        // text is shortened to keep the number of cuts down.
        QTest::newRow("narrow") << mixed.left(3000) << 1 << 0.0 << true << 60.0;
        QTest::newRow("right to left") << arabic << 1 << 0.0 << true << 300.0;
    }
    void theRestOfACutTextCutsAsItsOwnText()
    {
        QFETCH(QString, text);
        QFETCH(int, lineSpacing);
        QFETCH(qreal, indent);
        QFETCH(bool, trim);
        QFETCH(qreal, width);
        auto item = std::make_unique<TextItem>();
        item->setFont(pinnedFont());
        item->setSize(QSizeF(width, 50));
        item->setAutoHeight(true);
        item->setLineSpacing(lineSpacing);
        item->setTextIndent(indent);
        item->setTrimValue(trim);
        item->setContent(text);
        item->updateItemSize(nullptr, Tabulon::FirstPass);
        // White space is left out of the comparison because a cut may drop or change the blanks
        // and breaks around it. Each visible character must still appear once and in order.
        const auto ink = [](const QString &part) {
            QString kept;
            for (const QChar c : part) {
                if (!c.isSpace())
                    kept += c;
            }
            return kept;
        };
        QString printed;
        int cuts = 0;
        std::unique_ptr<TextItem> rest;
        // The raw pointer first refers to the whole item and later to what rest owns. Moving next
        // into rest destroys the part that current still points at, so current must not be touched
        // between that move and the loop step, which sets it again.
        for (TextItem *current = item.get(); !current->isEmpty(); current = rest.get()) {
            // The heights wander between 150 and 349 so that the cuts meet the text at changing
            // places: 150, then 187, then 224.
            const int height = 150 + (cuts * 37) % 200;
            std::unique_ptr<BaseDesignIntf> top(current->cloneTopPart(height));
            printed += ink(static_cast<TextItem *>(top.get())->content());
            std::unique_ptr<TextItem> next(static_cast<TextItem *>(current->cloneBottomPart(height)));
            // The same text in an item of its own, laid out from scratch.
            std::unique_ptr<TextItem> alone(static_cast<TextItem *>(next->cloneItem(Tabulon::PreviewMode)));
            alone->initTextSizes();
            next->initTextSizes();
            // The remainder of a cut may carry over measurements from the item it came from.
            // Comparing it with a fresh item of the same content shows any difference that would
            // otherwise add up from cut to cut.
            QCOMPARE(next->content(), alone->content());
            QCOMPARE(next->textSize(), alone->textSize());
            QCOMPARE(next->firstLineHeight(), alone->firstLineHeight());
            for (const int part : {0, 40, 333})
                QCOMPARE(next->getTextPart(part, 0), alone->getTextPart(part, 0));
            QCOMPARE(next->getTextPart(200, 100), alone->getTextPart(200, 100));
            rest = std::move(next);
            // A cut that removes nothing would keep the loop going for ever; this bound turns that
            // into a failure.
            QVERIFY(++cuts < 2000);
        }
        // Makes sure that the text was really cut several times and that the comparisons above did
        // not pass for want of parts.
        QVERIFY(cuts > 5);
        QCOMPARE(printed, ink(text));
    }

    // Enumerations, flags, fonts, colours and texts all reach the clone, each with its own value.
    void cloneCarriesEveryProperty()
    {
        TextItem item;
        item.setObjectName(QStringLiteral("source"));
        // Enums and flags are given as int and converted by the property system. setProperty
        // returns false for a name that is not declared or a value that cannot be converted, so a
        // mistake in this table fails at once.
        const QList<QPair<const char *, QVariant>> values = {
            {"content", QStringLiteral("第1行")},
            {"alignment", int(Qt::AlignRight | Qt::AlignBottom)},
            {"angle", int(TextItem::Angle90)},
            {"autoWidth", int(TextItem::MaxStringLength)},
            {"backgroundMode", int(Tabulon::BaseDesignIntf::OpaqueMode)},
            {"backgroundColor", QColor(Qt::yellow)},
            {"fontColor", QColor(Qt::red)},
            {"font", QFont(QStringLiteral("DejaVu Sans"), 13)},
            {"textLayoutDirection", int(Qt::RightToLeft)},
            {"borders", int(Tabulon::BaseDesignIntf::TopLine | Tabulon::BaseDesignIntf::LeftLine)},
            {"borderStyle", 2},
            {"lineSpacing", 3},
            {"trimValue", false},
            {"format", QStringLiteral("0.00")},
        };
        for (const auto &value : values)
            QVERIFY2(item.setProperty(value.first, value.second), value.first);
        std::unique_ptr<BaseDesignIntf> copy(item.cloneItem(Tabulon::PreviewMode));
        const QMetaObject *meta = item.metaObject();
        // Starting at 0 takes in the inherited properties too, including the object name set
        // above. Properties that cannot be both read and written are skipped.
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.isWritable() && property.isReadable())
                QVERIFY2(property.read(copy.get()) == property.read(&item), property.name());
        }
        // The loop only proves that copy and source agree. These fixed values catch the case in
        // which both hold the same wrong value.
        QCOMPARE(copy->property("angle").toInt(), int(TextItem::Angle90));
        QCOMPARE(int(copy->borderLines()), int(Tabulon::BaseDesignIntf::TopLine | Tabulon::BaseDesignIntf::LeftLine));
        QCOMPARE(int(copy->borderStyle()), 2);
        QCOMPARE(copy->property("content").toString(), QStringLiteral("第1行"));
    }

    void blanksHideTheRenderedCopy()
    {
        TextItem item;
        item.setHideIfEmpty(true);
        // Blanks and line breaks alone count as empty.
        item.setContent(QStringLiteral("   \n  "));
        QVERIFY(item.isEmpty());
        std::unique_ptr<BaseDesignIntf> copy(item.cloneItem(Tabulon::PreviewMode));
        // The copy is shown explicitly first, so its being hidden afterwards can only come from
        // the update.
        copy->setVisible(true);
        copy->updateItemSize(nullptr, Tabulon::FirstPass);
        QVERIFY(!copy->isVisible());
    }

    void anglesAndAlignments_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("alignment");
        QTest::newRow("0 top left") << int(TextItem::Angle0) << int(Qt::AlignLeft | Qt::AlignTop);
        QTest::newRow("0 bottom") << int(TextItem::Angle0) << int(Qt::AlignLeft | Qt::AlignBottom);
        QTest::newRow("90 top") << int(TextItem::Angle90) << int(Qt::AlignLeft | Qt::AlignTop);
        QTest::newRow("90 bottom") << int(TextItem::Angle90) << int(Qt::AlignLeft | Qt::AlignBottom);
        QTest::newRow("180") << int(TextItem::Angle180) << int(Qt::AlignLeft | Qt::AlignTop);
        QTest::newRow("270") << int(TextItem::Angle270) << int(Qt::AlignLeft | Qt::AlignTop);
        QTest::newRow("45") << int(TextItem::Angle45) << int(Qt::AlignLeft | Qt::AlignTop);
        QTest::newRow("315") << int(TextItem::Angle315) << int(Qt::AlignLeft | Qt::AlignTop);
    }
    void anglesAndAlignments()
    {
        QFETCH(int, angle);
        QFETCH(int, alignment);
        TextItem item;
        item.setItemMode(Tabulon::PreviewMode);
        item.setFont(pinnedFont());
        item.setSize(QSizeF(400, 300));
        item.setAngle(TextItem::AngleType(angle));
        item.setAlignment(Qt::Alignment(alignment));
        item.setContent(QStringLiteral("HHHH"));
        const QImage image = render(&item);
        const Ink ink = inkOf(image);
        QVERIFY(ink.count > 0);
        const int m = item.margin();
        const qreal w = item.width(), h = item.height();
        // The height of the laid-out document serves as the measure of one line, so the limits
        // below follow the font in use.
        const qreal dh = item.textDocument()->size().height();
        switch (angle) {
        case TextItem::Angle0:
            // With a margin of 4 the first letter must begin between x 4 and x 11, which leaves a
            // little room for the blank beside the glyph.
            QVERIFY(ink.box.left() >= m && ink.box.left() < m + 8);
            if (alignment & Qt::AlignBottom)
                QVERIFY(ink.box.bottom() > h - 15 && ink.box.top() > h - dh - 1);
            else
                QVERIFY(ink.box.top() < dh && ink.box.bottom() < dh);
            break;
        case TextItem::Angle90:
            // Reading downwards; the letters' tops face the right edge.
            QVERIFY(ink.box.height() > ink.box.width());
            QVERIFY(ink.box.top() >= m && ink.box.top() < m + 8);
            // Bottom alignment moves the text towards the feet of the letters, which at this angle
            // means to the left. With top alignment the ink must end between x 385 and x 396 of
            // the 400.
            if (alignment & Qt::AlignBottom)
                QVERIFY(ink.box.left() < 12); // against the left edge
            else
                QVERIFY(ink.box.right() <= w - m && ink.box.right() > w - m - 12);
            break;
        case TextItem::Angle180:
            // Upside down, the text starts in the bottom right corner: its ink ends between x 389
            // and x 396 and stays within one line height above the lower margin.
            QVERIFY(ink.box.right() <= w - m && ink.box.right() > w - m - 8);
            QVERIFY(ink.box.bottom() <= h - m && ink.box.top() > h - m - dh - 1);
            break;
        case TextItem::Angle270:
            QVERIFY(ink.box.height() > ink.box.width());
            QVERIFY(ink.box.left() >= m && ink.box.left() < m + dh);
            // Reading upwards, the text starts at the bottom, so its lowest ink lies between y 289
            // and y 296 of the 300.
            QVERIFY(ink.box.bottom() <= h - m && ink.box.bottom() > h - m - 8);
            break;
        case TextItem::Angle45:
            QVERIFY(ink.centre.x() > w * 0.5);
            QVERIFY(ink.box.top() < dh);
            QVERIFY(ink.box.bottom() > ink.box.top() + 20); // runs down to the right
            break;
        case TextItem::Angle315:
            QVERIFY(ink.centre.y() < h * 0.5);
            QVERIFY(ink.box.left() < dh);
            QVERIFY(ink.box.right() > ink.box.left() + 20); // runs up to the right
            break;
        }
    }

    void opacityAndColour()
    {
        TextItem item;
        item.setItemMode(Tabulon::PreviewMode);
        item.setFont(pinnedFont(20));
        item.setSize(QSizeF(400, 200));
        // Full block characters give a solid area, so the mean position of the ink can be probed
        // for a pure colour, which thin letter strokes would not allow.
        item.setContent(QStringLiteral("██"));
        item.setFontColor(Qt::blue);
        const Ink ink = inkOf(render(&item));
        // With no ink the centre would stay at (0, 0) and the colour probe would look at the
        // background.
        QVERIFY(ink.count > 0);
        const QImage image = render(&item);
        const QColor centre = image.pixelColor(ink.centre.toPoint());
        QVERIFY(centre.blue() > 200 && centre.red() < 60);
        item.setForegroundOpacity(0);
        QCOMPARE(inkOf(render(&item)).count, 0);
    }

    void underlinesRunToTheBottom()
    {
        TextItem empty;
        empty.setItemMode(Tabulon::PreviewMode);
        empty.setFont(pinnedFont());
        empty.setSize(QSizeF(300, 200));
        empty.setUnderlines(true);
        QImage image = render(&empty);
        // The metrics are taken for the image, since the height in pixels depends on the
        // resolution of the device painted on.
        const int step = QFontMetrics(empty.font(), &image).height();
        const QList<int> rows = ruledRows(image, empty.margin());
        QVERIFY(rows.size() >= 2);
        QCOMPARE(rows.first(), step);
        for (int i = 1; i < rows.size(); ++i)
            QCOMPARE(rows.at(i) - rows.at(i - 1), step);
        // The last rule lies less than one step, or exactly one, from the lower edge at 200, so
        // the ruling fills the whole item even without text.
        QVERIFY(rows.last() + step >= 200);

        TextItem ruled;
        ruled.setItemMode(Tabulon::PreviewMode);
        ruled.setFont(pinnedFont());
        ruled.setSize(QSizeF(300, 400));
        ruled.setUnderlines(true);
        ruled.setContent(QStringLiteral("one\ntwo"));
        image = render(&ruled);
        const QList<int> textRules = ruledRows(image, ruled.margin());
        const QSharedPointer<QTextDocument> document = ruled.textDocument();
        const QTextBlock first = document->begin();
        // Beside text the rules follow the laid-out lines instead of the font metrics. The bottom
        // of a line is truncated to a whole pixel row, as the check needs a row number.
        const int firstBottom = int(first.layout()->lineAt(0).rect().bottom());
        QVERIFY(textRules.contains(firstBottom));
        const int lineStep = int(first.layout()->lineAt(0).height() + ruled.lineSpacing());
        // Two lines of text fill only a small part of 400, so the count shows that the rules go on
        // below them. With a step of 17, for example, 400 / 17 is 23, and at least 22 rules are
        // required.
        QVERIFY(textRules.size() >= 400 / lineStep - 1);
        QVERIFY(textRules.last() + lineStep >= 400);
    }

    void badInputLaysOut()
    {
        TextItem html;
        html.setAllowHTML(true);
        html.setReplaceCRwithBR(true);
        // Wrongly nested and unclosed tags, and a line break that is to become a tag itself, must
        // still give a measurable text.
        html.setContent(QStringLiteral("<b><i>unbalanced</b><table><tr><td>x\n"));
        html.initTextSizes();
        QVERIFY(html.textSize().height() > 0);
        render(&html);
        // Qt marks the copied range with StartFragment comments when it writes a piece of a
        // document as HTML. They must not end up in the content of a split part.
        QVERIFY(!html.getTextPart(20, 0).contains(QStringLiteral("StartFragment")));

        QStringList many;
        for (int i = 0; i < 10000; ++i)
            many << QString::number(i);
        TextItem big;
        big.setFont(pinnedFont());
        big.setContent(many.join(QLatin1Char('\n')));
        big.setAutoHeight(true);
        big.updateItemSize(nullptr, Tabulon::FirstPass);
        // 10,000 lines at more than a pixel each: the item has to grow to its real height without
        // an upper limit getting in the way.
        QVERIFY(big.height() > 10000);
        QVERIFY(!big.getTextPart(200, 100).isEmpty());

        TextItem zero;
        // With neither width nor height there is no font size that fits, so adapting the font must
        // come to an end by itself.
        zero.setSize(QSizeF(0, 0));
        zero.setContent(QStringLiteral("text"));
        zero.setAdaptFontToSize(true);
        zero.initTextSizes();
        zero.updateItemSize(nullptr, Tabulon::FirstPass);
        // A single pixel is enough, because nothing is probed afterwards: the calls only have to
        // return, first with upright text and then with text at an angle.
        QImage image(1, 1, QImage::Format_RGB32);
        QPainter painter(&image);
        QStyleOptionGraphicsItem option;
        zero.paint(&painter, &option, nullptr);
        zero.setAngle(TextItem::Angle45);
        zero.paint(&painter, &option, nullptr);
    }
};

int main(int argc, char **argv)
{
    // A system locale whose decimal point is a comma, read by Qt from the environment.
    qputenv("LC_ALL", "de_DE.UTF-8");
    qputenv("LANG", "de_DE.UTF-8");
    // Created only after the environment is set, as Qt takes its system locale from there. The
    // expected texts with a decimal comma and grouping points depend on this order.
    QApplication app(argc, argv);
    TextItemTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_textitem.moc"
