// The operator dialogs and toasts of UiHelper and Utils, shown for real, and the test prompter
// that stands in for them.
#include "modaltestsupport.h"
#include "staticdata.h"
#include "uihelper.h"
#include "utils.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QValidator>
#include <QtTest>

#include <functional>

namespace {

// Searches the whole widget tree below the dialog for an exact label match. It gives null when no
// button carries that text, so a caller that uses the result directly requires the button to
// exist.
QPushButton *buttonWithText(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

void clickButton(QWidget *dialog, const QString &text)
{
    // QVERIFY2 leaves only this helper, which is why it returns void. A missing button is reported
    // with the label that was sought.
    QPushButton *b = buttonWithText(dialog, text);
    QVERIFY2(b, qPrintable(text));
    b->click();
}

// Ends a message box by its close button, by Escape, or by clicking the button of that text.
void dismiss(QWidget *box, const QString &how)
{
    // "close" and "escape" are reserved words here. Anything else is taken as a button label, so a
    // data row can name the button in the dialog's own language.
    if (how == "close")
        box->close();
    else if (how == "escape")
        QTest::keyClick(box, Qt::Key_Escape);
    else
        clickButton(box, how);
}

// Types text the way a keyboard would, one character per key event (also for Chinese).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // The line edit inserts the event's text, not its key code, so Key_unknown serves for any
        // character. Each event carries one UTF-16 unit and is delivered at once, which lets a
        // validator refuse single characters while the rest go in.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// Compares the present top-level widgets with an earlier snapshot. Only windows holding a label
// count, which keeps other helper windows out. The order of the result follows Qt's list and
// carries no meaning.
QList<QWidget *> newTopLevels(const QList<QWidget *> &before)
{
    QList<QWidget *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!before.contains(w) && w->findChild<QLabel *>())
            found.append(w);
    }
    return found;
}

} // namespace

