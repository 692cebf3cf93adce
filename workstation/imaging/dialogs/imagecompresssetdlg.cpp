/*
 * Offers the compression of colour TIFF, black-and-white TIFF and JPEG as radio buttons, plus a
 * JPEG quality. The button ids are the stored numbers themselves, so loading looks a button up by
 * its id and confirming reads the checked id back without any mapping. The constructor builds the
 * groups first, then checks the stored choices, and only then sets whether the quality frame is
 * enabled. Nothing reaches the settings before the confirm button is clicked.
 */
#include "imagecompresssetdlg.h"

#include "dialogparts.h"
#include "settingshelper.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// One radio button: its object name, its UTF-8 caption and the number that serves as button id and
// stored value.
struct Choice
{
    const char *name;
    const char *text;
    int value;
};

// The value 0 of the quality presets stands for the custom value of the spin box.
const int customQuality = 0;

// Makes one exclusive set of radio buttons in the order of the list. The ids must differ within a
// group, because group->button(id) has to find exactly one, and must not be -1, which Qt takes as
// a request to assign an id itself.
QButtonGroup *choiceGroup(QWidget *parent, QLayout *layout, const char *name, std::initializer_list<Choice> choices)
{
    auto *group = new QButtonGroup(parent);
    group->setObjectName(QString::fromLatin1(name));
    for (const Choice &choice : choices) {
        auto *radio = new QRadioButton(QString::fromUtf8(choice.text), parent);
        radio->setObjectName(QString::fromLatin1(choice.name));
        group->addButton(radio, choice.value);
        layout->addWidget(radio);
    }
    return group;
}

QGroupBox *groupBox(QWidget *parent, const char *name, const QString &title)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Checks the choice of the stored value; a value no choice has keeps the form's own choice.
void checkStored(QButtonGroup *group, int stored, int formChoice)
{
    // button() gives null for an unknown id: a stored tifColor of 5 finds nothing, so 12 is
    // checked. formChoice itself must be an id of the group, as its result is used without a test.
    QAbstractButton *button = group->button(stored);
    (button ? button : group->button(formChoice))->setChecked(true);
}

} // namespace

