// The main window offscreen: the form as built, the window after its start-up, the settings and
// system menus, closing, the report tool, the launchers and the small windows.
#include "mainwindowfixture.h"
#include "../../longwait.h"

#include "aboutusdlg.h"
#include "capturescreen.h"
#include "graphicsview.h"
#include "imageviewdlg.h"
#include "ofdview.h"
#include "qxtglobalshortcut.h"
#include "mainwindow.h"
#include "programpaths.h"
#include "programstart.h"
#include "signbutton.h"
#include "staticdata.h"
#include "systemmanagewidget.h"
#include "ui_mainwindow.h"
#include "uihelper.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QListView>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// A submenu is listed by its menu title and a plain action by its text, in menu order. A separator
// would show up as an empty string, so the lists compared against these results also rule
// separators out.
QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->menu() ? action->menu()->title() : action->text());
    return texts;
}

// The modal window open now, closed once the event loop runs; its class and title are kept.
struct ModalCloser
{
    // Stays empty until a matching window has been found, so a caller comparing it with the wanted
    // name also learns that the window did open.
    QString className;
    bool modal = false;
    bool maximised = false;
    // Number of polls that found nothing, used to give up after 500 of them.
    int tries = 0;
    // Has to be called before the action that opens the dialog: a modal run blocks its caller, and
    // the timer then fires inside the dialog's own event loop. The lambda keeps a plain pointer to
    // this object, so the closer must stay alive while polling goes on.
    void arm(const QString &wanted)
    {
        QTimer::singleShot(10, [this, wanted] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                // The class name must match exactly, so a window of a derived class is passed
                // over. Hidden top-level widgets do not count as open.
                if (!top->isVisible() || QString::fromLatin1(top->metaObject()->className()) != wanted)
                    continue;
                className = wanted;
                // Two conditions are joined here: the window must be flagged modal and must also
                // be the one that Qt currently treats as the active modal window.
                modal = top->isModal() && QApplication::activeModalWidget() == top;
                maximised = top->isMaximized();
                // The states above are read first because closing ends the dialog's run and may
                // change or free the window. The return then leaves the loop without touching the
                // remaining list.
                top->close();
                return;
            }
            // Each miss arms another 10 ms shot. With 500 polls allowed, the search ends after
            // roughly five seconds at the earliest, and className is then still empty.
            if (++tries < 500)
                arm(wanted);
        });
    }
};

// The form built on a plain window, without the shell around it.
struct BareForm
{
    // The widgets that setupUi creates are children of this window, while form just holds pointers
    // to them. The pointers are good for as long as the BareForm lives.
    QMainWindow window;
    Ui::MainWindow form;
    BareForm() { form.setupUi(&window); }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the slot of the same name without that ending. The tests first look at the bare
// form, then at a freshly built main window, then at what happens when its actions and buttons are
// used.
class TestMainWindowForm : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, and cleanup after each test function and each
    // data row.
    void initTestCase();
    void cleanup();

    void formObjects_data();
    void formObjects();
    void formStates();
    void formSpinRanges_data();
    void formSpinRanges();
    void formFocusChain();
    void formMenus();
    void sceneGoesWithItsWindow();

    void startUpShell();
    void startUpSlotsBoundOnce();
    void startUpTablesAndSettings();
    void startUpBackgroundColour_data();
    void startUpBackgroundColour();
    void startUpOcrHotKeySettings_data();
    void startUpOcrHotKeySettings();
    void startUpEmptiesWorkFolder();

    void settingsMenuSaveMode();
    void titleHoldAsksOnce();
    void pageNavigationAndZoom();
    void reportToolStartsOnce();
    void launchers_data();
    void launchers();
    void systemManagePages_data();
    void systemManagePages();
    void systemManageClosesWithPages();
    void aboutBox();
    void signButtonReportsText();
    void captureEndsByKeys();
    // Last: leaving the event loop makes every later modal run return at once.
    void closeAsksFirst();

private:
    std::unique_ptr<MainWindow> newWindow();

    // Built together with the test object, so the folder is in place before any test creates a
    // window. Tests take the database file, the work folder and the record file from its paths.
    ProgramFolder m_folder;
    // Shared by all tests. They queue answers in it before an action asks something, and read back
    // the prompts and toasts it recorded.
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
};

void TestMainWindowForm::initTestCase()
{
    m_prompter = std::make_unique<UiHelper::TestPrompter>();
}

// Several tests count prompts or look at the last one, so what an earlier test or row left behind
// has to be cleared first.
void TestMainWindowForm::cleanup()
{
    m_prompter->clear();
}

// The window is built but not shown. Settings that a test wants to see applied at start-up must
// therefore be stored before this call, and tests that need real geometry or visibility call
// show() themselves.
std::unique_ptr<MainWindow> TestMainWindowForm::newWindow()
{
    return std::make_unique<MainWindow>();
}

// ---------------------------------------------------------------- the form alone

// The image view's scene, with the page it shows, is freed with the window.
void TestMainWindowForm::sceneGoesWithItsWindow()
{
    auto window = newWindow();
    // A QPointer turns null when its object is destroyed, which lets the test look at the scene
    // and the view after the window has gone.
    QPointer<QGraphicsScene> scene(window->scene);
    QPointer<QGraphicsView> view(window->graphicsView);
    QVERIFY(scene && view);
    // A QGraphicsView does not own the scene set on it, so freeing the view proves nothing about
    // the scene. This ties the two together before each is checked on its own.
    QCOMPARE(view->scene(), scene.data());
    window.reset();
    QVERIFY(view.isNull());
    QVERIFY(scene.isNull());
}

