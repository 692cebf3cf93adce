// A report's scripting context: dialog names and forms, dialogs and items put into the engine, the
// init script (its error box answered through the prompter), the table builder and the table of
// contents served as the callback source "tableofcontents", and text items and group conditions
// expanding through the script engine.
#include "callbackdatasource.h"
#include "databands.h"
#include "datasourcefunctions.h"
#include "datasourcemanager.h"
#include "groupbands.h"
#include "layoutdesignintf.h"
#include "pageitemdesignintf.h"
#include "scriptenginecontext.h"
#include "scriptenginemanager.h"
#include "scriptfixtures.h"
#include "testprompter.h"
#include "processortime.h"
#include "textitem.h"

#include <QApplication>
#include <QJSEngine>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace Tabulon;

namespace {

// Fills both places in one arg call: the top widget takes the given class, while its object name
// and the class element share the given name. The line edit "edit1" inside gives tests something
// to write from a script and read back from C++.
QByteArray form(const QString &topClass, const QString &topName)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>%2</class>"
                          "<widget class=\"%1\" name=\"%2\"><widget class=\"QLineEdit\" name=\"edit1\"/>"
                          "</widget></ui>")
        .arg(topClass, topName)
        .toUtf8();
}

// Evaluates in the engine of ScriptEngineManager::instance(), not in one belonging to the test's
// own context. A script that throws gives its error object as the result, so a failure shows up as
// error text in the caller's comparison.
QJSValue run(const QString &script)
{
    return ScriptEngineManager::instance().jsEngine()->evaluate(script);
}

// Names, sizes and fills the item before the layout receives it. The item is made without a
// parent, so addChild is what ties it to the layout.
TextItem *textIn(AbstractLayout *layout, const QString &name, const QString &content)
{
    auto *item = new TextItem;
    item->setObjectName(name);
    item->setSize(QSizeF(200, 50));
    item->setContent(content);
    layout->addChild(item, true);
    return item;
}

