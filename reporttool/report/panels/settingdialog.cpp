/*
 * Builds the designer's settings dialog in code and moves values between its widgets and the
 * caller. The constructor lays out three tool box pages through buildForm(), and Form keeps
 * pointers to the widgets that the setters and getters use. Most values just pass through: the
 * caller sets them before showing the dialog and reads them back afterwards. The script editor's
 * font and indent are different, as setScriptSettings() loads them from a QSettings object and
 * on_bbOkCancel_accepted() writes them back to the same object when OK is pressed.
 */
#include "settingdialog.h"

#include "namedwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QToolBox>
#include <QVBoxLayout>

namespace Tabulon {

using Panels::named;

namespace {

// Group and keys under which the script editor's settings are stored. Loading and saving share
// them, and changing one would make values that are already stored unreachable.
const char scriptGroup[] = "ScriptEditor";
const char fontNameKey[] = "DefaultFontName";
const char fontSizeKey[] = "DefaultFontSize";
const char indentKey[] = "TabIndention";
// What the script editor indents by when nothing is stored.
constexpr int defaultIndent = 4;

// The box keeps QSpinBox's own range of 0 to 99, so a larger value given to a setter later, say
// 150, is held at 99.
QSpinBox *spinBox(QWidget *parent, const char *objectName, int value)
{
    auto *box = named<QSpinBox>(parent, objectName);
    box->setValue(value);
    return box;
}

// One row of a page: the label, then the field across the rest of the row or beside a second one.
void addRow(QGridLayout *grid, int row, QWidget *label, QWidget *field, QWidget *second = nullptr)
{
    // Columns are label, field, second field. The language combo box has no second field and spans
    // columns 1 and 2, while the default font leaves column 2 to its size.
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1, 1, second ? 1 : 2);
    if (second)
        grid->addWidget(second, row, 2);
}

void fillCombo(QComboBox *combo, const QStringList &entries, const QString &current)
{
    // Emptied first, so that filling again does not pile up entries.
    combo->clear();
    combo->addItems(entries);
    // If the combo box is not editable and no entry equals this text, the selection stays on the
    // first entry, which became current when the entries were added.
    combo->setCurrentText(current);
}

} // namespace

// The widgets belong to their Qt parents, so destroying a Form deletes none of them. The pointers
// are valid once buildForm() has run.
struct SettingDialog::Form
{
    QToolBox *toolBox;
    QFontComboBox *defaultFont, *scriptFont;
    QSpinBox *defaultFontSize, *verticalGridStep, *horizontalGridStep, *scriptFontSize, *indentSize,
        *neBaseItemPadding;
    QLabel *lblLanguage;
    QComboBox *designerLanguage, *cbTheme, *reportUnits;
    QCheckBox *cbSuppressWarnings;
    QDialogButtonBox *bbOkCancel;
};

SettingDialog::SettingDialog(QWidget *parent) : QDialog(parent), m_form(std::make_unique<Form>())
{
    buildForm();
    m_form->toolBox->setCurrentIndex(0);
    // The spin box clamps to this range, so a stored indent of 12 shows as 10, and pressing OK
    // then stores 10.
    m_form->indentSize->setRange(0, 10);
}

// Defined here, where Form is a complete type, because deleting it through the unique_ptr needs
// that.
SettingDialog::~SettingDialog() = default;