// Each row pairs an object name with the exact class expected for it. Layouts, menus and actions
// are listed beside widgets, because the lookup works on QObject.
void TestMainWindowForm::formObjects_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    const QList<QPair<const char *, const char *>> objects = {
        {"widget_top", "QWidget"}, {"lb_logo", "QLabel"}, {"lb_title", "QLabel"}, {"btn_title", "QPushButton"},
        {"btn_mode_recode", "QPushButton"}, {"btn_close", "QPushButton"}, {"splitter_2", "QSplitter"},
        {"splitter_left", "QSplitter"}, {"tv_folder", "QTreeView"}, {"tb_file", "QTableView"},
        {"btn_folder_new_auto", "QToolButton"}, {"comboBox_filter_format", "QComboBox"}, {"lb_page_cnt", "QLabel"},
        {"stackedWidget", "QStackedWidget"}, {"page_image", "QWidget"}, {"page_ofd", "QWidget"},
        {"page_thumb", "QWidget"}, {"widget_right", "QTabWidget"}, {"tab_sanner", "QWidget"},
        {"btn_scanner_par", "QToolButton"}, {"combox_device", "QComboBox"}, {"combox_quality", "QComboBox"},
        {"checkBox_ignoreBlankPage", "QCheckBox"}, {"widget_scan_count", "QWidget"}, {"lab_scal_count", "QLabel"},
        {"btn_reset_scan_count", "QPushButton"}, {"checkbox_auto_increase", "QCheckBox"},
        {"edit_code_prefix", "QLineEdit"}, {"btn_scan_preview", "QPushButton"}, {"tb_action", "QTableView"},
        {"btn_batch_process_cancel", "QPushButton"}, {"edit_fj_excelpath", "QLineEdit"},
        {"combox_fj_sheet", "QComboBox"}, {"scrollArea_entry", "QScrollArea"}, {"gridLayout_entry", "QGridLayout"},
        {"btn_qc_msg", "QToolButton"}, {"checkBox_qc_autosave", "QCheckBox"}, {"stackedWidget_entryRecord", "QStackedWidget"},
        {"tabWidget", "QTabWidget"}, {"tb_entry_aj", "QTableView"}, {"tb_entry_jn", "QTableView"},
        {"tb_entry_ywyj", "QTableView"}, {"scrollArea_ywyj", "QScrollArea"}, {"gridLayout_jn", "QGridLayout"},
        {"dockWidget", "QDockWidget"}, {"dockWidgetContents_shortcut", "QWidget"}, {"statusbar", "QStatusBar"},
        {"menuBar", "QMenuBar"}, {"menu_AI", "QMenu"}, {"action_ai_entry", "QAction"}, {"ac_about_us", "QAction"},
    };
    for (const auto &object : objects)
        QTest::newRow(object.first) << QString::fromLatin1(object.first) << QString::fromLatin1(object.second);
}

// Every row builds a new form, so no row depends on another. The search goes through all levels of
// children, and the class name is compared exactly, so a control replaced by a derived class fails
// the row.
void TestMainWindowForm::formObjects()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    BareForm bare;
    QMainWindow &window = bare.window;
    Ui::MainWindow &form = bare.form;
    QObject *object = window.findChild<QObject *>(name);
    // Ends the row with the missing name in the message, before the pointer is used on the next
    // line.
    QVERIFY2(object, qPrintable(name));
    QCOMPARE(QString::fromLatin1(object->metaObject()->className()), className);
}

void TestMainWindowForm::formStates()
{
    BareForm bare;
    QMainWindow &window = bare.window;
    Ui::MainWindow &form = bare.form;

    QCOMPARE(window.windowTitle(), QStringLiteral("Talmere扫描加工单机版"));
    QCOMPARE(window.size(), QSize(1315, 1053));
    // The list type is spelled out because buttons and check boxes have different pointer types,
    // from which no common element type could be deduced.
    for (QWidget *disabled : QList<QWidget *>{form.btn_file_del, form.checkBox_showUi, form.checkBox_constantScan,
                                              form.checkbox_auto_increase, form.btn_batch_process_checked,
                                              form.btn_batch_process_undo})
        QVERIFY2(!disabled->isEnabled(), qPrintable(disabled->objectName()));
    // This box is also in the disabled list above: the form shows it ticked and does not let the
    // user change it.
    QVERIFY(form.checkbox_auto_increase->isChecked());
    QVERIFY(form.checkBox_qc_autosave->isChecked());
    QVERIFY(!form.checkBox_showUi->isChecked());
    QVERIFY(form.action_view_shortcut->isCheckable() && form.action_ocr->isCheckable());
    QVERIFY(form.btn_mode_recode->isCheckable() && form.btn_mode_qc->isCheckable());
    QVERIFY(!form.btn_title->isDefault() && !form.btn_close->isDefault());

    // The format filter is the one combo box with entries in the form itself. The loop below
    // requires all the others to be empty, so whatever they offer later has to come from code.
    QCOMPARE(form.comboBox_filter_format->count(), 2);
    for (QComboBox *combo : window.findChildren<QComboBox *>())
        if (combo != form.comboBox_filter_format)
            QVERIFY2(combo->count() == 0, qPrintable(combo->objectName()));
    // The entry grids start without any items, so fields found in them later were added by code.
    for (QGridLayout *grid : {form.gridLayout_entry, form.gridLayout_aj, form.gridLayout_jn, form.gridLayout_ywyj})
        QCOMPARE(grid->count(), 0);

    QCOMPARE(form.stackedWidget->currentWidget(), form.page_image);
    QCOMPARE(form.stackedWidget_entryRecord->currentWidget(), form.page_aj);
    QCOMPARE(form.tabWidget->currentWidget(), form.tab_aj);
    QCOMPARE(form.widget_right->tabPosition(), QTabWidget::South);
    QCOMPARE(form.widget_right->currentWidget(), form.tab_sanner);
    const QStringList tabs = {QStringLiteral("扫描"), QStringLiteral("批量图处"), QStringLiteral("分件"),
                              QStringLiteral("质检"), QStringLiteral("著录")};
    // The count is checked before the loop, so an additional tab at the end cannot pass unnoticed
    // when the five texts match.
    QCOMPARE(form.widget_right->count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i)
        QCOMPARE(form.widget_right->tabText(i), tabs.at(i));
    QCOMPARE(form.tabWidget->tabText(1), QStringLiteral("卷内条目"));
    QCOMPARE(form.dockWidget->windowTitle(), QStringLiteral("快捷键操作指南"));
    QCOMPARE(form.btn_folder_rename->toolTip(), QStringLiteral("文件夹重命名"));
    QCOMPARE(form.btn_scanner_par->text(), QStringLiteral("?"));
    // The window is never shown in this test, so these are the sizes in place once setupUi has
    // returned.
    QCOMPARE(form.widget_top->height(), 46);
    QCOMPARE(form.btn_batch_process->size(), QSize(175, 31));
}

