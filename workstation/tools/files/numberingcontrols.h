#pragma once

#include "batchrename.h"
#include "numberednames.h"

#include <QStyledItemDelegate>

#include <functional>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QWidget;

// Pieces the file tools' forms share: the numbering fields, the name rule on line edits and
// edited cells, the confirm and cancel buttons, and the report of a two-pass rename.
namespace FileToolForms {

// The numbering fields, children of form: edit_prefix "前缀：", spinBox_code_start (1 to 100000,
// 1), spinBox_code_len (1 to 10, 3), checkBox_fix_zero "空位补0" (checked) and edit_suffix.
struct NumberingControls
{
    explicit NumberingControls(QWidget *form);

    NumberedNames::Series series() const;
    // Calls changed on every text change of the line edits, value change of the spin boxes and
    // click of the zero-fill box.
    void onChange(QObject *context, const std::function<void()> &changed) const;

    QLineEdit *prefix;
    QSpinBox *codeStart;
    QSpinBox *codeLength;
    QCheckBox *fixZero;
    QLineEdit *suffix;
};

// The numbering fields in two rows: the prefix and the start code ("起始码："; with end, "编码范围："
// start "~" end), then the suffix, the code length and the zero-fill box.
QGridLayout *numberingGrid(QWidget *form, const NumberingControls &controls, QSpinBox *end = nullptr);

// The bottom row of a form: leading (when given), a stretch, then cancel and confirm.
QHBoxLayout *buttonRow(QPushButton *cancel, QPushButton *confirm, QWidget *leading = nullptr);

// One or more characters, none of < > : " | ? * \ / or a control character: keystrokes breaking
// the rule are refused. With the tooltip that names the characters.
void restrictToNames(QLineEdit *edit);

// A push button of the form with its object name, caption and style-sheet state.
QPushButton *stateButton(QWidget *form, const char *objectName, const QString &text, const QString &state);

// The preview rows of a two-column model (old name, new name).
void fillPreview(QStandardItemModel *model, const QList<BatchRename::Row> &rows);
QList<BatchRename::Row> previewRows(const QStandardItemModel *model);

// Runs the two-pass rename over the preview and tells the operator what failed: one box per
// failed row, then one box listing the entries left under a temporary name.
void renameAndReport(const QString &folder, const QStandardItemModel *preview, int mode);

// Hand edits of new names keep the rule of the name fields; an edit that breaks it (an empty
// name, ".", "..") is not taken.
class NameCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

} // namespace FileToolForms
