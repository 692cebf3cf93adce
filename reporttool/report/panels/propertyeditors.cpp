/*
 * Implements the widgets that edit a property value inside a cell: a number, a flag, a choice from
 * a list and a text with a dialog for longer input. A value is loaded through a setter and read
 * back through a getter, while editingFinished() tells the outside when to take it. The combo box
 * editor needs the most care: it separates values set by the program from those picked by the
 * user, and a focus loss caused by its own popup from a real one.
 */
#include "propertyeditors.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace Tabulon {

SpinBoxEditor::SpinBoxEditor(QWidget *parent) : QWidget(parent), m_spinBox(new QSpinBox(this))
{
    // QSpinBox starts with the range 0 to 99 and clamps to it, so without this setValue(250) would
    // show 99.
    m_spinBox->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_spinBox);
    setFocusProxy(m_spinBox);
    // The editor paints its own background, or the cell drawn beneath would show through the
    // margins.
    setAutoFillBackground(true);
    connect(m_spinBox, &QSpinBox::editingFinished, this, &SpinBoxEditor::editingFinished);
}

void SpinBoxEditor::setValue(int value)
{
    m_spinBox->setValue(value);
}

int SpinBoxEditor::value() const
{
    return m_spinBox->value();
}

CheckBoxEditor::CheckBoxEditor(QWidget *parent) : QWidget(parent), m_checkBox(new QCheckBox(this))
{
    // The box takes no focus by click or Tab, so key presses stay with the editor and reach
    // keyPressEvent().
    m_checkBox->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 1, 1, 1);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(m_checkBox);
    layout->addStretch();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    // Each change of state counts as a finished edit, also one made through setChecked(); setting
    // the state the box already has emits nothing.
    connect(m_checkBox, &QCheckBox::stateChanged, this, &CheckBoxEditor::slotStateChanged);
}

void CheckBoxEditor::setChecked(bool value)
{
    m_checkBox->setChecked(value);
}

bool CheckBoxEditor::isChecked() const
{
    return m_checkBox->isChecked();
}

void CheckBoxEditor::slotStateChanged(int)
{
    emit editingFinished();
}

void CheckBoxEditor::showEvent(QShowEvent *event)
{
    // The height is settled only once the editor has been placed, so the left margin is computed
    // here. A height of 25 and an indicator of 13 give (25 - 13) / 2 = 6, the gap above a centred
    // indicator.
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth);
    layout()->setContentsMargins((height() - indicator) / 2, 0, 0, 0);
    QWidget::showEvent(event);
}

void CheckBoxEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space)
        m_checkBox->toggle();
    // Up and Down report the edit as finished before the key goes on to the base class, which
    // ignores it and so lets it travel to the parent widget.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        emit editingFinished();
    QWidget::keyPressEvent(event);
}

// The box handles a press on itself; a press beside it arrives here and toggles it too, so the
// whole cell is clickable.
void CheckBoxEditor::mousePressEvent(QMouseEvent *event)
{
    m_checkBox->toggle();
    emit editingFinished();
    QWidget::mousePressEvent(event);
}

void InternalComboBox::showPopup()
{
    // Set before the base call, because opening the popup moves the focus and
    // ComboBoxEditor::eventFilter() must already see the flag.
    m_popupShown = true;
    QComboBox::showPopup();
}

void InternalComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // Cleared last, so a focus change during the closing still counts as caused by the popup.
    m_popupShown = false;
}

ComboBoxEditor::ComboBoxEditor(QWidget *parent, bool clearable)
    : QWidget(parent), m_comboBox(new InternalComboBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_comboBox);
    if (clearable) {
        m_clearButton = new QToolButton(this);
        m_clearButton->setIcon(QIcon(QStringLiteral(":/items/clear.png")));
        m_clearButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        m_clearButton->setMaximumHeight(16777215);
        m_clearButton->installEventFilter(this);
        layout->addWidget(m_clearButton);
        connect(m_clearButton, &QToolButton::clicked, this, &ComboBoxEditor::slotClearButtonClicked);
    }
    m_comboBox->installEventFilter(this);
    setFocusProxy(m_comboBox);
    setAutoFillBackground(true);
    connect(m_comboBox, &QComboBox::currentTextChanged, this,
            &ComboBoxEditor::slotCurrentIndexChanged);
}