// Each row gives the lowest and highest value a box accepts and the value it starts with.
void TestMainWindowForm::formSpinRanges_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::newRow("code length") << "spinbox_code_len" << 1 << 99 << 3;
    QTest::newRow("code start") << "spinbox_code_start" << 1 << 9999999 << 1;
    QTest::newRow("code next") << "spinbox_code_next" << 1 << 9999999 << 1;
    QTest::newRow("brightness") << "spinbox_brightness" << -1000 << 1000 << 0;
    QTest::newRow("contrast") << "spinbox_contrast" << -1000 << 1000 << 0;
    QTest::newRow("blank page") << "spinBox_ignoreBlankPageSensitivity" << 1 << 5 << 3;
    QTest::newRow("split start row") << "spinBox_fj_startRow" << 1 << 999 << 1;
    QTest::newRow("split page count") << "spinBox_fj_pageCount" << 1 << 999 << 1;
}

void TestMainWindowForm::formSpinRanges()
{
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    BareForm bare;
    QMainWindow &window = bare.window;
    Ui::MainWindow &form = bare.form;
    auto *spin = window.findChild<QSpinBox *>(name);
    QVERIFY(spin);
    // The start value has to be read before the calls below change it.
    QCOMPARE(spin->value(), value);
    // QSpinBox pulls a value outside its range back to the nearest limit, so going 5 beyond each
    // end reveals the limits. For the code length, -4 must become 1 and 104 must become 99.
    spin->setValue(minimum - 5);
    QCOMPARE(spin->value(), minimum);
    spin->setValue(maximum + 5);
    QCOMPARE(spin->value(), maximum);
}

// Only the relative order of the listed controls is fixed here. Widgets in the chain that are not
// in the list, such as inner parts of compound controls, are passed over.
void TestMainWindowForm::formFocusChain()
{
    BareForm bare;
    QMainWindow &window = bare.window;
    Ui::MainWindow &form = bare.form;
    const QStringList order = {
        "btn_folder_rename", "btn_folder_del", "btn_rootpath", "tv_folder", "btn_folder_refresh", "btn_file_rename",
        "btn_file_replacename", "btn_file_del", "btn_file_view", "tb_file", "widget_right", "combox_device",
        "combox_dev_type", "combox_file_compression", "combox_paper_dir", "combox_img_dpi", "combox_scan_mode",
        "combox_img_color", "combox_paper_size", "combox_quality", "checkBox_showUi", "checkBox_constantScan",
        "edit_code_suffix", "spinbox_code_next", "spinbox_code_start", "spinbox_code_len", "edit_code_prefix",
        "combox_file_suffix", "checkbox_auto_increase", "btn_scan", "btn_scan_insert", "btn_scan_replace",
        "btn_scan_preview", "tb_action", "btn_batch_process", "btn_batch_process_checked", "btn_batch_process_cancel",
        "edit_fj_excelpath", "btn_fj_import_excel", "spinBox_fj_pageNo", "spinBox_fj_archiveNo", "spinBox_fj_startRow",
        "spinBox_fj_pageCount", "combox_fj_sheet", "checkBox_fj_rename", "btn_fj_pagecount", "btn_fj_pageno",
        "btn_qc_check", "btn_qc_msg", "scrollArea_entry", "btn_qc_save", "btn_qc_import", "btn_qc_export",
        "btn_folder_new", "btn_mode_qc", "btn_hide", "btn_max", "btn_close"};
    // Walking the chain from the first control meets the listed controls in the listed order.
    QWidget *first = window.findChild<QWidget *>(order.first());
    QWidget *widget = first;
    // Index of the name to be met next. It starts at 1 because the walk begins on the control with
    // index 0.
    int next = 1;
    // The focus chain is a ring. The walk stops when all names are found, when it is back at the
    // start, or after 2000 steps, so a damaged ring cannot hang the test.
    for (int steps = 0; steps < 2000 && next < order.size(); ++steps) {
        widget = widget->nextInFocusChain();
        // A name counts only when it is the next one due. If two listed controls swap places, the
        // later name is met too early and skipped, and the walk comes round with next still short
        // of the list size.
        if (widget->objectName() == order.at(next))
            ++next;
        if (widget == first)
            break;
    }
    // On failure, next points at the first name that was not met in order. value() yields an empty
    // string for an index past the end, so the message can also be built when the whole list was
    // found.
    QVERIFY2(next == order.size(), qPrintable(QStringLiteral("chain broken before ") + order.value(next)));
}

void TestMainWindowForm::formMenus()
{
    BareForm bare;
    QMainWindow &window = bare.window;
    Ui::MainWindow &form = bare.form;
    // The titles come from the menu bar's own actions, so this fixes the order of the top-level
    // menus, while entryTexts below looks inside each one.
    QStringList titles;
    for (QAction *action : form.menuBar->actions())
        titles << action->text();
    QCOMPARE(titles, QStringList({"视图", "设置", "辅助工具", "系统管理", "帮助"}));
    QCOMPARE(entryTexts(form.menu_view), QStringList({"快捷键视图"}));
    // The settings menu is empty in the form. startUpShell finds four entries in it once the real
    // window has been built.
    QVERIFY(form.menu_set->actions().isEmpty());
    QCOMPARE(entryTexts(form.menu_tool), QStringList({"统计工具", "分件工具", "影像转换工具", "重命名工具", "拼接工具",
                                                      "质检工具", "PDF工具", "图像分割/拼接工具", "报表设计打印工具",
                                                      "AI工具", "ocr截屏工具"}));
    QCOMPARE(entryTexts(form.menu_qc), QStringList({"条目质检", "图像质检"}));
    QCOMPARE(entryTexts(form.menu_pdf), QStringList({"PDF图像提取", "PDF页数统计"}));
    QCOMPARE(entryTexts(form.menu_AI), QStringList({"AI修图", "AI著录"}));
    QCOMPARE(entryTexts(form.menu_ocr), QStringList({"OCR截屏", "设置快捷键"}));
    QCOMPARE(entryTexts(form.menu_sys), QStringList({"数据字典管理", "档案模板管理", "著录管理"}));
    QCOMPARE(entryTexts(form.menu_help), QStringList({"关于我们", "用户手册"}));
    // The number agrees with the leaf entries above: 1 in the view menu, 7 direct tools, 2 in each
    // of the four tool submenus, 3 in system management and 2 in help, which makes 21. Submenu
    // entries belong to their menus and are not direct children of the window.
    QCOMPARE(window.findChildren<QAction *>(QRegularExpression("^(action|ac)_"), Qt::FindDirectChildrenOnly).size(), 21);
}

