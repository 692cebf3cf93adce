// The image toolbar's 拼接 and 分割 in the main window, offscreen: an accepted dialog reloads the
// folder and shows the file of the row that was current; a cancelled one changes nothing. The
// thumbnail page's blank-page marking checks every blank page in the window's file list.
#include "../../mainwindow/filelistsupport.h"
#include "../../mainwindow/mainwindowfixture.h"
#include "../../app/modaltestsupport.h"
#include "thumbnailpages.h"

#include "filetablemodel.h"
#include "imagetoolbar.h"
#include "imageviewdlg.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "uihelper.h"

#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {

// Ticks every listed image of the merge dialog, then presses one of its buttons.
void answerMergeDialog(const char *button)
{
    onModal([button](QWidget *dialog) {
        auto *model = qobject_cast<QStandardItemModel *>(dialog->findChild<QListView *>("listView")->model());
        for (int row = 0; row < model->rowCount(); ++row)
            model->item(row)->setCheckState(Qt::Checked);
        dialog->findChild<QPushButton *>(QString::fromLatin1(button))->click();
    });
}

void pressButton(const char *button)
{
    onModal([button](QWidget *dialog) { dialog->findChild<QPushButton *>(QString::fromLatin1(button))->click(); });
}

} // namespace

class TestMainWindowImageTools : public QObject
{
    Q_OBJECT

    ProgramFolder m_program;
    QTemporaryDir m_data;
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
    std::unique_ptr<MainWindow> m_window;

    Ui::MainWindow *ui() const { return m_window->ui.get(); }
    QString dir() const { return m_data.filePath("vol"); }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        QVERIFY(QDir(m_data.path()).mkpath("vol"));
        QVERIFY(makePage(dir() + "/A001.jpg", Qt::red));
        QVERIFY(makePage(dir() + "/A002.jpg", Qt::blue));
        putSetting("settings/rootpath", m_data.path());
        m_prompter = std::make_unique<UiHelper::TestPrompter>();
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QFileSystemModel *model = m_window->folderModel;
        const QModelIndex parent = model->index(m_data.path());
        if (model->canFetchMore(parent))
            model->fetchMore(parent);
        QTRY_VERIFY(model->index(dir()).isValid());
        ui()->tv_folder->setCurrentIndex(model->index(dir()));
        QCOMPARE(m_window->currentFolderPath, dir());
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_prompter.reset();
    }

    void mergeReloadsTheFolderWhenAccepted()
    {
        ui()->tb_file->setCurrentIndex(m_window->fileTableModel->index(1, 1));
        QCOMPARE(m_window->currentFilePath, dir() + "/A002.jpg");
        answerMergeDialog("btn_cancel");
        m_window->imageToolbar->mergeAction->trigger();
        QCOMPARE(listedNames(m_window->fileTableModel), (QStringList{"A001.jpg", "A002.jpg"}));

        m_prompter->clear();
        answerMergeDialog("btn_confirm");
        m_window->imageToolbar->mergeAction->trigger();
        QVERIFY(QFile::exists(dir() + "/A001-1.jpg"));
        // The job ends with a message naming what it wrote.
        QCOMPARE(m_prompter->toasts().size(), 1);
        QCOMPARE(m_prompter->toasts().last().message, QStringLiteral("拼接完成，已写入：A001-1.jpg"));
        QCOMPARE(listedNames(m_window->fileTableModel), (QStringList{"A001-1.jpg", "A001.jpg", "A002.jpg"}));
        // Row 1 was current before: row 1 of the reloaded list is shown.
        QCOMPARE(m_window->currentFilePath, dir() + "/A001.jpg");
        QCOMPARE(m_prompter->unanswered(), 0);
    }

    void splitReloadsTheFolderWhenAccepted()
    {
        ui()->tb_file->setCurrentIndex(m_window->fileTableModel->index(2, 1));
        QCOMPARE(m_window->currentFilePath, dir() + "/A002.jpg");
        pressButton("btn_cancel");
        m_window->imageToolbar->splitAction->trigger();
        QVERIFY(!QFile::exists(dir() + "/A002-1.jpg"));

        m_prompter->clear();
        pressButton("btn_confirm");
        m_window->imageToolbar->splitAction->trigger();
        QCOMPARE(m_prompter->toasts().size(), 1);
        QCOMPARE(m_prompter->toasts().last().message, QStringLiteral("分割完成，已写入：A002-1.jpg、A002-2.jpg"));
        QCOMPARE(listedNames(m_window->fileTableModel),
                 (QStringList{"A001-1.jpg", "A001.jpg", "A002-1.jpg", "A002-2.jpg", "A002.jpg"}));
        QCOMPARE(QImage(dir() + "/A002-1.jpg").size(), QSize(20, 30));
        QCOMPARE(m_window->currentFilePath, dir() + "/A002-1.jpg");
    }

    // 标记空白页 over a folder of 300 pages, 6 pages of thumbnails: every blank page found is checked
    // in the file list at once, not only those on the page of thumbnails shown, so deleting the
    // checked pages then deletes all the blank ones and nothing else.
    void blankPageMarkingChecksEveryBlankPageInTheList()
    {
        using namespace ThumbnailPages;
        const QString folder = m_data.filePath("blank300");
        QStringList blank;
        QStringList typed;
        for (int i = 0; i < 300; ++i) {
            const bool isBlank = i % 9 == 4 || i >= 298;
            const Kind kind = !isBlank ? Text : i % 2 ? White : LightNoise;
            const QString path = save(folder, QStringLiteral("%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')),
                                      pageOf(kind, {248, 351}, i));
            (isBlank ? blank : typed) << path;
        }
        QCOMPARE(blank.size(), 35);
        QFileSystemModel *model = m_window->folderModel;
        const QModelIndex parent = model->index(m_data.path());
        if (model->canFetchMore(parent))
            model->fetchMore(parent);
        QTRY_VERIFY(model->index(folder).isValid());
        ui()->tv_folder->setCurrentIndex(model->index(folder));
        QCOMPARE(m_window->fileTableModel->rowCount(), 300);
        ui()->btn_file_view->click();
        ImageViewDlg *viewer = m_window->imageViewDlg;
        QCOMPARE(viewer->pageInfoLabel()->text(), QStringLiteral("1/6"));

        m_prompter->clear();
        m_prompter->answerProgress(false);
        viewer->blankPageButton()->click();
        QCOMPARE(m_prompter->prompts().last().text, QStringLiteral("检测到 35 个空白页，已自动勾选"));
        QStringList checked = m_window->fileTableModel->getCheckedFilePaths();
        checked.sort();
        QCOMPARE(checked, blank);
        QCOMPARE(m_window->fileTableModel->getCheckedFiles().size(), 35);

        m_prompter->answerQuestion(QMessageBox::Ok);
        m_window->deleteCheckedFiles();
        QStringList left;
        for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
            left << folder + "/" + name;
        QCOMPARE(left, typed);
        QCOMPARE(m_prompter->unanswered(), 0);
        ui()->btn_file_view->click();
    }
};

QTEST_MAIN(TestMainWindowImageTools)
#include "tst_mainwindow_imagetools.moc"