// A page "ReportPage1" holding the text item "TextItem1" with the content.
PageItemDesignIntf::Ptr pageWithText(const QString &content)
{
    PageItemDesignIntf::Ptr page = PageItemDesignIntf::createShared(nullptr);
    page->setObjectName(QStringLiteral("ReportPage1"));
    // The page is passed as both constructor arguments, and latestItemReachesScripts relies on it
    // being the item's QObject parent: that is how it tells which page's "TextItem1" a script
    // sees.
    auto *text = new TextItem(page.get(), page.get());
    text->setObjectName(QStringLiteral("TextItem1"));
    text->setContent(content);
    return page;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the test it is named after. Tests make their own context or data manager,
// but their scripts all run through ScriptEngineManager::instance(), so state set there has to be
// set by the test that depends on it.
class TestScriptEngineContext : public QObject
{
    Q_OBJECT

private slots:
    void dialogNames();
    void dialogsReachScripts();
    void hostileFormsAreRefusedNamingTheLimit_data();
    void hostileFormsAreRefusedNamingTheLimit();
    void itemsReachScripts();
    void latestItemReachesScripts();
    void exposedItemsLoseTheirHandlers();
    void initScript_data();
    void initScript();
    void tableBuilder_data();
    void tableBuilder();
    void tableOfContents();
    void textItemsExpand();
    void groupConditions();
};

void TestScriptEngineContext::dialogNames()
{
    ScriptEngineContext context;
    // The first free name carries no number. Once "Dialog" is taken, the next one offered is
    // "Dialog1".
    QCOMPARE(context.nextFreeDialogName(), QStringLiteral("Dialog"));
    context.addDialog(QStringLiteral("Dialog"), form(QStringLiteral("QDialog"), QStringLiteral("Dialog")));
    QCOMPARE(context.nextFreeDialogName(), QStringLiteral("Dialog1"));
    QVERIFY(context.hasDialog(QStringLiteral("Dialog")));
    // hasDialog compares letter case, unlike obtainDialog further down, which finds "Dialog" when
    // asked for "dialog".
    QVERIFY(!context.hasDialog(QStringLiteral("dialog")));

    // The dialog is added as "Dialog2" but its form calls the top widget "MyDialog". The spy is
    // set up before the dialog is added, so the count of one covers adding and obtaining together.
    // From then on the dialog answers to the form's own name.
    QSignalSpy renamed(&context, &ScriptEngineContext::dialogNameChanged);
    context.addDialog(QStringLiteral("Dialog2"), form(QStringLiteral("QDialog"), QStringLiteral("MyDialog")));
    QVERIFY(context.obtainDialog(QStringLiteral("Dialog2")));
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(renamed.first().first().toString(), QStringLiteral("MyDialog"));
    QVERIFY(context.hasDialog(QStringLiteral("MyDialog")));

    // Found ignoring case, deleted only by the exact name.
    QVERIFY(context.obtainDialog(QStringLiteral("dialog")));
    context.deleteDialog(QStringLiteral("dialog"));
    QVERIFY(context.hasDialog(QStringLiteral("Dialog")));

    // A form whose top object is no dialog gives none.
    context.addDialog(QStringLiteral("Plain"), form(QStringLiteral("QWidget"), QStringLiteral("Plain")));
    // Both ways of asking must fail for a QWidget form, and the failure is kept as text in
    // lastError. The backtick in "can`t" belongs to the expected message.
    QVERIFY(!context.obtainDialog(QStringLiteral("Plain")));
    QVERIFY(!context.buildDialogByName(QStringLiteral("Plain")));
    QCOMPARE(context.lastError(), QStringLiteral("Dialog with name: Plain can`t be created"));

    // Adding a second dialog under a taken name does not replace the first: both are kept, one
    // deleteDialog call removes both, and dialogDeleted is emitted for each. The forms are empty
    // because nothing here asks for a dialog from them.
    QSignalSpy deleted(&context, &ScriptEngineContext::dialogDeleted);
    context.addDialog(QStringLiteral("Twin"), QByteArray());
    context.addDialog(QStringLiteral("Twin"), QByteArray());
    context.deleteDialog(QStringLiteral("Twin"));
    QCOMPARE(deleted.count(), 2);
    QVERIFY(!context.hasDialog(QStringLiteral("Twin")));
}

// The script types into the line edit and C++ reads the text back from the dialog that
// obtainDialog returns. This holds only if scripts and C++ share one widget, not a copy each.
void TestScriptEngineContext::dialogsReachScripts()
{
    ScriptEngineContext context;
    context.addDialog(QStringLiteral("Dialog"), form(QStringLiteral("QDialog"), QStringLiteral("Dialog")));
    context.addDialog(QStringLiteral("Plain"), form(QStringLiteral("QWidget"), QStringLiteral("Plain")));
    context.exposeDialogs();
    QCOMPARE(run(QStringLiteral("Dialog.edit1.text = 'typed'; Dialog.edit1.text")).toString(), QStringLiteral("typed"));
    QCOMPARE(context.obtainDialog(QStringLiteral("Dialog"))->findChild<QLineEdit *>(QStringLiteral("edit1"))->text(),
             QStringLiteral("typed"));
    // A form that gives no dialog leaves no global behind. With typeof, a missing name yields the
    // text "undefined" instead of throwing a reference error.
    QVERIFY(run(QStringLiteral("typeof Plain")).toString() == QLatin1String("undefined"));
}

// Dialog forms past a bound of XML from outside, or of what Qt's form reader makes of them:
// refused at once with a box naming the bound, the report's other dialogs still made. Qt's form
// reader recursed once per level (100,000 levels overflowed the stack) and took the square of an
// element's attributes (minutes). A form nested a few hundred levels, and one at each bound of
// the form itself, is still made.
void TestScriptEngineContext::hostileFormsAreRefusedNamingTheLimit_data()
{
    // An empty limit means the form must be made, and child then names a widget to be found in it.
    // Otherwise limit is the exact reason expected, and child stays empty.
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("child"); // a widget of the form, when it is made
    // The levels are widgets w0, w1 and so on, each inside the one before, within the dialog. For
    // 300 levels the innermost is w299, at element depth 302 counting the ui element and the
    // dialog, so the form stays below the 1024 levels named in the message.
    const auto nested = [](int levels) {
        QByteArray form = "<ui version=\"4.0\"><class>Hostile</class><widget class=\"QDialog\" name=\"Hostile\">";
        for (int i = 0; i < levels; ++i)
            form += "<widget class=\"QWidget\" name=\"w" + QByteArray::number(i) + "\">";
        for (int i = 0; i < levels; ++i)
            form += "</widget>";
        return form + "</widget></ui>";
    };
    // The attributes are named a0 to a199999, all different, because XML forbids repeating an
    // attribute name within an element.
    QByteArray attributes;
    for (int i = 0; i < 200000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    QTest::newRow("100,000 levels") << nested(100000) << "XML嵌套过深（超过 1024 层）" << QString();
    QTest::newRow("200,000 attributes of one element")
        << "<ui version=\"4.0\"><class>Hostile</class><widget class=\"QDialog\" name=\"Hostile\"><widget "
           "class=\"QLineEdit\" name=\"e\"" + attributes + "/></widget></ui>"
        << "XML元素的属性过多（一个元素超过 256 个）" << QString();
    // Finding w299 proves that the whole nest was made, not just its outer part. Its 300 widgets
    // and the dialog also stay under the 500 widgets that a later row goes past.
    QTest::newRow("300 levels, made") << nested(300) << QString() << "w299";

    // Forms of a few hundred bytes that Qt's reader makes as they say: a crash, gigabytes, the
    // stack, reading without end, minutes. Each at its bound is made.
    const auto dialog = [](const QByteArray &inside, const QByteArray &after = QByteArray()) {
        return "<ui version=\"4.0\"><class>Hostile</class><widget class=\"QDialog\" name=\"Hostile\">" + inside
               + "</widget>" + after + "</ui>";
    };
    // The place is raw attribute text for the layout item, so a row can give any mix of row,
    // column and spans.
    const auto cell = [&dialog](const QByteArray &layout, const QByteArray &place) {
        return dialog("<layout class=\"" + layout + "\" name=\"grid\"><item " + place
                      + "><widget class=\"QLabel\" name=\"label\"/></item></layout>");
    };
    // Sets the size through the rowCount and columnCount properties; rows further down reach the
    // same bound with single row and column elements instead.
    const auto sized = [&dialog](const QByteArray &widget, int rows, int columns) {
        return dialog("<widget class=\"" + widget + "\" name=\"table\"><property name=\"rowCount\"><number>"
                      + QByteArray::number(rows) + "</number></property><property name=\"columnCount\"><number>"
                      + QByteArray::number(columns) + "</number></property></widget>");
    };
    const QString cells = QStringLiteral("对话框表单的行列位置或数目超出范围（超过 1000）");
    QTest::newRow("a grid cell at row 100,000,000") << cell("QGridLayout", "row=\"100000000\" column=\"0\"") << cells << QString();
    // One past the bound; the row with cell row 1000 shows that 1000 itself is still accepted.
    QTest::newRow("a grid cell at column 1001") << cell("QGridLayout", "row=\"0\" column=\"1001\"") << cells << QString();
    QTest::newRow("a grid cell spanning 100,000,000 columns")
        << cell("QGridLayout", "row=\"0\" column=\"0\" rowspan=\"1\" colspan=\"100000000\"") << cells << QString();
    // In a QGridLayout a span of -1 reaches to the last column, so a negative span is a legal
    // value and must not be taken for one out of range.
    QTest::newRow("a grid cell at row 1000, made") << cell("QGridLayout", "row=\"1000\" column=\"0\" colspan=\"-1\"")
                                                   << QString() << "label";
    QTest::newRow("a form row at 100,000,000") << cell("QFormLayout", "row=\"100000000\" column=\"0\"") << cells << QString();
    QTest::newRow("a table of 100,000,000 rows") << sized("QTableWidget", 100000000, 1) << cells << QString();
    QTest::newRow("a tree of 100,000,000 columns") << sized("QTreeWidget", 1, 100000000) << cells << QString();
    // Rows and columns are each held to 1000 on their own. Their product, a million cells here, is
    // not what the bound measures.
    QTest::newRow("a table of 1000 by 1000, made") << sized("QTableWidget", 1000, 1000) << QString() << "table";
    // Qt has no class called "Framed", so making this widget depends on what the customwidgets
    // section says it extends. The next three rows vary only that section.
    const QByteArray custom = "<widget class=\"Framed\" name=\"framed\"/>";
    QTest::newRow("a class extending itself")
        << dialog(custom, "<customwidgets><customwidget><class>Framed</class><extends>Framed</extends></customwidget></customwidgets>")
        << "对话框表单的自定义控件互相扩展：Framed" << QString();
    // Following the bases goes from Framed to Boxed and back to Framed. The message names Boxed,
    // whose base closes the loop, just as the row above names Framed for extending itself.
    QTest::newRow("two classes extending each other")
        << dialog(custom, "<customwidgets><customwidget><class>Framed</class><extends>Boxed</extends></customwidget>"
                          "<customwidget><class>Boxed</class><extends>Framed</extends></customwidget></customwidgets>")
        << "对话框表单的自定义控件互相扩展：Boxed" << QString();
    QTest::newRow("a class extending a QFrame, made")
        << dialog(custom, "<customwidgets><customwidget><class>Framed</class><extends>QFrame</extends></customwidget></customwidgets>")
        << QString() << "framed";
    // Reading /dev/zero never reaches an end, so the reference has to be refused before anything
    // reads it. The message quotes the reference as the form writes it, here with its file scheme
    // and in the next rows as a plain path.
    QTest::newRow("a text browser reading a device")
        << dialog("<widget class=\"QTextBrowser\" name=\"help\"><property name=\"source\"><url><string>file:///dev/zero</string>"
                  "</url></property></widget>")
        << "对话框表单引用的不是普通文件：file:///dev/zero" << QString();
    QTest::newRow("a picture from a device")
        << dialog("<widget class=\"QLabel\" name=\"logo\"><property name=\"pixmap\"><pixmap>/dev/null</pixmap></property></widget>")
        << "对话框表单引用的不是普通文件：/dev/null" << QString();
    // A folder is not a regular file either, so the check has to do more than pick out devices.
    QTest::newRow("an icon that is a folder")
        << dialog("<property name=\"windowIcon\"><iconset><normaloff>/</normaloff></iconset></property>")
        << "对话框表单引用的不是普通文件：/" << QString();
    // A path where nothing exists is not an error: the label is still made. Only something that
    // exists and is not a regular file is refused.
    QTest::newRow("a picture of no file, made")
        << dialog("<widget class=\"QLabel\" name=\"logo\"><property name=\"pixmap\"><pixmap>/nowhere/logo.png</pixmap></property></widget>")
        << QString() << "logo";
    // With the area and the dialog itself, these 600 sub-windows make 602 widgets, over the bound
    // of 500.
    QByteArray windows;
    for (int i = 0; i < 600; ++i)
        windows += "<widget class=\"QWidget\" name=\"sub" + QByteArray::number(i) + "\"/>";
    QTest::newRow("600 sub-windows") << dialog("<widget class=\"QMdiArea\" name=\"area\">" + windows + "</widget>")
                                     << "对话框表单的控件过多（超过 500 个）" << QString();
    const QString format = QStringLiteral("对话框表单的输入掩码或显示格式过长（超过 1000 个字符）");
    QTest::newRow("an input mask of 100,000 characters")
        << dialog("<widget class=\"QLineEdit\" name=\"code\"><property name=\"inputMask\"><string>" + QByteArray(100000, '9')
                  + "</string></property></widget>")
        << format << QString();
    // The four letters repeated 25,000 times give 100,000 characters, the same length as the input
    // mask above, and both properties share one message.
    QTest::newRow("a date format of 100,000 characters")
        << dialog("<widget class=\"QDateTimeEdit\" name=\"when\"><property name=\"displayFormat\"><string>"
                  + QByteArray("yyyy").repeated(25000) + "</string></property></widget>")
        << format << QString();
    // No property states a number here: the columns are given as 1001 separate elements, so they
    // have to be counted. The next row gives 1000 row elements, exactly at the bound, and is made.
    QTest::newRow("a tree of 1001 columns given one by one")
        << dialog("<widget class=\"QTreeWidget\" name=\"tree\">" + QByteArray("<column><property name=\"text\"><string>c</string></property></column>").repeated(1001)
                  + "</widget>")
        << cells << QString();
    QTest::newRow("a table of 1000 rows given one by one, made")
        << dialog("<widget class=\"QTableWidget\" name=\"table\">" + QByteArray("<row/>").repeated(1000) + "<column/></widget>")
        << QString() << "table";
    // Parts Qt's reader takes for given: without them it follows a null pointer.
    const auto property = [&dialog](const QByteArray &value) {
        return dialog("<widget class=\"QLabel\" name=\"label\"><property name=\"palette\"><palette><active>" + value
                      + "</active></palette></property></widget>");
    };
    QTest::newRow("a link without its text")
        << dialog("<widget class=\"QTextBrowser\" name=\"help\"><property name=\"source\"><url/></property></widget>")
        << "对话框表单的 <url> 缺少 <string>" << QString();
    QTest::newRow("a colour role without its brush") << property("<colorrole role=\"Window\"/>")
                                                     << "对话框表单的 <colorrole> 缺少 <brush>" << QString();
    // What a brush must contain depends on its style: a solid one needs a colour, while the
    // gradient styles in the next rows need a gradient whose stops each have a colour.
    QTest::newRow("a solid brush without its colour")
        << property("<colorrole role=\"Window\"><brush brushstyle=\"SolidPattern\"/></colorrole>")
        << "对话框表单的 <brush> 缺少 <color>" << QString();
    QTest::newRow("a gradient brush without its gradient")
        << property("<colorrole role=\"Window\"><brush brushstyle=\"RadialGradientPattern\"/></colorrole>")
        << "对话框表单的 <brush> 缺少 <gradient>" << QString();
    QTest::newRow("a gradient stop without its colour")
        << property("<colorrole role=\"Window\"><brush brushstyle=\"LinearGradientPattern\"><gradient type=\"LinearGradient\">"
                    "<gradientstop position=\"0\"/></gradient></brush></colorrole>")
        << "对话框表单的 <gradientstop> 缺少 <color>" << QString();
    // The buttonGroup attribute names the group in a string child, so leaving that child out is
    // reported like the missing parts above.
    QTest::newRow("a button group without its name")
        << dialog("<widget class=\"QPushButton\" name=\"ok\"><attribute name=\"buttonGroup\"/></widget>")
        << "对话框表单的 <attribute> 缺少 <string>" << QString();
    // The counterpart of the refused rows: a gradient brush and a solid brush with each required
    // part present, so the checks must let a complete palette through.
    QTest::newRow("a palette of whole parts, made")
        << property("<colorrole role=\"Window\"><brush brushstyle=\"LinearGradientPattern\"><gradient type=\"LinearGradient\">"
                    "<gradientstop position=\"0\"><color><red>1</red><green>2</green><blue>3</blue></color></gradientstop>"
                    "</gradient></brush></colorrole><colorrole role=\"Base\"><brush brushstyle=\"SolidPattern\"><color>"
                    "<red>4</red><green>5</green><blue>6</blue></color></brush></colorrole>")
        << QString() << "label";
    // C0 extends C1, C1 extends C2, and so on up to C599, which extends C600. There is no loop and
    // the dialog holds a single widget, yet the form is refused with the message for too many
    // widgets, so the length of such a chain counts towards the bound of 500.
    QByteArray chain;
    for (int i = 0; i < 600; ++i)
        chain += "<customwidget><class>C" + QByteArray::number(i) + "</class><extends>C" + QByteArray::number(i + 1) + "</extends></customwidget>";
    QTest::newRow("a chain of 600 custom classes")
        << dialog("<widget class=\"C0\" name=\"custom\"/>", "<customwidgets>" + chain + "</customwidgets>")
        << "对话框表单的控件过多（超过 500 个）" << QString();
}

// Takes each form down two paths: through a context, which reports in a box and in lastError, and
// through loadDialogForm directly, which reports through its error argument.
void TestScriptEngineContext::hostileFormsAreRefusedNamingTheLimit()
{
    QFETCH(QByteArray, form);
    QFETCH(QString, limit);
    QFETCH(QString, child);
    // Has to exist before exposeDialogs runs, since it records the box that a refused form brings
    // up.
    vorn::TestPrompter prompter;
    // Started before the forms are added, so the limit checked at the end covers exposing, the
    // direct load and the later lookups.
    const ProcessorClock timer;
    ScriptEngineContext context;
    context.addDialog(QStringLiteral("Hostile"), form);
    // The fetched variable "form" hides the helper function of that name, and the leading scope
    // operator reaches the function. This ordinary dialog stands beside the tested one to show
    // that a refusal does not keep the others from being made.
    context.addDialog(QStringLiteral("Dialog"), ::form(QStringLiteral("QDialog"), QStringLiteral("Dialog")));
    context.exposeDialogs();
    QCOMPARE(run(QStringLiteral("Dialog.edit1.text = 'typed'; Dialog.edit1.text")).toString(), QStringLiteral("typed"));
    QString error;
    const std::unique_ptr<QWidget> made = loadDialogForm(form, &error);
    if (limit.isEmpty()) {
        QVERIFY(prompter.prompts().isEmpty());
        // Checking the type as well as the pointer matters because the form must give a real
        // QDialog, not just some widget.
        QVERIFY(qobject_cast<QDialog *>(made.get()));
        QVERIFY(error.isEmpty());
        QVERIFY(context.obtainDialog(QStringLiteral("Hostile"))->findChild<QWidget *>(child));
    } else {
        // The context puts the dialog's name before the reason, while loadDialogForm, which is not
        // given a name, returns the bare reason.
        const QString told = QStringLiteral("The dialog \"Hostile\" cannot be made: ") + limit;
        // By now the form has been refused by exposeDialogs and again by the direct load. A single
        // prompt shows that only the first brings up a box.
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().text, told);
        QVERIFY(!made);
        QCOMPARE(error, limit);
        QVERIFY(!context.buildDialogByName(QStringLiteral("Hostile")));
        QCOMPARE(context.lastError(), told);
    }
    QVERIFY2(timer.within(10000), qPrintable(timer.describe()));
}

// Exposing a page publishes it under the given name and its child under that name, an underscore
// and the child's own name, as in "ReportPage1_TextItem1".
void TestScriptEngineContext::itemsReachScripts()
{
    ScriptEngineContext context;
    PageItemDesignIntf::Ptr page = pageWithText(QStringLiteral("hello"));
    context.exposeItemToScript(QStringLiteral("ReportPage1"), page.get());
    QCOMPARE(run(QStringLiteral("ReportPage1_TextItem1.content")).toString(), QStringLiteral("hello"));
    QCOMPARE(run(QStringLiteral("ReportPage1.objectName")).toString(), QStringLiteral("ReportPage1"));
    // Any QObject can be published under a chosen name, not only page items; the context itself
    // serves as the example.
    context.exposeGlobalObject(QStringLiteral("engine"), &context);
    QCOMPARE(run(QStringLiteral("typeof engine")).toString(), QStringLiteral("object"));
}

// Every band copy of every row is published under the same names: a script sees the latest one,
// whether or not a script ran in between, and a copy deleted before any script ran is null.
void TestScriptEngineContext::latestItemReachesScripts()
{
    ScriptEngineContext context;
    // The two pages and their texts have identical names, so only the content and the parent tell
    // them apart.
    PageItemDesignIntf::Ptr first = pageWithText(QStringLiteral("first"));
    PageItemDesignIntf::Ptr second = pageWithText(QStringLiteral("second"));
    context.exposeItemToScript(QStringLiteral("ReportPage1"), first.get());
    context.exposeItemToScript(QStringLiteral("ReportPage1"), second.get());
    QCOMPARE(run(QStringLiteral("ReportPage1_TextItem1.content")).toString(), QStringLiteral("second"));
    // What counts is the latest call, not the newest object: exposing the first page again must
    // bring back its text.
    context.exposeItemToScript(QStringLiteral("ReportPage1"), first.get());
    QCOMPARE(run(QStringLiteral("ReportPage1_TextItem1.content")).toString(), QStringLiteral("first"));
    // Goes past the content to the object behind the script value. Its parent has to be the first
    // page, so the script holds that page's own item.
    QCOMPARE(ScriptEngineManager::instance().jsEngine()->globalObject()
                 .property(QStringLiteral("ReportPage1_TextItem1")).toQObject()->parent(),
             first.get());
    {
        // The page dies at the closing brace, before any script has looked at it. The first page,
        // exposed earlier, is still alive, yet the names must give null and not fall back to it.
        PageItemDesignIntf::Ptr gone = pageWithText(QStringLiteral("gone"));
        context.exposeItemToScript(QStringLiteral("ReportPage1"), gone.get());
    }
    QVERIFY(run(QStringLiteral("ReportPage1_TextItem1 === null")).toBool());
    QVERIFY(run(QStringLiteral("ReportPage1 === null")).toBool());
}

// Exposing an item drops what was connected to its handler signals; other signals keep theirs, and
// a copy nothing listens to is exposed all the same.
void TestScriptEngineContext::exposedItemsLoseTheirHandlers()
{
    ScriptEngineContext context;
    PageItemDesignIntf::Ptr page = pageWithText(QString());
    BaseDesignIntf *text = page->childByName(QStringLiteral("TextItem1"));
    // This item has no connections at all, which checks that there being nothing to drop does not
    // keep an item from being exposed.
    auto *quiet = new TextItem(page.get(), page.get());
    quiet->setObjectName(QStringLiteral("TextItem2"));
    quiet->setContent(QStringLiteral("quiet"));
    int handled = 0;
    int loaded = 0;
    // All three handler signals feed one counter. It reaches 1 before the page is exposed, and has
    // to stay there when each of the three is emitted afterwards.
    for (auto signal : {&BaseDesignIntf::beforeRender, &BaseDesignIntf::afterData, &BaseDesignIntf::afterRender})
        QObject::connect(text, signal, [&handled] { ++handled; });
    QObject::connect(text, &BaseDesignIntf::objectLoaded, [&loaded] { ++loaded; });
    emit text->beforeRender();
    QCOMPARE(handled, 1);
    context.exposeItemToScript(QStringLiteral("ReportPage1"), page.get());
    emit text->beforeRender();
    emit text->afterData();
    emit text->afterRender();
    QCOMPARE(handled, 1);
    // objectLoaded is emitted by way of this pair of calls. Its counter reaching 1 shows that the
    // connection made before exposing is still in place.
    text->beginLoading();
    text->finishLoading();
    QCOMPARE(loaded, 1);
    QCOMPARE(run(QStringLiteral("ReportPage1_TextItem2.content")).toString(), QStringLiteral("quiet"));
}

// Only a script that gives false, or one that fails, stops the report. A number such as 2 and an
// empty script both let it go on. The trailing space in the error text is part of what the box
// must show.
void TestScriptEngineContext::initScript_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("box");
    QTest::newRow("false stops") << "false" << false << QString();
    QTest::newRow("a number does not") << "1 + 1" << true << QString();
    QTest::newRow("empty") << "" << true << QString();
    QTest::newRow("syntax error") << "var = ;" << false << "Line 1: SyntaxError: Expected token `identifier' ";
}

