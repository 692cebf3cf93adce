// The report library's about box, as the design window runs it: its tabs, version and Close.
#include "../designer/designerfixtures.h"
#include "aboutdialog.h"
#include "panelfixtures.h"
#include "reportdesignwindow.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>

using PanelFixtures::child;

// Two checks of one dialog: the first builds the box directly and reads its widgets, the second
// lets a design window run it and looks at it from inside its modal loop. For the second, the
// answer must be queued before the window's slot is called, because the slot does not return until
// the box is closed.
class AboutDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void theBoxShowsTheLibrary()
    {
        Tabulon::AboutDialog about;
        QCOMPARE(about.objectName(), QStringLiteral("Tabulon__AboutDialog"));
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        auto *tabs = child<QTabWidget>(&about, "tabWidget");
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Tabulon"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Author"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("License"));
        for (QTextBrowser *page : tabs->findChildren<QTextBrowser *>()) {
            QVERIFY(page->isReadOnly());
            QVERIFY(!page->toPlainText().isEmpty());
        }
        QCOMPARE(child<QLabel>(&about, "lblVersion")->text(),
                 QStringLiteral("Version %1").arg(QStringLiteral(VORN_VERSION)));
    }

    void theDesignWindowRunsItModally()
    {
        DesignerFixtures::TestReport report;
        QSettings settings(QStringLiteral("Tabulon"), QStringLiteral("abouttest"));
        Tabulon::ReportDesignWindow window(&report, nullptr, &settings);
        QString shown;
        // This runs inside the box's own event loop, so it only records what it sees and leaves
        // the comparison until the slot has returned. If no modal dialog comes up, shown stays
        // empty and the comparison fails.
        PanelFixtures::onNextModal([&shown, &window](QWidget *modal) {
            shown = modal->objectName() + (modal->parentWidget() == &window ? " over the window" : "");
            child<QPushButton>(modal, "pushButton")->click();
        });
        window.slotShowAbout();
        QCOMPARE(shown, QStringLiteral("Tabulon__AboutDialog over the window"));
    }
};

PANEL_TEST_MAIN_WITH_OWN_CONFIG(AboutDialogTest)

#include "tst_aboutdialog.moc"
