/*
 * Supplies the property rows for fonts and page margins. A font row holds the whole font and has
 * child rows for family, size, bold, italic and underline; setting the parent refreshes the
 * children, while editing a child changes one attribute of the object's font property, found by
 * the parent's name. Margin rows keep their value in millimetres and convert it to the page's unit
 * only for display and editing. The rows register themselves with the property items factory
 * during static initialization.
 */
#include "fontpropitems.h"

#include "basedesignintf.h"
#include "propertyeditors.h"
#include "propertyitemsfactory.h"
#include "tabulondialogs.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QToolButton>

#include <limits>

namespace Tabulon {

namespace {

const bool registeredFont = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("QFont"), QString()}, createPropItem<FontPropItem>, QObject::tr("QFont"));

bool registerMargin(const char *name)
{
    return PropertyItemsFactory::instance().addCreator(
        {QString::fromLatin1(name), QStringLiteral("Tabulon::PageItemDesignIntf")},
        createPropItem<MarginPropItem>, QObject::tr("margin"));
}

const bool registeredMargins = registerMargin("topMargin") && registerMargin("bottomMargin")
    && registerMargin("leftMargin") && registerMargin("rightMargin");

bool isBold(const QFont &font)
{
    // Weights from 58 up count as bold. FontPropItem::setModelData draws the same line, with 57
    // becoming Normal and 58 Bold, so the two limits must change together.
    return font.weight() > 57;
}

// The margin factor of the page's unit: 1 for millimetres, 25.4 for inches, 0 for neither.
qreal marginFactor(QObject *object)
{
    auto *item = qobject_cast<BaseDesignIntf *>(object);
    if (!item)
        return 0;
    switch (item->unitType()) {
    case BaseDesignIntf::Millimeters: return 1;
    case BaseDesignIntf::Inches: return 25.4;
    }
    return 0;
}

QString marginUnit(QObject *object)
{
    const qreal factor = marginFactor(object);
    // Without a known unit the factor is 0 and the text is empty.
    return factor == 1 ? QObject::tr("mm") : factor == 0 ? QString() : QObject::tr("''");
}

} // namespace

// A bold italic font gives "b,i" and a plain one an empty string; underline has no letter.
QString fontStyleLetters(const QFont &font)
{
    QStringList letters;
    if (isBold(font))
        letters.append(QStringLiteral("b"));
    if (font.style() != QFont::StyleNormal)
        letters.append(QStringLiteral("i"));
    return letters.join(QLatin1Char(','));
}

FontEditor::FontEditor(QWidget *parent) : QWidget(parent), m_button(new QToolButton(this))
{
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_button);
    setFocusProxy(m_button);
    setAutoFillBackground(true);
    connect(m_button, &QToolButton::clicked, this, &FontEditor::slotButtonCliked);
}

void FontEditor::setFontValue(const QFont &font)
{
    m_font = font;
    // QFontInfo names the family actually found on the machine, which can differ from the one
    // requested; the row's displayValue shows the requested name. The point size is -1 for a font
    // sized in pixels.
    m_button->setText(QStringLiteral("%1 %2 [%3]")
                          .arg(QFontInfo(font).family())
                          .arg(font.pointSize())
                          .arg(fontStyleLetters(font)));
}

QString FontEditor::buttonText() const
{
    return m_button->text();
}

void FontEditor::slotButtonCliked()
{
    bool ok = false;
    const QFont chosen = Dialogs::getFont(&ok, m_font, this);
    if (ok)
        setFontValue(chosen);
    // Sent after a cancelled dialog too; the font is then still the one last set, so a commit
    // starts from the old value.
    emit editingFinished();
}

FontFamilyEditor::FontFamilyEditor(QWidget *parent) : QWidget(parent), m_comboBox(new QFontComboBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_comboBox);
    setFocusProxy(m_comboBox);
    setAutoFillBackground(true);
}

// The child names are more than labels: setValue finds the rows by them, and FontAttribPropItem
// chooses the attribute to change by them.
FontPropItem::FontPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                           const QString &displayName, const QVariant &value,
                           ObjectPropItem *parent, bool readOnly)
    : ObjectPropItem(object, objects, name, displayName, value, parent, readOnly)
{
    const QFont font = value.value<QFont>();
    // The family row's value is a whole font, not a family name, so that its editor can show it in
    // the combo box. This row and the size row get no object list and write to the one object
    // only.
    appendItem(new FontFamilyPropItem(object, nullptr, QStringLiteral("family"), tr("family"),
                                      font, this, readOnly));
    appendItem(new FontPointSizePropItem(object, nullptr, QStringLiteral("pointSize"),
                                         tr("size"), font.pointSize(), this, readOnly));
    // The three attribute rows get the object list as well, since they change every edited object.
    appendItem(new FontAttribPropItem(object, objects, QStringLiteral("bold"), tr("bold"),
                                      isBold(font), this, readOnly));
    appendItem(new FontAttribPropItem(object, objects, QStringLiteral("italic"), tr("italic"),
                                      font.style() != QFont::StyleNormal, this, readOnly));
    appendItem(new FontAttribPropItem(object, objects, QStringLiteral("underline"),
                                      tr("underline"), font.underline(), this, readOnly));
}

