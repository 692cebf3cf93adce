/*
 * Lets the operator tune three colour values on sliders and see the result on a scaled page. Each
 * slider is tied to a spin box, but only the sliders are read afterwards. A slider change runs
 * updateView, which adjusts the page kept by setImage and puts the result into the preview label.
 * Contrast and saturation are factors that the sliders hold in hundredths, so the constructor
 * multiplies by 100 and both updateView and saving divide by it.
 */
#include "imagecoloursetdlg.h"

#include "dialogparts.h"
#include "imageconversions.h"
#include "imagehelper.h"
#include "settingshelper.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

ImageColourSetDlg::ImageColourSetDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("色彩参数设置"));
    setModal(true);
    DialogParts::removeHelpButton(this);

    const stColourParam &saved = appSettings.colour;
    // One entry for each slider row; into names the member that receives the slider, which
    // updateView and the save slot read later. A stored contrast of 1.5 enters as 150, while
    // brightness is used unscaled.
    const struct
    {
        const char *label;
        const char *text;
        const char *spin;
        const char *slider;
        int minimum;
        int value;
        QSlider **into;
    } rows[] = {
        {"label", "亮度", "spinBox_brightness", "slider_brightness", -100, saved.brightness, &m_brightness},
        {"label_2", "对比度", "spinBox_contrast", "slider_contrast", 0, int(saved.contrast * 100), &m_contrast},
        {"label_3", "饱和度", "spinBox_saturation", "slider_saturation", 0, int(saved.saturation * 100),
         &m_saturation},
    };
    auto *controls = new QGridLayout;
    int line = 0;
    for (const auto &row : rows) {
        // Brightness, the row with a negative minimum, runs from -100 to 100; the other two run
        // from 0 to 200, which means factors from 0.0 to 2.0.
        const int maximum = row.minimum < 0 ? 100 : 200;
        auto *label = new QLabel(QString::fromUtf8(row.text), this);
        label->setObjectName(QString::fromLatin1(row.label));
        QSpinBox *spin = DialogParts::spinBox(this, row.spin, row.minimum, maximum);
        spin->setMinimumWidth(66);
        auto *slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QString::fromLatin1(row.slider));
        slider->setRange(row.minimum, maximum);
        slider->setSingleStep(5);
        slider->setTickPosition(QSlider::TicksAbove);
        slider->setTickInterval(5);
        slider->setMinimumWidth(260);
        // Both widgets are set by hand because the connections that keep them equal are made only
        // afterwards.
        slider->setValue(row.value);
        spin->setValue(row.value);
        // The link runs both ways without looping: setValue emits nothing when the value stays the
        // same, so the echo ends at the widget that started it.
        connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
        connect(slider, &QSlider::sliderMoved, spin, &QSpinBox::setValue);
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), slider, &QSlider::setValue);
        controls->addWidget(label, line, 0);
        controls->addWidget(spin, line, 1);
        controls->addWidget(slider, line, 2);
        *row.into = slider;
        ++line;
    }
    // Only now, so the initial values draw nothing.
    for (QSlider *slider : {m_brightness, m_contrast, m_saturation})
        connect(slider, &QSlider::valueChanged, this, &ImageColourSetDlg::updateView);

    m_preview = new QLabel(QStringLiteral("预览"), this);
    m_preview->setObjectName(QStringLiteral("label_preview"));
    // The fixed size is also the box updateView scales into, so it must not follow the pixmap.
    m_preview->setFixedSize(210, 255);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet(QStringLiteral("background-color: rgb(159, 159, 159);"));

    QPushButton *save = DialogParts::stateButton(this, "btn_save", QStringLiteral("保存"), "ok");
    QPushButton *cancel = DialogParts::stateButton(this, "btn_cancel", QStringLiteral("取消"), "cancel");
    auto *buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {save, cancel}) {
        button->setMinimumHeight(30);
        buttons->addWidget(button);
    }
    connect(save, &QPushButton::clicked, this, &ImageColourSetDlg::on_btn_save_clicked);
    connect(cancel, &QPushButton::clicked, this, &ImageColourSetDlg::on_btn_cancel_clicked);

    auto *lower = new QHBoxLayout;
    lower->addWidget(m_preview);
    lower->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(lower);
    // The dialog keeps the size its rows need, so the preview below the sliders lies inside it
    // whatever the style makes of the sliders' height.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ImageColourSetDlg::setImage(cv::Mat page)
{
    // A cv::Mat passed by value still shares its pixels with the caller's; clone keeps later
    // changes to that page out of the preview.
    m_page = page.clone();
    updateView();
}

void ImageColourSetDlg::updateView()
{
    // Sliders can move before a page is set; the label then keeps its text.
    if (m_page.empty())
        return;
    // Each pass starts from the untouched m_page, so adjustments never add up over several slider
    // moves.
    const cv::Mat adjusted = ImageHelper::adjustColour(m_page, m_contrast->value() / 100.0, m_brightness->value(),
                                                       m_saturation->value() / 100.0);
    // copy gives the image pixels of its own, independent of the buffer of adjusted.
    const QImage shown = CvMat2QImage(adjusted).copy();
    // The page fits inside the label with its proportions kept: 2480 × 3508 pixels become 180 ×
    // 255.
    m_preview->setPixmap(
        QPixmap::fromImage(shown).scaled(m_preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void ImageColourSetDlg::on_btn_save_clicked()
{
    stColourParam colour;
    colour.brightness = m_brightness->value();
    colour.contrast = float(m_contrast->value() / 100.0);
    colour.saturation = float(m_saturation->value() / 100.0);
    SettingsHelper::setSettingsValueOfColour(colour);
    accept();
}

void ImageColourSetDlg::on_btn_cancel_clicked()
{
    reject();
}
