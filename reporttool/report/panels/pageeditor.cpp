/*
 * Lets the user change a page's paper, margins and height options in a dialog. The fields are
 * filled from the page once at the start, and the page stays untouched until OK or Apply writes
 * all of them back. Choosing a format only fills in the width and height fields. The widgets are
 * built in code, and the slots find them by object name, so the names given while building must
 * match those in the slot names.
 */
#include "pageeditor.h"

#include "namedwidget.h"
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
    auto *field = Panels::named<QDoubleSpinBox>(parent, name);
    field->setSuffix(PageEditor::tr(" mm"));
    return field;
}

QDoubleSpinBox *sizeField(QWidget *parent, const char *name)
{
    QDoubleSpinBox *field = millimetreField(parent, name);
    // A QDoubleSpinBox stops at 99.99 by default, too little even for the 210 mm width of A4.
    field->setMaximum(1e23);
    field->setSingleStep(10);
    field->setGroupSeparatorShown(true);
    field->setMaximumWidth(100);
    return field;
}

// The paper sizes the page item knows, in value order, up to "Custom". The enumeration's end mark
// NPageSize is no paper: choosing it would store a size number no page has.
QList<QPair<QString, int>> paperFormats()
{
    const QMetaObject &meta = PageItemDesignIntf::staticMetaObject;
    // Reads the list from the enum type of the page's pageSize property, so a new paper size
    // appears here by itself. The property must keep this name.
    const QMetaEnum sizes = meta.property(meta.indexOfProperty("pageSize")).enumerator();
    QList<QPair<QString, int>> formats;
    for (int i = 0; i < sizes.keyCount(); ++i) {
        const int value = sizes.value(i);
        // Takes a key only if its value is the next one due, so the list position equals the
        // value. With values 0, 1, 1, 2 the second 1 is skipped, because two entries are already
        // present, and 2 follows as the third entry. An alias therefore does not show up twice.
        if (value == formats.size() && value <= PageItemDesignIntf::Custom)
            formats.append({QLatin1String(sizes.key(i)), value});
    }
    return formats;
}

} // namespace

