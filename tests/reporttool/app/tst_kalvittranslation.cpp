// The Chinese translation of the report tool and its library: every text the sources offer for
// translation (as lupdate finds them now) has a Chinese translation in tabulon_zh.ts, and under a
// Chinese locale the built translation makes the designer's menus and the library's messages
// Chinese, while another locale keeps them as written.
#include "banddesignintf.h"
#include "databrowser.h"
#include "kalvittranslation.h"
#include "previewreportwindow.h"
#include "scriptbrowser.h"
#include "templatepreparation.h"
#include "textitem.h"
#include "testprompter.h"
#include "textitemeditor.h"
#include "../report/designer/openedwindows.h"
#include "../report/designer/writersreport.h"
#include "objectinspectorwidget.h"
#include "pagedesignintf.h"
#include "reportdesignwindow.h"
#include "reportengine.h"
#include "reportengineprivate.h"

#include <QApplication>
#include <QDirIterator>
#include <QDomDocument>
#include <QFontDatabase>
#include <QPageSize>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

const QString sourceRoot = QStringLiteral(VORN_SOURCE_ROOT);
const QString translationFile = sourceRoot + QStringLiteral("/reporttool/app/tabulon_zh.ts");

// context + "\n" + source -> translation ("" for an unfinished one).
QMap<QString, QString> messagesOf(const QString &tsFile, bool *ok)
{
    QMap<QString, QString> messages;
    QFile file(tsFile);
    QDomDocument document;
    *ok = file.open(QIODevice::ReadOnly) && document.setContent(&file);
    const QDomNodeList contexts = document.elementsByTagName(QStringLiteral("context"));
    for (int i = 0; i < contexts.size(); ++i) {
        const QDomElement context = contexts.at(i).toElement();
        const QString name = context.firstChildElement(QStringLiteral("name")).text();
        for (QDomElement m = context.firstChildElement(QStringLiteral("message")); !m.isNull();
             m = m.nextSiblingElement(QStringLiteral("message"))) {
            const QDomElement translation = m.firstChildElement(QStringLiteral("translation"));
            const bool unfinished = translation.attribute(QStringLiteral("type")) == QLatin1String("unfinished");
            messages.insert(name + QLatin1Char('\n') + m.firstChildElement(QStringLiteral("source")).text(),
                            unfinished ? QString() : translation.text());
        }
    }
    return messages;
}

// The texts the sources hand to the translation while it runs: every one asked for, by context.
class RecordingTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (context && sourceText && *sourceText)
            asked.insert(QString::fromUtf8(context) + QLatin1Char('\n') + QString::fromUtf8(sourceText));
        return QString();
    }
    bool isEmpty() const override { return false; }
    mutable QSet<QString> asked;
};

// lupdate's view of the sources now.
QMap<QString, QString> freshMessages(const QString &folder, bool *ok)
{
    const QString fresh = folder + QStringLiteral("/now.ts");
    QProcess lupdate;
    lupdate.start(QStringLiteral("lupdate"),
                  {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                   sourceRoot + QStringLiteral("/reporttool/report"), sourceRoot + QStringLiteral("/reporttool/tools"),
                   sourceRoot + QStringLiteral("/reporttool/app"), QStringLiteral("-ts"), fresh});
    *ok = lupdate.waitForFinished(120000) && lupdate.exitCode() == 0;
    return messagesOf(fresh, ok);
}

// Qt's own texts (its widgets, dialogs and the designer components of the dialog editor) come with
// Qt's translation.
bool isQtsOwn(const QString &context)
{
    return (context.size() > 1 && context.at(0) == QLatin1Char('Q') && context.at(1).isUpper())
        || context.startsWith(QLatin1String("Qt")) || context.startsWith(QLatin1String("qdesigner_internal"))
        || context == QLatin1String("FontPropertyManager") || context == QLatin1String("ObjectInspectorModel");
}

// Codes shown as they are (the names of barcode symbologies and paper sizes): capitals, digits and
// underscores.
bool isCode(const QString &source)
{
    static const QRegularExpression code(QStringLiteral("^[A-Z0-9_]+$"));
    return code.match(source).hasMatch();
}