void TestScriptEngineContext::initScript()
{
    QFETCH(QString, script);
    QFETCH(bool, goesOn);
    QFETCH(QString, box);
    vorn::TestPrompter prompter;
    ScriptEngineContext context;
    // Puts one entry in beforehand, so the count of 0 after the run shows that runInitScript
    // empties the table of contents. This is checked in the rows where the script stops or fails
    // too.
    context.tableOfContents()->putEntry(QStringLiteral("k"), QStringLiteral("old"), 1, 0);
    context.setInitScript(script);
    QCOMPARE(context.runInitScript(), goesOn);
    // Running the script also makes this context the manager's current one, with no setContext
    // call by the test.
    QCOMPARE(ScriptEngineManager::instance().context(), &context);
    QCOMPARE(context.tableOfContents()->count(), 0);
    if (box.isEmpty()) {
        QVERIFY(prompter.prompts().isEmpty());
    } else {
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Error"));
        QCOMPARE(prompter.prompts().first().text, box);
    }
}

void TestScriptEngineContext::tableBuilder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("three records") << QStringList({"ann", "bob", "cy"});
    QTest::newRow("none") << QStringList();
}

void TestScriptEngineContext::tableBuilder()
{
    QFETCH(QStringList, names);
    DataSourceManager manager;
    std::vector<QVariantList> rows;
    for (const QString &name : names)
        rows.push_back({name});
    RowsSource people({QStringLiteral("name")}, rows);
    people.attach(manager, QStringLiteral("people"));
    // The script names its source only as 'people', so the manager holding that source is set
    // before the script runs.
    ScriptEngineManager::instance().setDataManager(&manager);

    DataBand band;
    auto *row = new HorizontalLayout(&band, &band);
    textIn(row, QStringLiteral("cell"), QStringLiteral("$D{people.name}"));
    textIn(row, QStringLiteral("fixed"), QStringLiteral("-"));
    QJSEngine *engine = ScriptEngineManager::instance().jsEngine();
    // Publishes the template row by hand, so that the script can pass it to createTableBuilder.
    engine->globalObject().setProperty(QStringLiteral("row"), engine->newQObject(row));
    // Before the table is built, the builder's current row is the template row itself. That
    // comparison is stored first and named last, because evaluate returns the value of the final
    // statement.
    const QJSValue built = run(QStringLiteral("var builder = DatasourceFunctions.createTableBuilder(row);"
                                              "var alone = builder.currentRow() == row;"
                                              "builder.buildTable('people'); alone"));
    QVERIFY2(built.toBool(), qPrintable(built.toString()));
    // Building puts the row inside a vertical layout, found here as the row's new parent, whose
    // children are the lines of the table.
    auto *column = dynamic_cast<VerticalLayout *>(row->parentItem());
    QVERIFY(column);
    QCOMPARE(column->typeKey(), QStringLiteral("VerticalLayout"));
    // Three records give three lines reading ann, bob and cy. With no records the template row
    // stays as the only line, its field left unexpanded, hence the minimum of 1.
    QCOMPARE(column->childrenCount(), std::max(1, int(names.size())));
    for (int i = 0; i < column->childrenCount(); ++i) {
        auto *line = qobject_cast<HorizontalLayout *>(column->at(i));
        QVERIFY(line);
        // Each line carries the fixed cell as well as the one holding the field, so whole rows are
        // repeated.
        QCOMPARE(line->childrenCount(), 2);
        const QString expected = names.isEmpty() ? QStringLiteral("$D{people.name}") : names.at(i);
        QCOMPARE(qobject_cast<TextItem *>(line->at(0))->content(), expected);
    }
    QVERIFY(run(QStringLiteral("DatasourceFunctions.createTableBuilder(null)")).isNull());
}

