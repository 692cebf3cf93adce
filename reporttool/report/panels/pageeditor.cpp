#include "pageeditor.h"

#include "pageitemdesignintf.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaEnum>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Tabulon {

namespace {

// The dialog shows and takes every length in millimetres, whatever unit the page shows elsewhere,
// so what it reads and what it writes back always agree.
constexpr qreal sceneUnitsPerMm = 10;

QDoubleSpinBox *millimetreField(QWidget *parent, const char *name)
{
    auto *field = new QDoubleSpinBox(parent);
    field->setObjectName(QLatin1String(name));
    field->setSuffix(PageEditor::tr(" mm"));
    return field;
}

QDoubleSpinBox *sizeField(QWidget *parent, const char *name)
{
    QDoubleSpinBox *field = millimetreField(parent, name);
    field->setMaximum(1e23);
    field->setSingleStep(10);
    field->setGroupSeparatorShown(true);
    field->setMaximumWidth(100);
    return field;
}

// The paper sizes the page item knows, in value order. An enumeration key that only names a value
// listed already (the NPageSize end mark) is left out: choosing it would store no real size.
QList<QPair<QString, int>> paperFormats()
{
    const QMetaObject &meta = PageItemDesignIntf::staticMetaObject;
    const QMetaEnum sizes = meta.property(meta.indexOfProperty("pageSize")).enumerator();
    QList<QPair<QString, int>> formats;
    for (int i = 0; i < sizes.keyCount(); ++i) {
        if (sizes.value(i) == formats.size())
            formats.append({QLatin1String(sizes.key(i)), sizes.value(i)});
    }
    return formats;
}

} // namespace

struct PageEditor::Ui
{
    QTabWidget *tabWidget;
    QComboBox *format;
    QDoubleSpinBox *width;
    QDoubleSpinBox *height;
    QRadioButton *portrait;
    QRadioButton *landscape;
    QDoubleSpinBox *marginTop;
    QDoubleSpinBox *marginLeft;
    QDoubleSpinBox *marginRight;
    QDoubleSpinBox *marginBottom;
    QCheckBox *dropPrinterMargins;
    QCheckBox *endlessHeight;
    QFrame *extendedHeightFrame;
    QDoubleSpinBox *extendedHeight;
    QCheckBox *fullPage;
    QDialogButtonBox *buttonBox;

    explicit Ui(PageEditor *form)
    {
        form->setObjectName(QStringLiteral("Tabulon__PageEditor"));
        form->resize(306, 356);
        form->setWindowTitle(PageEditor::tr("Page setup"));
        auto *outer = new QVBoxLayout(form);
        tabWidget = new QTabWidget(form);
        tabWidget->setObjectName(QStringLiteral("tabWidget"));
        tabWidget->addTab(paperTab(), PageEditor::tr("Paper"));
        tabWidget->addTab(marginsTab(), PageEditor::tr("Margins"));
        tabWidget->addTab(otherTab(), PageEditor::tr("Other"));
        tabWidget->setCurrentIndex(0);
        outer->addWidget(tabWidget);
        buttonBox = new QDialogButtonBox(
            QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, form);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        outer->addWidget(buttonBox);
    }

    QWidget *paperTab()
    {
        auto *tab = new QWidget;
        tab->setObjectName(QStringLiteral("paperTab"));
        auto *layout = new QVBoxLayout(tab);
        auto *formatRow = new QHBoxLayout;
        formatRow->addWidget(new QLabel(PageEditor::tr("Format"), tab));
        format = new QComboBox(tab);
        format->setObjectName(QStringLiteral("format"));
        formatRow->addWidget(format, 1);
        layout->addLayout(formatRow);

        auto *dimension = new QGroupBox(PageEditor::tr("Dimension"), tab);
        dimension->setObjectName(QStringLiteral("dimensionGroup"));
        auto *sizes = new QFormLayout(dimension);
        width = sizeField(dimension, "width");
        height = sizeField(dimension, "height");
        sizes->addRow(PageEditor::tr("Width:"), width);
        sizes->addRow(PageEditor::tr("Height:"), height);
        layout->addWidget(dimension);

        auto *orientation = new QGroupBox(PageEditor::tr("Orientation"), tab);
        orientation->setObjectName(QStringLiteral("orientationGroup"));
        auto *choices = new QVBoxLayout(orientation);
        portrait = new QRadioButton(PageEditor::tr("Portrait"), orientation);
        portrait->setObjectName(QStringLiteral("portrait"));
        portrait->setChecked(true);
        landscape = new QRadioButton(PageEditor::tr("Landscape"), orientation);
        landscape->setObjectName(QStringLiteral("landscape"));
        choices->addWidget(portrait);
        choices->addWidget(landscape);
        layout->addWidget(orientation);
        layout->addStretch();
        return tab;
    }

    QWidget *marginsTab()
    {
        auto *tab = new QWidget;
        tab->setObjectName(QStringLiteral("marginsTab"));
        auto *layout = new QVBoxLayout(tab);
        auto *fields = new QFormLayout;
        marginTop = millimetreField(tab, "marginTop");
        marginLeft = millimetreField(tab, "marginLeft");
        marginRight = millimetreField(tab, "marginRight");
        marginBottom = millimetreField(tab, "marginBottom");
        fields->addRow(PageEditor::tr("Top:"), marginTop);
        fields->addRow(PageEditor::tr("Left:"), marginLeft);
        fields->addRow(PageEditor::tr("Right:"), marginRight);
        fields->addRow(PageEditor::tr("Bottom:"), marginBottom);
        layout->addLayout(fields);
        auto *line = new QFrame(tab);
        line->setObjectName(QStringLiteral("line"));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        layout->addWidget(line);
        dropPrinterMargins = new QCheckBox(PageEditor::tr("Drop printer margins"), tab);
        dropPrinterMargins->setObjectName(QStringLiteral("dropPrinterMargins"));
        layout->addWidget(dropPrinterMargins);
        layout->addStretch();
        return tab;
    }