void ComboBoxEditor::addItems(const QStringList &values)
{
    // The first item added to an empty combo box becomes the current one and changes the text; the
    // flag keeps that from being reported as a choice.
    m_settingValue = true;
    m_comboBox->addItems(values);
    m_settingValue = false;
}

void ComboBoxEditor::setTextValue(const QString &value)
{
    m_settingValue = true;
    const int found = m_comboBox->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found > 0)
        m_comboBox->setCurrentIndex(found);
    else
        m_comboBox->setEditText(value);
    m_settingValue = false;
}

QString ComboBoxEditor::text() const
{
    return m_comboBox->currentText();
}

void ComboBoxEditor::setEditable(bool value)
{
    m_comboBox->setEditable(value);
}

QStringList ComboBoxEditor::entries() const
{
    QStringList result;
    for (int i = 0; i < m_comboBox->count(); ++i)
        result.append(m_comboBox->itemText(i));
    return result;
}

void ComboBoxEditor::slotClearButtonClicked()
{
    // Index -1 empties the text. m_settingValue is not set here, so the change goes out as
    // currentIndexChanged() with an empty string.
    m_comboBox->setCurrentIndex(-1);
}

void ComboBoxEditor::slotCurrentIndexChanged(const QString &value)
{
    if (!m_settingValue)
        emit currentIndexChanged(value);
}

bool ComboBoxEditor::eventFilter(QObject *watched, QEvent *event)
{
    // An open popup takes the focus from the combo box without ending the edit. The edit ends when
    // no popup is open, or when the focus went to the clear button.
    if (watched == m_comboBox && event->type() == QEvent::FocusOut) {
        const bool clearFocused = m_clearButton && m_clearButton->hasFocus();
        if (!m_comboBox->popupIsShown() || clearFocused)
            emit editingFinished();
    }
    return QWidget::eventFilter(watched, event);
}

void ComboBoxEditor::resizeEvent(QResizeEvent *event)
{
    if (m_clearButton)
        m_clearButton->setMinimumHeight(height() - 4);
    QWidget::resizeEvent(event);
}

ButtonLineEditor::ButtonLineEditor(const QString &title, QWidget *parent)
    : QWidget(parent), m_lineEdit(new QLineEdit(this)), m_button(new QToolButton(this)), m_title(title)
{
    m_button->setText(QStringLiteral("..."));
    m_button->setAttribute(Qt::WA_Hover);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_lineEdit);
    layout->addWidget(m_button);
    m_lineEdit->installEventFilter(this);
    m_button->installEventFilter(this);
    setFocusProxy(m_lineEdit);
    setAutoFillBackground(true);
    connect(m_button, &QToolButton::clicked, this, &ButtonLineEditor::editButtonClicked);
}

void ButtonLineEditor::setText(const QString &value)
{
    m_lineEdit->setText(value);
}

QString ButtonLineEditor::text() const
{
    return m_lineEdit->text();
}

void ButtonLineEditor::editButtonClicked()
{
    // The dialog lives on the stack and deletes its child widgets on return. The text is copied
    // back only after OK, so Cancel leaves the line edit as it was and emits nothing.
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(m_title);
    dialog.resize(400, 300);
    auto *layout = new QVBoxLayout(&dialog);
    auto *textEdit = new QTextEdit(&dialog);
    textEdit->setAcceptRichText(false);
    textEdit->setPlainText(text());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(textEdit);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    setText(textEdit->toPlainText());
    editingByEditorFinished();
}

void ButtonLineEditor::editingByEditorFinished()
{
    emit editingFinished();
}

} // namespace Tabulon
