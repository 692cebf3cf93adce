/*
 * Edits where and how page numbers are printed and reports position, font and text changes while
 * the operator works. The constructor builds the widgets, fills them from the settings and only
 * then connects the live signals, so loading announces nothing. The mode decides whether a single
 * typed number or the rows for running numbers are visible. getPageNoInfo takes a snapshot of the
 * form, from which both the sample text and the saved settings are made.
 */
#include "pagenoareasetdlg.h"

#include "dialogparts.h"
#include "settingshelper.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFontComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLabel *namedLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// A framed section under a 14-point bold heading.
QFrame *section(QWidget *parent, const QString &heading, QVBoxLayout *into)
{
    auto *title = new QLabel(heading, parent);
    QFont font = title->font();
    font.setPointSize(14);
    font.setBold(true);
    title->setFont(font);
    into->addWidget(title);
    // The frame is returned without a layout. buildForm constructs one on it, and widgets added to
    // that layout become children of the frame, although they were created with the dialog as
    // parent.
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    into->addWidget(frame);
    return frame;
}

// The order fixes the item data, which is index + 1: 右上 gets 1 and 左下 gets 6. The texts themselves
// are compared in updateMarginLabels and selected by loadSettings, so a changed text has to change
// there and in stored settings too.
const QStringList positions = {QStringLiteral("右上"), QStringLiteral("中上"), QStringLiteral("左上"),
                               QStringLiteral("右下"), QStringLiteral("中下"), QStringLiteral("左下")};

} // namespace

PageNoAreaSetDlg::PageNoAreaSetDlg(int mode, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("页码区域设置"));
    setModal(true);
    DialogParts::removeHelpButton(this);
    resize(369, 564);
    buildForm();
    // Connected before the items are added: the first item added to an empty combo box becomes
    // current and emits its text, which sets both margin labels without a separate call.
    connect(m_align, &QComboBox::currentTextChanged, this, &PageNoAreaSetDlg::updateMarginLabels);
    for (int i = 0; i < positions.size(); ++i)
        m_align->addItem(positions.at(i), i + 1);
    // Must stay ahead of connectLiveSignals; in the other order each loaded value that differs
    // from the widget's initial one could go out as an edit.
    loadSettings();
    connectLiveSignals();
    // Mode 1 shows the typed number, any other mode the start number, length and zero padding.
    // Both sets are built either way, so the hidden widgets can still be filled and read.
    const bool single = mode == 1;
    m_inputRow->setVisible(single);
    m_formatRows->setVisible(!single);
    setWindowTitle(single ? QStringLiteral("添加页码") : QStringLiteral("批量添加页码"));
}