    QWidget *otherTab()
    {
        auto *tab = new QWidget;
        tab->setObjectName(QStringLiteral("otherTab"));
        auto *layout = new QVBoxLayout(tab);
        auto *heightOptions = new QGroupBox(PageEditor::tr("Height options"), tab);
        heightOptions->setObjectName(QStringLiteral("heightOptionsGroup"));
        auto *options = new QVBoxLayout(heightOptions);
        endlessHeight = new QCheckBox(PageEditor::tr("Endless Height"), heightOptions);
        endlessHeight->setObjectName(QStringLiteral("endlessHeight"));
        options->addWidget(endlessHeight);
        extendedHeightFrame = new QFrame(heightOptions);
        extendedHeightFrame->setObjectName(QStringLiteral("extendedHeightFrame"));
        auto *frameRow = new QHBoxLayout(extendedHeightFrame);
        frameRow->addWidget(new QLabel(PageEditor::tr("Extended Height:"), extendedHeightFrame));
        extendedHeight = new QDoubleSpinBox(extendedHeightFrame);
        extendedHeight->setObjectName(QStringLiteral("extendedHeight"));
        extendedHeight->setMaximum(99999999);
        frameRow->addWidget(extendedHeight);
        options->addWidget(extendedHeightFrame);
        QObject::connect(endlessHeight, &QCheckBox::clicked, extendedHeightFrame, &QWidget::setEnabled);
        layout->addWidget(heightOptions);
        fullPage = new QCheckBox(PageEditor::tr("Full page"), tab);
        fullPage->setObjectName(QStringLiteral("fullPage"));
        layout->addWidget(fullPage);
        layout->addStretch();
        return tab;
    }
};

PageEditor::PageEditor(QWidget *parent, PageItemDesignIntf *page)
    : QDialog(parent), m_page(page), ui(std::make_unique<Ui>(this))
{
    QMetaObject::connectSlotsByName(this);
    loadPage();
}

PageEditor::~PageEditor() = default;

void PageEditor::loadPage()
{
    {
        const QSignalBlocker blocker(ui->format);
        for (const auto &format : paperFormats())
            ui->format->addItem(format.first, format.second);
        ui->format->setCurrentIndex(ui->format->findData(int(m_page->pageSize())));
    }
    showPageSize();
    const bool portrait = m_page->pageOrientation() == PageItemDesignIntf::Portrait;
    ui->portrait->setChecked(portrait);
    ui->landscape->setChecked(!portrait);
    ui->marginTop->setValue(m_page->topMargin());
    ui->marginRight->setValue(m_page->rightMargin());
    ui->marginLeft->setValue(m_page->leftMargin());
    ui->marginBottom->setValue(m_page->bottomMargin());
    ui->dropPrinterMargins->setChecked(m_page->dropPrinterMargins());
    ui->endlessHeight->setChecked(m_page->endlessHeight());
    ui->extendedHeightFrame->setEnabled(m_page->endlessHeight());
    ui->fullPage->setChecked(m_page->fullPage());
    ui->extendedHeight->setValue(m_page->extendedHeight());
}

void PageEditor::showPageSize()
{
    ui->width->setValue(m_page->width() / sceneUnitsPerMm);
    ui->height->setValue(m_page->height() / sceneUnitsPerMm);
}

void PageEditor::on_format_currentIndexChanged(int index)
{
    const int size = ui->format->itemData(index).toInt();
    if (index < 0 || size == PageItemDesignIntf::Custom)
        return;
    // In the page's own orientation: Apply writes the size before the orientation, so a size in
    // the other one would be taken as a custom paper turned the wrong way.
    const QSizeF paper = PageItemDesignIntf::paperSize(PageItemDesignIntf::PageSize(size),
                                                       m_page->pageOrientation());
    ui->width->setValue(paper.width());
    ui->height->setValue(paper.height());
}

void PageEditor::on_buttonBox_clicked(QAbstractButton *button)
{
    switch (ui->buttonBox->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
        applyChanges();
        accept();
        break;
    case QDialogButtonBox::ApplyRole:
        applyChanges();
        break;
    case QDialogButtonBox::RejectRole:
        reject();
        break;
    default:
        break;
    }
}

void PageEditor::applyChanges()
{
    m_page->setPageSize(PageItemDesignIntf::PageSize(ui->format->currentData().toInt()));
    m_page->setWidth(ui->width->value() * sceneUnitsPerMm);
    m_page->setHeight(ui->height->value() * sceneUnitsPerMm);
    m_page->setPageOrientation(ui->portrait->isChecked() ? PageItemDesignIntf::Portrait
                                                         : PageItemDesignIntf::Landscape);
    m_page->setTopMargin(int(ui->marginTop->value()));
    m_page->setBottomMargin(int(ui->marginBottom->value()));
    m_page->setRightMargin(int(ui->marginRight->value()));
    m_page->setLeftMargin(int(ui->marginLeft->value()));
    m_page->setDropPrinterMargins(ui->dropPrinterMargins->isChecked());
    m_page->setEndlessHeight(ui->endlessHeight->isChecked());
    // Shown and editable, so taken back too: an edit of it would otherwise be dropped unsaid.
    m_page->setFullPage(ui->fullPage->isChecked());
    m_page->setExtendedHeight(int(ui->extendedHeight->value()));
    showPageSize();
}

} // namespace Tabulon