// ---------------------------------------------------------------- the window after start-up

void TestMainWindowForm::startUpShell()
{
    auto window = newWindow();
    // A plain pointer for shorter lines. The form object stays with the window, so it must not be
    // used after the window has gone.
    Ui::MainWindow *ui = window->ui.get();
    const QString title = QStringLiteral("Lumdex影像扫描加工系统V1.3.5");
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(ui->lb_title->text(), title);
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window->testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(!ui->lb_logo->pixmap()->isNull());

    // The bare form has five tabs. After start-up two are left, with the scan tab first and
    // current.
    QCOMPARE(ui->widget_right->count(), 2);
    QCOMPARE(ui->widget_right->widget(0), ui->tab_sanner);
    QCOMPARE(ui->widget_right->widget(1), ui->tab_batchprocess);
    QCOMPARE(ui->widget_right->currentWidget(), ui->tab_sanner);
    // For an action, visibility is its own flag and can be read although the window has not been
    // shown.
    QVERIFY(!ui->action_dict->isVisible());
    QVERIFY(!ui->action_archive_temp->isVisible());
    QVERIFY(ui->action_sys_manage->isVisible());
    // Until the window is shown isVisible() is false for every widget in it, so it could not tell
    // a hidden control from the rest. isHidden() reports the control's own state.
    QVERIFY(ui->btn_folder_new_auto->isHidden());
    QVERIFY(ui->widget_scan_count->isHidden());
    QVERIFY(ui->checkBox_constantScan->isHidden());
    // The shortcut guide starts hidden, in step with its unchecked menu entry.
    QVERIFY(ui->dockWidget->isHidden());
    QVERIFY(!ui->action_view_shortcut->isChecked());

    // The menus sit at the top of the left pane.
    QCOMPARE(ui->widget_left->layout()->itemAt(0)->widget(), static_cast<QWidget *>(ui->menuBar));
    // The OFD page is made current first; the file view then shows the page of the stored display
    // format, images on a first start.
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_image);
    // The parent decides both where these views appear and who frees them: each belongs to its
    // page of the stacked widget and goes with it.
    QVERIFY(window->ofdView && window->ofdView->parent() == ui->page_ofd);
    QVERIFY(window->imageViewDlg && window->imageViewDlg->parent() == ui->page_thumb);
    QCOMPARE(window->graphicsView->parentWidget(), ui->page_image);
    QVERIFY(window->pageNavBar->isHidden());
    QVERIFY(window->regionToolPanel->isHidden());
    QCOMPARE(window->regionToolPanel->height(), 50);
    QVERIFY(ui->dockWidgetContents_shortcut->findChild<QWidget *>(QStringLiteral("ShortcutkeykeysSettingsDlg")));

    // Listed from left to right as they should stand in the status bar; the loop below depends on
    // this order.
    const QList<QLabel *> status = {window->imageSizeLabel, window->imageColorLabel, window->imageDpiLabel,
                                    window->imageZoomLabel, window->imagePathLabel};
    // Starts below zero so that a first label placed at x = 0 still passes the strict comparison.
    int lastX = -1;
    // Label positions mean something only after a layout pass, so the window gets a fixed,
    // generous size and the test waits until it is exposed.
    window->resize(1600, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    for (QLabel *label : status) {
        QCOMPARE(label->parentWidget(), static_cast<QWidget *>(ui->statusbar));
        QVERIFY(label->x() > lastX);
        lastX = label->x();
    }
    // The path label is left out of the width check; the four others are all 150 wide.
    for (QLabel *label : {window->imageSizeLabel, window->imageColorLabel, window->imageDpiLabel, window->imageZoomLabel})
        QCOMPARE(label->width(), 150);

    QStringList setEntries = entryTexts(ui->menu_set);
    QCOMPARE(setEntries, QStringList({"保存设置", "图像显示设置", "图像压缩设置", "ocr设置"}));
}

// Every slot named after a form object and signal is bound to it once; the controls without such
// a slot get nothing from the form (connections made by code are another matter).
void TestMainWindowForm::startUpSlotsBoundOnce()
{
    auto window = newWindow();
    // Counts how many connections vanish when the one named slot is disconnected. The call removes
    // every connection between that signal and slot, so a slot bound twice, which would run twice
    // per click, gives a difference of 2 and fails. As the binding is gone afterwards, a pair can
    // be tested once per window.
    const auto boundOnce = [&window](const QString &object, const char *signal, const QString &signalName) {
        QObject *sender = window->findChild<QObject *>(object);
        // The leading 1 is the mark that Qt's SLOT macro puts before a slot signature. For
        // btn_close and clicked the text becomes 1on_btn_close_clicked().
        const QByteArray slot = QByteArray("1on_") + object.toLatin1() + '_' + signalName.toLatin1() + "()";
        const int before = ReceiverCount::of(sender, signal);
        // A false result means that no such connection existed, so a missing binding is reported
        // as well as a double one.
        if (!QObject::disconnect(sender, signal, window.get(), slot.constData()))
            return false;
        return before - ReceiverCount::of(sender, signal) == 1;
    };
    for (const char *button : {"btn_close", "btn_hide", "btn_max", "btn_mode_qc", "btn_mode_recode", "btn_scan",
                               "btn_scan_preview", "btn_scanner_par", "btn_file_replacename", "btn_batch_process_undo",
                               "btn_qc_show_set", "btn_entry_manage", "btn_fj_pageno", "btn_reset_scan_count"})
        QVERIFY2(boundOnce(QString::fromLatin1(button), SIGNAL(clicked()), QStringLiteral("clicked")), button);
    for (const char *action : {"action_rpt", "ac_about_us", "action_sys_manage", "action_ai_photo", "action_help_doc",
                               "action_ocr_shortcut", "action_pdf_statistics", "action_rename"})
        QVERIFY2(boundOnce(QString::fromLatin1(action), SIGNAL(triggered()), QStringLiteral("triggered")), action);

    const QMetaObject *meta = window->metaObject();
    for (const char *unbound : {"action_view_shortcut", "btn_batch_process_cancel", "btn_qc_msg", "btn_folder_refresh",
                                "btn_file_sort_book", "checkBox_qc_autosave", "btn_folder_new_auto", "combox_device",
                                "spinbox_code_len", "edit_code_prefix"}) {
        // The closing underscore keeps the prefix from matching slots of objects whose names
        // merely begin with the same letters.
        const QByteArray prefix = QByteArray("on_") + unbound + '_';
        // Starting at methodOffset() limits the search to methods declared by the window class
        // itself and leaves out those inherited from Qt.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            QVERIFY2(!meta->method(i).methodSignature().startsWith(prefix), meta->method(i).methodSignature().constData());
    }
}

