/*
 * Builds and reads the widgets the file tools' forms share, and carries a rename from preview to
 * report. NumberingControls creates the fields, numberingGrid lays them out, onChange passes on
 * edits and series() turns the current state into plain values. The preview model is the list of
 * work: fillPreview writes the proposed names, the delegate holds hand edits to the name rule, and
 * renameAndReport reads the rows back, so the names shown are the names used.
 */
#include "numberingcontrols.h"

#include "uihelper.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStandardItemModel>

namespace FileToolForms {

namespace {

// The form becomes the parent and so the owner of the widget; style sheets and findChild can reach
// it by the object name.
template <typename Widget>
Widget *named(QWidget *form, const char *objectName)
{
    auto *widget = new Widget(form);
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

QSpinBox *spinBox(QWidget *form, const char *objectName, int maximum, int value)
{
    auto *box = named<QSpinBox>(form, objectName);
    box->setRange(1, maximum);
    box->setValue(value);
    return box;
}

} // namespace

NumberingControls::NumberingControls(QWidget *form)
    : prefix(named<QLineEdit>(form, "edit_prefix"))
    , codeStart(spinBox(form, "spinBox_code_start", 100000, 1))
    , codeLength(spinBox(form, "spinBox_code_len", 10, 3))
    , fixZero(named<QCheckBox>(form, "checkBox_fix_zero"))
    , suffix(named<QLineEdit>(form, "edit_suffix"))
{
    fixZero->setText(QStringLiteral("空位补0"));
    fixZero->setChecked(true);
}

NumberedNames::Series NumberingControls::series() const
{
    NumberedNames::Series s;
    s.prefix = prefix->text();
    s.start = codeStart->value();
    s.length = codeLength->value();
    s.zeroFill = fixZero->isChecked();
    s.suffix = suffix->text();
    return s;
}

// Each connection ends when context is destroyed, so changed may use what lives as long as
// context. clicked, unlike toggled, is not emitted by setChecked, so a tick set in code does not
// call changed, whereas setText and setValue do when they alter the value.
void NumberingControls::onChange(QObject *context, const std::function<void()> &changed) const
{
    QObject::connect(prefix, &QLineEdit::textChanged, context, changed);
    QObject::connect(suffix, &QLineEdit::textChanged, context, changed);
    QObject::connect(codeStart, QOverload<int>::of(&QSpinBox::valueChanged), context, changed);
    QObject::connect(codeLength, QOverload<int>::of(&QSpinBox::valueChanged), context, changed);
    QObject::connect(fixZero, &QCheckBox::clicked, context, changed);
}

QGridLayout *numberingGrid(QWidget *form, const NumberingControls &controls, QSpinBox *end)
{
    // Created without a parent: the caller has to put the grid into a widget or another layout,
    // which then owns it.
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("前缀："), form), 0, 0);
    grid->addWidget(controls.prefix, 0, 1);
    grid->addWidget(new QLabel(end ? QStringLiteral("编码范围：") : QStringLiteral("起始码："), form), 0, 2);
    grid->addWidget(controls.codeStart, 0, 3);
    if (end) {
        grid->addWidget(new QLabel(QStringLiteral("~"), form), 0, 4);
        grid->addWidget(end, 0, 5);
    }
    grid->addWidget(new QLabel(QStringLiteral("后缀："), form), 1, 0);
    grid->addWidget(controls.suffix, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("编码长度："), form), 1, 2);
    grid->addWidget(controls.codeLength, 1, 3);
    // With an end box the zero-fill box moves to column 5, below it, since column 4 is then the
    // narrow one of the "~".
    grid->addWidget(controls.fixZero, 1, end ? 5 : 4);
    return grid;
}

QHBoxLayout *buttonRow(QPushButton *cancel, QPushButton *confirm, QWidget *leading)
{
    auto *row = new QHBoxLayout;
    if (leading)
        row->addWidget(leading);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(confirm);
    return row;
}

void restrictToNames(QLineEdit *edit)
{
    // The + makes empty text intermediate rather than invalid, so the field can still be cleared
    // while typing. The validator filters what the operator types or pastes, not text set in code
    // by setText.
    const QRegularExpression rule(QStringLiteral("[^<>:\"|?*\\\\/\\x00-\\x1F]+"));
    edit->setValidator(new QRegularExpressionValidator(rule, edit));
    edit->setToolTip(QStringLiteral("命名不能包含下列任意字符：\n \\ / : * ? < > | "));
}

QPushButton *stateButton(QWidget *form, const char *objectName, const QString &text, const QString &state)
{
    auto *button = named<QPushButton>(form, objectName);
    button->setText(text);
    button->setProperty("state", state);
    return button;
}

void fillPreview(QStandardItemModel *model, const QList<BatchRename::Row> &rows)
{
    // Removes the rows only, so column headers set on the model stay; clear() would drop them too.
    model->removeRows(0, model->rowCount());
    for (const BatchRename::Row &row : rows)
        model->appendRow({new QStandardItem(row.oldName), new QStandardItem(row.newName)});
}

QList<BatchRename::Row> previewRows(const QStandardItemModel *model)
{
    QList<BatchRename::Row> rows;
    // Both cells of a row must hold an item, as fillPreview provides, because item() returns null
    // for a cell that was never set.
    for (int r = 0; r < model->rowCount(); ++r)
        rows.append({model->item(r, 0)->text(), model->item(r, 1)->text()});
    return rows;
}

void renameAndReport(const QString &folder, const QStandardItemModel *preview, int mode)
{
    const BatchRename::Report report = BatchRename::renameTwoPass(folder, previewRows(preview), mode);
    if (!report.takenUp.isEmpty())
        UiHelper::showInfoBox(QStringLiteral("提示"), report.takenUp);
    for (const QString &failure : report.failures)
        UiHelper::showQuestionBox(QStringLiteral("错误"), failure);
    if (report.leftTemporary.isEmpty())
        return;
    QString text = QStringLiteral("以下%1项未能改为新名称，仍为临时名称：").arg(report.leftTemporary.size());
    for (const BatchRename::LeftOver &left : report.leftTemporary)
        text += QStringLiteral("\n%1（应为 %2）").arg(left.temporaryName, left.finalName);
    UiHelper::showInfoBox(QStringLiteral("提示"), text);
}

QWidget *NameCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The stock editor for text is a line edit; an editor of another type passes through without
    // the rule.
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        restrictToNames(edit);
    return editor;
}

void NameCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // The validator alone is not enough: "." and ".." match its pattern, and empty text is
        // tolerated during editing. Returning here leaves the former name in the model.
        if (!NumberedNames::isEntryName(edit->text()))
            return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace FileToolForms