// An item of a data band under the inspector, with the Chinese translation installed while it lives.
struct InspectedItem
{
    explicit InspectedItem(const QString &key = QStringLiteral("TextItem"))
    {
        installed = Kalvit::installTranslation(translator, qtTexts, QStringLiteral(VORN_BIN_DIR "/kalvit"));
        Tabulon::PageDesignIntf *page = engine.d_ptr()->appendPage(QStringLiteral("page1"));
        Tabulon::BaseDesignIntf *band = page->addBand(Tabulon::BandDesignIntf::Data);
        item = page->createItemByKey(key, band, band);
        inspector.setGroupByClass(false);
        inspector.setObject(item);
    }
    ~InspectedItem()
    {
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::removeTranslator(&qtTexts);
    }
    QTranslator translator;
    QTranslator qtTexts;
    bool installed = false;
    Tabulon::ReportEngine engine;
    Tabulon::BaseDesignIntf *item = nullptr;
    Tabulon::ObjectInspectorWidget inspector;
};

} // namespace

class TestKalvitTranslation : public QObject
{
    Q_OBJECT

private slots:
    void everySourceTextIsTranslated()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fresh = dir.filePath(QStringLiteral("now.ts"));
        QProcess lupdate;
        lupdate.start(QStringLiteral("lupdate"),
                      {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                       sourceRoot + QStringLiteral("/reporttool/report"), sourceRoot + QStringLiteral("/reporttool/tools"),
                       sourceRoot + QStringLiteral("/reporttool/app"), QStringLiteral("-ts"), fresh});
        QVERIFY(lupdate.waitForFinished(120000));
        QCOMPARE(lupdate.exitCode(), 0);
        bool ok = false;
        const QMap<QString, QString> now = messagesOf(fresh, &ok);
        QVERIFY(ok);
        QVERIFY(now.size() > 500);
        const QMap<QString, QString> committed = messagesOf(translationFile, &ok);
        QVERIFY(ok);
        QStringList untranslated;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (committed.value(it.key()).isEmpty())
                untranslated << QString(it.key()).replace(QLatin1Char('\n'), QLatin1String(": "));
        }
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QStringLiteral("; "))));
        // An English text left as its own translation is one nobody translated (key names, type
        // names and the library's name stay as they are).
        static const QRegularExpression words(QStringLiteral("[a-z]{4,}"));
        static const QRegularExpression kept(QStringLiteral(R"(^(Q\w+|Tabulon|Excel|\$\w+\$)$|[+\x{4e00}-\x{9fff}])"));
        QStringList copied;
        for (auto it = committed.cbegin(); it != committed.cend(); ++it) {
            const QString source = it.key().section(QLatin1Char('\n'), 1);
            if (it.value() == source && source.contains(words) && !source.contains(kept))
                copied << source;
        }
        QVERIFY2(copied.isEmpty(), qPrintable(copied.join(QStringLiteral("; "))));
    }

    // The designer over a report of every band kind with its data, its panels, the preview, the
    // text editor, the template reader's and the workbook source's messages: every text the
    // library hands to the translation while they run is one lupdate finds in the sources and one
    // the translation file translates. A text passed through a helper lupdate cannot read fails.
    void everyTextHandedToTheTranslationIsInIt()
    {
        QTranslator translator;
        QTranslator qtTexts;
        QVERIFY(Kalvit::installTranslation(translator, qtTexts, QStringLiteral(VORN_BIN_DIR "/kalvit")));
        RecordingTranslator recorder;
        QCoreApplication::installTranslator(&recorder);
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("designer.ini")), QSettings::IniFormat);
        {
            Tabulon::ReportEngine engine;
            Tabulon::ReportEnginePrivate *report = engine.d_ptr();
            QVERIFY(WritersReport::open(*report, dir.filePath(QStringLiteral("archive.db"))));
            Tabulon::ReportDesignWindow designer(report, nullptr, &settings);
            designer.show();
            WritersReport::fillBrowser(designer.dataBrowser());
            // Every band's and item's context menu and title, and the inspector over each.
            Tabulon::PageDesignIntf *page = report->pageAt(0);
            for (Tabulon::BaseDesignIntf *item : page->pageItem()->allDescendantDesignItems()) {
                QMenu menu;
                item->buildContextMenu(&menu);
                if (auto *band = qobject_cast<Tabulon::BandDesignIntf *>(item))
                    band->bandTitle();
                designer.inspector()->setObject(item);
            }
            Tabulon::PreviewReportWindow preview(&engine, nullptr, &settings);
            preview.setPages(report->renderToPages());
            preview.show();
            auto *text = page->pageItem()->findChild<Tabulon::TextItem *>();
            QVERIFY(text);
            Tabulon::TextItemEditor editor(text, page, &settings, &designer);
            editor.show();
            QCoreApplication::processEvents();
            // The template reader's and the workbook source's messages.
            QFile notATemplate(dir.filePath(QStringLiteral("plain.tbxml")));
            QVERIFY(notATemplate.open(QIODevice::WriteOnly) && notATemplate.write("plain text") > 0);
            notATemplate.close();
            Tabulon::ReportEngine other;
            QVERIFY(!other.loadFromFile(notATemplate.fileName()));
            for (const QString &book : {dir.filePath(QStringLiteral("none.xlsx")), notATemplate.fileName()}) {
                Tabulon::ReportEngine bound;
                try {
                    Kalvit::bindSheetAsData(bound.datasourcesManager(), book, QStringLiteral("目录"));
                    if (Tabulon::IDataSourceHolder *holder =
                            bound.datasourcesManager()->dataSourceHolder(Kalvit::dataSourceName()))
                        holder->lastError();
                } catch (const Tabulon::ReportError &) {
                }
            }
        }
        QCoreApplication::removeTranslator(&recorder);
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::removeTranslator(&qtTexts);

        bool ok = false;
        const QMap<QString, QString> seen = freshMessages(dir.path(), &ok);
        QVERIFY(ok);
        const QMap<QString, QString> committed = messagesOf(translationFile, &ok);
        QVERIFY(ok);
        QStringList unseen;
        QStringList untranslated;
        int ours = 0;
        for (const QString &key : qAsConst(recorder.asked)) {
            if (isQtsOwn(key.section(QLatin1Char('\n'), 0, 0)) || isCode(key.section(QLatin1Char('\n'), 1)))
                continue;
            ++ours;
            const QString shown = QString(key).replace(QLatin1Char('\n'), QLatin1String(": "));
            if (!seen.contains(key))
                unseen << shown;
            else if (committed.value(key).isEmpty())
                untranslated << shown;
        }
        for (const QString &entry : qAsConst(unseen))
            qWarning("handed to the translation, hidden from lupdate: %s", qPrintable(entry));
        for (const QString &entry : qAsConst(untranslated))
            qWarning("handed to the translation, not translated: %s", qPrintable(entry));
        QVERIFY(ours > 200);
        QCOMPARE(unseen.size() + untranslated.size(), 0);
    }

    // Under the Chinese translation every text the designer shows, in its own window and in every
    // window it opens (from its menus, the data browser's buttons, each item's editors, the
    // inspector's editors and the library's message boxes), is Chinese. Latin words stay only in
    // the names the report gives (its objects, connections, sources, fields and variables), in
    // the names of faces and in codes and formats.
    void everyTextShownIsChinese()
    {
        QTranslator translator;
        QTranslator qtTexts;
        QVERIFY(Kalvit::installTranslation(translator, qtTexts, QStringLiteral(VORN_BIN_DIR "/kalvit")));
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("designer.ini")), QSettings::IniFormat);
        QList<QPair<QString, QString>> shown;
        QSet<QString> names;
        {
            Tabulon::ReportEngine engine;
            Tabulon::ReportEnginePrivate *report = engine.d_ptr();
            QVERIFY(WritersReport::open(*report, dir.filePath(QStringLiteral("archive.db"))));
            Tabulon::ReportDesignWindow designer(report, nullptr, &settings);
            designer.show();
            WritersReport::fillBrowser(designer.dataBrowser());
            Tabulon::PageDesignIntf *page = report->pageAt(0);
            names << page->objectName() << page->pageItem()->objectName();
            for (Tabulon::BaseDesignIntf *item : page->pageItem()->allDescendantDesignItems())
                names << item->objectName();
            QCoreApplication::processEvents();
            const auto collect = [&](QWidget *window) { OpenedWindows::collectTexts(window, shown); };
            collect(&designer);
            {
                vorn::TestPrompter prompter;
                OpenedWindows::Catcher catcher(collect, {&designer});
                QVERIFY(QMetaObject::invokeMethod(&designer, "slotShowAbout"));
                OpenedWindows::pressDataBrowserButtons(designer.dataBrowser());
                OpenedWindows::openItemEditors(page);
                OpenedWindows::openInspectorEditors(designer.inspector(), page, collect);
                OpenedWindows::runMenuCommands(&designer);
                QVERIFY(catcher.caught().size() > 10);
            }
            {
                OpenedWindows::Catcher catcher(collect, {&designer});
                OpenedWindows::showMessageBoxes(&designer);
            }
            // The preview's own commands, its window named as the engine names it.
            vorn::TestPrompter prompter;
            Tabulon::PreviewReportWindow preview(&engine, nullptr, &settings);
            preview.setWindowTitle(report->previewWindowTitle());
            preview.setPages(report->renderToPages());
            preview.show();
            QCoreApplication::processEvents();
            collect(&preview);
            OpenedWindows::Catcher catcher(collect, {&designer, &preview});
            OpenedWindows::runPreviewCommands(&preview);
            QVERIFY(prompter.prompts().size() >= 2);
        }
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::removeTranslator(&qtTexts);

        // The report's own names, the data's and the faces'.
        for (const char *name : {"archive", "records", "file_no", "title", "year", "boxes", "box", "shelf", "askYear",
                                 "QSQLITE", "SQLITE", "SELECT", "FROM", "Tabulon", "Excel", "SQL", "CSV", "PDF", "Qt",
                                 "information", "warning", "critical", "question", "choice", "Alt", "Ctrl", "Shift", "Del",
                                 "tbxml", "Unicode"})
            names << QString::fromLatin1(name);
        const QStringList faces = QFontDatabase().families();
        static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9_]{2,}"));
        // Paper sizes are named by their codes, as printers name them.
        for (int size = 0; size < QPageSize::LastPageSize; ++size)
            names << QPageSize::key(QPageSize::PageSizeId(size));
        names << QStringLiteral("Comm10E") << QStringLiteral("NPageSize") << QStringLiteral("Custom");
        QStringList english;
        for (const auto &text : qAsConst(shown)) {
            QString rest = text.second;
            for (const QString &face : faces)
                if (face.contains(word))
                    rest.remove(face);
            bool latin = false;
            auto words = word.globalMatch(rest);
            while (words.hasNext()) {
                const QString found = words.next().captured(0);
                if (!names.contains(found) && !isCode(found))
                    latin = true;
            }
            if (latin)
                english << text.first + QStringLiteral(": ") + text.second;
        }
        english.removeDuplicates();
        for (const QString &entry : qAsConst(english))
            qWarning("not in Chinese: %s", qPrintable(entry));
        QVERIFY(shown.size() > 300);
        QCOMPARE(english.size(), 0);
    }

    // A message a user reads later (an error kept for the caller, a box's text, a file dialog's
    // filter) is written in the sources through the translation, never as a plain literal that
    // reaches the user in English (kalvit's own texts are written in Chinese). The reader's two
    // texts its format keeps as they are stay plain.
    void noMessageIsWrittenAroundTheTranslation()
    {
        static const QRegularExpression plain(QStringLiteral(
            R"((\b(m_error|m_lastError|lastError|errorText)\s*=\s*|\b(setLastError|fail|ReportError|failed)\s*\(\s*|)"
            R"(\bDialogs::(information|warning|critical|question|getOpenFileNames?|getSaveFileName)\s*\([^;]*,\s*))"
            R"((QStringLiteral|QLatin1String|QString::fromLatin1|QString)\s*\(\s*"([^"\\\x{4e00}-\x{9fff}]|\\.)*[A-Za-z]{4,}([^"\\\x{4e00}-\x{9fff}]|\\.)*"\s*\))"));
        static const QStringList keptAsWritten{QStringLiteral("Object %1 not founded"),
                                               QStringLiteral("Context not initialized")};
        QStringList found;
        int files = 0;
        QDirIterator it(sourceRoot + QStringLiteral("/reporttool"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            const QString text = QString::fromUtf8(file.readAll());
            auto matches = plain.globalMatch(text);
            while (matches.hasNext()) {
                const QString match = matches.next().captured(0);
                bool kept = false;
                for (const QString &written : keptAsWritten)
                    kept = kept || match.contains(written);
                if (!kept)
                    found << it.fileName() + QStringLiteral(": ") + match;
            }
        }
        QVERIFY(files > 100);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void designerMenusAreChinese()
    {
        QTranslator translator;
        QTranslator qtTexts;
        QVERIFY(Kalvit::installTranslation(translator, qtTexts, QStringLiteral(VORN_BIN_DIR "/kalvit")));
        // Qt's own buttons and dialogs too.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        // and the dialog editor, which is Qt's form editor.
        QCOMPARE(QCoreApplication::translate("qdesigner_internal::SignalSlotEditorTool", "Edit Signals/Slots"),
                 QStringLiteral("编辑信号/槽"));
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("designer.ini")), QSettings::IniFormat);
        Tabulon::ReportEngine engine;
        engine.d_ptr()->dataManager()->setDesignTime(true);
        Tabulon::ReportDesignWindow window(engine.d_ptr(), nullptr, &settings);
        QStringList menus;
        for (QAction *action : window.menuBar()->actions())
            menus << action->text();
        QCOMPARE(menus.mid(0, 3), (QStringList{QStringLiteral("文件"), QStringLiteral("编辑"), QStringLiteral("视图")}));
        QCOMPARE(Tabulon::ReportEnginePrivate::tr("Error"), QStringLiteral("错误"));

        // The inspector names every property of the usual items, a data band and a page in Chinese.
        Tabulon::PageDesignIntf *page = engine.d_ptr()->appendPage(QStringLiteral("page1"));
        Tabulon::BaseDesignIntf *band = page->addBand(Tabulon::BandDesignIntf::Data);
        Tabulon::BaseDesignIntf *text = page->createItemByKey(QStringLiteral("TextItem"), band, band);
        QVERIFY(text);
        QList<QObject *> objects{text, band, page->pageItem()};
        for (const char *key : {"ShapeItem", "BarcodeItem", "ChartItem", "ImageItem"}) {
            objects << page->createItemByKey(QString::fromLatin1(key), band, band);
            QVERIFY(objects.last());
        }
        Tabulon::ObjectInspectorWidget inspector;
        inspector.setGroupByClass(false);
        QStringList english;
        for (QObject *object : qAsConst(objects)) {
            inspector.setObject(object);
            const QAbstractItemModel *model = inspector.filterModel();
            QVERIFY(model->rowCount() > 5);
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString name = model->index(r, 0).data().toString();
                if (!name.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
                    english << name;
            }
        }
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(", "))));
        // and shows the values of its choices in Chinese.
        inspector.setObject(text);
        QString mode;
        const QAbstractItemModel *model = inspector.filterModel();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data().toString() == QStringLiteral("背景模式"))
                mode = model->index(r, 1).data().toString();
        }
        QCOMPARE(mode, QStringLiteral("不透明"));
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::removeTranslator(&qtTexts);
    }

    // Under a Chinese locale the inspector's filter finds a property by its Chinese name and by its
    // own name as templates and scripts write it.
    void theInspectorsFilterTakesBothNames_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("own name") << QStringLiteral("geometry");
        QTest::newRow("own name, other case") << QStringLiteral("GEOMETRY");
        QTest::newRow("Chinese name") << QStringLiteral("几何");
    }
    void theInspectorsFilterTakesBothNames()
    {
        QFETCH(QString, filter);
        InspectedItem text;
        QVERIFY(text.installed && text.item);
        text.inspector.slotFilterTextChanged(filter);
        const QAbstractItemModel *model = text.inspector.filterModel();
        QStringList shown;
        for (int r = 0; r < model->rowCount(); ++r)
            shown << model->index(r, 0).data().toString();
        // The geometry and its lock.
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.contains(QStringLiteral("几何")), qPrintable(shown.join(' ')));
        QCOMPARE(shown.filter(QStringLiteral("几何")).size(), 2);
    }

    void choiceValuesAreChinese_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        QTest::newRow("text direction") << "TextItem" << "文字方向" << "自动";
        QTest::newRow("pen style") << "ShapeItem" << "画笔样式" << "实线";
        QTest::newRow("barcode border") << "BarcodeItem" << "边框类型" << "默认";
        QTest::newRow("barcode input") << "BarcodeItem" << "输入模式" << "Unicode 文本";
    }

    // Choices that come from Qt's or the barcode's enumerations read in Chinese as well.
    void choiceValuesAreChinese()
    {
        QFETCH(QString, item);
        QFETCH(QString, property);
        QFETCH(QString, value);
        QTranslator translator;
        QTranslator qtTexts;
        QVERIFY(Kalvit::installTranslation(translator, qtTexts, QStringLiteral(VORN_BIN_DIR "/kalvit")));
        Tabulon::ReportEngine engine;
        Tabulon::PageDesignIntf *page = engine.d_ptr()->appendPage(QStringLiteral("page1"));
        Tabulon::BaseDesignIntf *band = page->addBand(Tabulon::BandDesignIntf::Data);
        Tabulon::BaseDesignIntf *object = page->createItemByKey(item, band, band);
        QVERIFY(object);
        Tabulon::ObjectInspectorWidget inspector;
        inspector.setGroupByClass(false);
        inspector.setObject(object);
        const QAbstractItemModel *model = inspector.filterModel();
        QString shown;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data().toString() == property)
                shown = model->index(r, 1).data().toString();
        }
        QCOMPARE(shown, value);
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::removeTranslator(&qtTexts);
    }

    void subPropertyNamesAreChinese_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("geometry") << QStringLiteral("几何")
                                  << QStringList{QStringLiteral("横坐标"), QStringLiteral("纵坐标"),
                                                 QStringLiteral("宽度"), QStringLiteral("高度")};
        QTest::newRow("font") << QStringLiteral("字体")
                              << QStringList{QStringLiteral("字体族"), QStringLiteral("字号"), QStringLiteral("粗体"),
                                             QStringLiteral("斜体"), QStringLiteral("下划线")};
    }

    // The parts of a composite property (a rectangle's sides, a font's attributes) are named in
    // Chinese like the property itself.
    void subPropertyNamesAreChinese()
    {
        QFETCH(QString, property);
        QFETCH(QStringList, parts);
        InspectedItem text;
        QVERIFY(text.installed && text.item);
        const QAbstractItemModel *model = text.inspector.filterModel();
        QModelIndex parent;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data().toString() == property)
                parent = model->index(r, 0);
        }
        QVERIFY(parent.isValid());
        QStringList shown;
        for (int r = 0; r < model->rowCount(parent); ++r)
            shown << model->index(r, 0, parent).data().toString();
        QCOMPARE(shown, parts);
    }
};

int main(int argc, char *argv[])
{
    // The locale an operator in China works under, read by the library when the application starts.
    qputenv("LANG", "zh_CN.UTF-8");
    qputenv("LC_ALL", "zh_CN.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestKalvitTranslation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kalvittranslation.moc"
