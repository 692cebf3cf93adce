/*
 * Builds the toolbars that format the selected items and passes what the user picks to
 * ReportDesignWidget. The alignment bar is a plain list of one-shot commands. The borders, font
 * and text-alignment bars work in two directions: they show the values of an item, and they send a
 * change made on the bar to the design widget. The ignoreSlots() guard separates the two, so that
 * filling the buttons from an item isn't taken for a user edit. The borders logic sits in a base
 * class whose slots touch only the buttons; the designer subclass overrides them to reach the
 * report.
 */
#include "designeritemtoolbars.h"

#include "bordereditor.h"
#include "reportdesignwidget.h"

#include <QAction>
#include <QDialog>

namespace Tabulon {

// ---- z order, alignment and sizes ----

ItemsAlignmentEditorWidget::ItemsAlignmentEditorWidget(ReportDesignWidget *reportEditor,
                                                       const QString &title, QWidget *parent)
    : QToolBar(title, parent), m_reportEditor(reportEditor)
{
    struct Entry
    {
        const char *text;
        const char *icon;
        void (ItemsAlignmentEditorWidget::*slot)();
    };
    // The order of the rows is the order of the buttons on the bar. QT_TR_NOOP only marks a text
    // for the translation tools; the lookup happens in tr() below, so a text added without the
    // macro would not be collected for translation.
    const Entry entries[] = {
        {QT_TR_NOOP("Bring to top"), "bringToTop", &ItemsAlignmentEditorWidget::slotBringToFront},
        {QT_TR_NOOP("Send to back"), "sendToBack", &ItemsAlignmentEditorWidget::slotSendToBack},
        {QT_TR_NOOP("Align to left"), "alignToLeft", &ItemsAlignmentEditorWidget::slotAlignToLeft},
        {QT_TR_NOOP("Align to right"), "alignToRight", &ItemsAlignmentEditorWidget::slotAlignToRight},
        {QT_TR_NOOP("Align to vertical center"), "alignToVCenter",
         &ItemsAlignmentEditorWidget::slotAlignToVCenter},
        {QT_TR_NOOP("Align to top"), "alignToTop", &ItemsAlignmentEditorWidget::slotAlignToTop},
        {QT_TR_NOOP("Align to bottom"), "alignToBottom", &ItemsAlignmentEditorWidget::slotAlignToBottom},
        {QT_TR_NOOP("Align to horizontal center"), "alignToHCenter",
         &ItemsAlignmentEditorWidget::slotAlignToHCenter},
        {QT_TR_NOOP("Set same height"), "sameHeight", &ItemsAlignmentEditorWidget::slotSameHeight},
        {QT_TR_NOOP("Set same width"), "sameWidth", &ItemsAlignmentEditorWidget::slotSameWidth},
    };
    for (const Entry &entry : entries) {
        auto *action = new QAction(tr(entry.text), this);
        // The icon field is the last part of a resource path: "sameWidth" becomes
        // ":/report/images/sameWidth".
        action->setIcon(QIcon(QStringLiteral(":/report/images/") + QLatin1String(entry.icon)));
        // triggered carries a bool, but the slots take no arguments, which Qt allows by dropping
        // the extra one.
        connect(action, &QAction::triggered, this, entry.slot);
        addAction(action);
    }
}

// This slot and those after it pass no items along; which objects are affected is up to the design
// widget.
void ItemsAlignmentEditorWidget::slotBringToFront() { m_reportEditor->bringToFront(); }
void ItemsAlignmentEditorWidget::slotSendToBack() { m_reportEditor->sendToBack(); }
void ItemsAlignmentEditorWidget::slotAlignToLeft() { m_reportEditor->alignToLeft(); }
void ItemsAlignmentEditorWidget::slotAlignToRight() { m_reportEditor->alignToRight(); }
void ItemsAlignmentEditorWidget::slotAlignToVCenter() { m_reportEditor->alignToVCenter(); }
void ItemsAlignmentEditorWidget::slotAlignToTop() { m_reportEditor->alignToTop(); }
void ItemsAlignmentEditorWidget::slotAlignToBottom() { m_reportEditor->alignToBottom(); }
void ItemsAlignmentEditorWidget::slotAlignToHCenter() { m_reportEditor->alignToHCenter(); }
void ItemsAlignmentEditorWidget::slotSameHeight() { m_reportEditor->sameHeight(); }
void ItemsAlignmentEditorWidget::slotSameWidth() { m_reportEditor->sameWidth(); }

// ---- borders ----

namespace {

// Creates an action owned by the bar and appends it, so the order of the calls is the order of the
// buttons. A checkable action keeps an on/off state; the others just fire.
QAction *borderAction(QToolBar *bar, const QString &text, const char *icon, bool checkable)
{
    auto *action = new QAction(text, bar);
    action->setIcon(QIcon(QStringLiteral(":/report/images/") + QLatin1String(icon)));
    action->setCheckable(checkable);
    bar->addAction(action);
    return action;
}

// The side bits of a "borders" value, stored as the flags type or as a plain number.
int borderBits(const QVariant &value)
{
    // The flags type is unpacked by its exact meta type first, so the result doesn't depend on
    // QVariant knowing how to convert it to int.
    if (value.userType() == qMetaTypeId<BaseDesignIntf::BorderLines>())
        return int(value.value<BaseDesignIntf::BorderLines>());
    // toInt() gives 0 for a value it can't convert, which reads as no sides.
    return value.toInt();
}

} // namespace

ItemsBordersEditorWidget::ItemsBordersEditorWidget(const QString &title, QWidget *parent)
    : ItemEditorWidget(title, parent)
{
    m_topLineAction = borderAction(this, tr("Top line"), "topLine", true);
    m_bottomLineAction = borderAction(this, tr("Bottom line"), "bottomLine", true);
    m_leftLineAction = borderAction(this, tr("Left line"), "leftLine", true);
    m_rightLineAction = borderAction(this, tr("Right line"), "rightLine", true);
    // The sides use toggled, which fires on setChecked() too, not just on a click; that is why
    // showBorders() needs its guard. The slots are virtual, so a click reaches the subclass
    // override although the connection is made here.
    for (QAction *side : {m_topLineAction, m_bottomLineAction, m_leftLineAction, m_rightLineAction})
        connect(side, &QAction::toggled, this, &ItemsBordersEditorWidget::buttonClicked);
    addSeparator();
    m_noLinesAction = borderAction(this, tr("No borders"), "noLines", false);
    connect(m_noLinesAction, &QAction::triggered, this, &ItemsBordersEditorWidget::noBordesClicked);
    m_allLinesAction = borderAction(this, tr("All borders"), "allLines", false);
    connect(m_allLinesAction, &QAction::triggered, this, &ItemsBordersEditorWidget::allBordesClicked);
    addSeparator();
    m_editBorderAction = borderAction(this, tr("Edit border"), "borderEditor", false);
    connect(m_editBorderAction, &QAction::triggered, this, &ItemsBordersEditorWidget::editBorderClicked);
    // The bar stays disabled until onItemAttached() meets an item that has borders.
    setEnabled(false);
}

// Follows a newly attached item: remembers it for the border dialog and copies its sides to the
// buttons. An object without a "borders" property yields an invalid QVariant, and then this method
// neither touches the buttons nor enables the bar.
void ItemsBordersEditorWidget::onItemAttached(QObject *item)
{
    // A shape draws no borders of its own.
    if (QLatin1String(item->metaObject()->className()) == QLatin1String("Tabulon::ShapeItem")) {
        setEnabled(false);
        return;
    }
    m_borderItem = qobject_cast<BaseDesignIntf *>(item);
    const QVariant borders = item->property("borders");
    if (borders.isValid()) {
        showBorders(borderBits(borders));
        setEnabled(true);
    }
}

// Keeps the buttons in step when the borders change elsewhere. It takes the new value from the
// notification instead of reading the item again.
void ItemsBordersEditorWidget::onItemPropertyChanged(QString property, QVariant, QVariant newValue)
{
    if (property == QLatin1String("borders"))
        showBorders(borderBits(newValue));
}

void ItemsBordersEditorWidget::showBorders(int borders)
{
    // Each setChecked() that changes a state emits toggled at once. Without the flag, showing top
    // and left on a cleared bar would report top alone after the first call, and the subclass
    // would write that half-set value to the selection.
    m_ignoreSlots = true;
    m_topLineAction->setChecked(borders & BaseDesignIntf::TopLine);
    m_bottomLineAction->setChecked(borders & BaseDesignIntf::BottomLine);
    m_leftLineAction->setChecked(borders & BaseDesignIntf::LeftLine);
    m_rightLineAction->setChecked(borders & BaseDesignIntf::RightLine);
    m_ignoreSlots = false;
}

// Presses or releases all four side buttons through showBorders(), so the change goes out to no
// one; a caller that wants it applied must send it itself.
void ItemsBordersEditorWidget::checkSides(bool checked)
{
    showBorders(checked ? int(BaseDesignIntf::AllLines) : 0);
}

// Builds the flags from the buttons, not from the item: with only top and right pressed the result
// is TopLine | RightLine, with none pressed it is empty.
BaseDesignIntf::BorderLines ItemsBordersEditorWidget::checkedSides() const
{
    BaseDesignIntf::BorderLines lines;
    if (m_topLineAction->isChecked())
        lines |= BaseDesignIntf::TopLine;
    if (m_bottomLineAction->isChecked())
        lines |= BaseDesignIntf::BottomLine;
    if (m_leftLineAction->isChecked())
        lines |= BaseDesignIntf::LeftLine;
    if (m_rightLineAction->isChecked())
        lines |= BaseDesignIntf::RightLine;
    return lines;
}

void ItemsBordersEditorWidget::noBordesClicked() { checkSides(false); }
void ItemsBordersEditorWidget::allBordesClicked() { checkSides(true); }
// Does nothing here; a subclass decides where a changed side goes.
void ItemsBordersEditorWidget::buttonClicked(bool) {}
void ItemsBordersEditorWidget::editBorderClicked() {}

ItemsBordersEditorWidgetForDesigner::ItemsBordersEditorWidgetForDesigner(ReportDesignWidget *reportEditor,
                                                                         const QString &title,
                                                                         QWidget *parent)
    : ItemsBordersEditorWidget(title, parent), m_reportEditor(reportEditor)
{
}

// Sends the full set of sides, not just the toggled one. If top is on and left is then pressed,
// the selection gets TopLine | LeftLine.
void ItemsBordersEditorWidgetForDesigner::buttonClicked(bool)
{
    if (!ignoreSlots())
        m_reportEditor->setBorders(checkedSides());
}

void ItemsBordersEditorWidgetForDesigner::allBordesClicked()
{
    // The buttons must be set first, because checkedSides() reads them on the next line.
    checkSides(true);
    m_reportEditor->setBorders(checkedSides());
}

void ItemsBordersEditorWidgetForDesigner::noBordesClicked()
{
    // The empty value is passed directly, so this call doesn't depend on the state of the buttons.
    m_reportEditor->setBorders(BaseDesignIntf::BorderLines());
    checkSides(false);
}

void ItemsBordersEditorWidgetForDesigner::editBorderClicked()
{
    BorderEditor editor;
    editor.showItemBorders(borderItem());
    // exec() blocks until the dialog closes; any result but Accepted leaves the items as they
    // were.
    if (editor.exec() != QDialog::Accepted)
        return;
    // Sides, width, style and colour go out in a single call.
    m_reportEditor->setBordersExt(editor.borderLines(), editor.borderWidth(),
                                  BaseDesignIntf::BorderStyle(editor.borderStyle()), editor.borderColor());
}

// ---- font and text alignment for the whole selection ----

FontEditorWidgetForDesigner::FontEditorWidgetForDesigner(ReportDesignWidget *reportEditor,
                                                         const QString &title, QWidget *parent)
    : FontEditorWidget(title, parent), m_reportEditor(reportEditor)
{
    // Property changes reported by the design widget feed the base class slot, so the bar also
    // hears of edits made outside it.
    connect(reportEditor, &ReportDesignWidget::itemPropertyChanged, this,
            &FontEditorWidget::slotPropertyChanged);
}

// The chosen font is passed on as it is, without running the base handler, unlike the size and
// attribute slots.
void FontEditorWidgetForDesigner::slotFontChanged(const QFont &font)
{
    if (!ignoreSlots())
        m_reportEditor->setFont(font);
}

void FontEditorWidgetForDesigner::slotFontSizeChanged(const QString &value)
{
    if (ignoreSlots())
        return;
    // The base handler runs before resultFont() is read, so the order of these two calls matters.
    FontEditorWidget::slotFontSizeChanged(value);
    m_reportEditor->setFont(resultFont());
}

void FontEditorWidgetForDesigner::slotFontAttribsChanged(bool value)
{
    // Returning early also skips the base handler, so while the guard is set neither the bar nor
    // the report is changed from here.
    if (ignoreSlots())
        return;
    FontEditorWidget::slotFontAttribsChanged(value);
    m_reportEditor->setFont(resultFont());
}

TextAlignmentEditorWidgetForDesigner::TextAlignmentEditorWidgetForDesigner(ReportDesignWidget *reportEditor,
                                                                           const QString &title,
                                                                           QWidget *parent)
    : TextAlignmentEditorWidget(title, parent), m_reportEditor(reportEditor)
{
    connect(reportEditor, &ReportDesignWidget::itemPropertyChanged, this,
            &TextAlignmentEditorWidget::slotPropertyChanged);
}

void TextAlignmentEditorWidgetForDesigner::slotTextHAttribsChanged(bool value)
{
    if (ignoreSlots())
        return;
    TextAlignmentEditorWidget::slotTextHAttribsChanged(value);
    // The first argument of setTextAlign() tells the axis: true here for horizontal, false in the
    // vertical slot.
    m_reportEditor->setTextAlign(true, Qt::AlignmentFlag(alignment()));
}

void TextAlignmentEditorWidgetForDesigner::slotTextVAttribsChanged(bool value)
{
    if (ignoreSlots())
        return;
    TextAlignmentEditorWidget::slotTextVAttribsChanged(value);
    m_reportEditor->setTextAlign(false, Qt::AlignmentFlag(alignment()));
}

} // namespace Tabulon
