/*
 * Makes six band types available to the program and gives each its identity, colour and way of
 * creating a sibling. Registration runs while the program's static objects are set up; later,
 * constructors pass the band type and type key to the base and set the marker colour. The data,
 * data header and data footer bands also extend the context menu from rule tables: one method adds
 * a table's entries and its partner applies the chosen one, so both must use the same table and
 * translation context. The sub-detail bands define no menu entries of their own here.
 */
#include "databands.h"

#include "tabulonconstants.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace Tabulon {

namespace {

// The constants exist so that their initialisers run the registration. Initialisation order
// between source files is not fixed, so registerBandType must work before other files' static
// objects are ready. In a static library, the linker may drop this object file if nothing else
// refers to it, and the registrations would go with it.
const bool dataRegistered = registerBandType<DataBand>(TypeKey::Data, "Data");
const bool dataHeaderRegistered =
    registerBandType<DataHeaderBand>(TypeKey::DataHeader, "DataHeader");
const bool dataFooterRegistered =
    registerBandType<DataFooterBand>(TypeKey::DataFooter, "DataFooter");
const bool subDetailRegistered = registerBandType<SubDetailBand>(TypeKey::SubDetail, "SubDetail");
const bool subDetailHeaderRegistered =
    registerBandType<SubDetailHeaderBand>(TypeKey::SubDetailHeader, "SubDetailHeader");
const bool subDetailFooterRegistered =
    registerBandType<SubDetailFooterBand>(TypeKey::SubDetailFooter, "SubDetailFooter");

// Each rule pairs a menu text with the name of a property declared on the band. The names are
// plain strings, so renaming a property in the header without changing it here still compiles.
// QT_TRANSLATE_NOOP only marks the text for extraction and leaves it untranslated; the lookup
// needs the same context string that is passed along with the table.
const std::initializer_list<BandMenuRule> dataBandRules = {
    {QT_TRANSLATE_NOOP("Tabulon::DataBand", "Use alternate background color"), "useAlternateBackgroundColor"},
    {QT_TRANSLATE_NOOP("Tabulon::DataBand", "Keep footer together"), "keepFooterTogether"},
    {QT_TRANSLATE_NOOP("Tabulon::DataBand", "Keep subdetail together"), "keepSubdetailTogether"},
    {QT_TRANSLATE_NOOP("Tabulon::DataBand", "Slice last row"), "sliceLastRow"},
    {QT_TRANSLATE_NOOP("Tabulon::DataBand", "Start from new page"), "startFromNewPage"},
    {QT_TRANSLATE_NOOP("Tabulon::DataBand", "Start new page"), "startNewPage"}};
// All three names are boolean properties of DataHeaderBand. Its column count and fill direction
// are not on/off settings and have no entry.
const std::initializer_list<BandMenuRule> dataHeaderRules = {
    {QT_TRANSLATE_NOOP("Tabulon::DataHeaderBand", "Reprint on each page"), "reprintOnEachPage"},
    {QT_TRANSLATE_NOOP("Tabulon::DataHeaderBand", "Repeat on each row"), "repeatOnEachRow"},
    {QT_TRANSLATE_NOOP("Tabulon::DataHeaderBand", "Print always"), "printAlways"}};
const std::initializer_list<BandMenuRule> dataFooterRules = {
    {QT_TRANSLATE_NOOP("Tabulon::DataFooterBand", "Print always"), "printAlways"}};

} // namespace

DataBand::DataBand(QObject *owner, QGraphicsItem *parent)
    : DataBandDesignIntf(BandDesignIntf::Data, QString::fromLatin1(TypeKey::Data), owner, parent)
{
    setBandTypeText(tr("Data"));
    // A virtual call inside a constructor reaches this class's own bandColor(), not an override in
    // a class derived from it. Such a class would have to set its marker colour again in its own
    // constructor.
    setMarkerColor(bandColor());
    setPositionFixed(false);
}

// Creates a new band of the same class with constructor defaults; the property values of this band
// are not copied here.
BaseDesignIntf *DataBand::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new DataBand(owner, parent);
}

QColor DataBand::bandColor() const
{
    return Qt::darkGreen;
}

void DataBand::addContextMenuActions(QMenu *menu)
{
    // The call names BandDesignIntf although the direct base is DataBandDesignIntf, so an override
    // added in DataBandDesignIntf would be bypassed.
    BandDesignIntf::addContextMenuActions(menu);
    addBandRuleEntries(this, menu, "Tabulon::DataBand", dataBandRules);
}