void TestScriptEngineContext::tableOfContents()
{
    ScriptEngineContext context;
    // The script functions used below are given no context of their own; they work on the table of
    // contents of the manager's current one.
    ScriptEngineManager::instance().setContext(&context);
    TableOfContents *contents = context.tableOfContents();
    run(QStringLiteral("addTableOfContentsItem('intro', 'Intro', 2); addTableOfContentsItem('body', 'Body');"));
    // The key "intro" is already there from the script, so this call updates that entry: three
    // entries result from four calls. The page becomes 5, but the indent stays at the script's 2
    // in spite of the 0 passed here.
    contents->putEntry(QStringLiteral("intro"), QStringLiteral("Intro"), 5, 0);
    contents->putEntry(QStringLiteral("end"), QStringLiteral("End"), 9, 1);
    QCOMPARE(contents->count(), 3);

    DataSourceManager manager;
    CallbackDatasource *source = manager.createCallbackDatasource(QStringLiteral("tableofcontents"));
    // The callback source holds no rows itself. The table of contents answers its requests for
    // data, so this connection has to be made before the rows are read.
    connect(source, &CallbackDatasource::getCallbackData, contents, &TableOfContents::slotOneSlotDS);
    for (int column = 0; column < 3; ++column)
        QCOMPARE(manager.columnNameByIndex(QStringLiteral("tableofcontents"), column),
                 QStringList({"Content", "Page number", "Content Key"}).at(column));
    IDataSource *rows = manager.dataSource(QStringLiteral("tableofcontents"));
    QVERIFY(rows);
    rows->first();
    QStringList seen;
    while (!rows->eof()) {
        seen << rows->data(QStringLiteral("Content")).toString() + QLatin1Char('|')
                    + rows->data(QStringLiteral("Page number")).toString() + QLatin1Char('|')
                    + rows->data(QStringLiteral("Content Key")).toString();
        rows->next();
    }
    // The indent appears as leading spaces: two for Intro, none for Body, one for End. Body was
    // never given a page, so its page number is 0.
    QCOMPARE(seen, QStringList({"  Intro|5|intro", "Body|0|body", " End|9|end"}));
    run(QStringLiteral("clearTableOfContents()"));
    QCOMPARE(contents->count(), 0);
    // The context is a local variable, so the manager has to let go of it before the function
    // returns.
    ScriptEngineManager::instance().setContext(nullptr);
}