class TestUiHelper : public QObject
{
    Q_OBJECT

private slots:
    void questionBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("expected");
        QTest::newRow("confirm") << "确认" << int(QMessageBox::Ok);
        QTest::newRow("cancel") << "取消" << int(QMessageBox::Cancel);
        // Closing the box and pressing Escape choose no button, and must come back as Cancel just
        // like 取消.
        QTest::newRow("close") << "close" << int(QMessageBox::Cancel);
        QTest::newRow("escape") << "escape" << int(QMessageBox::Cancel);
    }

    void questionBox()
    {
        QFETCH(QString, how);
        QFETCH(int, expected);
        QString okStyle;
        QString cancelStyle;
        // The handler has to be registered before showQuestionBox is called, because that call
        // does not return until the box has ended. The captured locals outlive the box, since the
        // call returns within this method.
        onModal([&](QWidget *box) {
            // The styles are copied while the box exists and compared after the call has returned.
            okStyle = buttonWithText(box, "确认")->styleSheet();
            cancelStyle = buttonWithText(box, "取消")->styleSheet();
            QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
            dismiss(box, how);
        });
        QCOMPARE(UiHelper::showQuestionBox("提示", "删除所选文件？", 0), expected);
        QCOMPARE(okStyle, acceptButtonStyle);
        QCOMPARE(cancelStyle, rejectButtonStyle);
    }

    // The question before leaving changes: three buttons, and a box closed either way keeps them.
    void saveQuestionBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("expected");
        QTest::newRow("save") << "保存" << int(QMessageBox::Save);
        QTest::newRow("discard") << "不保存" << int(QMessageBox::Discard);
        QTest::newRow("cancel") << "取消" << int(QMessageBox::Cancel);
        QTest::newRow("close") << "close" << int(QMessageBox::Cancel);
        QTest::newRow("escape") << "escape" << int(QMessageBox::Cancel);
    }

    void saveQuestionBox()
    {
        QFETCH(QString, how);
        QFETCH(int, expected);
        int buttons = 0;
        onModal([&](QWidget *box) {
            // The count catches an extra button, which the three label checks below would not
            // notice.
            buttons = box->findChildren<QPushButton *>().size();
            QVERIFY(buttonWithText(box, "保存") && buttonWithText(box, "不保存") && buttonWithText(box, "取消"));
            QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
            dismiss(box, how);
        });
        QCOMPARE(UiHelper::showSaveQuestionBox("保存图片", "图片已修改，是否保存？"), expected);
        QCOMPARE(buttons, 3);
    }

    void infoBoxAlwaysOk_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("confirm") << "确认";
        QTest::newRow("close") << "close";
        QTest::newRow("escape") << "escape";
    }

    void infoBoxAlwaysOk()
    {
        QFETCH(QString, how);
        bool onlyOneButton = false;
        onModal([&](QWidget *box) {
            // Both halves are needed: one button in all, and that one labelled 确认.
            onlyOneButton = box->findChildren<QPushButton *>().size() == 1
                            && buttonWithText(box, "确认");
            dismiss(box, how);
        });
        // With only one possible answer the result is Ok in each row, so a caller learns nothing
        // from how the box was ended.
        QCOMPARE(UiHelper::showInfoBox("提示", "完成", 1), int(QMessageBox::Ok));
        QVERIFY(onlyOneButton);
    }

    // Escape and the close button do not end a box without an escape button: a button must be chosen.
    void choiceBoxGivesTheButtonIndex_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("index");
        // The expected index is the button's position in the list handed to warningChoice: 跳过 is 0
        // and 停止 is 1.
        QTest::newRow("跳过") << "跳过" << 0;
        QTest::newRow("停止") << "停止" << 1;
        // Enter is pressed on the box itself, without clicking a button, and must give 0, the same
        // value as the last argument of the call below.
        QTest::newRow("enter takes the default") << "enter" << 0;
    }
    void choiceBoxGivesTheButtonIndex()
    {
        QFETCH(QString, how);
        QString shownText;
        onModal([&](QWidget *box) {
            // static_cast checks nothing at run time, so this line requires warningChoice to show
            // a QMessageBox.
            shownText = static_cast<QMessageBox *>(box)->text();
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            // Checked before the real choice is made, so the index returned below can only come
            // from the button or from Enter.
            QVERIFY(box->isVisible());
            if (how == "enter")
                QTest::keyClick(box, Qt::Key_Return);
            else
                clickButton(box, how);
        });
        // QTEST compares the result with the "index" column directly, which is why that column is
        // not fetched above.
        QTEST(UiHelper::warningChoice(nullptr, "提示", "重命名失败：a.jpg", {"跳过", "停止"}, 0), "index");
        QCOMPARE(shownText, QString("重命名失败：a.jpg"));
    }

    void comboText()
    {
        onModal([](QWidget *d) {
            QCOMPARE(d->size(), QSize(260, 100));
            auto *combo = d->findChild<QComboBox *>();
            QCOMPARE(combo->count(), 3);
            // Index 2 must be "b", the third item as passed in. Had the list been sorted to a, b,
            // c, the same index would give "c".
            combo->setCurrentIndex(2);
            clickButton(d, "确认");
        });
        QCOMPARE(UiHelper::getComboText("选择", {"c", "a", "b"}), QStringLiteral("b"));
        onModal([](QWidget *d) { clickButton(d, "取消"); });
        // A cancelled choice gives an empty text. QCOMPARE treats null and empty QStrings as
        // equal, so this does not tell the two apart.
        QCOMPARE(UiHelper::getComboText("选择", {"c", "a"}), QString());
    }

    void comboDataListsLabelsInOrder()
    {
        QMap<QString, QVariant> items;
        // QMap sorts by key whatever the order of insertion. QString compares code units, so "A"
        // (U+0041) comes first, then 乙 (U+4E59), then 甲 (U+7532).
        items.insert(QStringLiteral("乙"), 2);
        items.insert(QStringLiteral("甲"), 1);
        items.insert(QStringLiteral("A"), 0);
        QStringList labels;
        onModal([&](QWidget *d) {
            auto *combo = d->findChild<QComboBox *>();
            for (int i = 0; i < combo->count(); ++i)
                labels << combo->itemText(i);
            // Index 2 is therefore 甲, whose stored value 1 is returned, not the label or the
            // index.
            combo->setCurrentIndex(2);
            clickButton(d, "确认");
        });
        QCOMPARE(UiHelper::getComboData("类型", items), QVariant(1));
        QCOMPARE(labels, (QStringList{"A", "乙", "甲"}));
        onModal([](QWidget *d) { d->close(); });
        // Validity is what marks a closed dialog: an item may store 0, as "A" does, and
        // QVariant(0) is still valid.
        QVERIFY(!UiHelper::getComboData("类型", items).isValid());
    }

    void lineText_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // The letters are refused one by one as they arrive, so "12ab3" leaves "123". In the next
        // row the empty pattern lets the space and the colon through.
        QTest::newRow("digits only") << "[0-9]+" << "12ab3" << "123";
        QTest::newRow("any") << "" << QStringLiteral("标题 a:1") << QStringLiteral("标题 a:1");
    }

    void lineText()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        onModal([&](QWidget *d) {
            // The text must be typed, because setText would put it in without the validator
            // refusing anything.
            typeText(d->findChild<QLineEdit *>(), typed);
            clickButton(d, "确认");
        });
        QCOMPARE(UiHelper::getLineText("自定义标题", pattern), expected);
    }

    void fileNameRestricted()
    {
        QValidator *validator = nullptr;
        QString tooltip;
        QString okStyle;
        onModal([&](QWidget *d) {
            auto *edit = d->findChild<QLineEdit *>();
            // The dialog opens with the present name filled in, ready to be changed.
            QCOMPARE(edit->text(), QStringLiteral("卷01"));
            validator = const_cast<QValidator *>(edit->validator());
            QVERIFY(validator);
            tooltip = edit->toolTip();
            // Each character stands behind an acceptable "a", so only that character can cause the
            // refusal. Invalid matters here: a line edit still lets Intermediate input in.
            for (const QChar c : QStringLiteral(":/\\?*\"<>|\t")) {
                QString text = QStringLiteral("a") + c;
                int pos = 0;
                QCOMPARE(validator->validate(text, pos), QValidator::Invalid);
            }
            QString fine = QStringLiteral("档案_2024");
            int pos = 0;
            QCOMPARE(validator->validate(fine, pos), QValidator::Acceptable);
            // Puts the cursor behind the preset name without selecting it, so that typing appends
            // to the name.
            edit->end(false);
            // Of ":件/_2?" the colon, slash and question mark are dropped while 件, _ and 2 stay, so
            // 卷01 becomes 卷01件_2.
            typeText(edit, QStringLiteral(":件/_2?"));
            okStyle = buttonWithText(d, "确定")->styleSheet();
            clickButton(d, "确定");
        });
        QCOMPARE(UiHelper::getFileNameText("重命名", "名称", QStringLiteral("卷01"), true),
                 QStringLiteral("卷01件_2"));
        QCOMPARE(tooltip, QStringLiteral("命名不能包含下列任意字符：\n \\ / : * ? < > | "));
        QCOMPARE(okStyle, acceptButtonStyle);
    }

    void fileNameFree()
    {
        onModal([](QWidget *d) {
            auto *edit = d->findChild<QLineEdit *>();
            // With the last argument false no validator is set, and the colon refused in the
            // restricted case reaches the result.
            QVERIFY(!edit->validator());
            edit->setText(QStringLiteral("a:b"));
            clickButton(d, "确定");
        });
        QCOMPARE(UiHelper::getFileNameText("重命名", "名称", QString(), false),
                 QStringLiteral("a:b"));
        onModal([](QWidget *d) { clickButton(d, "取消"); });
        // Cancelling gives an empty text, not the preset "x", so a caller can tell it from a name
        // confirmed unchanged.
        QCOMPARE(UiHelper::getFileNameText("重命名", "名称", "x", false), QString());
    }

    void toastsFadeAndGo()
    {
        // Taken before the first toast, so windows already present are not mistaken for toasts.
        const QList<QWidget *> before = QApplication::topLevelWidgets();
        UiHelper::showToast(QStringLiteral("保存成功"), "#0000FF", "#FFFFFF");
        const QList<QWidget *> first = newTopLevels(before);
        QCOMPARE(first.size(), 1);
        Utils::showToast(QStringLiteral("重命名失败"), "#FF0000", "#FFFFFF");
        const QList<QWidget *> both = newTopLevels(before);
        QCOMPARE(both.size(), 2);
        QWidget *top = first.first();
        // The list order is not fixed, so the second toast is found as the one that is not the
        // first.
        QWidget *plain = both.at(both.indexOf(top) == 0 ? 1 : 0);

        QVERIFY(top->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(top->windowFlags() & Qt::FramelessWindowHint);
        // The two toasts differ here: the one from UiHelper stays above other windows, the one
        // from Utils does not.
        QVERIFY(!(plain->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(plain->windowFlags() & Qt::FramelessWindowHint);

        auto *label = top->findChild<QLabel *>();
        QCOMPARE(label->text(), QStringLiteral("保存成功"));
        QCOMPARE(label->styleSheet(),
                 QStringLiteral("QLabel{background:#FFFFFF;color:#0000FF;border:1px solid "
                                "#0000FF;border-radius:5px;}"));
        // The label is 160 wider and 60 higher than its text needs: a hint of 100 x 20 would give
        // 260 x 80. The toast window is exactly as large as the label.
        QCOMPARE(label->size(), label->sizeHint() + QSize(160, 60));
        QCOMPARE(top->size(), label->size());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Centred on the primary screen. Its left and top are added because a screen need not
        // start at 0,0; on one 1920 wide starting at 0, a toast 260 wide stands at x = 830.
        QCOMPARE(top->pos(), QPoint(screen.left() + (screen.width() - top->width()) / 2,
                                    screen.top() + (screen.height() - top->height()) / 2));
        QVERIFY(top->isVisible() && plain->isVisible());

        // A QPointer turns null when its widget is destroyed, so hiding the toasts would not be
        // enough to pass. The wait ends as soon as both are gone, with 6 seconds as the limit; the
        // raw pointers must not be used after it.
        QPointer<QWidget> topAlive(top);
        QPointer<QWidget> plainAlive(plain);
        QTRY_VERIFY_WITH_TIMEOUT(topAlive.isNull() && plainAlive.isNull(), 6000);
    }

    void prompterAnswersInOrder()
    {
        UiHelper::TestPrompter prompter;
        QCOMPARE(UiHelper::TestPrompter::active(), &prompter);
        // The answers are queued before any call. Each call below takes the one of its kind and
        // returns it without a dialog.
        prompter.answerQuestion(QMessageBox::Ok);
        prompter.answerText(QStringLiteral("卷02"));
        prompter.answerData(7);
        prompter.answerPath("/tmp/a.xlsx");
        prompter.answerPaths({"/tmp/1.jpg", "/tmp/2.jpg"});

        QCOMPARE(UiHelper::showQuestionBox("提示", "继续？"), int(QMessageBox::Ok));
        // The info box needs no queued answer: it gives Ok by itself and does not count as
        // unanswered. Hence five answers serve six prompts.
        QCOMPARE(UiHelper::showInfoBox("提示", "已完成"), int(QMessageBox::Ok));
        QCOMPARE(UiHelper::getFileNameText("重命名", "名称", "卷01", true), QStringLiteral("卷02"));
        QCOMPARE(UiHelper::getComboData("类型", {{"甲", 7}}), QVariant(7));
        QCOMPARE(UiHelper::getOpenFileName(nullptr, "打开", "/tmp", "*.xlsx"),
                 QStringLiteral("/tmp/a.xlsx"));
        QCOMPARE(UiHelper::getOpenFileNames(nullptr, "打开"),
                 (QStringList{"/tmp/1.jpg", "/tmp/2.jpg"}));
        UiHelper::showToast("成功", "#0000FF", "#FFFFFF");
        Utils::showToast("失败", "#FF0000", "#FFFFFF");

        QCOMPARE(prompter.unanswered(), 0);
        QCOMPARE(prompter.pendingAnswers(), 0);
        QCOMPARE(prompter.prompts().size(), 6);
        QCOMPARE(prompter.prompts().at(1).kind, UiHelper::PromptKind::Info);
        QCOMPARE(prompter.prompts().at(1).text, QStringLiteral("已完成"));
        // For a file name prompt the options hold the preset name.
        QCOMPARE(prompter.prompts().at(2).options, QStringList{"卷01"});
        // Toasts from both UiHelper and Utils arrive at the same prompter, and are kept apart from
        // the prompts.
        QCOMPARE(prompter.toasts().size(), 2);
        QCOMPARE(prompter.toasts().at(1).message, QStringLiteral("失败"));
        QCOMPARE(prompter.toasts().at(1).textColor, QStringLiteral("#FF0000"));
    }

    void prompterCancelsWhatItCannotAnswer()
    {
        const QList<QWidget *> before = QApplication::topLevelWidgets();
        UiHelper::TestPrompter prompter;
        prompter.answerText("x");
        // The queued text does not fit a question: the box is cancelled, the text stays queued.
        QCOMPARE(UiHelper::showQuestionBox("提示", "删除？"), int(QMessageBox::Cancel));
        QCOMPARE(prompter.unanswered(), 1);
        QCOMPARE(prompter.pendingAnswers(), 1);
        // The text left over from the question is used by the first prompt that asks for text.
        QCOMPARE(UiHelper::getLineText("标题"), QStringLiteral("x"));
        QCOMPARE(UiHelper::getExistingDirectory(nullptr, "目录"), QString());
        QVERIFY(!UiHelper::getComboData("类型", {{"甲", 1}}).isValid());
        // The question, the folder and the combo box went without an answer; the line text was
        // answered, so the count is 3.
        QCOMPARE(prompter.unanswered(), 3);
        QVERIFY(!prompter.prompts().first().answered);
        UiHelper::showToast("记录", "#0000FF", "#FFFFFF");
        QVERIFY(newTopLevels(before).isEmpty()); // nothing was shown
        prompter.clear();
        QVERIFY(prompter.prompts().isEmpty() && prompter.toasts().isEmpty());
        // Clearing also resets this count, not only the two lists.
        QCOMPARE(prompter.unanswered(), 0);
    }

    void prompterLeavesWithItsScope()
    {
        {
            // The inner block ends the prompter's life before the check. Were it still active
            // afterwards, later dialogs would go to it instead of being shown.
            UiHelper::TestPrompter prompter;
        }
        QCOMPARE(UiHelper::TestPrompter::active(), nullptr);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(TestUiHelper)
#include "tst_uihelper.moc"