// Builds the dialog's widgets and keeps pointers to those that are read or written later. The
// widgets belong to the dialog's widget tree, not to this struct.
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
        // Must exist before the tabs are built, as addTab() puts each page into it.
        tabWidget = Panels::named<QTabWidget>(form, "tabWidget");
        buildPaperTab();
        buildMarginsTab();
        buildOtherTab();
        tabWidget->setCurrentIndex(0);
        outer->addWidget(tabWidget);
        buttonBox = Panels::named<QDialogButtonBox>(form, "buttonBox");
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
        outer->addWidget(buttonBox);
    }

    // One page of the tab widget, its contents stacked from the top.
    QVBoxLayout *addTab(const char *name, const QString &title)
    {
        auto *tab = Panels::named<QWidget>(tabWidget, name);
        tabWidget->addTab(tab, title);
        auto *layout = new QVBoxLayout(tab);
        // The stretch stays last and pushes the contents to the top; the add() helpers count on it
        // being there.
        layout->addStretch();
        return layout;
    }
    // The tab that the layout is installed on. A layout not yet placed anywhere has no such widget
    // and gives null.
    static QWidget *owner(QLayout *layout) { return layout->parentWidget(); }
    // Adds above the closing stretch.
    static void add(QVBoxLayout *layout, QWidget *widget) { layout->insertWidget(layout->count() - 1, widget); }
    static void add(QVBoxLayout *layout, QLayout *inner) { layout->insertLayout(layout->count() - 1, inner); }

    void buildPaperTab()
    {
        QVBoxLayout *layout = addTab("paperTab", PageEditor::tr("Paper"));
        QWidget *tab = owner(layout);
        auto *formatRow = new QHBoxLayout;
        formatRow->addWidget(new QLabel(PageEditor::tr("Format"), tab));
        format = Panels::named<QComboBox>(tab, "format");
        formatRow->addWidget(format, 1);
        add(layout, formatRow);

        // Has no parent yet; boxed() hands it to the group box later.
        auto *dimension = new QFormLayout;
        width = sizeField(tab, "width");
        height = sizeField(tab, "height");
        dimension->addRow(PageEditor::tr("Width:"), width);
        dimension->addRow(PageEditor::tr("Height:"), height);
        boxed(layout, "dimensionGroup", PageEditor::tr("Dimension"), dimension);

        auto *orientation = new QVBoxLayout;
        portrait = Panels::named<QRadioButton>(tab, "portrait", PageEditor::tr("Portrait"));
        // A starting state only; loadPage() sets the real one from the page.
        portrait->setChecked(true);
        landscape = Panels::named<QRadioButton>(tab, "landscape", PageEditor::tr("Landscape"));
        orientation->addWidget(portrait);
        orientation->addWidget(landscape);
        boxed(layout, "orientationGroup", PageEditor::tr("Orientation"), orientation);
    }

    void buildMarginsTab()
    {
        QVBoxLayout *layout = addTab("marginsTab", PageEditor::tr("Margins"));
        QWidget *tab = owner(layout);
        auto *fields = new QFormLayout;
        marginTop = millimetreField(tab, "marginTop");
        marginLeft = millimetreField(tab, "marginLeft");
        marginRight = millimetreField(tab, "marginRight");
        marginBottom = millimetreField(tab, "marginBottom");
        fields->addRow(PageEditor::tr("Top:"), marginTop);
        fields->addRow(PageEditor::tr("Left:"), marginLeft);
        fields->addRow(PageEditor::tr("Right:"), marginRight);
        fields->addRow(PageEditor::tr("Bottom:"), marginBottom);
        add(layout, fields);
        auto *line = Panels::named<QFrame>(tab, "line");
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        add(layout, line);
        dropPrinterMargins = Panels::named<QCheckBox>(tab, "dropPrinterMargins", PageEditor::tr("Drop printer margins"));
        add(layout, dropPrinterMargins);
    }

    void buildOtherTab()
    {
        QVBoxLayout *layout = addTab("otherTab", PageEditor::tr("Other"));
        QWidget *tab = owner(layout);
        auto *options = new QVBoxLayout;
        endlessHeight = Panels::named<QCheckBox>(tab, "endlessHeight", PageEditor::tr("Endless Height"));
        options->addWidget(endlessHeight);
        extendedHeightFrame = Panels::named<QFrame>(tab, "extendedHeightFrame");
        auto *frameRow = new QHBoxLayout(extendedHeightFrame);
        frameRow->addWidget(new QLabel(PageEditor::tr("Extended Height:"), extendedHeightFrame));
        extendedHeight = Panels::named<QDoubleSpinBox>(extendedHeightFrame, "extendedHeight");
        extendedHeight->setMaximum(99999999);
        frameRow->addWidget(extendedHeight);
        options->addWidget(extendedHeightFrame);
        // The clicked signal comes from the user alone, not from setChecked(), so loadPage() has
        // to set the frame's state itself.
        QObject::connect(endlessHeight, &QCheckBox::clicked, extendedHeightFrame, &QWidget::setEnabled);
        boxed(layout, "heightOptionsGroup", PageEditor::tr("Height options"), options);
        fullPage = Panels::named<QCheckBox>(tab, "fullPage", PageEditor::tr("Full page"));
        add(layout, fullPage);
    }

    // A titled group of the tab holding contents.
    static void boxed(QVBoxLayout *layout, const char *name, const QString &title, QLayout *contents)
    {
        auto *box = Panels::named<QGroupBox>(owner(layout), name);
        box->setTitle(title);
        // Moves the fields, created as children of the tab, into the box. The two orientation
        // buttons thus stay siblings, which is what makes them exclude each other.
        box->setLayout(contents);
        add(layout, box);
    }
};

// The page is not owned and must outlive the dialog. The order counts: the widgets have to exist
// before connectSlotsByName() looks for them, and loadPage() needs them too.
PageEditor::PageEditor(QWidget *parent, PageItemDesignIntf *page)
    : QDialog(parent), m_page(page), ui(std::make_unique<Ui>(this))
{
    QMetaObject::connectSlotsByName(this);
    loadPage();
}

