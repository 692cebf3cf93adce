// The report tool's window over a program folder of its own: template commands and their messages,
// and the hand-off of a template with a workbook sheet bound as "data".
#include "banddesignintf.h"
#include "credentialstore.h"
#include "datadescriptors.h"
#include "datasourcemanager.h"
#include "pagedesignintf.h"
#include "previewreportwindow.h"
#include "reportengine.h"
#include "reportengineprivate.h"
#include "templatepreparation.h"
#include "testprompter.h"
#include "textitem.h"
#include "themepictures.h"
#include "widget.h"
#include "../tools/cataloguefixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using vorn::PromptKind;
using vorn::TestPrompter;

namespace {

// The literals join at compile time, so the macro must itself expand to a string literal. The path
// climbs one folder out of the test sources into a sibling folder. The long preview test passes it
// to CatalogueFixture::writeWorkbook.
const QString catalogueScript = QStringLiteral(VORN_TEST_SOURCE_DIR "/../tools/make_catalogue.py");

// A file that cannot be opened and an empty file both give an empty string. Comparing the result
// with non-empty text therefore also proves that the file exists. The bytes are decoded as UTF-8,
// which the Chinese names and passwords in the tests need.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// An existing file is truncated. The parent folder must already exist, because QFile creates files
// but not folders. Text given as a plain literal converts up to its first zero byte, so content
// holding zero bytes must be built as a QByteArray by the caller.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A workbook by openpyxl with the named sheets, each a header row and one row.
bool writeWorkbook(const QString &path, const QStringList &sheets)
{
    // With -c, sys.argv[1] is the workbook path and the sheet names follow from argv[2]. The
    // workbook's initial sheet is removed, so the file holds exactly the named sheets in the given
    // order. The second cell of the data row repeats the sheet name, so a printed title tells
    // which sheet was read: sheet 目录 prints 目录.
    const QString script = QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.Workbook()\n"
        "wb.remove(wb.active)\n"
        "for name in sys.argv[2:]:\n"
        "    ws = wb.create_sheet(name)\n"
        "    ws.append(['档号', '题名'])\n"
        "    ws.append(['A-1', name])\n"
        "wb.save(sys.argv[1])\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script, path} + sheets);
    // A start that fails or a run past 60 seconds makes waitForFinished return false. An uncaught
    // Python error, such as a missing openpyxl, gives a non-zero exit code. Either way the
    // caller's QVERIFY stops the test before it uses a workbook that is not there.
    return python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

// Three data bands: two over different sources, one over none; with an Excel source "data" saved
// over another workbook when savedSource is given.
bool writeThreeBandTemplate(const QString &path, const QString &savedSource = QString())
{
    Tabulon::ReportEnginePrivate engine;
    Tabulon::PageDesignIntf *page = engine.appendPage(QStringLiteral("page1"));
    // The order matters: the tests expect the saved references as orders, people and an empty
    // string. Neither named source is added to this engine, so these bands refer to sources the
    // template does not define. The empty name covers a band bound to nothing.
    const QStringList sources{QStringLiteral("orders"), QStringLiteral("people"), QString()};
    for (const QString &source : sources) {
        Tabulon::BaseDesignIntf *band = page->addBand(Tabulon::BandDesignIntf::Data);
        band->setProperty("datasource", source);
    }
    // The entry uses the same name, "data", that the window binds the chosen sheet to. Callers
    // pass the path of an old.xlsx they never create, so a hand-off that kept this entry would
    // show up in the path and the sheet name 旧表.
    if (!savedSource.isEmpty())
        engine.dataManager()->addExcel(QStringLiteral("data"), savedSource, QStringLiteral("旧表"), true);
    return engine.saveToFile(path);
}

// Reads the raw template text rather than a loaded report, so it shows what the file says whatever
// a prepared engine holds in memory. The pattern accepts an empty value, so an unbound band yields
// an empty entry and keeps its place in the list.
QStringList dataSourceReferences(const QString &text)
{
    QStringList found;
    QRegularExpression reference(QStringLiteral("<datasource Type=\"QString\">([^<]*)</datasource>"));
    for (auto it = reference.globalMatch(text); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

// Returns the SHA-256 digest in hex, or an empty array when the file cannot be opened. Two failed
// reads would compare equal, so a caller should check that the first digest is not empty before
// comparing later ones with it.
QByteArray checksum(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// The data-source references of the loaded report's items, in page and item order.
QStringList boundReferences(Tabulon::ReportEnginePrivate *report)
{
    QStringList found;
    for (int i = 0; i < report->pageCount(); ++i) {
        for (Tabulon::BaseDesignIntf *item : report->pageAt(i)->pageItem()->allDescendantDesignItems()) {
            // Items without a declared datasource property are passed over. Asking them anyway
            // would give an invalid value that turns into an empty string, and they could not be
            // told from a band that is bound to nothing.
            if (item->metaObject()->indexOfProperty("datasource") >= 0)
                found << item->property("datasource").toString();
        }
    }
    return found;
}

// Every text printed on the rendered pages, in page and item order.
QStringList printedTexts(const Tabulon::ReportPages &pages)
{
    QStringList texts;
    for (const auto &page : pages) {
        for (Tabulon::BaseDesignIntf *item : page->allDescendantDesignItems()) {
            // The cast gives null for bands and other items, so only text items add to the list.
            // On rendered pages the content is the filled-in value: an item designed as
            // $D{boxes.name} gives B1 for the first box.
            if (auto *text = qobject_cast<Tabulon::TextItem *>(item))
                texts << text->content();
        }
    }
    return texts;
}

// A template whose bands read sources of its own (master-detail queries on an SQLite file, or a
// CSV text), and one band over "data"; prints "name/title" lines, or the CSV names.
bool writeOwnSourcesTemplate(const QString &path, const QString &kind, const QString &database)
{
    using CatalogueFixture::addText;
    Tabulon::ReportEnginePrivate engine;
    Tabulon::DataSourceManager *data = engine.dataManager();
    Tabulon::PageDesignIntf *page = engine.appendPage(QStringLiteral("page1"));
    if (kind == QLatin1String("sqlite")) {
        {
            // The database and the query live in a block of their own because
            // QSqlDatabase::removeDatabase expects no object to be using the connection any more.
            // Without the block, Qt would warn that the connection is still in use when it is
            // removed below.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(database);
            if (!db.open())
                return false;
            QSqlQuery run(db);
            // Box 1 has two files and box 2 has one, so the groups differ in size. A detail band
            // that ignored its master, or repeated the first group, would print something other
            // than B1, f11, f12, B2, f21.
            for (const char *statement :
                 {"create table boxes(id integer, name text)", "create table files(box integer, title text)",
                  "insert into boxes values (1, 'B1'), (2, 'B2')",
                  "insert into files values (1, 'f11'), (1, 'f12'), (2, 'f21')"}) {
                if (!run.exec(QString::fromLatin1(statement)))
                    return false;
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        auto *connection = new Tabulon::ConnectionDesc;
        // Both queries below name their connection by this string, so the three must stay the
        // same.
        connection->setName(QStringLiteral("archive"));
        connection->setDriver(QStringLiteral("QSQLITE"));
        connection->setDatabaseName(database);
        connection->setAutoconnect(true);
        data->addConnection(connection);
        data->addQuery(QStringLiteral("boxes"), QStringLiteral("select id, name from boxes order by id"),
                       QStringLiteral("archive"));
        // $D{boxes.id} takes its value from the master's current row and the last argument names
        // that master. With id 1 the query gives f11 and f12, with id 2 it gives f21. The order by
        // clauses fix the row order, which the expected printed list relies on.
        data->addSubQuery(QStringLiteral("files"),
                          QStringLiteral("select title from files where box = $D{boxes.id} order by title"),
                          QStringLiteral("archive"), QStringLiteral("boxes"));
        auto *master = static_cast<Tabulon::BandDesignIntf *>(page->addBand(Tabulon::BandDesignIntf::Data));
        master->setProperty("datasource", QStringLiteral("boxes"));
        addText(master, QStringLiteral("$D{boxes.name}"), QRectF(0, 0, 400, 50), QStringLiteral("DejaVu Sans"));
        auto *detail = static_cast<Tabulon::BandDesignIntf *>(page->addBand(Tabulon::BandDesignIntf::SubDetailBand));
        detail->setProperty("datasource", QStringLiteral("files"));
        // The detail band has to hang under its master for the files to be printed after their own
        // box. setParentBand belongs to the band type, while addBand returns the base type, hence
        // the casts above.
        detail->setParentBand(master);
        addText(detail, QStringLiteral("$D{files.title}"), QRectF(0, 0, 400, 50), QStringLiteral("DejaVu Sans"));
    } else {
        // The first line supplies the column names: the text item below asks for people.name, and
        // the expected print is Smith and Jones without the word name.
        data->addCSV(QStringLiteral("people"), QStringLiteral("name,room\nSmith,1\nJones,2"), QStringLiteral(","), true);
        Tabulon::BaseDesignIntf *band = page->addBand(Tabulon::BandDesignIntf::Data);
        band->setProperty("datasource", QStringLiteral("people"));
        addText(band, QStringLiteral("$D{people.name}"), QRectF(0, 0, 400, 50), QStringLiteral("DejaVu Sans"));
    }
    Tabulon::BaseDesignIntf *sheet = page->addBand(Tabulon::BandDesignIntf::Data);
    // No source called "orders" exists in this template, while the text on the band already reads
    // from "data". The hand-off is expected to bind this band to "data" and to leave boxes, files
    // and people alone, so a single template shows both outcomes.
    sheet->setProperty("datasource", QStringLiteral("orders"));
    addText(sheet, QStringLiteral("$D{data.题名}"), QRectF(0, 0, 400, 50));
    return engine.saveToFile(path);
}

} // namespace

// A test drives the window as an operator would: it finds the controls by object name, queues
// answers in a TestPrompter, then presses a button and checks the recorded prompts, the files and
// the list. An answer has to be queued before the press that asks for it, because the command runs
// within the press.
class TestKalvitWindow : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init can replace it. Replacing it destroys the earlier folder
    // object, which removes that folder and its content, so no test sees the files of the one
    // before.
    std::unique_ptr<QTemporaryDir> m_home;
    QString templateDir() const { return m_home->path() + QStringLiteral("/template"); }
    QString templatePath(const QString &name) const { return templateDir() + QLatin1Char('/') + name; }

    static QListWidget *list(Widget &w) { return w.findChild<QListWidget *>(QStringLiteral("listTemplates")); }
    // setCurrentItem changes the current row but sends no itemClicked signal, which only a real
    // mouse click would cause. The helper emits it by hand so that whatever listens for clicks
    // runs as well.
    static void click(Widget &w, const QString &name)
    {
        QListWidget *l = list(w);
        const QList<QListWidgetItem *> found = l->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        l->setCurrentItem(found.first());
        emit l->itemClicked(found.first());
    }
    // QPushButton::click runs the connected slots before it returns, so the files and prompts can
    // be checked straight after a press. A disabled button ignores the call. The object names are
    // part of the contract between window and tests: findChild returns null for a name that no
    // longer exists.
    static void press(Widget &w, const char *button)
    {
        w.findChild<QPushButton *>(QString::fromLatin1(button))->click();
    }
    // Gives the labels in the order shown, so comparisons with it check the sorting of the list as
    // well as its members.
    static QStringList names(Widget &w)
    {
        QStringList shown;
        for (int i = 0; i < list(w)->count(); ++i)
            shown << list(w)->item(i)->text();
        return shown;
    }
    static QString lastText(const TestPrompter &prompter)
    {
        return prompter.prompts().isEmpty() ? QString() : prompter.prompts().last().text;
    }
    // Chooses the workbook through the browse button.
    static void chooseWorkbook(Widget &w, TestPrompter &prompter, const QString &path)
    {
        // The path is queued first because the window asks for it during the press. Each choice
        // leaves one recorded prompt, which the tests that count prompts include in their totals.
        prompter.answerPath(path);
        press(w, "btnBrowseData");
    }

private slots:
    // Qt Test calls this before every test function and again before every data row, so each row
    // starts with an empty program folder.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        // The variable must be set before a Widget is constructed, since tests expect the window
        // to list and fill the template folder as soon as it exists. It belongs to the whole
        // process and is overwritten for each test.
        qputenv("VORN_HOME", m_home->path().toLocal8Bit());
        // Made in advance so that tests can write templates before they open a window. The
        // first-start test removes the folder again.
        QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("template")));
    }

    // The window shows the product's own picture, and so does every window of the program without
    // one of its own; the program's other pictures (the sheet box's arrows) are the theme's.
    void theWindowShowsTheProductsPicture()
    {
        Widget w;
        // Both sides are brought to one pixel format, because images in different formats can
        // compare as unequal even when they look the same. Asking the icon for a pixmap of the
        // picture's own size keeps scaling out of the comparison.
        const auto pixels = [](const QImage &image) { return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); };
        const QImage product = pixels(QImage(QStringLiteral(PRODUCT_PICTURE)));
        QCOMPARE(pixels(w.windowIcon().pixmap(product.size()).toImage()), product);
        QCOMPARE(pixels(QApplication::windowIcon().pixmap(product.size()).toImage()), product);
        for (const auto &arrow : {std::make_pair("Down.png", "actions/22/arrow-down.svg"),
                                  std::make_pair("Up.png", "actions/22/arrow-up.svg")}) {
            // The expected arrow is drawn from the installed Breeze theme's SVG at run time, so
            // the test needs that theme under /usr/share/icons. The pair maps the program's
            // resource name to the theme file: Down.png must match arrow-down.svg.
            QString error;
            const QImage drawn = vorn::ThemePictures::draw(
                QStringLiteral("/usr/share/icons/breeze"), {QString(), QString::fromLatin1(arrow.second), QString(), QString()},
                error);
            QCOMPARE(pixels(QImage(QStringLiteral(":/images/") + QLatin1String(arrow.first))), pixels(drawn));
        }
    }

    void firstStartCreatesFolderAndCopiesMissingSystemTemplates()
    {
        // init has already created the folder, so it is removed here to reproduce a first start.
        // The window in the inner block must bring it back, with an empty list because there is no
        // sys_template folder yet.
        QVERIFY(QDir(templateDir()).removeRecursively());
        {
            Widget w;
            QVERIFY(QFileInfo(templateDir()).isDir());
            QCOMPARE(list(w)->count(), 0);
        }
        QDir(m_home->path()).mkdir(QStringLiteral("sys_template"));
        const QString system = m_home->path() + QStringLiteral("/sys_template/");
        // The four files cover the cases of the copy: b.TBXML is missing and is copied in spite of
        // its upper-case suffix, notes.txt has another suffix and is left out, and a.tbxml exists
        // in both folders, where the operator's own content "mine" must win.
        QVERIFY(writeAll(system + "a.tbxml", "system a"));
        QVERIFY(writeAll(system + "b.TBXML", "system b"));
        QVERIFY(writeAll(system + "notes.txt", "not a template"));
        QVERIFY(writeAll(templatePath("a.tbxml"), "mine"));
        // A second window is needed because the copying is checked straight after construction,
        // and the first window was gone before the system folder was filled.
        Widget w;
        QCOMPARE(readAll(templatePath("a.tbxml")), QStringLiteral("mine"));
        QCOMPARE(readAll(templatePath("b.TBXML")), QStringLiteral("system b"));
        QCOMPARE(names(w), (QStringList{"a.tbxml", "b.TBXML"}));
        // The label holds only the file name, while the user data holds the absolute path. The
        // template paths expected elsewhere are built through absoluteFilePath for the same
        // reason.
        QCOMPARE(list(w)->item(0)->data(Qt::UserRole).toString(), QFileInfo(templatePath("a.tbxml")).absoluteFilePath());
        QVERIFY(w.currentTemplatePath().isEmpty());
    }

    void newTemplateHoldsTheDefaultAndBecomesCurrent()
    {
        TestPrompter prompter;
        Widget w;
        // The typed name is trimmed and given the suffix, so "  月报  " becomes 月报.tbxml.
        prompter.answerInput(QStringLiteral("  月报  "));
        press(w, "btnNewTemplate");
        const QString path = QFileInfo(templatePath("月报.tbxml")).absoluteFilePath();
        QCOMPARE(readAll(path), Widget::defaultTemplate());
        QCOMPARE(w.currentTemplatePath(), path);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("新建模板"));
        QCOMPARE(prompter.prompts().first().text, QStringLiteral("模板名称："));

        // The new file is loaded by the report engine itself, which shows that the default text is
        // a template it accepts: one page, no bands, and margins and size as set in the text.
        Tabulon::ReportEnginePrivate report;
        QVERIFY(report.loadFromFile(path));
        QCOMPARE(report.pageCount(), 1);
        Tabulon::PageItemDesignIntf *page = report.pageAt(0)->pageItem();
        QCOMPARE(page->objectName(), QStringLiteral("Reportpage1"));
        for (const char *margin : {"topMargin", "bottomMargin", "leftMargin", "rightMargin"})
            QCOMPARE(page->property(margin).toInt(), 5);
        QVERIFY(page->bands().isEmpty());
        QCOMPARE(page->geometry().size(), QSize(2100, 2970));

        // A name typed with the suffix, in either case, keeps it as typed. The file is 季报.TBXML
        // and gets no second suffix.
        prompter.answerInput(QStringLiteral("季报.TBXML"));
        press(w, "btnNewTemplate");
        QVERIFY(QFileInfo::exists(templatePath("季报.TBXML")));
        prompter.answerInput(QStringLiteral("月报"));
        press(w, "btnNewTemplate");
        QCOMPARE(lastText(prompter), QStringLiteral("模板 \"月报.tbxml\" 已存在"));
        // Counted before two inputs that must end the command quietly: one of spaces only and one
        // invalid value. Each adds just its own input prompt, hence plus two with no message, and
        // the list still holds only 月报 and 季报.
        const int shown = prompter.prompts().size();
        prompter.answerInput(QStringLiteral("   "));
        press(w, "btnNewTemplate");
        prompter.answerInput(QVariant());
        press(w, "btnNewTemplate");
        QCOMPARE(prompter.prompts().size(), shown + 2);
        QCOMPARE(list(w)->count(), 2);
    }

