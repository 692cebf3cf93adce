// The "Page setup" dialog on the page item of a real page scene: the paper list and the sizes a
// format shows, what Apply and OK write and show back, Cancel, the margin fields, the height
// options, and the page item's "Edit" entry that opens the dialog.
#include "pagedesignintf.h"
#include "pageeditor.h"
#include "pageitemdesignintf.h"
#include "panelfixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

using PanelFixtures::child;
using Tabulon::PageEditor;
using Tabulon::PageItemDesignIntf;

namespace {

// Finds the spin box by its object name on each call, so callers read what the dialog shows at
// that moment. The paper fields are in millimetres, while the page keeps tenths of one: 210.0 here
// stands beside 2100.0 on the page.
double field(QWidget *dialog, const char *name) { return child<QDoubleSpinBox>(dialog, name)->value(); }
// Goes through setValue(), so the spin box's own range and decimals apply to the value just as
// they do to typed input.
void setField(QWidget *dialog, const char *name, double value)
{
    child<QDoubleSpinBox>(dialog, name)->setValue(value);
}
// Selects by visible text. findText() gives -1 for an unknown name, which would clear the
// selection, so the spelling must match the paper list. Choosing the entry that is already current
// emits no change signal.
void chooseFormat(QWidget *dialog, const QString &format)
{
    auto *combo = child<QComboBox>(dialog, "format");
    combo->setCurrentIndex(combo->findText(format));
}
// click() runs the connected slots before it returns, so the outcome can be checked on the next
// line. The box must hold the button asked for, since button() returns null otherwise.
void press(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    child<QDialogButtonBox>(dialog, "buttonBox")->button(which)->click();
}

// Reads the entries in display order, which lets a test compare order and content in one step.
QStringList comboTexts(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

// Each test gets a new scene from init() and opens the dialog on its page item. Dialogs are locals
// of the test function, so they are gone before cleanup() destroys the scene whose page they edit.
class PageEditorTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Tabulon::PageDesignIntf> m_scene;
    // The pointer is fetched from the scene on each call and must not be kept past cleanup(),
    // which drops that scene.
    PageItemDesignIntf *page() const { return m_scene->pageItem(); }

private slots:
    void init() { m_scene = std::make_unique<Tabulon::PageDesignIntf>(); }
    void cleanup() { m_scene.reset(); }

    // The values are set on the page before the dialog is built, as the constructor is what loads
    // them. The four margins all differ, so two swapped fields would fail the comparison.
    void formShowsThePage()
    {
        page()->setTopMargin(7);
        page()->setLeftMargin(8);
        page()->setRightMargin(9);
        page()->setBottomMargin(11);
        page()->setDropPrinterMargins(true);
        page()->setFullPage(true);
        page()->setExtendedHeight(1234);
        PageEditor dialog(nullptr, page());
        QCOMPARE(dialog.objectName(), QStringLiteral("Tabulon__PageEditor"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Page setup"));
        auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
        QCOMPARE(tabs->currentIndex(), 0);
        // Joining the three captions checks their order as well: "Paper", "Margins", "Other". The
        // height test relies on the last one having index 2.
        QCOMPARE(tabs->tabText(0) + tabs->tabText(1) + tabs->tabText(2), QStringLiteral("PaperMarginsOther"));
        QCOMPARE(child<QComboBox>(&dialog, "format")->currentText(), QStringLiteral("A4"));
        QCOMPARE(field(&dialog, "width"), 210.0);
        QCOMPARE(field(&dialog, "height"), 297.0);
        QCOMPARE(child<QDoubleSpinBox>(&dialog, "width")->suffix(), QStringLiteral(" mm"));
        QVERIFY(child<QRadioButton>(&dialog, "portrait")->isChecked());
        QCOMPARE(QList<double>({field(&dialog, "marginTop"), field(&dialog, "marginLeft"),
                                field(&dialog, "marginRight"), field(&dialog, "marginBottom")}),
                 QList<double>({7, 8, 9, 11}));
        QVERIFY(child<QCheckBox>(&dialog, "dropPrinterMargins")->isChecked());
        QVERIFY(child<QCheckBox>(&dialog, "fullPage")->isChecked());
        QCOMPARE(field(&dialog, "extendedHeight"), 1234.0);
    }

    // The paper list holds the page's paper sizes in value order and ends at "Custom": the
    // enumeration's end mark is no paper of its own.
    void paperListLeavesOutTheEndMark()
    {
        PageEditor dialog(nullptr, page());
        auto *combo = child<QComboBox>(&dialog, "format");
        const QStringList expected{"A4", "B5", "Letter", "Legal", "Executive", "A0", "A1", "A2", "A3",
                                   "A5", "A6", "A7", "A8", "A9", "B0", "B1", "B10", "B2", "B3", "B4",
                                   "B6", "B7", "B8", "B9", "C5E", "Comm10E", "DLE", "Folio", "Ledger",
                                   "Tabloid", "Custom"};
        QCOMPARE(comboTexts(combo), expected);
        // Choosing the last entry and applying stores a custom page, never a value past it.
        combo->setCurrentIndex(combo->count() - 1);
        press(&dialog, QDialogButtonBox::Apply);
        QCOMPARE(page()->pageSize(), PageItemDesignIntf::Custom);
        // Custom takes over the size shown, here the A4 width of the untouched page: 210.0 mm is
        // stored as 2100.
        QCOMPARE(page()->width(), 2100.0);
    }

    // Sizes are portrait millimetres. Letter is 8.5 by 11 inches, so 8.5 * 25.4 = 215.9 and 11 *
    // 25.4 = 279.4.
    void aFormatShowsItsSize_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("A4") << "A4" << 210.0 << 297.0;
        QTest::newRow("A3") << "A3" << 297.0 << 420.0;
        QTest::newRow("A5") << "A5" << 148.0 << 210.0;
        QTest::newRow("Letter") << "Letter" << 215.9 << 279.4;
    }
    void aFormatShowsItsSize()
    {
        QFETCH(QString, format);
        QFETCH(double, width);
        QFETCH(double, height);
        // A new page is A4. Starting from B5 makes the "A4" row a real change of the combo box;
        // otherwise no change signal would come and the row would only see the initial values.
        page()->setPageSize(PageItemDesignIntf::B5);
        PageEditor dialog(nullptr, page());
        chooseFormat(&dialog, format);
        QCOMPARE(field(&dialog, "width"), width);
        QCOMPARE(field(&dialog, "height"), height);
    }

    // Picking A3 gives 297 by 420, the width is then overwritten with 123.4, and "Custom" must
    // leave both numbers alone. OK stores them as 1234 by 4200, so the typed width and the height
    // left from A3 both survive.
    void customKeepsTheSizeShown()
    {
        PageEditor dialog(nullptr, page());
        chooseFormat(&dialog, "A3");
        setField(&dialog, "width", 123.4);
        chooseFormat(&dialog, "Custom");
        QCOMPARE(field(&dialog, "width"), 123.4);
        QCOMPARE(field(&dialog, "height"), 420.0);
        press(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(page()->pageSize(), PageItemDesignIntf::Custom);
        QCOMPARE(page()->width(), 1234.0);
        QCOMPARE(page()->height(), 4200.0);
    }

    // What was typed is not what the fields show after Apply: the page's own size is.
    void applyShowsTheSizeThePageTook()
    {
        PageEditor dialog(nullptr, page());
        // Shown so that the visibility check after Apply means something: Apply has to write the
        // page without closing the dialog.
        dialog.show();
        child<QRadioButton>(&dialog, "landscape")->setChecked(true);
        press(&dialog, QDialogButtonBox::Apply);
        QVERIFY(dialog.isVisible());
        QCOMPARE(page()->pageOrientation(), PageItemDesignIntf::Landscape);
        QCOMPARE(page()->pageSize(), PageItemDesignIntf::A4);
        // Only the orientation was changed by hand. The page turns A4 from 210 by 297 to 297 by
        // 210, and the fields must be reloaded from it.
        QCOMPARE(field(&dialog, "width"), 297.0);
        QCOMPARE(field(&dialog, "height"), 210.0);
        QCOMPARE(page()->width(), 2970.0);
        // The edit counts as a change of the page, so closing the designer asks to save it.
        QVERIFY(m_scene->hasChanges());
    }

    // A landscape page given another format takes that paper turned the same way, and stays a
    // named format rather than a custom one.
    void aFormatOnALandscapePageKeepsTheOrientation()
    {
        page()->setPageOrientation(PageItemDesignIntf::Landscape);
        PageEditor dialog(nullptr, page());
        QVERIFY(child<QRadioButton>(&dialog, "landscape")->isChecked());
        chooseFormat(&dialog, "A3");
        // The fields are already turned before Apply: A3 is 297 by 420 upright, so a landscape
        // page shows 420 by 297.
        QCOMPARE(field(&dialog, "width"), 420.0);
        QCOMPARE(field(&dialog, "height"), 297.0);
        press(&dialog, QDialogButtonBox::Apply);
        QCOMPARE(page()->pageSize(), PageItemDesignIntf::A3);
        QCOMPARE(page()->pageOrientation(), PageItemDesignIntf::Landscape);
        QCOMPARE(QSizeF(page()->width(), page()->height()), QSizeF(4200, 2970));
    }

    void cancelLeavesThePage()
    {
        // The margin is read before the dialog opens, so the test does not depend on the page's
        // default value.
        const int margin = page()->topMargin();
        PageEditor dialog(nullptr, page());
        chooseFormat(&dialog, "A3");
        setField(&dialog, "marginTop", 20);
        child<QCheckBox>(&dialog, "endlessHeight")->setChecked(true);
        press(&dialog, QDialogButtonBox::Cancel);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(page()->pageSize(), PageItemDesignIntf::A4);
        QCOMPARE(page()->topMargin(), margin);
        QVERIFY(!page()->endlessHeight());
        // Besides keeping the old values, Cancel must not mark the scene as changed.
        QVERIFY(!m_scene->hasChanges());
    }

    // Two steps lead to the stored number: the field limits the value to 0 to 99.99, then the page
    // takes the whole part. So 12.7 gives 12 and not 13, 250 becomes 99.99 and then 99, and -5
    // becomes 0.
    void marginsAreBoundedAndTruncated_data()
    {
        QTest::addColumn<double>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("fraction dropped") << 12.7 << 12;
        QTest::newRow("below one") << 0.99 << 0;
        QTest::newRow("upper bound") << 99.99 << 99;
        QTest::newRow("above the bound") << 250.0 << 99;
        QTest::newRow("negative") << -5.0 << 0;
    }
    void marginsAreBoundedAndTruncated()
    {
        QFETCH(double, typed);
        QFETCH(int, stored);
        PageEditor dialog(nullptr, page());
        for (const char *name : {"marginTop", "marginLeft", "marginRight", "marginBottom"})
            setField(&dialog, name, typed);
        // The extended height is cut to a whole number in the same way, 1500.8 to 1500, but its
        // field accepts values far above the margins' bound.
        setField(&dialog, "extendedHeight", 1500.8);
        press(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(QList<int>({page()->topMargin(), page()->leftMargin(), page()->rightMargin(),
                             page()->bottomMargin()}),
                 QList<int>({stored, stored, stored, stored}));
        QCOMPARE(page()->extendedHeight(), 1500);
    }

    void endlessHeightEnablesTheExtendedHeight()
    {
        PageEditor dialog(nullptr, page());
        dialog.show();
        // The check box sits on the third tab, which has to be the current one for its widgets to
        // be visible and take mouse clicks.
        child<QTabWidget>(&dialog, "tabWidget")->setCurrentIndex(2);
        auto *endless = child<QCheckBox>(&dialog, "endlessHeight");
        auto *extended = child<QDoubleSpinBox>(&dialog, "extendedHeight");
        QVERIFY(!endless->isChecked());
        QVERIFY(!extended->isEnabled());
        // The click goes near the left edge at half height, where the check indicator is. The
        // middle of a wide check box can lie beyond its label and miss.
        QTest::mouseClick(endless, Qt::LeftButton, {}, QPoint(5, endless->height() / 2));
        QVERIFY(endless->isChecked());
        QVERIFY(extended->isEnabled());
        QTest::mouseClick(endless, Qt::LeftButton, {}, QPoint(5, endless->height() / 2));
        QVERIFY(!extended->isEnabled());
        // The two mouse clicks switched the option on and off again, so this third one leaves it
        // on for OK to store.
        endless->click();
        child<QCheckBox>(&dialog, "dropPrinterMargins")->setChecked(true);
        child<QCheckBox>(&dialog, "fullPage")->setChecked(true);
        press(&dialog, QDialogButtonBox::Ok);
        QVERIFY(page()->endlessHeight());
        QVERIFY(page()->dropPrinterMargins());
        QVERIFY(page()->fullPage());
        // Reopened, the field follows the stored option.
        PageEditor again(nullptr, page());
        QVERIFY(child<QDoubleSpinBox>(&again, "extendedHeight")->isEnabled());
    }

    // An inch page is shown and written in millimetres alike, so OK alone keeps its size.
    void anInchPageKeepsItsSize()
    {
        // The unit is changed before the dialog is built. If the fields were loaded in one unit
        // and written in another, OK without an edit would already alter the size.
        page()->setUnitType(Tabulon::BaseDesignIntf::Inches);
        PageEditor dialog(nullptr, page());
        QCOMPARE(field(&dialog, "width"), 210.0);
        press(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(QSizeF(page()->width(), page()->height()), QSizeF(2100, 2970));
        QCOMPARE(page()->pageSize(), PageItemDesignIntf::A4);
    }

    // The page item's "Edit" entry runs the dialog modally on that page.
    void editEntryOpensTheDialog()
    {
        // The page item is selected before its menu is built, as it would be after a click on it.
        page()->setSelected(true);
        QMenu menu;
        page()->buildContextMenu(&menu);
        QAction *edit = PanelFixtures::menuEntry(&menu, QStringLiteral("Edit"));
        QVERIFY(edit);
        QString opened;
        // Must be registered before the action runs: the modal dialog keeps control until it is
        // closed, so the callback is what presses OK. If no dialog appeared, the name would stay
        // empty and the comparison below would fail.
        PanelFixtures::onNextModal([&opened](QWidget *modal) {
            opened = modal->objectName();
            chooseFormat(modal, "A5");
            press(modal, QDialogButtonBox::Ok);
        });
        page()->performContextMenuAction(edit);
        QCOMPARE(opened, QStringLiteral("Tabulon__PageEditor"));
        QCOMPARE(page()->pageSize(), PageItemDesignIntf::A5);
        // A5 is 148 by 210 mm, stored in tenths.
        QCOMPARE(QSizeF(page()->width(), page()->height()), QSizeF(1480, 2100));
    }
};

// The test class carries Q_OBJECT inside a .cpp file, so the moc output has to be included after
// its definition.
QTEST_MAIN(PageEditorTest)
#include "tst_pageeditor.moc"