// Creates the widgets behind the member pointers, so it has to run before anything else in the
// constructor uses them.
void PageNoAreaSetDlg::buildForm()
{
    auto *layout = new QVBoxLayout(this);

    auto *area = new QGridLayout(section(this, QStringLiteral("页码区域"), layout));
    m_align = new QComboBox(this);
    m_align->setObjectName(QStringLiteral("combox_align"));
    m_marginHLabel = namedLabel(this, "label_margin_h", QStringLiteral("水平边距："));
    m_marginVLabel = namedLabel(this, "label_margin_v", QStringLiteral("垂直边距："));
    m_marginH = DialogParts::spinBox(this, "spinBox_margin_h", 0, 99999, QStringLiteral("mm"));
    m_marginV = DialogParts::spinBox(this, "spinBox_margin_v", 0, 99999, QStringLiteral("mm"));
    for (QSpinBox *box : {m_marginH, m_marginV})
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    area->addWidget(namedLabel(this, "label", QStringLiteral("页码位置")), 0, 0);
    area->addWidget(m_align, 0, 1);
    area->addWidget(m_marginHLabel, 1, 0);
    area->addWidget(m_marginH, 1, 1);
    area->addWidget(m_marginVLabel, 2, 0);
    area->addWidget(m_marginV, 2, 1);

    auto *font = new QGridLayout(section(this, QStringLiteral("字体"), layout));
    m_font = new QFontComboBox(this);
    m_font->setObjectName(QStringLiteral("fontComboBox"));
    m_fontSize = DialogParts::spinBox(this, "spinBox_fontSize", 5, 99);
    m_bold = checkBox(this, "checkBox_bold", QStringLiteral("粗体"));
    m_italic = checkBox(this, "checkBox_italic", QStringLiteral("斜体"));
    m_underline = checkBox(this, "checkBox_underline", QStringLiteral("下划线"));
    m_strikeOut = checkBox(this, "checkBox_deleteline", QStringLiteral("删除线"));
    font->addWidget(namedLabel(this, "label_3", QStringLiteral("字  体：")), 0, 0);
    // The field spans three columns, so that the four style boxes below can take one column each.
    font->addWidget(m_font, 0, 1, 1, 3);
    font->addWidget(namedLabel(this, "label_2", QStringLiteral("字  号：")), 1, 0);
    font->addWidget(m_fontSize, 1, 1, 1, 3);
    font->addWidget(m_bold, 2, 0);
    font->addWidget(m_italic, 2, 1);
    font->addWidget(m_underline, 2, 2);
    font->addWidget(m_strikeOut, 2, 3);

    auto *format = new QVBoxLayout(section(this, QStringLiteral("页码格式"), layout));
    // Each mode has a container widget of its own, so the constructor can hide it with one call.
    // Prefix and suffix lie outside both and stay visible in every mode.
    m_inputRow = new QWidget(this);
    m_inputRow->setObjectName(QStringLiteral("widget_input"));
    auto *input = new QFormLayout(m_inputRow);
    m_inputNo = lineEdit(m_inputRow, "edit_inputNo");
    input->addRow(namedLabel(m_inputRow, "label_9", QStringLiteral("输入页码：")), m_inputNo);
    format->addWidget(m_inputRow);
    m_formatRows = new QWidget(this);
    m_formatRows->setObjectName(QStringLiteral("widget_fromat"));
    auto *numbered = new QFormLayout(m_formatRows);
    m_startNo = DialogParts::spinBox(m_formatRows, "spinBox_startNo", 1, 99999);
    m_noLength = DialogParts::spinBox(m_formatRows, "spinBox_no_len", 0, 99);
    m_fillZero = checkBox(m_formatRows, "checkBox_fill_zero", QStringLiteral("是否补0"));
    numbered->addRow(namedLabel(m_formatRows, "label_startNo", QStringLiteral("起始页码：")), m_startNo);
    numbered->addRow(namedLabel(m_formatRows, "label_10", QStringLiteral("页码位数：")), m_noLength);
    numbered->addRow(m_fillZero);
    format->addWidget(m_formatRows);
    auto *affixes = new QFormLayout;
    m_prefix = lineEdit(this, "edit_prefix");
    m_suffix = lineEdit(this, "edit_suffix");
    affixes->addRow(namedLabel(this, "label_7", QStringLiteral("前  缀：")), m_prefix);
    affixes->addRow(namedLabel(this, "label_8", QStringLiteral("后  缀：")), m_suffix);
    format->addLayout(affixes);

    QDialogButtonBox *buttons = DialogParts::okCancelBox(this);
    buttons->setMinimumHeight(40);
    // 确定 saves first; the box's own accept connection would close the dialog unsaved.
    disconnect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Only accepted is rewired; 取消 still closes the dialog through the connection okCancelBox
    // made.
    connect(buttons, &QDialogButtonBox::accepted, this, &PageNoAreaSetDlg::on_buttonBox_accepted);
    layout->addWidget(buttons);
}

// Spin boxes clamp what they are given: a stored font size of 3 becomes 5.
void PageNoAreaSetDlg::loadSettings()
{
    const stPageNoInfo &saved = appSettings.pageNo;
    // This combo box is not editable, so a stored text that matches no item leaves the current
    // item, 右上, selected.
    m_align->setCurrentText(saved.area);
    m_marginH->setValue(saved.marginHor);
    m_marginV->setValue(saved.marginVer);
    // A QFontComboBox is editable by default, so a family that is not installed still stands in
    // its field and comes back from currentText.
    m_font->setCurrentText(saved.fontFamily);
    m_fontSize->setValue(saved.fontSize);
    m_bold->setChecked(saved.bold);
    m_italic->setChecked(saved.italic);
    m_underline->setChecked(saved.underline);
    m_strikeOut->setChecked(saved.strikeOut);
    m_noLength->setValue(saved.numberLength);
    m_fillZero->setChecked(saved.zeroPad);
    m_prefix->setText(saved.prefix);
    m_suffix->setText(saved.suffix);
    // Typed number and start number do not come from the settings; both begin at 1 in every new
    // dialog.
    m_inputNo->setText(QStringLiteral("1"));
    m_startNo->setValue(1);
}