void SettingDialog::buildForm()
{
    Form &f = *m_form;
    // A name that is already set is left alone.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Tabulon__SettingDialog"));
    setWindowTitle(tr("Designer setting"));
    resize(521, 506);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    f.toolBox = named<QToolBox>(this, "toolBox");
    layout->addWidget(f.toolBox);
    // The order here is the order of the pages in the tool box. Each entry pairs a page with the
    // method that fills its grid, so a new page needs one entry and one build method.
    const struct
    {
        const char *name;
        QString title;
        void (SettingDialog::*build)(QWidget *page, QGridLayout *grid);
    } pages[] = {{"page", tr("Designer settings"), &SettingDialog::buildDesignerPage},
                 {"page_3", tr("Script editor settings"), &SettingDialog::buildScriptPage},
                 {"page_2", tr("Report settings"), &SettingDialog::buildReportPage}};
    for (const auto &entry : pages) {
        auto *page = named<QWidget>(this, entry.name);
        auto *grid = new QGridLayout(page);
        (this->*entry.build)(page, grid);
        // rowCount() is the index of the first row after those just built. That empty row takes
        // the spare height and keeps the fields together at the top, so this has to follow the
        // build call.
        grid->setRowStretch(grid->rowCount(), 1);
        f.toolBox->addItem(page, entry.title);
    }
    f.bbOkCancel = named<QDialogButtonBox>(this, "bbOkCancel");
    f.bbOkCancel->setOrientation(Qt::Horizontal);
    f.bbOkCancel->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(f.bbOkCancel);
    // accept() is connected first, so the slot connected by name below runs after it.
    connect(f.bbOkCancel, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(f.bbOkCancel, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Matches slots called on_<object name>_<signal> with child widgets by name. It has to run
    // after the button box exists, and renaming "bbOkCancel" would cut off
    // on_bbOkCancel_accepted(), so the script settings would no longer be saved.
    QMetaObject::connectSlotsByName(this);
}

void SettingDialog::buildDesignerPage(QWidget *page, QGridLayout *grid)
{
    Form &f = *m_form;
    f.defaultFont = named<QFontComboBox>(page, "defaultFont");
    f.defaultFontSize = spinBox(page, "defaultFontSize", 10);
    addRow(grid, 0, named<QLabel>(page, "label_6", tr("Default font")), f.defaultFont, f.defaultFontSize);

    // The two grid steps get a form layout of their own inside a group box, which spans all three
    // columns of the page.
    auto *gridGroup = named<QGroupBox>(page, "groupBox");
    gridGroup->setTitle(tr("Grid"));
    auto *steps = new QFormLayout(gridGroup);
    f.verticalGridStep = spinBox(gridGroup, "verticalGridStep", 10);
    f.horizontalGridStep = spinBox(gridGroup, "horizontalGridStep", 10);
    steps->addRow(named<QLabel>(gridGroup, "label_4", tr("Vertical grid step")), f.verticalGridStep);
    steps->addRow(named<QLabel>(gridGroup, "label_5", tr("Horizontal grid step")), f.horizontalGridStep);
    grid->addWidget(gridGroup, 1, 0, 1, 3);

    f.lblLanguage = named<QLabel>(page, "lblLanguage", tr("Language"));
    f.designerLanguage = named<QComboBox>(page, "designerLanguage");
    addRow(grid, 2, f.lblLanguage, f.designerLanguage);
    f.cbTheme = named<QComboBox>(page, "cbTheme");
    addRow(grid, 3, named<QLabel>(page, "lblTheme", tr("Theme")), f.cbTheme);
    f.reportUnits = named<QComboBox>(page, "reportUnits");
    addRow(grid, 4, named<QLabel>(page, "label_3", tr("Report units")), f.reportUnits);
}

void SettingDialog::buildScriptPage(QWidget *page, QGridLayout *grid)
{
    Form &f = *m_form;
    f.scriptFont = named<QFontComboBox>(page, "scriptFont");
    f.scriptFontSize = spinBox(page, "scriptFontSize", 10);
    addRow(grid, 0, named<QLabel>(page, "label_2", tr("Font")), f.scriptFont, f.scriptFontSize);
    // Gets no starting value here and shows 0 until setScriptSettings() loads one; the constructor
    // narrows its range.
    f.indentSize = named<QSpinBox>(page, "indentSize");
    addRow(grid, 1, named<QLabel>(page, "label", tr("Indent size")), f.indentSize);
}

void SettingDialog::buildReportPage(QWidget *page, QGridLayout *grid)
{
    Form &f = *m_form;
    f.cbSuppressWarnings =
        named<QCheckBox>(page, "cbSuppressWarnings", tr("Suppress absent fields and variables warning"));
    grid->addWidget(f.cbSuppressWarnings, 0, 0, 1, 2);
    // Starts at 0 and keeps the spin box's default limits until setBaseItemPadding() is called.
    f.neBaseItemPadding = named<QSpinBox>(page, "neBaseItemPadding");
    f.neBaseItemPadding->setMinimumWidth(100);
    addRow(grid, 1, named<QLabel>(page, "label_7", tr("Base Item Padding: ")), f.neBaseItemPadding);
}

// ---- values ----

void SettingDialog::setHorizontalGridStep(int value) { m_form->horizontalGridStep->setValue(value); }
int SettingDialog::horizontalGridStep() const { return m_form->horizontalGridStep->value(); }
void SettingDialog::setVerticalGridStep(int value) { m_form->verticalGridStep->setValue(value); }
int SettingDialog::verticalGridStep() const { return m_form->verticalGridStep->value(); }

void SettingDialog::setDefaultFont(const QFont &font)
{
    // Passes on the family alone, so bold or italic in the given font does not reach the combo
    // box; the size goes to the spin box beside it.
    m_form->defaultFont->setCurrentFont(QFont(font.family()));
    m_form->defaultFontSize->setValue(font.pointSize());
}

// Puts the font back together from two widgets: the family from the combo box and the point size
// from the spin box, which overrides the size the combo box's font carries.
QFont SettingDialog::defaultFont() const
{
    QFont font = m_form->defaultFont->currentFont();
    font.setPointSize(m_form->defaultFontSize->value());
    return font;
}

void SettingDialog::setSuppressMissingWarnings(bool value) { m_form->cbSuppressWarnings->setChecked(value); }
bool SettingDialog::suppressMissingWarnings() const { return m_form->cbSuppressWarnings->isChecked(); }
void SettingDialog::setBaseItemPadding(int value) { m_form->neBaseItemPadding->setValue(value); }
int SettingDialog::baseItemPadding() const { return m_form->neBaseItemPadding->value(); }

void SettingDialog::fillThemes(const QStringList &themes, const QString &current)
{
    fillCombo(m_form->cbTheme, themes, current);
}

QString SettingDialog::chosenTheme() const { return m_form->cbTheme->currentText(); }

void SettingDialog::fillUnits(const QStringList &units, const QString &current)
{
    fillCombo(m_form->reportUnits, units, current);
}

QString SettingDialog::chosenUnits() const { return m_form->reportUnits->currentText(); }

void SettingDialog::fillLanguages(const QList<QLocale::Language> &languages, QLocale::Language current)
{
    // Kept because the combo box holds just names, which chosenLanguage() has to turn back into
    // language values. It is stored before the test below, so an empty list also replaces an
    // earlier one.
    m_languages = languages;
    if (languages.isEmpty()) {
        m_form->designerLanguage->hide();
        m_form->lblLanguage->hide();
        return;
    }
    // The current language heads the list even when the engine does not offer it.
    QStringList names{QLocale::languageToString(current)};
    for (QLocale::Language language : languages) {
        // The current language is already at the top. With English and German offered and German
        // current, the list reads German, English.
        if (language != current)
            names.append(QLocale::languageToString(language));
    }
    fillCombo(m_form->designerLanguage, names, names.first());
}

// Finds the language by comparing names, so it has to use the same languageToString() as
// fillLanguages(). When no offered language matches, as with an empty list or a current language
// that is not offered, the answer is the language of the default locale.
QLocale::Language SettingDialog::chosenLanguage() const
{
    const QString chosen = m_form->designerLanguage->currentText();
    for (QLocale::Language language : m_languages) {
        if (QLocale::languageToString(language) == chosen)
            return language;
    }
    return QLocale().language();
}

// ---- script editor settings ----

void SettingDialog::setScriptSettings(QSettings *settings)
{
    m_settings = settings;
    if (!m_settings)
        return;
    Form &f = *m_form;
    m_settings->beginGroup(QLatin1String(scriptGroup));
    // Font name and size are read as a pair: without a stored name a stored size is ignored and
    // both widgets keep what they show.
    if (m_settings->contains(QLatin1String(fontNameKey))) {
        // toInt() gives 0 when the size is absent or not a number. QFont then gets -1, its value
        // for a default size, while the spin box shows 0.
        const int size = m_settings->value(QLatin1String(fontSizeKey)).toInt();
        f.scriptFont->setCurrentFont(
            QFont(m_settings->value(QLatin1String(fontNameKey)).toString(), size > 0 ? size : -1));
        f.scriptFontSize->setValue(size);
    }
    // Read apart from the font, so an indent stored alone still counts; with none stored the box
    // shows 4.
    f.indentSize->setValue(m_settings->value(QLatin1String(indentKey), defaultIndent).toInt());
    // Closes the group opened above. The object is shared with the caller, whose later keys would
    // otherwise land inside this group.
    m_settings->endGroup();
}

// Runs on OK alone, so Cancel leaves the stored settings as they were.
void SettingDialog::on_bbOkCancel_accepted()
{
    if (!m_settings)
        return;
    Form &f = *m_form;
    m_settings->beginGroup(QLatin1String(scriptGroup));
    // Stores the family by itself, as the size has its own key. The name is written on every save,
    // which is what lets loading test for that key alone.
    m_settings->setValue(QLatin1String(fontNameKey), f.scriptFont->currentFont().family());
    m_settings->setValue(QLatin1String(fontSizeKey), f.scriptFontSize->value());
    m_settings->setValue(QLatin1String(indentKey), f.indentSize->value());
    m_settings->endGroup();
}

} // namespace Tabulon