void TestMainWindowForm::startUpTablesAndSettings()
{
    // An invalid value is stored so that the window meets no usable board colour. Afterwards the
    // setting must read #c0c0c0, and the view's background must have the same colour.
    putSetting(SettingsKey::boardColor, QVariant());
    auto window = newWindow();

    QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::boardColor).toString(), QStringLiteral("#c0c0c0"));
    QCOMPARE(window->graphicsView->backgroundBrush().color(), QColor(QStringLiteral("#c0c0c0")));
    // The colour alone is not enough: a brush can carry a colour and still paint nothing when its
    // style is Qt::NoBrush.
    QCOMPARE(window->graphicsView->backgroundBrush().style(), Qt::SolidPattern);

    {
        // A connection name of its own keeps this look at the file apart from the default
        // connection. The block ends the life of the db handle before removeDatabase, which Qt
        // requires, since a connection still in use must not be removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(m_folder.path() + QStringLiteral("/vorn_single.db"));
        // SQLite creates a missing file on opening, so success here says little. The table names
        // checked below show that start-up has prepared the database.
        QVERIFY(db.open());
        const QStringList tables = db.tables();
        for (const char *table : {"t_project_qc", "t_dict", "t_archive_template", "t_archive_template_column",
                                  "t_archive_entry", "t_archive_entry_column"})
            QVERIFY2(tables.contains(QString::fromLatin1(table)), table);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

// A colour is stored as three numbers separated by commas. A part that is no number counts as 0,
// so x,128,0 gives (0, 128, 0), while a wrong number of parts or a value such as 300 ends in
// white.
void TestMainWindowForm::startUpBackgroundColour_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("three parts") << "255,0,0" << QColor(255, 0, 0);
    QTest::newRow("not a number counts 0") << "x,128,0" << QColor(0, 128, 0);
    QTest::newRow("two parts") << "255,0" << QColor(Qt::white);
    QTest::newRow("component above 255") << "300,0,0" << QColor(Qt::white);
}

void TestMainWindowForm::startUpBackgroundColour()
{
    QFETCH(QString, stored);
    QFETCH(QColor, expected);
    // The colour is a global shared by all windows. It is set to white first, so a colour left
    // from an earlier row cannot be taken for this row's result.
    imageBackgroundColor = QColor(Qt::white);
    putSetting(SettingsKey::imageBackgroundColor, stored);
    auto window = newWindow();
    // The setting is cleared before the comparison because a failing QCOMPARE leaves the function
    // at once, and the stored colour would then reach the windows of later tests.
    putSetting(SettingsKey::imageBackgroundColor, QVariant());
    QCOMPARE(imageBackgroundColor, expected);
    imageBackgroundColor = QColor(Qt::white);
}

// The first two columns are variants so that a row can leave a setting unset with an invalid
// value. The first row shows the defaults: enabled, with F1 as the key.
void TestMainWindowForm::startUpOcrHotKeySettings_data()
{
    QTest::addColumn<QVariant>("enabled");
    QTest::addColumn<QVariant>("hotKey");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("checked");
    QTest::newRow("defaults") << QVariant() << QVariant() << "OCR截屏工具 &F1" << true;
    QTest::newRow("key F2") << QVariant() << QVariant("F2") << "OCR截屏工具 &F2" << true;
    QTest::newRow("disabled") << QVariant(false) << QVariant() << "OCR截屏工具（已禁用）" << false;
}

void TestMainWindowForm::startUpOcrHotKeySettings()
{
    QFETCH(QVariant, enabled);
    QFETCH(QVariant, hotKey);
    QFETCH(QString, title);
    QFETCH(bool, checked);
    putSetting(SettingsKey::ocrEnabled, enabled);
    putSetting(SettingsKey::ocrHotkey, hotKey);
    putSetting(SettingsKey::customerTitle, QStringLiteral("某某档案馆"));
    auto window = newWindow();
    // Both settings are used during construction, so they can be cleared as soon as the window
    // exists, ahead of comparisons that may end the row early.
    putSetting(SettingsKey::ocrEnabled, QVariant());
    putSetting(SettingsKey::ocrHotkey, QVariant());
    QCOMPARE(window->ui->menu_ocr->title(), title);
    // One column covers both the tick on the menu entry and the window's flag, which have to
    // agree.
    QCOMPARE(window->ui->action_ocr->isChecked(), checked);
    QCOMPARE(window->ocrShortcutEnabled, checked);
    // The shortcut object must exist in the disabled row too; being disabled shows in the flag,
    // not in a missing object.
    QVERIFY(window->ocrShortcut && window->ocrShortcut->parent() == window.get());
    QCOMPARE(window->ui->btn_title->text(), QStringLiteral("某某档案馆"));
}