void TestScriptEngineContext::textItemsExpand()
{
    DataSourceManager manager;
    RowsSource sales({QStringLiteral("total"), QStringLiteral("note")},
                     {{1234.5, QStringLiteral("a<b")}});
    sales.attach(manager, QStringLiteral("sales"));
    // Marked for the second pass, so the first pass has to leave its placeholder standing, while
    // variables added without a pass are filled in at once.
    manager.addVariable(QStringLiteral("pages"), 3, UserVariable, SecondPass);
    manager.addVariable(QStringLiteral("v"), QStringLiteral("$S{pwned=1}"));

    TextItem formatted;
    formatted.setValueType(TextItem::Double);
    formatted.setFormat(QStringLiteral("%.2f"));
    formatted.setContent(QStringLiteral("Total: $D{sales.total}"));
    // The format applies to the field's number and not to the whole text. In a locale with a
    // decimal point the result is "Total: 1234.50", without a group separator.
    formatted.updateItemSize(&manager, FirstPass);
    // The formatted value stands where the field stood; the label stays.
    QCOMPARE(formatted.content(), QStringLiteral("Total: ")
                                      + QLocale::system().toString(1234.5, 'f', 2).remove(QLocale::system().groupSeparator()));

    TextItem html;
    html.setAllowHTML(true);
    // The item's own tags are kept as markup, but the "<" that comes from the data is escaped, so
    // a value cannot add tags.
    html.setContent(QStringLiteral("<b>$D{sales.note}</b>"));
    html.updateItemSize(&manager, FirstPass);
    QCOMPARE(html.content(), QStringLiteral("<b>a&lt;b</b>"));

    TextItem secondPass;
    secondPass.setContent(QStringLiteral("Page of $V{pages} $S{1+1}"));
    // The value changes from 3 to 7 between the passes. Had the first pass filled it in, the text
    // would read "Page of 3 2".
    secondPass.updateItemSize(&manager, FirstPass);
    manager.changeVariable(QStringLiteral("pages"), 7);
    secondPass.updateItemSize(&manager, SecondPass);
    QCOMPARE(secondPass.content(), QStringLiteral("Page of 7 2"));

    // A variable's value is shown, never run.
    TextItem fromData;
    // The value inserted for $V{v} looks like a script itself, but must not be scanned again. The
    // script beside it, and the one run afterwards, both find "pwned" undefined, which shows that
    // the assignment never ran.
    fromData.setContent(QStringLiteral("[$V{v}] $S{typeof pwned}"));
    fromData.updateItemSize(&manager, FirstPass);
    QCOMPARE(fromData.content(), QStringLiteral("[$S{pwned=1}] undefined"));
    QVERIFY(run(QStringLiteral("typeof pwned")).toString() == QLatin1String("undefined"));
}