    void namesLeavingTheFolderAreRefused_data()
    {
        // The first two names would resolve outside the template folder: both ../outside and
        // sub/../../outside point into the program folder above it. The others are refused
        // although they do not climb out, because separators, control characters and a leading dot
        // are not allowed in a name.
        QTest::addColumn<QString>("typed");
        QTest::newRow("parent") << QStringLiteral("../outside");
        QTest::newRow("nested") << QStringLiteral("sub/../../outside");
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("backslash") << QStringLiteral("a\\b");
        QTest::newRow("leading dot") << QStringLiteral(".hidden");
        QTest::newRow("control") << QStringLiteral("a\tb");
    }

    void namesLeavingTheFolderAreRefused()
    {
        QFETCH(QString, typed);
        QVERIFY(writeAll(templatePath("a.tbxml"), "a"));
        TestPrompter prompter;
        Widget w;
        prompter.answerInput(typed);
        press(w, "btnNewTemplate");
        click(w, QStringLiteral("a.tbxml"));
        prompter.answerInput(typed);
        press(w, "btnRenameTemplate");
        // Two commands with two prompts each. Indexes 0 and 2 are the name inputs, 1 and 3 the
        // refusals, so a refused name ends the command without asking again.
        QCOMPARE(prompter.prompts().size(), 4);
        for (int i : {1, 3})
            QCOMPARE(prompter.prompts().at(i).text, QStringLiteral("模板名称不能包含 /、\\、..、控制字符，也不能以点开头"));
        // Hidden files are listed too, otherwise a file created from .hidden would escape the
        // check. The filter leaves folders out, so the template folder itself does not appear in
        // the program folder's list.
        QCOMPARE(QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QDir(templateDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.tbxml"});
    }

    void renameDeleteAndBatchDelete()
    {
        // Each file holds its own original name as content, so after a rename the content still
        // tells which file it was.
        for (const char *name : {"a.tbxml", "b.tbxml", "c.tbxml"})
            QVERIFY(writeAll(templatePath(QString::fromLatin1(name)), name));
        TestPrompter prompter;
        Widget w;
        press(w, "btnRenameTemplate");
        QCOMPARE(lastText(prompter), QStringLiteral("请先选择要重命名的模板"));
        press(w, "btnDeleteTemplate");
        QCOMPARE(lastText(prompter), QStringLiteral("请先选择要删除的模板"));
        press(w, "btnBatchDelete");
        QCOMPARE(lastText(prompter), QStringLiteral("请先选择要删除的模板（可多选）"));
        press(w, "btnExportTemplate");
        QCOMPARE(lastText(prompter), QStringLiteral("请先选择要导出的模板（可多选）"));

        click(w, QStringLiteral("a.tbxml"));
        // Typing the present name counts as no change. The last prompt is still the input box
        // itself, so no message about an existing template followed it, and the list is as before.
        prompter.answerInput(QStringLiteral("a"));
        press(w, "btnRenameTemplate");
        QCOMPARE(prompter.prompts().last().title, QStringLiteral("重命名模板"));
        QCOMPARE(names(w), (QStringList{"a.tbxml", "b.tbxml", "c.tbxml"}));
        click(w, QStringLiteral("a.tbxml"));
        prompter.answerInput(QStringLiteral("b"));
        press(w, "btnRenameTemplate");
        QCOMPARE(lastText(prompter), QStringLiteral("模板 \"b.tbxml\" 已存在"));
        // The refused rename left a.tbxml current, so this press needs no new click. The template
        // is renamed to 甲, moves to the end of the sorted list and stays current under its new
        // path.
        prompter.answerInput(QStringLiteral("甲"));
        press(w, "btnRenameTemplate");
        QCOMPARE(names(w), (QStringList{"b.tbxml", "c.tbxml", "甲.tbxml"}));
        QCOMPARE(w.currentTemplatePath(), QFileInfo(templatePath("甲.tbxml")).absoluteFilePath());
        QCOMPARE(readAll(templatePath("甲.tbxml")), QStringLiteral("a.tbxml"));

        click(w, QStringLiteral("b.tbxml"));
        prompter.answerQuestion(QMessageBox::No);
        press(w, "btnDeleteTemplate");
        QCOMPARE(prompter.prompts().last().title, QStringLiteral("确认删除"));
        QCOMPARE(lastText(prompter), QStringLiteral("确定要删除模板 \"b.tbxml\" 吗？"));
        QVERIFY(QFileInfo::exists(templatePath("b.tbxml")));
        // The current item, not the selection, is what a single delete removes.
        list(w)->clearSelection();
        prompter.answerQuestion(QMessageBox::Yes);
        press(w, "btnDeleteTemplate");
        QVERIFY(!QFileInfo::exists(templatePath("b.tbxml")));
        QVERIFY(w.currentTemplatePath().isEmpty());

        // Here the current template and the selection differ: 甲 is current but only row 0,
        // c.tbxml, is selected. The batch command must take the selection alone. Afterwards no
        // template is current, although 甲 itself was not deleted.
        click(w, QStringLiteral("甲.tbxml"));
        list(w)->clearSelection();
        list(w)->item(0)->setSelected(true);
        prompter.answerQuestion(QMessageBox::Yes);
        // Counted so that the check below shows a successful batch delete asks its one question
        // and adds no closing message.
        const int before = prompter.prompts().size();
        press(w, "btnBatchDelete");
        QCOMPARE(prompter.prompts().last().title, QStringLiteral("确认批量删除"));
        QCOMPARE(lastText(prompter), QStringLiteral("确定要删除以下 1 个模板吗？\n\nc.tbxml"));
        QCOMPARE(prompter.prompts().size(), before + 1);
        QCOMPARE(names(w), QStringList{"甲.tbxml"});
        QVERIFY(w.currentTemplatePath().isEmpty());
    }

    void importAndExport()
    {
        QTemporaryDir outside;
        for (const char *name : {"a.tbxml", "b.tbxml", "c.tbxml"})
            QVERIFY(writeAll(outside.filePath(QString::fromLatin1(name)), QByteArray("new ") + name));
        QVERIFY(writeAll(templatePath("b.tbxml"), "old b"));
        TestPrompter prompter;
        Widget w;
        // Only b.tbxml exists already, so three files lead to one question. Answering No skips
        // that file and not the rest: a and c are still imported. The two recorded prompts are the
        // file choice and the question, so this import ends without a summary.
        prompter.answerPaths({outside.filePath("a.tbxml"), outside.filePath("b.tbxml"), outside.filePath("c.tbxml")});
        prompter.answerQuestion(QMessageBox::No);
        press(w, "btnImportTemplate");
        QCOMPARE(prompter.prompts().at(0).title, QStringLiteral("选择模板文件"));
        QCOMPARE(prompter.prompts().at(0).options, QStringList{"报表模板 (*.tbxml)"});
        QCOMPARE(prompter.prompts().at(1).text, QStringLiteral("模板 \"b.tbxml\" 已存在，是否覆盖？"));
        QCOMPARE(prompter.prompts().size(), 2);
        QCOMPARE(readAll(templatePath("b.tbxml")), QStringLiteral("old b"));
        QCOMPARE(names(w), (QStringList{"a.tbxml", "b.tbxml", "c.tbxml"}));

        QTemporaryDir target;
        QVERIFY(writeAll(target.filePath("a.tbxml"), "there"));
        list(w)->item(0)->setSelected(true);
        list(w)->item(1)->setSelected(true);
        // Clearing the records restarts the indexes at 0 for the export: the folder choice, the
        // question about a.tbxml, then the summary. With a refused and b copied, the summary
        // counts 1.
        prompter.clear();
        prompter.answerPath(target.path());
        prompter.answerQuestion(QMessageBox::No);
        press(w, "btnExportTemplate");
        QCOMPARE(prompter.prompts().at(0).title, QStringLiteral("选择导出目录"));
        QCOMPARE(prompter.prompts().at(1).text, QStringLiteral("\"a.tbxml\" 已存在，是否覆盖？"));
        QCOMPARE(lastText(prompter), QStringLiteral("成功导出 1 个模板到：\n%1").arg(target.path()));
        QCOMPARE(readAll(target.filePath("a.tbxml")), QStringLiteral("there"));
        QCOMPARE(readAll(target.filePath("b.tbxml")), QStringLiteral("old b"));
    }

    // A template overwritten by an import or an export is replaced only by a whole copy: one taken
    // from the template folder itself stays as it is, and one whose source cannot be read leaves the
    // earlier file in place.
    void anOverwriteKeepsTheTemplateUnlessAWholeCopyReplacesIt_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("sourceThere");
        QTest::newRow("import of the template itself") << "import" << true;
        QTest::newRow("export into the template folder") << "export" << true;
        QTest::newRow("import of a file gone since chosen") << "import" << false;
    }
    void anOverwriteKeepsTheTemplateUnlessAWholeCopyReplacesIt()
    {
        QFETCH(QString, command);
        QFETCH(bool, sourceThere);
        QVERIFY(writeAll(templatePath("b.tbxml"), "old b"));
        QTemporaryDir outside;
        TestPrompter prompter;
        Widget w;
        if (command == "import") {
            // In the first row the source is the very file that is to be overwritten, so a command
            // that deleted the target before copying would lose both. In the last row the path
            // lies in a folder where no such file was written.
            prompter.answerPaths({sourceThere ? templatePath("b.tbxml") : outside.filePath("b.tbxml")});
            prompter.answerQuestion(QMessageBox::Yes);
            press(w, "btnImportTemplate");
        } else {
            list(w)->item(0)->setSelected(true);
            prompter.answerPath(templateDir());
            prompter.answerQuestion(QMessageBox::Yes);
            press(w, "btnExportTemplate");
        }
        QCOMPARE(readAll(templatePath("b.tbxml")), QStringLiteral("old b"));
        QCOMPARE(names(w), QStringList{"b.tbxml"});
        // Listing hidden files as well shows that no partial or helper copy is left beside the
        // template, whether the command succeeded or failed.
        QCOMPARE(QDir(templateDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"b.tbxml"});
        if (!sourceThere)
            QCOMPARE(lastText(prompter), QStringLiteral("导入完成，成功 0 个，失败 1 个：\nb.tbxml"));
    }

    // Renaming, deleting, importing and exporting a template take its credentials side file
    // (<name>.db) along, with its passwords in the store; a database of that name is not touched.
    void theCredentialsFileGoesWithItsTemplate_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("rename") << "rename";
        QTest::newRow("delete") << "delete";
        QTest::newRow("import") << "import";
        QTest::newRow("export") << "export";
    }
    void theCredentialsFileGoesWithItsTemplate()
    {
        QFETCH(QString, command);
        QTemporaryDir outside;
        // The folder the templates lie in before the command: the outside folder for an import,
        // the template folder otherwise. The later checks on what stays behind are made against
        // it.
        const QString home = command == QLatin1String("import") ? outside.path() : templateDir();
        QDir().mkpath(templateDir());
        const QByteArray side = "[main]\nuser=archivist\n";
        QVERIFY(writeAll(home + QStringLiteral("/a.tbxml"), "template a"));
        QVERIFY(writeAll(home + QStringLiteral("/a.db"), side));
        QVERIFY(writeAll(home + QStringLiteral("/b.tbxml"), "template b"));
        // b.db has the name of a side file but begins with the SQLite header text, so it has to be
        // recognised by its content. Its zero bytes are appended as a QByteArray because a plain
        // literal would end at the first of them.
        QVERIFY(writeAll(home + QStringLiteral("/b.db"), QByteArray("SQLite format 3") + QByteArray(100, '\0')));
        vorn::MemoryCredentialStore store;
        // A password is stored under the side file's path and the section name. When a.db becomes
        // c.db the entry has to follow to the new path, or a lookup made through the renamed file
        // would find nothing.
        store.writeSecret(home + QStringLiteral("/a.db"), QStringLiteral("main"), QStringLiteral("pw 秘密"));
        TestPrompter prompter;
        Widget w;
        // The window is given a pointer, so the store is declared before the window and therefore
        // destroyed after it.
        w.setCredentialStore(&store);
        // Path where the side file should arrive. It stays empty for the delete command, which
        // skips the checks of the moved file and its password.
        QString moved;
        if (command == QLatin1String("rename")) {
            click(w, QStringLiteral("a.tbxml"));
            prompter.answerInput(QStringLiteral("c"));
            press(w, "btnRenameTemplate");
            moved = templatePath("c.db");
        } else if (command == QLatin1String("delete")) {
            for (const char *name : {"a.tbxml", "b.tbxml"}) {
                click(w, QString::fromLatin1(name));
                prompter.answerQuestion(QMessageBox::Yes);
                press(w, "btnDeleteTemplate");
            }
        } else if (command == QLatin1String("import")) {
            prompter.answerPaths({outside.filePath("a.tbxml"), outside.filePath("b.tbxml")});
            press(w, "btnImportTemplate");
            moved = templatePath("a.db");
        } else {
            list(w)->item(0)->setSelected(true);
            list(w)->item(1)->setSelected(true);
            prompter.answerPath(outside.path());
            press(w, "btnExportTemplate");
            moved = outside.filePath("a.db");
        }
        // Import and export copy and leave the source's side file in place, whereas rename and
        // delete must take it away from there.
        const bool kept = command == QLatin1String("import") || command == QLatin1String("export");
        QCOMPARE(QFileInfo::exists(home + QStringLiteral("/a.db")), kept);
        if (!moved.isEmpty()) {
            QCOMPARE(readAll(moved).toUtf8(), side);
            QCOMPARE(store.readSecret(moved, QStringLiteral("main")).secret, QStringLiteral("pw 秘密"));
        }
        // The database beside b stays where it was, and none is carried over.
        QVERIFY(QFileInfo::exists(home + QStringLiteral("/b.db")));
        // Only import and export are really tested here. Delete has no destination, and a rename
        // stays in the home folder, where b.db is supposed to be. For the other two, the
        // destination folder must hold no b.db.
        QVERIFY(command == QLatin1String("delete") || !QFileInfo::exists(QFileInfo(moved).path() + QStringLiteral("/b.db"))
                || QFileInfo(moved).path() == home);
        // No box may mention 凭据, the credentials: moving the side file and its password should
        // succeed without a warning to the operator.
        for (const vorn::PromptRecord &box : prompter.prompts())
            QVERIFY2(!box.text.contains(QStringLiteral("凭据")), qPrintable(box.text));
    }