QString FontPropItem::displayValue() const
{
    const QFont font = value().value<QFont>();
    const QString letters = fontStyleLetters(font);
    return QStringLiteral("\"%1\" %2 ").arg(font.family()).arg(font.pointSize())
        + (letters.isEmpty() ? QString() : QLatin1Char('[') + letters + QLatin1Char(']'));
}

void FontPropItem::setValue(const QVariant &value)
{
    ObjectPropItem::setValue(value);
    const QFont font = value.value<QFont>();
    // The results of findChild are used unchecked, so each name must be one given to a child in
    // the constructor. The family row again takes the whole font.
    findChild(QStringLiteral("bold"))->setValue(isBold(font));
    findChild(QStringLiteral("italic"))->setValue(font.style() != QFont::StyleNormal);
    findChild(QStringLiteral("underline"))->setValue(font.underline());
    findChild(QStringLiteral("pointSize"))->setValue(font.pointSize());
    findChild(QStringLiteral("family"))->setValue(font);
}

QWidget *FontPropItem::createEditor(QWidget *parent) const
{
    return new FontEditor(parent);
}

void FontPropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<FontEditor *>(editor)->setFontValue(value().value<QFont>());
}

void FontPropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    const QFont chosen = qobject_cast<FontEditor *>(editor)->fontValue();
    // The font is built anew from five attributes, so anything else the chosen font carries, such
    // as strikeout, falls back to its default. Weight is reduced to Normal or Bold, matching what
    // the bold row can show.
    QFont font(chosen.family());
    font.setWeight(chosen.weight() < 58 ? QFont::Normal : QFont::Bold);
    font.setPointSize(chosen.pointSize());
    font.setItalic(chosen.style() != QFont::StyleNormal);
    font.setUnderline(chosen.underline());
    model->setData(index, font);
    // Reads value() back, so it has to follow the model's setData.
    setValueToObject(name(), value());
}

QWidget *FontFamilyPropItem::createEditor(QWidget *parent) const
{
    return new FontFamilyEditor(parent);
}

void FontFamilyPropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    QFontComboBox *combo = qobject_cast<FontFamilyEditor *>(editor)->comboBox();
    combo->setCurrentFont(value().value<QFont>());
    combo->setFont(value().value<QFont>());
}

void FontFamilyPropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    if (!object() || !parent())
        return;
    const QByteArray key = parent()->name().toLatin1();
    // Starts from the font the object has now, not from this row's copy, so that size and style
    // changes made through the other rows survive; only the family is replaced.
    QFont font = object()->property(key).value<QFont>();
    font.setFamily(qobject_cast<FontFamilyEditor *>(editor)->comboBox()->currentFont().family());
    model->setData(index, font);
    object()->setProperty(key, font);
}

void FontPointSizePropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    // The row takes the new size even when there is no object or parent to write to. value() below
    // is read after this step.
    model->setData(index, qobject_cast<SpinBoxEditor *>(editor)->value());
    if (!object() || !parent())
        return;
    const QByteArray key = parent()->name().toLatin1();
    QFont font = object()->property(key).value<QFont>();
    font.setPointSize(value().toInt());
    object()->setProperty(key, font);
}

void FontAttribPropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    const bool checked = qobject_cast<CheckBoxEditor *>(editor)->isChecked();
    model->setData(index, checked);
    if (!parent())
        return;
    // Each selected object keeps its own font: only this attribute changes.
    const QString fontName = parent()->name();
    const QByteArray key = fontName.toLatin1();
    // With two objects selected, one in 8 point and one in 12 point, checking bold makes both bold
    // and leaves their sizes and families as they were.
    for (QObject *target : editedObjects(fontName)) {
        QFont font = target->property(key).value<QFont>();
        if (name() == QLatin1String("bold"))
            font.setWeight(checked ? QFont::Bold : QFont::Normal);
        else if (name() == QLatin1String("italic"))
            font.setItalic(checked);
        else if (name() == QLatin1String("underline"))
            font.setUnderline(checked);
        target->setProperty(key, font);
    }
}

QString MarginPropItem::displayValue() const
{
    const qreal factor = marginFactor(object());
    if (factor == 0)
        return QString();
    // A stored 25.4 reads "25.40 mm" on a millimetre page and "1.00 ''" on an inch page.
    return QStringLiteral("%1 %2").arg(QString::number(value().toReal() / factor, 'f', 2), marginUnit(object()));
}

QWidget *MarginPropItem::createEditor(QWidget *parent) const
{
    auto *editor = new QDoubleSpinBox(parent);
    // The spin box's default range of 0 to 99.99 would clamp larger and negative margins, so it is
    // opened to all finite values.
    editor->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    editor->setSuffix(QLatin1Char(' ') + marginUnit(object()));
    return editor;
}

void MarginPropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    const qreal factor = marginFactor(object());
    // A unit without a factor shows 0, which avoids dividing by zero.
    qobject_cast<QDoubleSpinBox *>(editor)->setValue(factor == 0 ? 0 : value().toReal() / factor);
}

void MarginPropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    // The inverse of setEditorData: 0.5 entered on an inch page is stored as 0.5 * 25.4 = 12.7
    // millimetres.
    model->setData(index, qobject_cast<QDoubleSpinBox *>(editor)->value() * marginFactor(object()));
    setValueToObject(name(), value());
}

} // namespace Tabulon
