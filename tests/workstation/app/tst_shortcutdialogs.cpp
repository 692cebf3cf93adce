// The key capture dialog and the shortcut guide over real actions and buttons, with the keys
// written to shortcut.json.
#include "jsonutil.h"
#include "modaltestsupport.h"
#include "shortcutkeykeyssettingsdlg.h"
#include "shortutkeysavedlg.h"
#include "staticdata.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// Types keys into the capture dialog and closes it with Ok (accept) or Cancel.
void answerCapture(const QString &keys, bool accept)
{
    // Call this before the click that opens the dialog, since that click does not return until the
    // dialog is closed. The arguments are captured by value because the callback runs after this
    // function has ended.
    onModal([keys, accept](QWidget *widget) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        dialog->findChild<QKeySequenceEdit *>()->setKeySequence(QKeySequence(keys));
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

// The guide receives plain QObject pointers, so kind, name and code travel with each control as
// dynamic properties. The name is also the "action" under which the key is stored in
// shortcut.json.
void registerControl(QObject *control, const QString &name, const QString &kind, int code)
{
    control->setProperty("actionType", kind);
    control->setProperty("actionName", name);
    control->setProperty("actionCmd", code);
}

// Reads the file anew on each call. The two markers keep failures apart from an empty result,
// which means that the entry exists but has no key.
QString storedKey(const QString &action)
{
    QFile file(JsonUtil::shortcutFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file>");
    const QJsonArray group = QJsonDocument::fromJson(file.readAll())
                                 .object().value("shortcut").toObject().value("ImageProcess").toArray();
    for (const QJsonValue &entry : group) {
        if (entry.toObject().value("action").toString() == action)
            return entry.toObject().value("key").toString();
    }
    return QStringLiteral("<absent>");
}

// Controls as the main window registers them, with the default keys on disk.
struct RegisteredControls
{
    QTemporaryDir dir;
    // Must stay declared before the controls, whose initialisers take it as parent. It also owns
    // them, so they go when it is destroyed.
    QWidget owner;
    QAction *rotate = new QAction(&owner);
    QPushButton *next = new QPushButton(&owner);
    QToolButton *undo = new QToolButton(&owner);
    QAction *batchPageNo = new QAction(&owner);
    QLabel *other = new QLabel(&owner);
    QList<QObject *> controls;

    RegisteredControls()
    {
        qputenv("VORN_HOME", dir.path().toLocal8Bit());
        // Runs after VORN_HOME is set, so the default shortcut.json lands in this object's folder.
        // It does not touch the controls, whose shortcuts are set by hand below.
        JsonUtil::init();
        registerControl(rotate, "向左旋转", "QAction", 1);
        rotate->setShortcut(QKeySequence("Q"));
        registerControl(next, "下一页", "QPushButton", 900);
        registerControl(batchPageNo, "签注页码", "QAction", 43);
        registerControl(undo, "撤销", "QToolButton", 901);
        undo->setShortcut(QKeySequence("Ctrl+Z"));
        registerControl(other, "标签", "QLabel", 902);
        // Five controls go in, but the guide lists three: 签注页码 and the label are left out. Rows
        // therefore differ from list positions: 撤销 is fourth here and row 2 in the guide.
        controls = {rotate, next, batchPageNo, undo, other};
    }
};

} // namespace

// Apart from the capture form test, the slots build RegisteredControls and a guide over them. To
// change a key, a slot arms answerCapture, clicks a row's button, and checks the control, the
// button text and shortcut.json, which have to agree.
class TestShortcutDialogs : public QObject
{
    Q_OBJECT

private slots:
    void captureDialogForm()
    {
        ShortutkeySaveDlg dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("shortcutkeysavedlg"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("快捷键"));
        QCOMPARE(dialog.size(), QSize(234, 113));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(dialog.findChild<QLabel *>()->text() == QStringLiteral("请直接在键盘上输入快捷键"));
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->styleSheet(), acceptButtonStyle);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->styleSheet(), rejectButtonStyle);
        // With no focus on the buttons, keys such as Tab, Space and Return can reach the key field
        // instead of moving to or pressing a button.
        QCOMPARE(buttons->focusPolicy(), Qt::NoFocus);
        auto *edit = dialog.findChild<QKeySequenceEdit *>();
        QCOMPARE(edit->focusPolicy(), Qt::StrongFocus);
        dialog.show();
        // The focus widget is reliable only once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // QKeySequenceEdit contains a line edit, and either of the two may hold the focus.
        QVERIFY(edit->isAncestorOf(QApplication::focusWidget()) || edit == QApplication::focusWidget());
        QCOMPARE(dialog.keySequenceText(), QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        // The text is available right after the key press, without waiting for QKeySequenceEdit to
        // time out and finish the sequence.
        QCOMPARE(dialog.keySequenceText(), QStringLiteral("Ctrl+Shift+K"));
    }

    // The guide and the capture dialog name keys alike, also with Qt's Chinese texts installed,
    // while the file keeps the portable names.
    void keyNamesReadTheSameInGuideAndCapture()
    {
        // Installed before the dialogs are built, so the names they create come out translated.
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(":/qt_zh_CN.qm")));
        QCoreApplication::installTranslator(&chinese);
        RegisteredControls registered;
        registered.rotate->setShortcut(QKeySequence(Qt::Key_Return));
        ShortcutkeykeysSettingsDlg guide(registered.controls);

        ShortutkeySaveDlg capture;
        capture.findChild<QKeySequenceEdit *>()->setKeySequence(QKeySequence(Qt::Key_Return));
        // The inner line edit shows the translated name 回车, whereas keySequenceText() returns the
        // portable Return. The first is for display, the second for the file.
        const QString shownInCapture = capture.findChild<QKeySequenceEdit *>()->findChild<QLineEdit *>()->text();
        QCOMPARE(shownInCapture, QStringLiteral("回车"));
        QCOMPARE(guide.keyButton(0)->text(), shownInCapture);
        QCOMPARE(capture.keySequenceText(), QStringLiteral("Return"));

        answerCapture(QStringLiteral("Ctrl+Return"), true);
        // Row 2 is 撤销. One captured key ends up in two spellings: Ctrl+回车 on the button and
        // Ctrl+Return in the file, which thus does not depend on the interface language.
        guide.keyButton(2)->click();
        QCOMPARE(guide.keyButton(2)->text(), QStringLiteral("Ctrl+回车"));
        QCOMPARE(storedKey(QStringLiteral("撤销")), QStringLiteral("Ctrl+Return"));
        // Translators are application-wide, so the other tests would see Chinese key names if this
        // one stayed installed.
        QCoreApplication::removeTranslator(&chinese);
    }

    void guideListsRegisteredControls()
    {
        RegisteredControls f;
        ShortcutkeykeysSettingsDlg guide(f.controls);
        QCOMPARE(guide.objectName(), QStringLiteral("ShortcutkeykeysSettingsDlg"));
        QCOMPARE(guide.windowTitle(), QStringLiteral("快捷键"));
        // isHidden() reports an explicit hide. The guide is never shown here, so isVisible() would
        // be false for every child and prove nothing.
        QVERIFY(guide.findChild<QComboBox *>("comboBox_type")->isHidden());
        QVERIFY(guide.findChild<QLineEdit *>("lineEdit")->isHidden());
        QVERIFY(guide.findChild<QToolButton *>("toolButton")->isHidden());
        QTableView *table = guide.tableView();
        QCOMPARE(table->objectName(), QStringLiteral("tableView"));
        QVERIFY(table->horizontalHeader()->isHidden());
        QVERIFY(table->verticalHeader()->isHidden());
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
        QAbstractItemModel *model = table->model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("操作"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("快捷键"));
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("向左旋转"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("下一页"));
        QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("撤销"));
        QCOMPARE(guide.keyButton(0)->text(), QStringLiteral("Q"));
        // The text comes from the control, not the file: this button has no shortcut set, although
        // the seeded file gives 下一页 a key.
        QCOMPARE(guide.keyButton(1)->text(), QStringLiteral("无"));
        QCOMPARE(guide.keyButton(2)->text(), QStringLiteral("Ctrl+Z"));
        QCOMPARE(guide.keyButton(0)->size(), QSize(100, 24));
        // A row past the end gives a null pointer, so a caller must check it before use.
        QVERIFY(!guide.keyButton(3));
    }

    void capturedKeyAppliesAndIsStored()
    {
        RegisteredControls f;
        ShortcutkeykeysSettingsDlg guide(f.controls);
        answerCapture("Ctrl+R", true);
        // click() returns only after the capture dialog has closed, so the results can be checked
        // straight away.
        guide.keyButton(0)->click();
        QCOMPARE(f.rotate->shortcut(), QKeySequence("Ctrl+R"));
        QCOMPARE(guide.keyButton(0)->text(), QStringLiteral("Ctrl+R"));
        QCOMPARE(storedKey("向左旋转"), QStringLiteral("Ctrl+R"));

        // The answer is armed again for the second click. This row is a QPushButton, showing that
        // buttons take a key the same way as the QAction above.
        answerCapture("Shift+N", true);
        guide.keyButton(1)->click();
        QCOMPARE(f.next->shortcut(), QKeySequence("Shift+N"));
        QCOMPARE(storedKey("下一页"), QStringLiteral("Shift+N"));
    }

    // A key taken from another control leaves it there: only the control it was given to fires, and
    // the file holds it for that control alone.
    void capturedKeyTakenFromAnotherControl()
    {
        RegisteredControls f;
        f.owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.owner));
        // Stores the key for 撤销 explicitly, so the empty value checked later must come from the
        // takeover and not from the defaults.
        JsonUtil::setShortcutValue(QStringLiteral("ImageProcess"), QStringLiteral("撤销"), QStringLiteral("Ctrl+Z"));
        ShortcutkeykeysSettingsDlg guide(f.controls);
        answerCapture("Ctrl+Z", true);
        guide.keyButton(0)->click();
        QCOMPARE(f.rotate->shortcut(), QKeySequence("Ctrl+Z"));
        QVERIFY(f.undo->shortcut().isEmpty());
        // A key that is taken away leaves an empty text, not the 无 shown when the guide is built
        // over a control without one.
        QCOMPARE(guide.keyButton(2)->text(), QString());
        QCOMPARE(storedKey("向左旋转"), QStringLiteral("Ctrl+Z"));
        // The entry stays in the file with an empty key; a removed entry would give <absent>.
        QCOMPARE(storedKey("撤销"), QString());
        // One holder, so the key is not ambiguous: it fires the action.
        f.owner.addAction(f.rotate);
        // A shortcut fires only in the active window and only for an action added to a widget;
        // having the owner as parent is not enough.
        f.owner.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.owner));
        QSignalSpy rotated(f.rotate, &QAction::triggered);
        QTest::keyClick(&f.owner, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rotated.count(), 1);
    }

    void cancelledCaptureChangesNothing()
    {
        RegisteredControls f;
        ShortcutkeykeysSettingsDlg guide(f.controls);
        // F8 does reach the key field before the dialog is rejected, so the guide has to go by the
        // dialog's result and not by the field's content.
        answerCapture("F8", false);
        guide.keyButton(2)->click();
        QCOMPARE(f.undo->shortcut(), QKeySequence("Ctrl+Z"));
        QCOMPARE(guide.keyButton(2)->text(), QStringLiteral("Ctrl+Z"));
        QCOMPARE(storedKey("撤销"), QStringLiteral("Ctrl+Z"));
    }

    void emptyCaptureRemovesTheKey()
    {
        RegisteredControls f;
        ShortcutkeykeysSettingsDlg guide(f.controls);
        // Accepting with an empty field is a real answer, unlike cancelling: the shortcut is
        // cleared on the control, on the button and in the file, where the entry remains with an
        // empty key.
        answerCapture(QString(), true);
        guide.keyButton(2)->click();
        QVERIFY(f.undo->shortcut().isEmpty());
        QCOMPARE(guide.keyButton(2)->text(), QString());
        QCOMPARE(storedKey("撤销"), QString());
    }
};

// Dialogs, focus and key events need a full QApplication, which this macro creates when the test
// is built with Qt Widgets.
QTEST_MAIN(TestShortcutDialogs)
#include "tst_shortcutdialogs.moc"