    // Templates whose names agree up to their first dot share one credentials side file: deleting or
    // renaming one of them leaves the file to the other, and a rename never replaces another
    // template's side file with its own.
    void aSharedCredentialsFileStaysWithTheOtherTemplate_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("carried");
        // Both 2023 templates share 2023.db, since the side file's name comes from the part before
        // the first dot. Deleting one must leave that file alone, and renaming one to c must give
        // c.db a copy while the other template keeps the original.
        QTest::newRow("delete") << "delete" << "2023.01 目录.tbxml" << "" << "";
        QTest::newRow("rename") << "rename" << "2023.01 目录.tbxml" << "c" << "c.db";
        // Typing 2023.x makes 2023.x.tbxml, whose part before the first dot is again 2023. Its
        // side file would be 2023.db, which belongs to the two other templates, so x.db must stay
        // where it is and nothing is carried over.
        QTest::newRow("rename onto the other's side file") << "rename" << "x.tbxml" << "2023.x" << "";
    }
    void aSharedCredentialsFileStaysWithTheOtherTemplate()
    {
        QFETCH(QString, command);
        QFETCH(QString, chosen);
        QFETCH(QString, newName);
        QFETCH(QString, carried);
        const QByteArray shared = "[main]\nuser=archivist\n";
        QVERIFY(writeAll(templatePath("2023.01 目录.tbxml"), "template one"));
        QVERIFY(writeAll(templatePath("2023.02 目录.tbxml"), "template two"));
        QVERIFY(writeAll(templatePath("2023.db"), shared));
        // The user differs from the shared file's, so if one side file replaced the other, the
        // content checks at the end would show it.
        const QByteArray own = "[main]\nuser=clerk\n";
        if (chosen == QLatin1String("x.tbxml")) {
            QVERIFY(writeAll(templatePath("x.tbxml"), "template x"));
            QVERIFY(writeAll(templatePath("x.db"), own));
        }
        vorn::MemoryCredentialStore store;
        store.writeSecret(templatePath("2023.db"), QStringLiteral("main"), QStringLiteral("pw 共用"));
        TestPrompter prompter;
        Widget w;
        w.setCredentialStore(&store);
        click(w, chosen);
        if (command == QLatin1String("delete")) {
            prompter.answerQuestion(QMessageBox::Yes);
            press(w, "btnDeleteTemplate");
        } else {
            prompter.answerInput(newName);
            press(w, "btnRenameTemplate");
        }
        QVERIFY(!QFileInfo::exists(templatePath(chosen)));
        QCOMPARE(readAll(templatePath("2023.db")).toUtf8(), shared);
        QCOMPARE(store.readSecret(templatePath("2023.db"), QStringLiteral("main")).secret, QStringLiteral("pw 共用"));
        if (!carried.isEmpty()) {
            QCOMPARE(readAll(templatePath(carried)).toUtf8(), shared);
            QCOMPARE(store.readSecret(templatePath(carried), QStringLiteral("main")).secret, QStringLiteral("pw 共用"));
        }
        if (chosen == QLatin1String("x.tbxml"))
            QCOMPARE(readAll(templatePath("x.db")).toUtf8(), own);
    }

    void contextMenuOffersTheCommands()
    {
        QVERIFY(writeAll(templatePath("a.tbxml"), "a"));
        TestPrompter prompter;
        Widget w;
        // The menu is built without being shown, so its actions can be triggered directly without
        // a popup waiting for input.
        std::unique_ptr<QMenu> menu = w.templateMenu();
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, (QStringList{"新建模板", "导入模板", "导出模板", "重命名", "删除", "-", "批量删除"}));
        prompter.answerInput(QStringLiteral("b"));
        // Actions are addressed by position in the list checked above: 0 creates and 4 deletes.
        // The new template b becomes current, which is why the later delete asks about b.tbxml and
        // not about a.
        menu->actions().at(0)->trigger();
        QVERIFY(QFileInfo::exists(templatePath("b.tbxml")));
        prompter.answerQuestion(QMessageBox::Yes);
        menu->actions().at(4)->trigger();
        QCOMPARE(lastText(prompter), QStringLiteral("确定要删除模板 \"b.tbxml\" 吗？"));
        QVERIFY(!QFileInfo::exists(templatePath("b.tbxml")));
    }

    // Preparing a template for the designer or the preview never writes it: its own sources keep
    // their bands, the rest read the chosen sheet, and closing without a save leaves the file as it was.
    void ownSourcesKeepTheirReferencesAndTheFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("references");
        QTest::addColumn<QStringList>("printed");
        // The third band refers to "orders" in the file and to "data" once prepared. The last
        // printed text is 目录 because the fixture workbook writes the sheet name into the title
        // column.
        QTest::newRow("master-detail SQLite")
            << QStringLiteral("sqlite") << QStringList{"boxes", "files", "data"}
            << QStringList{"B1", "f11", "f12", "B2", "f21", "目录"};
        QTest::newRow("CSV") << QStringLiteral("csv") << QStringList{"people", "data"}
                             << QStringList{"Smith", "Jones", "目录"};
    }
    void ownSourcesKeepTheirReferencesAndTheFile()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, references);
        QFETCH(QStringList, printed);
        const QString path = templatePath(QStringLiteral("own.tbxml"));
        QVERIFY(writeOwnSourcesTemplate(path, kind, m_home->path() + QStringLiteral("/archive.sqlite")));
        const QByteArray before = checksum(path);
        QVERIFY(!before.isEmpty());
        const QString workbook = m_home->path() + QStringLiteral("/data.xlsx");
        QVERIFY(writeWorkbook(workbook, {"目录"}));
        TestPrompter prompter;
        Widget w;
        click(w, QStringLiteral("own.tbxml"));
        chooseWorkbook(w, prompter, workbook);
        // Preparing twice from the same window shows that the first round leaves nothing behind
        // that would change the second: references, print and checksum must agree both times.
        for (int round = 0; round < 2; ++round) {
            std::unique_ptr<Tabulon::ReportEngine> engine = w.prepareReportEngine();
            QVERIFY(engine);
            Tabulon::ReportEnginePrivate *report = engine->d_ptr();
            QCOMPARE(boundReferences(report), references);
            // Nothing to save: the designer closes without asking.
            QVERIFY(!report->hasUnsavedChanges());
            QCOMPARE(checksum(path), before);
            report->setShowProgressDialog(false);
            QCOMPARE(printedTexts(report->renderToPages()), printed);
            // The engine is destroyed before the checksum is taken again, so a write made while it
            // is being torn down would be noticed too.
            engine.reset();
            QCOMPARE(checksum(path), before);
        }
        // The single prompt is the workbook choice, so preparing and rendering asked nothing and
        // reported no error.
        QVERIFY(prompter.prompts().size() == 1);
        QVERIFY(!QFileInfo::exists(m_home->path() + QStringLiteral("/_temp_report.tbxml")));
    }

    void previewBindsTheChosenSheet()
    {
        const QString workbook = m_home->path() + QStringLiteral("/data.xlsx");
        QVERIFY(writeWorkbook(workbook, {"目录", "统计"}));
        QVERIFY(writeThreeBandTemplate(templatePath("三带.tbxml"), m_home->path() + QStringLiteral("/old.xlsx")));
        const QString original = readAll(templatePath("三带.tbxml"));
        QCOMPARE(dataSourceReferences(original), (QStringList{"orders", "people", ""}));
        TestPrompter prompter;
        Widget w;
        click(w, QStringLiteral("三带.tbxml"));
        chooseWorkbook(w, prompter, workbook);
        QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("comboSheet"))->currentText(), QStringLiteral("目录"));
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("editDataFile"))->text(), workbook);
        std::unique_ptr<Tabulon::ReportEngine> engine = w.prepareReportEngine();
        QVERIFY(engine);
        // All three bands now read the chosen sheet, including the one that was bound to nothing.
        // Unlike the sources in the test before, orders and people are not defined in this
        // template, so there is nothing of its own to keep.
        QCOMPARE(boundReferences(engine->d_ptr()), (QStringList{"data", "data", "data"}));
        QCOMPARE(readAll(templatePath("三带.tbxml")), original);
        // Titles and the proposed export file name come from the template, not the working copy.
        QCOMPARE(engine->d_ptr()->reportName(), QStringLiteral("三带.tbxml"));
        Tabulon::DataSourceManager *data = engine->d_ptr()->dataManager();
        Tabulon::ExcelDesc *excel = data->excelByName(QStringLiteral("data"));
        QVERIFY(excel);
        QCOMPARE(excel->filePath(), workbook);
        QCOMPARE(excel->sheetName(), QStringLiteral("目录"));
        // The template was saved with a "data" source of its own. Exactly one may remain, and the
        // path and sheet checked above show that it is the operator's choice and not the saved
        // one.
        QCOMPARE(data->dataSourceNames().count(QStringLiteral("data")), 1);
        QCOMPARE(prompter.prompts().size(), 1);

        // A second workbook replaces the sheet list and starts from its own first sheet.
        QComboBox *sheets = w.findChild<QComboBox *>(QStringLiteral("comboSheet"));
        // Moves off the first sheet beforehand. If the position were carried over to the second
        // workbook, 乙 would be shown instead of 甲.
        sheets->setCurrentIndex(1);
        const QString second = m_home->path() + QStringLiteral("/second.xlsx");
        QVERIFY(writeWorkbook(second, {"甲", "乙", "丙"}));
        chooseWorkbook(w, prompter, second);
        QCOMPARE(sheets->count(), 3);
        QCOMPARE(sheets->currentText(), QStringLiteral("甲"));
        QCOMPARE(w.dataFilePath(), second);
    }

    void withoutWorkbookTheReferencesAreEmptiedInMemoryOnly()
    {
        QVERIFY(writeThreeBandTemplate(templatePath("三带.tbxml"), m_home->path() + QStringLiteral("/old.xlsx")));
        const QString original = readAll(templatePath("三带.tbxml"));
        TestPrompter prompter;
        Widget w;
        click(w, QStringLiteral("三带.tbxml"));
        std::unique_ptr<Tabulon::ReportEngine> engine = w.prepareReportEngine();
        QVERIFY(engine);
        // Without a workbook the references orders and people become empty in the loaded report,
        // and the template's saved "data" source is dropped as well. The report still counts as
        // unchanged, so closing a designer on it has nothing to save.
        QCOMPARE(boundReferences(engine->d_ptr()), (QStringList{"", "", ""}));
        QVERIFY(!engine->d_ptr()->dataManager()->containsDatasource(QStringLiteral("data")));
        QVERIFY(!engine->d_ptr()->hasUnsavedChanges());
        engine.reset();
        QCOMPARE(readAll(templatePath("三带.tbxml")), original);
        QCOMPARE(dataSourceReferences(original), (QStringList{"orders", "people", ""}));
    }

    void unreadableInputIsReported()
    {
        QVERIFY(writeAll(templatePath("bad.tbxml"), "not a template"));
        QVERIFY(writeAll(m_home->path() + "/text.xlsx", "plain text"));
        const QString workbook = m_home->path() + QStringLiteral("/data.xlsx");
        QVERIFY(writeWorkbook(workbook, {"目录"}));
        TestPrompter prompter;
        Widget w;
        // A good workbook is chosen first so that the failed choice has something to disturb.
        // After text.xlsx, which has the suffix but only plain text inside, both the earlier path
        // and its one-sheet list must still stand.
        chooseWorkbook(w, prompter, workbook);
        chooseWorkbook(w, prompter, m_home->path() + "/text.xlsx");
        QCOMPARE(lastText(prompter), QStringLiteral("无法读取工作簿: %1").arg(m_home->path() + "/text.xlsx"));
        QCOMPARE(w.dataFilePath(), workbook);
        QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("comboSheet"))->count(), 1);

        click(w, QStringLiteral("bad.tbxml"));
        // A template that does not load gives a null engine and an error box naming its path, and
        // the file keeps its content.
        QVERIFY(!w.prepareReportEngine());
        QCOMPARE(prompter.prompts().last().title, QStringLiteral("错误"));
        QCOMPARE(lastText(prompter), QStringLiteral("无法加载模板: %1").arg(w.currentTemplatePath()));
        QCOMPARE(readAll(templatePath("bad.tbxml")), QStringLiteral("not a template"));
    }

    // A long preview is stopped from the tool's own window while it renders, by its cancel button
    // or by closing the window: the render ends a page or two later, no cut-short preview opens,
    // the operator is told, the template file is untouched, and the tool goes on working.
    void aLongPreviewCanBeCancelled_data()
    {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("cancel button") << false;
        QTest::newRow("closing the window") << true;
    }
    void aLongPreviewCanBeCancelled()
    {
        QFETCH(bool, byClosing);
        constexpr int rows = 5000;
        const QString workbook = m_home->path() + QStringLiteral("/long.xlsx");
        QVERIFY(CatalogueFixture::writeWorkbook(catalogueScript, workbook, rows));
        const QString templateFile = templatePath(QStringLiteral("目录.tbxml"));
        QVERIFY(CatalogueFixture::writeTemplate(templateFile));
        const QByteArray before = checksum(templateFile);
        TestPrompter prompter;
        Widget w;
        // The window has to be on screen: a child's isVisible is true only while its window is
        // shown, and the timer below waits for the cancel button to become visible.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        click(w, QStringLiteral("目录.tbxml"));
        chooseWorkbook(w, prompter, workbook);
        auto *cancel = w.findChild<QPushButton *>(QStringLiteral("btnCancelRender"));
        auto *progress = w.findChild<QLabel *>(QStringLiteral("labelRendering"));
        QVERIFY(cancel && progress);
        QVERIFY(!cancel->isVisible());

        // -1 means that nothing has been cancelled yet. Any other value also closes the guard in
        // the timer's handler, so the render is cancelled at most once.
        int pagesAtCancel = -1;
        bool othersWaited = false;
        int previews = 0;
        // The press on the preview button does not return until the preview is over, so the test
        // cannot act after it in the usual way. This timer plays the operator and fires whenever
        // the render lets events through.
        QTimer operatorHand;
        operatorHand.setInterval(5);
        connect(&operatorHand, &QTimer::timeout, &w, [&] {
            // A preview that opens all the same is closed, so that the test ends rather than waits.
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *preview = qobject_cast<Tabulon::PreviewReportWindow *>(top);
                if (preview && preview->isVisible()) {
                    ++previews;
                    preview->close();
                }
            }
            if (pagesAtCancel >= 0 || !cancel->isVisible())
                return;
            // Takes the first number in the progress label as the page count. A label without a
            // number yields 0 and the handler waits for the next tick. From page 3 on, rendering
            // is certainly under way.
            const int pages = QRegularExpression(QStringLiteral("(\\d+)")).match(progress->text()).captured(1).toInt();
            if (pages < 3)
                return;
            // Sampled before the cancel, because the list and the buttons are enabled again once
            // the render has ended.
            othersWaited = !list(w)->isEnabled() && !w.findChild<QPushButton *>(QStringLiteral("btnPreview"))->isEnabled()
                           && !w.findChild<QPushButton *>(QStringLiteral("btnDesign"))->isEnabled();
            // Set before the window is closed or the button clicked, so a further tick arriving
            // during either finds the guard shut and does not cancel again.
            pagesAtCancel = pages;
            if (byClosing)
                w.close();
            else
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        operatorHand.start();
        press(w, "btnPreview");
        operatorHand.stop();

        QVERIFY2(pagesAtCancel >= 3, qPrintable(progress->text()));
        QVERIFY(othersWaited);
        QCOMPARE(previews, 0);
        QVERIFY(!prompter.prompts().isEmpty());
        const vorn::PromptRecord told = prompter.prompts().last();
        QCOMPARE(told.kind, PromptKind::Info);
        QVERIFY2(told.text.contains(QStringLiteral("cancelled")), qPrintable(told.text));
        // 5,000 entries fill 209 pages; the render stopped within a page or two of the cancel.
        const int rendered = QRegularExpression(QStringLiteral("(\\d+)")).match(told.text).captured(1).toInt();
        // The message states how many pages were rendered. If the cancel came at page 3, then 3, 4
        // or 5 is accepted, which allows for a page in progress but not for a render that ran on
        // to the end.
        QVERIFY2(rendered >= pagesAtCancel && rendered <= pagesAtCancel + 2, qPrintable(told.text));
        QCOMPARE(checksum(templateFile), before);
        QVERIFY(!cancel->isVisible());
        // Closing during the render really closes the window once the render has stopped, whereas
        // the cancel button leaves it open. In both cases the list must be usable again.
        QCOMPARE(w.isVisible(), !byClosing);
        QVERIFY(list(w)->isEnabled());
        QCOMPARE(names(w), QStringList{QStringLiteral("目录.tbxml")});
        if (byClosing)
            return;

        // The tool goes on: the next preview renders whole and opens.
        prompter.clear();
        // 0 instead of -1 makes the handler's guard true from the start, so this time the timer
        // never cancels. It only counts the preview window and closes it, which lets the press
        // return.
        pagesAtCancel = 0;
        operatorHand.start();
        press(w, "btnPreview");
        operatorHand.stop();
        QCOMPARE(previews, 1);
        QCOMPARE(prompter.prompts().size(), 0);
        QCOMPARE(checksum(templateFile), before);
    }

    void handOffNeedsATemplate()
    {
        TestPrompter prompter;
        Widget w;
        // With no template chosen both commands answer with the same message and nothing else, so
        // two presses leave exactly two prompts.
        press(w, "btnPreview");
        press(w, "btnDesign");
        QCOMPARE(prompter.prompts().size(), 2);
        for (const vorn::PromptRecord &box : prompter.prompts())
            QCOMPARE(box.text, QStringLiteral("请先选择一个模板"));
    }
};

// Supplies main with an application object and runs the private slots as tests, pairing each with
// its _data function where there is one. The moc file is included after it because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestKalvitWindow)
#include "tst_kalvitwindow.moc"