ImageCompressSetDlg::ImageCompressSetDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("图像压缩设置"));
    setModal(true);
    DialogParts::removeHelpButton(this);
    resize(440, 344);

    QGroupBox *colour = groupBox(this, "groupBox_tif_color", QStringLiteral("TIF彩色"));
    auto *colourLayout = new QHBoxLayout(colour);
    m_tifColor = choiceGroup(colour, colourLayout, "buttonGroup_tif_color",
                             {{"radio_tif_color_none", "无压缩", 16},
                              {"radio_tif_color_lzw", "LZW", 15},
                              {"radio_tif_color_jpeg", "JPEG", 12}});
    QGroupBox *bw = groupBox(this, "groupBox_tif_bw", QStringLiteral("TIF黑白"));
    auto *bwLayout = new QHBoxLayout(bw);
    m_tifBw = choiceGroup(bw, bwLayout, "buttonGroup_tif_bw",
                          {{"radio_tif_bw_none", "无压缩", 16}, {"radio_tif_bw_g3", "Group3", 7},
                           {"radio_tif_bw_g4", "Group4", 8}});
    QGroupBox *jpeg = groupBox(this, "groupBox_tif_color_2", QStringLiteral("JPEG"));
    auto *jpegLayout = new QVBoxLayout(jpeg);
    auto *jpegChoices = new QHBoxLayout;
    jpegLayout->addLayout(jpegChoices);
    m_jpeg = choiceGroup(jpeg, jpegChoices, "buttonGroup_jpg_compression",
                         {{"radio_jpeg_none", "无压缩", 16}, {"radio_jpeg_lossless", "无损压缩", 13},
                          {"radio_jpeg_jpeg", "有损压缩", 12}});
    // Hidden, but still a member of the group: a stored 13 is checked unseen and is written back
    // on confirm unless the operator picks another choice.
    m_jpeg->button(13)->hide();

    // The frame holds the quality buttons and the spin box, so one setEnabled call switches them
    // all.
    m_qualityFrame = new QFrame(jpeg);
    m_qualityFrame->setObjectName(QStringLiteral("frame_jpg_quality"));
    auto *qualityLayout = new QHBoxLayout(m_qualityFrame);
    m_quality = choiceGroup(m_qualityFrame, qualityLayout, "buttonGroup_jpg_quality",
                            {{"radio_jpeg_quality_high", "高质量", 95},
                             {"radio_jpeg_quality_good", "良好质量", 85},
                             {"radio_jpeg_quality_medium", "中等质量", 65},
                             {"radio_jpeg_quality_low", "低质量", 45},
                             {"radio_jpeg_quality_custom", "自定义：", customQuality}});
    m_customQuality = DialogParts::spinBox(m_qualityFrame, "spinBox_jpeg_quality", 0, 100);
    qualityLayout->addWidget(m_customQuality);
    jpegLayout->addWidget(m_qualityFrame);

    QPushButton *cancel = DialogParts::stateButton(this, "btn_cancel", QStringLiteral("取消"), "cancel");
    QPushButton *confirm = DialogParts::stateButton(this, "btn_confirm", QStringLiteral("确定"), "ok");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {cancel, confirm}) {
        button->setFixedHeight(30);
        buttons->addWidget(button);
    }
    connect(cancel, &QPushButton::clicked, this, &ImageCompressSetDlg::on_btn_cancel_clicked);
    connect(confirm, &QPushButton::clicked, this, &ImageCompressSetDlg::on_btn_confirm_clicked);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(colour);
    layout->addWidget(bw);
    layout->addWidget(jpeg);
    layout->addLayout(buttons);

    // Has to follow the building of all groups, since checkStored looks the buttons up in them.
    const stCompressionParam &stored = compressionParam;
    checkStored(m_tifColor, stored.tifColor, 12);
    checkStored(m_tifBw, stored.tifBw, 8);
    checkStored(m_jpeg, stored.jpegCompression, 12);
    // A stored 85 finds its preset and checks it. A stored 70 finds none, so the custom button is
    // checked and the spin box shows 70. A stored 0 skips the lookup and ends as custom with 0.
    if (QAbstractButton *preset = stored.jpegQuality != customQuality ? m_quality->button(stored.jpegQuality) : nullptr) {
        preset->setChecked(true);
    } else {
        m_quality->button(customQuality)->setChecked(true);
        m_customQuality->setValue(stored.jpegQuality);
    }
    // Set by hand, because setChecked does not emit clicked and the two connections below react to
    // the operator's clicks alone.
    m_qualityFrame->setEnabled(stored.jpegCompression != 16);
    // Disabling only greys the quality out; the checked preset or custom value stays and is still
    // stored on confirm.
    connect(m_jpeg->button(16), &QAbstractButton::clicked, m_qualityFrame, [this] { m_qualityFrame->setEnabled(false); });
    connect(m_jpeg->button(12), &QAbstractButton::clicked, m_qualityFrame, [this] { m_qualityFrame->setEnabled(true); });
}

void ImageCompressSetDlg::on_btn_confirm_clicked()
{
    // checkedId would be -1 for a group without a checked button, but the constructor checks one
    // in each group and a click can only move the choice.
    stCompressionParam chosen;
    chosen.tifBw = m_tifBw->checkedId();
    chosen.tifColor = m_tifColor->checkedId();
    chosen.jpegCompression = m_jpeg->checkedId();
    const int quality = m_quality->checkedId();
    // Preset 65 gives 65; the custom button with 70 in the spin box gives 70. A custom 85 is
    // stored just like the preset 85, so loading that number checks the preset.
    chosen.jpegQuality = quality == customQuality ? m_customQuality->value() : quality;
    SettingsHelper::setSettingsValueOfCompression(chosen);
    accept();
}

void ImageCompressSetDlg::on_btn_cancel_clicked()
{
    reject();
}