void TestMainWindowForm::startUpEmptiesWorkFolder()
{
    const QString work = m_folder.runtimeDir() + QStringLiteral("/vorn");
    // The first round starts without the folder, so its presence afterwards shows that building a
    // window creates it.
    QDir(work).removeRecursively();
    // The returned window is not kept, so it is destroyed at the end of this statement. The checks
    // that follow see the folder after a complete life of a window.
    newWindow();
    QVERIFY(QFileInfo(work).isDir());

    // The second round puts a file and a nested folder inside, so removing just the files at the
    // top level would not be enough to pass.
    QVERIFY(QDir(work).mkpath(QStringLiteral("sub/deeper")));
    QFile file(work + QStringLiteral("/sub/page.jpg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    newWindow();
    QVERIFY(QFileInfo(work).isDir());
    // The folder itself must still exist while everything put into it, including the subfolder,
    // has gone.
    QVERIFY(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// ---------------------------------------------------------------- behaviour

void TestMainWindowForm::settingsMenuSaveMode()
{
    // The mode is stored and loaded into the global before the window is built, because the menu
    // takes its tick from it during construction.
    putSetting(SettingsKey::saveMode, 7);
    SettingsHelper::loadSettings();
    auto window = newWindow();
    auto *saveMenu = window->ui->menu_set->actions().at(0)->menu();
    // The entries are reached by position, and the stored number is not that position: entry 0
    // stands for 3, entry 1 for 1 and entry 2 for 7.
    QAction *pageTurn = saveMenu->actions().at(2);
    QCOMPARE(pageTurn->text(), QStringLiteral("翻页自动保存"));
    QVERIFY(pageTurn->isChecked());
    QCOMPARE(saveMode, 7);

    saveMenu->actions().at(0)->trigger();
    // A choice has to arrive in two places: the stored setting, which a later start reads, and the
    // global that the running program uses.
    QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::saveMode).toInt(), 3);
    QCOMPARE(saveMode, 3);
    saveMenu->actions().at(1)->trigger();
    QCOMPARE(saveMode, 1);

    auto *showMenu = window->ui->menu_set->actions().at(1)->menu();
    // Positions and values run in opposite directions here: entry 1 sets 1 and entry 0 sets 2.
    showMenu->actions().at(1)->trigger();
    QCOMPARE(showMode, 1);
    showMenu->actions().at(0)->trigger();
    QCOMPARE(showMode, 2);
}

void TestMainWindowForm::titleHoldAsksOnce()
{
    auto window = newWindow();
    // The signal is emitted directly, without a mouse event, so no release follows and the button
    // counts as held down.
    emit window->ui->btn_title->pressed();
    QVERIFY(window->titleTimer.isActive());
    QCOMPARE(window->titleTimer.interval(), 5000);
    // The answer has to be queued before the timer can fire, since the prompt is raised from the
    // timeout.
    m_prompter->answerText(QStringLiteral("客户甲"));
    // The real interval of 5000 ms was checked above. Shortening it on the running timer spares
    // the test the wait.
    window->titleTimer.setInterval(5);
    // The waiting macro runs the event loop, without which the timer could not fire.
    QTRY_COMPARE(m_prompter->prompts().size(), 1);
    QCOMPARE(m_prompter->prompts().first().title, QStringLiteral("自定义标题"));
    QCOMPARE(window->ui->btn_title->text(), QStringLiteral("客户甲"));
    QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::customerTitle).toString(), QStringLiteral("客户甲"));
    // The release never arrives while the prompt is up; the hold still asks only once.
    QVERIFY(!window->titleTimer.isActive());
    // 50 ms is room for about ten more timeouts at 5 ms, so a timer that kept repeating would have
    // asked again by now.
    QTest::qWait(50);
    QCOMPARE(m_prompter->prompts().size(), 1);
    // Clears the stored title so that windows built by later tests do not pick it up.
    putSetting(SettingsKey::customerTitle, QVariant());
}

void TestMainWindowForm::pageNavigationAndZoom()
{
    auto window = newWindow();
    QToolButton *previous = nullptr;
    QToolButton *next = nullptr;
    // The two buttons are told apart by their text, so the test does not depend on the order in
    // which they were created.
    for (QToolButton *button : window->pageNavBar->findChildren<QToolButton *>()) {
        if (button->text() == QStringLiteral("<"))
            previous = button;
        if (button->text() == QStringLiteral(">"))
            next = button;
    }
    QVERIFY(previous && next);
    QCOMPARE(previous->toolTip(), QStringLiteral("上一页"));
    QCOMPARE(next->size(), QSize(32, 32));

    // Two pages are pretended by setting the counters directly, with no document loaded. The index
    // counts from 0, so 0 and 1 are the valid values.
    window->pageCount = 2;
    window->currentPageIndex = 0;
    // On the first page the back button must leave the index at 0 and not take it below.
    previous->click();
    QCOMPARE(window->currentPageIndex, 0);
    next->click();
    QCOMPARE(window->currentPageIndex, 1);
    // The spin box shows page numbers counted from 1, so index 1 appears as 2.
    QCOMPARE(window->pageSpinBox->value(), 2);
    // Index 1 is the last of two pages, so another step forward has to change nothing.
    next->click();
    QCOMPARE(window->currentPageIndex, 1);

    // One notch up adds 0.05, so 2.5 becomes 2.55. The second notch changes nothing, which places
    // the upper limit between the two steps.
    window->imageZoom = 2.5;
    emit window->graphicsView->wheelModified(120);
    QCOMPARE(window->imageZoom, 2.55);
    emit window->graphicsView->wheelModified(120);
    QCOMPARE(window->imageZoom, 2.55);
    window->imageZoom = 0.1;
    emit window->graphicsView->wheelModified(-120);
    // 0.1 less one step of 0.05 is compared with a small tolerance, because these fractions have
    // no exact binary form.
    QVERIFY(qAbs(window->imageZoom - 0.05) < 1e-9);
    // A wheel event with no movement must not count as a step in either direction.
    emit window->graphicsView->wheelModified(0);
    QVERIFY(qAbs(window->imageZoom - 0.05) < 1e-9);
}

// Cancelling keeps the scan server; confirming ends the one this window started and closes.
void TestMainWindowForm::closeAsksFirst()
{
    auto window = newWindow();
    window->show();
    auto *server = new vorn::OwnedProcess;
    // Sleeping for 60 seconds, the process outlasts the steps below, so an early end can be put
    // down to the window closing it.
    server->start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    // The process has to be running before it is handed to the window; otherwise the check after
    // cancelling would prove nothing.
    QVERIFY(server->waitForStarted());
    window->scanServerProcess = server;

    // The answer is queued before the click because the question is put and answered while click()
    // is still running.
    m_prompter->answerQuestion(QMessageBox::Cancel);
    window->ui->btn_close->click();
    QCOMPARE(m_prompter->prompts().last().title, QStringLiteral("提示"));
    QCOMPARE(m_prompter->prompts().last().text, QStringLiteral("确认要退出系统吗？"));
    QVERIFY(window->isVisible());
    // A visible window is not enough after cancelling: the process must not have been stopped
    // before the answer was known.
    QCOMPARE(server->state(), QProcess::Running);

    m_prompter->answerQuestion(QMessageBox::Ok);
    window->ui->btn_close->click();
    QVERIFY(!window->isVisible());
    // The process object is still needed here, so the window is released only after this wait.
    QVERIFY(server->waitForFinished(LongWait::limitMs));
    window.reset();
}