// Each position signal carries all three values: the changed one comes from the signal's argument,
// the other two are read from their widgets.
void PageNoAreaSetDlg::connectLiveSignals()
{
    connect(m_align, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { emit sigPosChanged(text, m_marginH->value(), m_marginV->value()); });
    connect(m_marginH, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int value) { emit sigPosChanged(m_align->currentText(), value, m_marginV->value()); });
    connect(m_marginV, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int value) { emit sigPosChanged(m_align->currentText(), m_marginH->value(), value); });
    // The first argument says what the second holds: 1 a family name, 2 a size, 3 to 6 the on/off
    // state of bold, italic, underline and strike-out. Receivers depend on these numbers.
    connect(m_font, &QFontComboBox::currentTextChanged, this,
            [this](const QString &family) { emit sigFontChanged(1, family); });
    connect(m_fontSize, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int size) { emit sigFontChanged(2, size); });
    const struct
    {
        QCheckBox *box;
        int type;
    } styles[] = {{m_bold, 3}, {m_italic, 4}, {m_underline, 5}, {m_strikeOut, 6}};
    for (const auto &style : styles) {
        // Copied into a local so that the lambda captures the number by value; the table is gone
        // when the signal fires.
        const int type = style.type;
        // clicked comes from the operator, not from setChecked, so checking a box in code sends no
        // signal.
        connect(style.box, &QCheckBox::clicked, this, [this, type](bool on) { emit sigFontChanged(type, on); });
    }
    // Takes no parameters, because Qt lets a functor accept fewer arguments than the signal sends;
    // one lambda thus serves text, number and check box signals.
    const auto numbered = [this] { emit sigFormatChanged(formatPageNo()); };
    connect(m_prefix, &QLineEdit::textChanged, this, numbered);
    connect(m_suffix, &QLineEdit::textChanged, this, numbered);
    connect(m_startNo, QOverload<int>::of(&QSpinBox::valueChanged), this, numbered);
    connect(m_noLength, QOverload<int>::of(&QSpinBox::valueChanged), this, numbered);
    connect(m_fillZero, &QCheckBox::clicked, this, numbered);
    // Typed text goes out exactly as entered, without length or zero padding: "7" between the
    // prefix "-" and the suffix "-" gives "-7-".
    connect(m_inputNo, &QLineEdit::textChanged, this, [this](const QString &typed) {
        emit sigFormatChanged(m_prefix->text() + typed + m_suffix->text());
    });
}

// Names the page edges the two margins are measured from: 左下 gives 左边距 and 下边距, 右上 gives 右边距 and
// 上边距.
void PageNoAreaSetDlg::updateMarginLabels(const QString &position)
{
    const bool left = position == QStringLiteral("左上") || position == QStringLiteral("左下");
    const bool top = position == QStringLiteral("右上") || position == QStringLiteral("中上")
                  || position == QStringLiteral("左上");
    m_marginHLabel->setText(left ? QStringLiteral("左边距") : QStringLiteral("右边距"));
    m_marginVLabel->setText(top ? QStringLiteral("上边距") : QStringLiteral("下边距"));
}

// Works from the form's current state rather than from the stored settings, so the sample follows
// edits not yet saved.
QString PageNoAreaSetDlg::formatPageNo() const
{
    const stPageNoInfo info = getPageNoInfo();
    return pageNumberText(info, info.startNo);
}

// Counterpart of loadSettings. A setting added to the dialog needs a line in both, or it would be
// shown without being saved, or saved without being shown. It changes nothing and can be called at
// any time while the dialog exists.
stPageNoInfo PageNoAreaSetDlg::getPageNoInfo() const
{
    stPageNoInfo info;
    info.area = m_align->currentText();
    info.marginHor = m_marginH->value();
    info.marginVer = m_marginV->value();
    info.fontFamily = m_font->currentText();
    info.fontSize = m_fontSize->value();
    info.bold = m_bold->isChecked();
    info.italic = m_italic->isChecked();
    info.underline = m_underline->isChecked();
    info.strikeOut = m_strikeOut->isChecked();
    info.startNo = m_startNo->value();
    info.numberLength = m_noLength->value();
    info.prefix = m_prefix->text();
    info.suffix = m_suffix->text();
    info.zeroPad = m_fillZero->isChecked();
    return info;
}

void PageNoAreaSetDlg::on_buttonBox_accepted()
{
    const stPageNoInfo info = getPageNoInfo();
    qDebug() << "save pageNoInfo: " << info.fontFamily << info.area;
    // Saving precedes accept, so the settings call has returned before exec does.
    SettingsHelper::setSettingsValueOfPageNo(info);
    accept();
}