// The condition runs its script: rows that differ only in letter case stay in one group.
void TestScriptEngineContext::groupConditions()
{
    DataSourceManager manager;
    RowsSource sales({QStringLiteral("region")},
                     {{QStringLiteral("north")}, {QStringLiteral("NORTH")}, {QStringLiteral("south")}});
    sales.attach(manager, QStringLiteral("sales"));
    manager.addVariable(QStringLiteral("year"), 2024);
    GroupBandHeader header;
    // The field is filled in inside the script's quotes, the script then changes the letter case,
    // and the variable follows as plain text. The three rows give NORTH-2024, NORTH-2024 and
    // SOUTH-2024.
    header.setCondition(QStringLiteral("$S{'$D{sales.region}'.toUpperCase()}-$V{year}"));
    IDataSource *rows = manager.dataSource(QStringLiteral("sales"));
    rows->first();
    // Opening the group on the first row sets the value that the later rows are compared with, so
    // it has to come before the first groupValueChanged call.
    header.openGroup(&manager);
    rows->next();
    QVERIFY(!header.groupValueChanged(&manager));
    rows->next();
    QVERIFY(header.groupValueChanged(&manager));
    // An expansion that failed could also make two rows look alike, so the test ends by checking
    // that no errors were recorded.
    QVERIFY(manager.errorsList().isEmpty());
}

// With Qt Widgets in use this macro creates a QApplication, which the dialogs need. The moc file
// is included below it because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestScriptEngineContext)
#include "tst_scriptenginecontext.moc"
