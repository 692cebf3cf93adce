// The folder series dialog, the one-folder name dialog and the folder list item.
#include "filetoolstestsupport.h"

#include "folderitemwidget.h"
#include "folderoptdlg.h"
#include "foldercreatordlg.h"
#include "settingshelper.h"
#include "uihelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace FileToolsTest;

namespace {

// Reads the names through data(), as a view would, in row order.
QStringList series(FolderSeriesModel *model)
{
    QStringList names;
    for (int r = 0; r < model->rowCount(); ++r)
        names.append(model->data(model->index(r)).toString());
    return names;
}

} // namespace

// Covers three widgets that share no state. The series dialog previews names in a model and
// creates those folders on confirm, the name dialog hands its result over in public fields, and
// the list item only sends a signal.
class TestFolderDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<UiHelper::TestPrompter> m_prompter;

private slots:
    // A new prompter for each test and data row keeps the message counts below independent of the
    // order of the tests.
    void init() { m_prompter = std::make_unique<UiHelper::TestPrompter>(); }
    void cleanup() { m_prompter.reset(); }

    void seriesCreatesTheMissingFolders()
    {
        QTemporaryDir root;
        // 007 lies inside the default series, so confirming has to pass over a folder that exists
        // and holds a file.
        makeFiles(root.path(), {"007/kept.jpg"});
        const QByteArray kept = digestOf(root.filePath("007/kept.jpg"));
        FolderCreatorDlg dialog(root.path());
        // The untouched dialog offers the codes 1 to 100, three digits wide.
        QCOMPARE(dialog.previewModel()->rowCount(), 100);
        QCOMPARE(dialog.previewModel()->headerData(0, Qt::Horizontal).toString(), QString("文件夹名"));
        child<QPushButton>(&dialog, "btn_confirm")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QStringList expected;
        // Filling with zeros to width 3 gives 001 up to 100. At equal width, name order is number
        // order, so the sorted listing can be compared directly.
        for (int i = 1; i <= 100; ++i)
            expected.append(QString("%1").arg(i, 3, 10, QChar('0')));
        QCOMPARE(entries(root.path(), QDir::Dirs), expected);
        // The folder that was already there keeps its content; it is not made anew.
        QCOMPARE(digestOf(root.filePath("007/kept.jpg")), kept);
    }

    void seriesPreview_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("zeroFill");
        QTest::addColumn<QStringList>("expected");
        // Both ends belong to the series, so equal ends give one name.
        QTest::newRow("one code") << 5 << 5 << 3 << true << QStringList{"v005x"};
        // With zero fill off the width of 3 has no effect.
        QTest::newRow("no zero fill") << 8 << 11 << 3 << false << QStringList{"v8x", "v9x", "v10x", "v11x"};
        // Width 2 is a minimum: 100 keeps its three digits.
        QTest::newRow("never cut") << 99 << 100 << 2 << true << QStringList{"v99x", "v100x"};
    }
    void seriesPreview()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, width);
        QFETCH(bool, zeroFill);
        // The root need not exist, since the preview is only text and nothing is confirmed here.
        FolderCreatorDlg dialog("/nowhere");
        child<QLineEdit>(&dialog, "edit_prefix")->setText("v");
        child<QLineEdit>(&dialog, "edit_suffix")->setText("x");
        // The end is set first so that no step is inverted: 1 to 100 becomes 1 to 5, then 5 to 5.
        // An inverted range on the way would prompt and fail the last check.
        child<QSpinBox>(&dialog, "spinBox_code_end")->setValue(end);
        child<QSpinBox>(&dialog, "spinBox_code_start")->setValue(start);
        child<QSpinBox>(&dialog, "spinBox_code_len")->setValue(width);
        if (!zeroFill)
            child<QCheckBox>(&dialog, "checkBox_fix_zero")->click();
        QTEST(series(dialog.previewModel()), "expected");
        QVERIFY(m_prompter->prompts().isEmpty());
    }

    void anInvertedRangeIsToldOncePerChange()
    {
        QTemporaryDir root;
        FolderCreatorDlg dialog(root.path());
        auto *end = child<QSpinBox>(&dialog, "spinBox_code_end");
        end->setValue(3);
        QCOMPARE(dialog.previewModel()->rowCount(), 3);
        // Start 5 against end 3 inverts the range, and the change brings up one message.
        child<QSpinBox>(&dialog, "spinBox_code_start")->setValue(5);
        QCOMPARE(m_prompter->prompts().size(), 1);
        // Any edit that rebuilds the series checks the range again, so a prefix typed while it is
        // still inverted brings a second message. The "a" does not reach the names that are kept.
        child<QLineEdit>(&dialog, "edit_prefix")->setText("a");
        QCOMPARE(m_prompter->prompts().size(), 2);
        for (const UiHelper::PromptRecord &box : m_prompter->prompts()) {
            QCOMPARE(box.title, QString("错误"));
            QCOMPARE(box.text, QString("结束编码小于起始编码，请检查"));
        }
        // The table keeps the last valid series, and that is what is made.
        QCOMPARE(series(dialog.previewModel()), (QStringList{"001", "002", "003"}));
        child<QPushButton>(&dialog, "btn_confirm")->click();
        QCOMPARE(entries(root.path(), QDir::Dirs), (QStringList{"001", "002", "003"}));
    }

    void anEmptyRootIsRefused()
    {
        const QString before = QDir::currentPath();
        QTemporaryDir work;
        // An empty root would turn the names into relative paths, so the test works in an empty
        // folder where a stray one would show.
        QDir::setCurrent(work.path());
        FolderCreatorDlg dialog("");
        child<QPushButton>(&dialog, "btn_confirm")->click();
        // Restored before the checks, because a failing check returns at once and would leave the
        // process in a folder that is being deleted.
        QDir::setCurrent(before);
        QVERIFY(entries(work.path(), QDir::AllEntries).isEmpty());
        QCOMPARE(m_prompter->toasts().size(), 1);
        QCOMPARE(m_prompter->toasts().first().textColor, QString("#FF0000"));
        // Rejected is also the result of a dialog that was never finished, so this shows that it
        // was not accepted, not that it closed.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void theDefaultRootTakesTheSeries()
    {
        QTemporaryDir home;
        qputenv("VORN_HOME", home.path().toLocal8Bit());
        QTemporaryDir root;
        SettingsHelper::setSettingsValue("settings/rootpath", root.path());
        // The root given here must lose to the one in the settings once the box is checked; the
        // folders are looked for only in the latter.
        FolderCreatorDlg dialog("/nowhere");
        child<QSpinBox>(&dialog, "spinBox_code_end")->setValue(2);
        child<QCheckBox>(&dialog, "checkbox_isrootpath")->setChecked(true);
        child<QPushButton>(&dialog, "btn_confirm")->click();
        QCOMPARE(entries(root.path(), QDir::Dirs), (QStringList{"001", "002"}));
    }

    void oneFolderName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("double quote") << "a\"b" << false;
        QTest::newRow("slash") << "a/b" << false;
        // Blanks at the ends and in the middle are part of the name: it is handed over exactly as
        // typed, not trimmed.
        QTest::newRow("spaces kept") << " 卷 1 " << true;
    }
    void oneFolderName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        FolderOptDlg dialog;
        child<QLineEdit>(&dialog, "lineEdit")->setText(typed);
        // Checked in the refused rows too, so a refusal does not depend on where the folder would
        // go.
        child<QCheckBox>(&dialog, "checkBox")->setChecked(true);
        child<QPushButton>(&dialog, "btn_confirm")->click();
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        if (accepted) {
            QCOMPARE(dialog.folderName, typed);
            QVERIFY(dialog.createInRoot);
            QVERIFY(m_prompter->toasts().isEmpty());
        } else {
            // After a refusal the field stays empty, so a caller that reads it finds no half-valid
            // name.
            QVERIFY(dialog.folderName.isEmpty());
            QCOMPARE(m_prompter->toasts().size(), 1);
            QCOMPARE(m_prompter->toasts().first().message, QString("命名不能包含下列任意字符：\n \\ / : * ? < > | "));
            QCOMPARE(m_prompter->toasts().first().textColor, QString("#FF0000"));
        }
    }

    void folderItemSignalsEveryDeleteClick()
    {
        FolderItemWidget item("项目一", "/data/qc/1");
        QCOMPARE(child<QLabel>(&item, "lb_name")->text(), QString("项目一"));
        QCOMPARE(child<QLabel>(&item, "lb_path")->text(), QString("/data/qc/1"));
        QCOMPARE(item.height(), 60);
        // The spy has to be connected before the clicks, since it records only what is sent after
        // that.
        QSignalSpy deletes(&item, &FolderItemWidget::sigDelete);
        child<QToolButton>(&item, "btn_delete")->click();
        // The second click counts as well: the item neither disables its button nor removes
        // itself, which leaves the removal to whoever receives the signal.
        child<QToolButton>(&item, "btn_delete")->click();
        QCOMPARE(deletes.count(), 2);
    }
};

QTEST_MAIN(TestFolderDialogs)
#include "tst_folderdialogs.moc"