void DataBand::handleContextMenuAction(QAction *action)
{
    BandDesignIntf::handleContextMenuAction(action);
    // Runs for every action, including those the base has just dealt with, because the base call
    // reports nothing back. The table lookup therefore also meets actions that are not in it.
    applyBandRuleEntry(this, action, "Tabulon::DataBand", dataBandRules);
}

DataHeaderBand::DataHeaderBand(QObject *owner, QGraphicsItem *parent)
    : BandDesignIntf(BandDesignIntf::DataHeader, QString::fromLatin1(TypeKey::DataHeader), owner, parent)
{
    setBandTypeText(tr("DataHeader"));
    setMarkerColor(bandColor());
}

BaseDesignIntf *DataHeaderBand::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new DataHeaderBand(owner, parent);
}

QColor DataHeaderBand::bandColor() const
{
    // The data, header and footer bands each return this colour separately, so changing the
    // group's colour means changing three methods.
    return Qt::darkGreen;
}

void DataHeaderBand::addContextMenuActions(QMenu *menu)
{
    BandDesignIntf::addContextMenuActions(menu);
    addBandRuleEntries(this, menu, "Tabulon::DataHeaderBand", dataHeaderRules);
}

void DataHeaderBand::handleContextMenuAction(QAction *action)
{
    BandDesignIntf::handleContextMenuAction(action);
    applyBandRuleEntry(this, action, "Tabulon::DataHeaderBand", dataHeaderRules);
}

DataFooterBand::DataFooterBand(QObject *owner, QGraphicsItem *parent)
    : BandDesignIntf(BandDesignIntf::DataFooter, QString::fromLatin1(TypeKey::DataFooter), owner, parent)
{
    setBandTypeText(tr("DataFooter"));
    setMarkerColor(bandColor());
}

BaseDesignIntf *DataFooterBand::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new DataFooterBand(owner, parent);
}

QColor DataFooterBand::bandColor() const
{
    return Qt::darkGreen;
}

void DataFooterBand::addContextMenuActions(QMenu *menu)
{
    BandDesignIntf::addContextMenuActions(menu);
    addBandRuleEntries(this, menu, "Tabulon::DataFooterBand", dataFooterRules);
}

void DataFooterBand::handleContextMenuAction(QAction *action)
{
    BandDesignIntf::handleContextMenuAction(action);
    applyBandRuleEntry(this, action, "Tabulon::DataFooterBand", dataFooterRules);
}

// The enumerator has the same name as this class; the BandDesignIntf:: prefix selects the
// enumerator, while the bare name here would mean the class.
SubDetailBand::SubDetailBand(QObject *owner, QGraphicsItem *parent)
    : DataBandDesignIntf(BandDesignIntf::SubDetailBand, QString::fromLatin1(TypeKey::SubDetail), owner, parent)
{
    setBandTypeText(tr("SubDetail"));
    setMarkerColor(bandColor());
    setPositionFixed(false);
}

BaseDesignIntf *SubDetailBand::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new SubDetailBand(owner, parent);
}

QColor SubDetailBand::bandColor() const
{
    // One constant serves the sub-detail band, its header and its footer, so a change to it
    // recolours all three.
    return subDetailBandColor;
}

SubDetailHeaderBand::SubDetailHeaderBand(QObject *owner, QGraphicsItem *parent)
    : BandDesignIntf(BandDesignIntf::SubDetailHeader, QString::fromLatin1(TypeKey::SubDetailHeader), owner,
                     parent)
{
    setBandTypeText(tr("SubDetailHeader"));
    setMarkerColor(bandColor());
}

BaseDesignIntf *SubDetailHeaderBand::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new SubDetailHeaderBand(owner, parent);
}

QColor SubDetailHeaderBand::bandColor() const
{
    return subDetailBandColor;
}

SubDetailFooterBand::SubDetailFooterBand(QObject *owner, QGraphicsItem *parent)
    : BandDesignIntf(BandDesignIntf::SubDetailFooter, QString::fromLatin1(TypeKey::SubDetailFooter), owner,
                     parent)
{
    setMarkerColor(bandColor());
}

BaseDesignIntf *SubDetailFooterBand::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new SubDetailFooterBand(owner, parent);
}

QColor SubDetailFooterBand::bandColor() const
{
    return subDetailBandColor;
}

} // namespace Tabulon