// Defined here because destroying the unique_ptr needs the complete Ui type, known only in this
// file.
PageEditor::~PageEditor() = default;

void PageEditor::loadPage()
{
    {
        // Adding the first entry already changes the current index. Without the blocker that would
        // run on_format_currentIndexChanged() and put a standard paper size in the fields.
        const QSignalBlocker blocker(ui->format);
        for (const auto &format : paperFormats())
            ui->format->addItem(format.first, format.second);
        ui->format->setCurrentIndex(ui->format->findData(int(m_page->pageSize())));
    }
    // The size comes from the page itself and not from the chosen format, so a custom paper shows
    // its real measures.
    showPageSize();
    const bool portrait = m_page->pageOrientation() == PageItemDesignIntf::Portrait;
    ui->portrait->setChecked(portrait);
    // Portrait starts out checked, and a checked button of an exclusive group cannot be switched
    // off directly. For a landscape page it is this line that switches the pair.
    ui->landscape->setChecked(!portrait);
    // The margins go into the fields as they are; only the width and height need converting from
    // scene units.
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
    // A page 2100 units wide is shown as 210 mm.
    ui->width->setValue(m_page->width() / sceneUnitsPerMm);
    ui->height->setValue(m_page->height() / sceneUnitsPerMm);
}

// Runs by its name through connectSlotsByName(). It changes the two fields only; the page gets the
// size with applyChanges().
void PageEditor::on_format_currentIndexChanged(int index)
{
    const int size = ui->format->itemData(index).toInt();
    // Custom has no size of its own, so the fields keep what they show and can be edited from
    // there. The index is tested as well, because an empty selection would read as size 0.
    if (index < 0 || size == PageItemDesignIntf::Custom)
        return;
    // In the page's own orientation: Apply writes the size before the orientation, so a size in
    // the other one would be taken as a custom paper turned the wrong way.
    const QSizeF paper = PageItemDesignIntf::paperSize(PageItemDesignIntf::PageSize(size),
                                                       m_page->pageOrientation());
    // The paper size is used in millimetres already, so there is no division here as in
    // showPageSize().
    ui->width->setValue(paper.width());
    ui->height->setValue(paper.height());
}

void PageEditor::on_buttonBox_clicked(QAbstractButton *button)
{
    // Goes by the role and not by the button: OK has AcceptRole, Apply has ApplyRole and Cancel
    // has RejectRole. OK writes the page before closing, Apply leaves the dialog open, and Cancel
    // does not undo what Apply has written.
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

// Writes every field, changed or not. The format goes first, then the measures, so the width and
// height in the fields are set after the format and not before it; the orientation follows them.
void PageEditor::applyChanges()
{
    m_page->setPageSize(PageItemDesignIntf::PageSize(ui->format->currentData().toInt()));
    // Back to scene units: 210 mm is stored as 2100.
    m_page->setWidth(ui->width->value() * sceneUnitsPerMm);
    m_page->setHeight(ui->height->value() * sceneUnitsPerMm);
    m_page->setPageOrientation(ui->portrait->isChecked() ? PageItemDesignIntf::Portrait
                                                         : PageItemDesignIntf::Landscape);
    // The conversion cuts the fraction off, so 12.75 is stored as 12.
    m_page->setTopMargin(int(ui->marginTop->value()));
    m_page->setBottomMargin(int(ui->marginBottom->value()));
    m_page->setRightMargin(int(ui->marginRight->value()));
    m_page->setLeftMargin(int(ui->marginLeft->value()));
    m_page->setDropPrinterMargins(ui->dropPrinterMargins->isChecked());
    m_page->setEndlessHeight(ui->endlessHeight->isChecked());
    // Shown and editable, so taken back too: an edit of it would otherwise be dropped unsaid.
    m_page->setFullPage(ui->fullPage->isChecked());
    m_page->setExtendedHeight(int(ui->extendedHeight->value()));
    // Reads the size back, since setting the format or the orientation may leave the page with
    // other measures than those typed.
    showPageSize();
}

} // namespace Tabulon