void TestMainWindowForm::reportToolStartsOnce()
{
    // A stand-in report tool beside the test program records its arguments and whether the
    // workstation's program folder reached it (it must not: the tool keeps its files beside itself).
    const QString toolDir = vorn::executableDir() + QStringLiteral("/kalvit");
    QVERIFY(QDir().mkpath(toolDir));
    const QString record = m_folder.path() + QStringLiteral("/kalvit-run.txt");
    QFile tool(toolDir + QStringLiteral("/kalvit"));
    QVERIFY(tool.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // ${VORN_HOME-unset} prints unset only when the variable does not exist; an empty one would
    // leave nothing after the equals sign. Each run appends one line, so lines count starts. exec
    // replaces the shell with sleep, so killing the process leaves no child behind.
    tool.write(QStringLiteral("#!/bin/sh\necho \"$@\" \"home=${VORN_HOME-unset}\" >> '%1'\nexec sleep 30\n")
                   .arg(record)
                   .toUtf8());
    tool.close();
    // A newly written file has no execute permission, and without it the script could not be
    // started.
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Kept so that the current directory can be put back after both runs, as it applies to the
    // whole test program.
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    auto window = newWindow();
    window->ui->action_rpt->trigger();
    QVERIFY(window->reportToolProcess);
    QVERIFY(window->reportToolProcess->processId() > 0);
    // With the first tool still running, the second command must end in a message instead of
    // another process.
    window->ui->action_rpt->trigger();
    QCOMPARE(m_prompter->toasts().last().message, QStringLiteral("报表工具已启动"));
    QCOMPARE(m_prompter->toasts().last().textColor, QStringLiteral("#FF0000"));
    // The script writes its line some time after the process has started. Killing it before that
    // would lose the line, and the count of two expected later would not be reached.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, LongWait::limitMs);

    // After the tool has gone, the next command starts it again with the same process object.
    QProcess *process = window->reportToolProcess;
    process->kill();
    // The end must be seen before the next command, which would otherwise still find the tool
    // running and answer with the toast.
    QVERIFY(process->waitForFinished(LongWait::limitMs));
    window->ui->action_rpt->trigger();
    QCOMPARE(window->reportToolProcess, process);
    QVERIFY(process->processId() > 0);
    // Counts the line breaks in the record, one for each start. A file that cannot be opened
    // counts as 0, so the waiting check simply tries again.
    const auto runs = [&record] {
        QFile lines(record);
        return lines.open(QIODevice::ReadOnly) ? lines.readAll().count('\n') : 0;
    };
    QTRY_COMPARE_WITH_TIMEOUT(runs(), 2, LongWait::limitMs);
    process->kill();
    process->waitForFinished(5000);
    QDir::setCurrent(oldCwd);

    QFile lines(record);
    QVERIFY(lines.open(QIODevice::ReadOnly));
    // Exactly two lines for three commands confirm that the one given while the tool was running
    // started nothing. Both runs must also have received the same argument and no home variable.
    QCOMPARE(QString::fromUtf8(lines.readAll()), QStringLiteral("-ipc home=unset\n-ipc home=unset\n"));
    delete process;
    QFile::remove(toolDir + QStringLiteral("/kalvit"));
}

// The modal column selects which half of the test a row runs: a dialog that blocks until closed,
// or an independent window that can be opened several times.
void TestMainWindowForm::launchers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<bool>("maximised");
    QTest::newRow("about") << "ac_about_us" << "AboutUsDlg" << true << false;
    QTest::newRow("templates") << "action_archive_temp" << "ArchiveTempDialog" << true << true;
    QTest::newRow("dictionary") << "action_dict" << "DictDialog" << true << false;
    QTest::newRow("convert") << "action_convert" << "ImageConvertDlg" << true << false;
    QTest::newRow("statistics") << "action_statistics" << "StatisticsDlg" << false << true;
    QTest::newRow("entry check") << "action_qc_entry" << "EntryDetection" << false << true;
    QTest::newRow("image check") << "action_qc_image" << "QcImageTool" << false << true;
    QTest::newRow("mosaic") << "action_pj" << "MosaicImages" << false << true;
    QTest::newRow("pdf pictures") << "action_pdf_extract" << "PdfToolWidget" << false << false;
    QTest::newRow("pdf statistics") << "action_pdf_statistics" << "PdfToolDlg" << true << false;
    QTest::newRow("management") << "action_sys_manage" << "SystemManageWidget" << false << true;
}

void TestMainWindowForm::launchers()
{
    QFETCH(QString, action);
    QFETCH(QString, className);
    QFETCH(bool, modal);
    QFETCH(bool, maximised);
    auto window = newWindow();
    QAction *trigger = window->findChild<QAction *>(action);
    QVERIFY(trigger);
    if (modal) {
        ModalCloser closer;
        // Armed ahead of the trigger, which does not return until the dialog has been closed.
        closer.arm(className);
        trigger->trigger();
        // If no window of the class turned up, the recorded name is still empty and the row fails
        // here.
        QCOMPARE(closer.className, className);
        QVERIFY(closer.modal);
        QCOMPARE(closer.maximised, maximised);
        QApplication::processEvents();
        // Hidden windows are in this list as well, so a dialog that was closed but not freed is
        // found too.
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY2(QString::fromLatin1(top->metaObject()->className()) != className, "modal window kept");
        return;
    }
    // Looks up the open windows afresh at each call, so the same helper serves before and after
    // closing. Unlike the modal check, it counts visible windows only.
    auto opened = [&className] {
        QList<QWidget *> found;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (QString::fromLatin1(top->metaObject()->className()) == className && top->isVisible())
                found << top;
        return found;
    };
    // Triggered twice on purpose: each command has to open a window of its own and not bring the
    // first one back.
    trigger->trigger();
    trigger->trigger();
    const QList<QWidget *> windows = opened();
    QCOMPARE(windows.size(), 2);
    for (QWidget *tool : windows) {
        // Without a parent widget the tool is an independent window, so deletion on close has to
        // free it.
        QVERIFY(tool->parentWidget() == nullptr);
        QCOMPARE(tool->isMaximized(), maximised);
        QVERIFY(tool->testAttribute(Qt::WA_DeleteOnClose));
        tool->close();
    }
    QApplication::processEvents();
    // Deferred deletions are not carried out by processEvents() when it is called outside a
    // running event loop, so they are sent explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(opened().size(), 0);
}

