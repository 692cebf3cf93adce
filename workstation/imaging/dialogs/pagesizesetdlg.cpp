/*
 * Builds the paper-size form in its constructor and keeps a size record in step with it. The spin
 * boxes, the mode list and the check box write their own fields through small handlers, while a
 * change of paper type goes through choosePageType, which sets both sizes at once. Starting values
 * are set before the signals are connected, and A4 is chosen last, when the handlers are in place.
 */
#include "pagesizesetdlg.h"

#include "dialogparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *namedLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

PageSizeSetDlg::PageSizeSetDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("幅面调整"));
    setModal(true);
    DialogParts::removeHelpButton(this);
    resize(197, 158);

    m_pageType = new QComboBox(this);
    m_pageType->setObjectName(QStringLiteral("comboBox_pageType"));
    m_width = DialogParts::spinBox(this, "spinBox_widthMM", 1, 9999, QStringLiteral("mm"));
    m_width->setValue(210);
    m_height = DialogParts::spinBox(this, "spinBox_heightMM", 1, 9999, QStringLiteral("mm"));
    m_height->setValue(297);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("comboBox_adjustMode"));
    // The position in this list is what the handler below stores in adjustMode, 0 for cutting and
    // 1 for scaling, so reordering the items changes what the record means.
    m_mode->addItems({QStringLiteral("裁剪贴白"), QStringLiteral("自适应缩放")});
    m_keepAspect = new QCheckBox(QStringLiteral("保持宽高比"), this);
    m_keepAspect->setObjectName(QStringLiteral("checkBox_keepAspectRatio"));
    m_keepAspect->hide();

    auto *form = new QFormLayout;
    form->addRow(m_pageType);
    form->addRow(namedLabel(this, "label", QStringLiteral("宽：")), m_width);
    form->addRow(namedLabel(this, "label_2", QStringLiteral("高：")), m_height);
    form->addRow(namedLabel(this, "label_mode", QStringLiteral("方式：")), m_mode);
    form->addRow(m_keepAspect);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(DialogParts::okCancelBox(this));

    connect(m_width, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int mm) { m_info.widthMM = mm; });
    connect(m_height, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int mm) { m_info.heightMM = mm; });
    connect(m_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { m_info.adjustMode = index; });
    connect(m_keepAspect, &QCheckBox::clicked, this, [this](bool on) { m_info.keepAspectRatio = on; });

    // Filled before its change is connected, so only the choice of A4 below fills the record.
    m_pageType->addItems(paperSizes.keys());
    m_pageType->addItem(QStringLiteral("自定义"));
    connect(m_pageType, &QComboBox::currentTextChanged, this, &PageSizeSetDlg::choosePageType);
    m_pageType->setCurrentText(QStringLiteral("A4"));
}

// A name in the paper table locks both boxes and loads its size; any other name unlocks them and
// keeps the numbers last shown as a start.
void PageSizeSetDlg::choosePageType(const QString &name)
{
    const bool listed = paperSizes.contains(name);
    m_width->setReadOnly(listed);
    m_height->setReadOnly(listed);
    if (listed) {
        m_width->setValue(paperSizes.value(name).width());
        m_height->setValue(paperSizes.value(name).height());
    }
    // Read back here because valueChanged stays silent when a box already holds the number: 210
    // set over 210 would not reach the record.
    m_info.widthMM = m_width->value();
    m_info.heightMM = m_height->value();
}
