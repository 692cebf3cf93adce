/*
 * Gives five bands their titles and colours and makes them known to the rest of the program by
 * type key. The constants at the top register the classes during static initialisation, and the
 * constructors then hand type, key, title and marker colour to BandDesignIntf. The page footer
 * does more: it offers two print rules in its context menu and passes the user's choice to the
 * design page.
 */
#include "pagebands.h"

#include "pagedesignintf.h"
#include "tabulonconstants.h"

#include <QAction>
#include <QMenu>

namespace Tabulon {

namespace {

// These constants matter for their initialisers, whose side effect is the registration; their
// values are not used here. A new band class in this group needs its own line.
const bool pageHeaderRegistered = registerBandType<PageHeader>(TypeKey::PageHeader, "Page Header");
const bool pageFooterRegistered = registerBandType<PageFooter>(TypeKey::PageFooter, "Page Footer");
const bool reportHeaderRegistered =
    registerBandType<ReportHeader>(TypeKey::ReportHeader, "Report Header");
const bool reportFooterRegistered =
    registerBandType<ReportFooter>(TypeKey::ReportFooter, "Report Footer");
const bool tearOffRegistered = registerBandType<TearOffBand>(TypeKey::TearOffBand, "Tear-off Band");

// The first text is shown to the user and compared again in handleContextMenuAction; the second
// must be the exact Q_PROPERTY name.
const std::initializer_list<BandMenuRule> pageFooterRules = {
    {"Print on first page", "printOnFirstPage"}, {"Print on last page", "printOnLastPage"}};

const QColor pageBandColor(246, 120, 12);
const QColor reportBandColor(152, 69, 167);
const QColor tearOffColor(200, 200, 200);

} // namespace

// The enum value has to be qualified, because inside this class plain PageHeader names the class
// itself.
PageHeader::PageHeader(QObject *owner, QGraphicsItem *parent)
    : BandDesignIntf(BandDesignIntf::PageHeader, QString::fromLatin1(TypeKey::PageHeader), owner, parent)
{
    setBandTypeText(tr("Page Header"));
    // Called from a constructor, bandColor() resolves to this class's version, even if a subclass
    // overrides it.
    setMarkerColor(bandColor());
}

// The new band starts from the class defaults; no settings are copied from this one.
BaseDesignIntf *PageHeader::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new PageHeader(owner, parent);
}

QColor PageHeader::bandColor() const
{
    return pageBandColor;
}

PageFooter::PageFooter(QObject *owner, QGraphicsItem *parent)
    : BandDesignIntf(BandDesignIntf::PageFooter, QString::fromLatin1(TypeKey::PageFooter), owner, parent)
{
    setBandTypeText(tr("Page Footer"));
    setMarkerColor(bandColor());
    setAutoHeight(false);
}

BaseDesignIntf *PageFooter::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new PageFooter(owner, parent);
}

QColor PageFooter::bandColor() const
{
    return pageBandColor;
}

void PageFooter::setPrintOnFirstPage(bool value)
{
    if (value == m_printOnFirstPage)
        return;
    m_printOnFirstPage = value;
    update();
    // The early return leaves only real changes, so the old value of the bool must be !value.
    notifyPropertyChanged(QStringLiteral("printOnFirstPage"), !value, value);
}

void PageFooter::setPrintOnLastPage(bool value)
{
    if (value == m_printOnLastPage)
        return;
    m_printOnLastPage = value;
    update();
    notifyPropertyChanged(QStringLiteral("printOnLastPage"), !value, value);
}

void PageFooter::addContextMenuActions(QMenu *menu)
{
    addBandRuleEntries(this, menu, "Tabulon::PageFooter", pageFooterRules);
}

void PageFooter::handleContextMenuAction(QAction *action)
{
    // An action is recognised by its translated text, so these strings must stay equal to those in
    // pageFooterRules. The change goes through the page, by property name, to the selection;
    // without a page the two entries do nothing.
    if (PageDesignIntf *designPage = page()) {
        if (action->text() == tr("Print on first page"))
            designPage->setPropertyOfSelection("printOnFirstPage", action->isChecked());
        if (action->text() == tr("Print on last page"))
            designPage->setPropertyOfSelection("printOnLastPage", action->isChecked());
    }
    // The base class gets the action in either case, so the inherited entries keep working.
    BandDesignIntf::handleContextMenuAction(action);
}

ReportHeader::ReportHeader(QObject *owner, QGraphicsItem *parent)
    : BandDesignIntf(BandDesignIntf::ReportHeader, QString::fromLatin1(TypeKey::ReportHeader), owner, parent)
{
    setBandTypeText(tr("Report Header"));
    setMarkerColor(bandColor());
}

BaseDesignIntf *ReportHeader::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new ReportHeader(owner, parent);
}

QColor ReportHeader::bandColor() const
{
    return reportBandColor;
}

ReportFooter::ReportFooter(QObject *owner, QGraphicsItem *parent)
    : BandDesignIntf(BandDesignIntf::ReportFooter, QString::fromLatin1(TypeKey::ReportFooter), owner, parent)
{
    setBandTypeText(tr("Report Footer"));
    setMarkerColor(bandColor());
}

BaseDesignIntf *ReportFooter::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new ReportFooter(owner, parent);
}

QColor ReportFooter::bandColor() const
{
    return reportBandColor;
}

TearOffBand::TearOffBand(QObject *owner, QGraphicsItem *parent)
    : BandDesignIntf(BandDesignIntf::TearOffBand, QString::fromLatin1(TypeKey::TearOffBand), owner, parent)
{
    setBandTypeText(tr("Tear-off Band"));
    setMarkerColor(bandColor());
}

BaseDesignIntf *TearOffBand::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new TearOffBand(owner, parent);
}

QColor TearOffBand::bandColor() const
{
    return tearOffColor;
}

} // namespace Tabulon