void TestMainWindowForm::systemManagePages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("checkedButton");
    QTest::addColumn<QString>("pageClass");
    QTest::newRow("dictionary") << 0 << "btn_nav_dict" << "DictDialog";
    QTest::newRow("templates") << 1 << "btn_nav_template" << "ArchiveTempDialog";
    QTest::newRow("entries") << 2 << "btn_nav_entry" << "EntryManageDialog";
}

void TestMainWindowForm::systemManagePages()
{
    QFETCH(int, page);
    QFETCH(QString, checkedButton);
    QFETCH(QString, pageClass);
    SystemManageWidget widget(page);
    // This widget lives on the stack, so closing it must not make Qt delete it.
    widget.setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(widget.windowTitle(), QStringLiteral("著录管理"));
    // True only if the named button is checked and both others are not, so two checked buttons
    // fail as well as none.
    const auto checkedOnly = [&widget](const QString &name) {
        for (const char *button : {"btn_nav_dict", "btn_nav_template", "btn_nav_entry"}) {
            auto *nav = widget.findChild<QToolButton *>(QString::fromLatin1(button));
            if (nav->isChecked() != (name == QString::fromLatin1(button)))
                return false;
        }
        return true;
    };
    QVERIFY(checkedOnly(checkedButton));
    QCOMPARE(QString::fromLatin1(widget.pages()->currentWidget()->metaObject()->className()), pageClass);
    // The page classes are dialogs that can also open as windows of their own. Inside the stack
    // they have to be embedded as ordinary child widgets.
    QVERIFY(!widget.pages()->currentWidget()->isWindow());
    // The entry library page is the real one: its list and its data pane.
    QVERIFY(widget.pages()->widget(2)->findChild<QListView *>(QStringLiteral("listView_entryName")));
    QVERIFY(widget.pages()->widget(2)->findChild<QWidget *>(QStringLiteral("stackedWidget")));

    // A click on the button of the page shown keeps it checked and the page unchanged.
    auto *current = widget.findChild<QToolButton *>(checkedButton);
    // A plain checkable button would lose its check mark on this click, leaving a page shown with
    // no button marked.
    current->click();
    QVERIFY(checkedOnly(checkedButton));
    QCOMPARE(widget.pages()->currentIndex(), page);
    // For the templates row this is another click on the current page; for the other two rows it
    // is a real change to page 1.
    widget.findChild<QToolButton *>(QStringLiteral("btn_nav_template"))->click();
    QVERIFY(checkedOnly(QStringLiteral("btn_nav_template")));
    QCOMPARE(widget.pages()->currentIndex(), 1);
}

void TestMainWindowForm::systemManageClosesWithPages()
{
    // Created on the heap because closing is expected to delete it, as the null guard below
    // confirms.
    auto *widget = new SystemManageWidget(0);
    // Page 2 is watched while page 0 is the one shown, so a page that was never brought to the
    // front must be freed too.
    QPointer<QWidget> page = widget->pages()->widget(2);
    QPointer<SystemManageWidget> guard = widget;
    widget->show();
    widget->close();
    // Closing merely schedules the deletion, and with no event loop running the scheduled deletion
    // must be pushed through before the pointers are checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    QVERIFY(page.isNull());
}

void TestMainWindowForm::aboutBox()
{
    AboutUsDlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("关于我们"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    auto *browser = dialog.findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
    QVERIFY(browser);
    // The browser must not follow links by itself. A click then arrives only as the anchorClicked
    // signal, which is why exactly one receiver is required below.
    QVERIFY(!browser->openLinks());
    QVERIFY(browser->toHtml().contains(QStringLiteral("href=")));
    QCOMPARE(ReceiverCount::of(browser, SIGNAL(anchorClicked(QUrl))), 1);
}

void TestMainWindowForm::signButtonReportsText()
{
    // Both buttons carry the same text, so the signal's argument cannot tell them apart. Only the
    // separate spies show which one was clicked.
    SignButton first(QStringLiteral("题名"));
    SignButton second(QStringLiteral("题名"));
    QCOMPARE(first.objectName(), QStringLiteral("SignButton"));
    QCOMPARE(first.size(), QSize(128, 36));
    QCOMPARE(first.property("text").toString(), QStringLiteral("题名"));
    QCOMPARE(first.findChild<QLabel *>(QStringLiteral("lb_text"))->text(), QStringLiteral("题名"));
    QSignalSpy firstSpy(&first, &SignButton::sigDelete);
    QSignalSpy secondSpy(&second, &SignButton::sigDelete);
    auto *x = second.findChild<QToolButton *>(QStringLiteral("toolButton"));
    QCOMPARE(x->text(), QStringLiteral("X"));
    QCOMPARE(x->size(), QSize(16, 16));
    x->click();
    QCOMPARE(firstSpy.count(), 0);
    QCOMPARE(secondSpy.count(), 1);
    // The signal passes the button's text, so a receiver can tell which entry is to go without
    // asking the sender.
    QCOMPARE(secondSpy.first().first().toString(), QStringLiteral("题名"));
}

// Offscreen there is no desktop to grab; the key paths end the capture all the same.
void TestMainWindowForm::captureEndsByKeys()
{
    CaptureScreen escape;
    QSignalSpy escapeSpy(&escape, &CaptureScreen::signalCompleteCature);
    escape.show();
    QTest::keyClick(&escape, Qt::Key_Escape);
    QCOMPARE(escapeSpy.count(), 1);
    // Cancelling still emits the signal, with a null pixmap, so a receiver has to check the
    // picture before using it.
    QVERIFY(escapeSpy.first().first().value<QPixmap>().isNull());
    QVERIFY(!escape.isVisible());

    CaptureScreen enter;
    QSignalSpy enterSpy(&enter, &CaptureScreen::signalCompleteCature);
    enter.show();
    // An ordinary key must not end the capture; the count stays at 0 until Return is pressed.
    QTest::keyClick(&enter, Qt::Key_A);
    QCOMPARE(enterSpy.count(), 0);
    QTest::keyClick(&enter, Qt::Key_Return);
    QCOMPARE(enterSpy.count(), 1);
    QVERIFY(enterSpy.first().first().value<QPixmap>().isNull());
}

// Provides main() with a QApplication, which the widgets need before any of them is created. The
// include that follows brings in the meta-object code for the class, needed because Q_OBJECT is
// used in a source file and not in a header.
QTEST_MAIN(TestMainWindowForm)
#include "tst_mainwindow_form.moc"
