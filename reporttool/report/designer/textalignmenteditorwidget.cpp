/*
 * Toolbar of toggles that shows an item's text alignment and lets the user choose a new one, a
 * single button per axis. Attaching an item or a change of its alignment property flows through
 * showAlignment into the buttons. A click flows the other way, through a toggled slot into choose,
 * and the page variant then passes the result to the page's selection. Since setChecked emits
 * toggled as well, m_ignoreSlots is raised while code sets the buttons, which keeps the two
 * directions apart.
 */
#include "textalignmenteditorwidget.h"

#include "pagedesignintf.h"
#include "reporthelpers.h"

#include <QAction>

namespace Tabulon {

TextAlignmentEditorWidget::TextAlignmentEditorWidget(const QString &title, QWidget *parent)
    : ItemEditorWidget(title, parent)
{
    m_alignLeftAction =
        addToggle(tr("Text align left"), QStringLiteral(":/report/images/textAlignHLeft"));
    m_alignHCenterAction =
        addToggle(tr("Text align center"), QStringLiteral(":/report/images/textAlignHCenter"));
    m_alignRightAction =
        addToggle(tr("Text align right"), QStringLiteral(":/report/images/textAlignHRight"));
    m_alignJustifyAction = addToggle(tr("Text align justify"),
                                     QStringLiteral(":/report/images/textAlignHJustify"));
    addSeparator();
    m_alignTopAction =
        addToggle(tr("Text align top"), QStringLiteral(":/report/images/textAlignVTop"));
    m_alignVCenterAction =
        addToggle(tr("Text align center"), QStringLiteral(":/report/images/textAlignVCenter"));
    m_alignBottomAction =
        addToggle(tr("Text align bottom"), QStringLiteral(":/report/images/textAlignVBottom"));
    // The choice lists copy the action pointers, so the connections have to wait until all actions
    // exist.
    for (const Choice &choice : horizontalChoices())
        connect(choice.action, &QAction::toggled, this,
                &TextAlignmentEditorWidget::slotTextHAttribsChanged);
    for (const Choice &choice : verticalChoices())
        connect(choice.action, &QAction::toggled, this,
                &TextAlignmentEditorWidget::slotTextVAttribsChanged);
    // Stays disabled until an item with an alignment property is attached.
    setEnabled(false);
}

QList<TextAlignmentEditorWidget::Choice> TextAlignmentEditorWidget::horizontalChoices() const
{
    return {{m_alignLeftAction, Qt::AlignLeft},
            {m_alignRightAction, Qt::AlignRight},
            {m_alignHCenterAction, Qt::AlignHCenter},
            {m_alignJustifyAction, Qt::AlignJustify}};
}

QList<TextAlignmentEditorWidget::Choice> TextAlignmentEditorWidget::verticalChoices() const
{
    return {{m_alignTopAction, Qt::AlignTop},
            {m_alignBottomAction, Qt::AlignBottom},
            {m_alignVCenterAction, Qt::AlignVCenter}};
}

void TextAlignmentEditorWidget::onItemAttached(QObject *item)
{
    const QVariant alignment = item->property("alignment");
    // An item without this property leaves the buttons and the enabled state as they were.
    if (!alignment.isValid())
        return;
    showAlignment(numberOf(alignment));
    setEnabled(true);
}

void TextAlignmentEditorWidget::showAlignment(int alignment)
{
    m_ignoreSlots = true;
    // Both axes share one number. Qt::AlignCenter is 0x84, that is 0x04 for horizontal and 0x80
    // for vertical centre, so it checks one button on each axis.
    for (const Choice &choice : horizontalChoices() + verticalChoices())
        choice.action->setChecked(alignment & choice.bit);
    m_ignoreSlots = false;
}

void TextAlignmentEditorWidget::slotPropertyChanged(QString objectName, QString property, QVariant,
                                                    QVariant)
{
    // The change is reported by object name, so other objects' changes are filtered out here. The
    // value is then read from the item itself, not taken from the arguments.
    if (!item() || item()->objectName() != objectName || property != QLatin1String("alignment"))
        return;
    showAlignment(numberOf(item()->property("alignment")));
}

// Makes the action that sent the signal the only checked one of its axis. It relies on sender(),
// so it has to run inside a slot called by a toggle.
void TextAlignmentEditorWidget::choose(const QList<Choice> &choices)
{
    m_ignoreSlots = true;
    for (const Choice &choice : choices) {
        const bool chosen = choice.action == sender();
        // Clicking a button that is already checked unchecks it first; this line checks it again,
        // so the axis is not left without a choice.
        choice.action->setChecked(chosen);
        if (chosen)
            m_alignment = choice.bit;
    }
    m_ignoreSlots = false;
}

void TextAlignmentEditorWidget::slotTextHAttribsChanged(bool)
{
    if (!m_ignoreSlots)
        choose(horizontalChoices());
}

void TextAlignmentEditorWidget::slotTextVAttribsChanged(bool)
{
    if (!m_ignoreSlots)
        choose(verticalChoices());
}

// The page is used without a null check on each choice, so it must be valid and outlive this
// widget.
TextAlignmentEditorWidgetForPage::TextAlignmentEditorWidgetForPage(PageDesignIntf *page,
                                                                   const QString &title,
                                                                   QWidget *parent)
    : TextAlignmentEditorWidget(title, parent), m_page(page)
{
}

void TextAlignmentEditorWidgetForPage::slotTextHAttribsChanged(bool value)
{
    // Toggles set by showAlignment or choose must stop here, or merely displaying an item would
    // change the selection.
    if (ignoreSlots())
        return;
    TextAlignmentEditorWidget::slotTextHAttribsChanged(value);
    // The first argument names the axis, true for horizontal and false for vertical, because the
    // bit covers one axis only.
    m_page->changeSelectionTextAlignment(true, alignment());
}

void TextAlignmentEditorWidgetForPage::slotTextVAttribsChanged(bool value)
{
    if (ignoreSlots())
        return;
    TextAlignmentEditorWidget::slotTextVAttribsChanged(value);
    m_page->changeSelectionTextAlignment(false, alignment());
}

} // namespace Tabulon
