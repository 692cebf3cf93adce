/*
 * Builds a toolbar for editing a font and keeps it in step with the item it follows. Values travel
 * two ways: the item's "font" property is written into the controls, and a changed control runs a
 * slot. One flag, raised while the controls are being filled, tells the slots that a change comes
 * from the item and not from the user. For size and style the base class only stores the font it
 * has built; the page variant runs the base slot first and then hands the stored font to its page.
 */
#include "fonteditorwidget.h"

#include "pagedesignintf.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QStringListModel>

namespace Tabulon {

FontEditorWidget::FontEditorWidget(const QString &title, QWidget *parent)
    : ItemEditorWidget(title, parent)
{
    setIconSize(QSize(24, 24));
    setAllowedAreas(Qt::TopToolBarArea);
    setFloatable(false);

    m_fontFamilyBox = new QFontComboBox(this);
    m_fontFamilyBox->setFontFilters(QFontComboBox::AllFonts);
    // The slots are virtual, so a connection made here in the base constructor still runs a
    // variant's override once the object is complete.
    connect(m_fontFamilyBox, &QFontComboBox::currentFontChanged, this,
            &FontEditorWidget::slotFontChanged);
    addWidget(m_fontFamilyBox);

    m_fontSizeModel = new QStringListModel(this);
    m_fontSizeModel->setStringList({"6", "7", "8", "9", "10", "11", "12", "14", "16", "18", "20",
                                    "24", "28", "30", "36", "48", "64", "72"});
    m_fontSizeBox = new QComboBox(this);
    m_fontSizeBox->setEditable(true);
    m_fontSizeBox->setModel(m_fontSizeModel);
    // Connected after the model is set, so filling the list does not count as a change of size.
    connect(m_fontSizeBox, &QComboBox::currentTextChanged, this,
            &FontEditorWidget::slotFontSizeChanged);
    addWidget(m_fontSizeBox);

    addSeparator();
    setEnabled(false);

    m_boldAction = addToggle(tr("Font bold"), QStringLiteral(":/report/images/textBold"));
    m_italicAction = addToggle(tr("Font Italic"), QStringLiteral(":/report/images/textItalic"));
    m_underlineAction =
        addToggle(tr("Font Underline"), QStringLiteral(":/report/images/textUnderline"));
    for (QAction *action : {m_boldAction, m_italicAction, m_underlineAction})
        connect(action, &QAction::toggled, this, &FontEditorWidget::slotFontAttribsChanged);
}

void FontEditorWidget::onItemAttached(QObject *item)
{
    const QVariant font = item->property("font");
    // Without a "font" property the bar stays disabled, as setItem left it.
    if (!font.isValid())
        return;
    showFont(font.canConvert<QFont>() ? font.value<QFont>() : QFont());
    setEnabled(true);
}

void FontEditorWidget::showFont(const QFont &font)
{
    // The setters below can emit change signals at once; without the flag the item's own font
    // would come back to it as an edit.
    m_ignoreSlots = true;
    m_fontFamilyBox->setCurrentFont(font);
    m_fontSizeBox->setEditText(QString::number(font.pointSize()));
    m_boldAction->setChecked(font.weight() > 57);
    m_italicAction->setChecked(font.style() != QFont::StyleNormal);
    m_underlineAction->setChecked(font.underline());
    m_ignoreSlots = false;
}

void FontEditorWidget::showItemFont()
{
    const QVariant font = item()->property("font");
    if (font.isValid())
        showFont(font.value<QFont>());
}

void FontEditorWidget::slotPropertyChanged(QString objectName, QString property, QVariant, QVariant)
{
    if (item() && item()->objectName() == objectName && property == QLatin1String("font"))
        showItemFont();
}

QFont FontEditorWidget::fontWithSize() const
{
    QFont font = m_fontFamilyBox->currentFont();
    // toInt gives 0 for empty or non-numeric text, so such an entry leaves the size of the family
    // box's font in place.
    const int size = m_fontSizeBox->currentText().toInt();
    if (size > 0)
        font.setPointSize(size);
    return font;
}

void FontEditorWidget::slotFontChanged(const QFont &) {}

void FontEditorWidget::slotFontSizeChanged(const QString &)
{
    if (m_ignoreSlots)
        return;
    m_resultFont = fontWithSize();
}

void FontEditorWidget::slotFontAttribsChanged(bool)
{
    if (m_ignoreSlots)
        return;
    m_resultFont = fontWithSize();
    m_resultFont.setWeight(m_boldAction->isChecked() ? QFont::Bold : QFont::Normal);
    m_resultFont.setItalic(m_italicAction->isChecked());
    m_resultFont.setUnderline(m_underlineAction->isChecked());
}

FontEditorWidgetForPage::FontEditorWidgetForPage(PageDesignIntf *page, const QString &title,
                                                 QWidget *parent)
    : FontEditorWidget(title, parent), m_page(page)
{
}

void FontEditorWidgetForPage::slotFontChanged(const QFont &font)
{
    if (!ignoreSlots())
        m_page->setFont(font);
}

void FontEditorWidgetForPage::slotFontSizeChanged(const QString &value)
{
    FontEditorWidget::slotFontSizeChanged(value);
    // The base slot's early return does not leave this override, so the flag is checked again
    // before the stored font is sent.
    if (!ignoreSlots())
        m_page->setFont(resultFont());
}

void FontEditorWidgetForPage::slotFontAttribsChanged(bool value)
{
    FontEditorWidget::slotFontAttribsChanged(value);
    if (!ignoreSlots())
        m_page->setFont(resultFont());
}

} // namespace Tabulon
