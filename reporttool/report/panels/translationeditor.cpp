/*
 * Lets the user translate a report's strings, editing the report's translation model in place.
 * Data narrows from language to page to string: fillLanguages() lists the languages,
 * showTranslation() the pages of one, showPageTranslation() the strings of one page, and selecting
 * a row loads its translation and tick into the fields below. The current translation, page and
 * property are plain pointers into the model, so they are dropped before the objects behind them
 * are replaced. While m_updating is set, the selection and text slots ignore signals that come
 * from refilling the widgets. The language dialog supplies the language for a new translation.
 */
#include "translationeditor.h"

#include "namedwidget.h"
#include "reporttranslation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Tabulon {

using Panels::named;

namespace {

// The languages a new translation can be made for: QLocale's numbers from the first real language
// up to the last one this Qt names.
constexpr int firstOfferedLanguage = 2;
constexpr int lastOfferedLanguage = 369;

// The values are the table's column indexes, so a new column also needs the setColumnCount(4) in
// the constructor raised.
enum StringColumn { StateColumn, ItemColumn, PropertyColumn, SourceColumn };

QIcon checkedIcon() { return QIcon(QStringLiteral(":/translationeditor/checked")); }

// A string not yet confirmed carries no mark, translated or not: the table never shows the
// translation itself.
QIcon stateIcon(const PropertyTranslation &property)
{
    // Confirmation is tested first, so a checked string shows the tick even if its source has
    // changed.
    if (property.checked)
        return checkedIcon();
    if (property.sourceChanged)
        return QIcon(QStringLiteral(":/translationeditor/question"));
    return QIcon();
}

// A flat group box holding one layout.
QGroupBox *flatGroup(QWidget *parent, const char *objectName, const QString &title, QLayout *content)
{
    auto *group = named<QGroupBox>(parent, objectName);
    group->setTitle(title);
    group->setFlat(true);
    // Also makes the layout's widgets children of the group; until now they were children of the
    // widget they were created with.
    group->setLayout(content);
    return group;
}

// A sunken frame holding two group boxes one above the other; the one at stretchedIndex takes
// twice the room of the other.
QFrame *sunkenPane(QWidget *parent, const char *frameName, const char *splitterName, QGroupBox *top,
                   QGroupBox *bottom, int stretchedIndex)
{
    auto *frame = named<QFrame>(parent, frameName);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    auto *splitter = named<QSplitter>(frame, splitterName);
    splitter->setOrientation(Qt::Vertical);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    splitter->setStretchFactor(stretchedIndex, 2);
    (new QVBoxLayout(frame))->addWidget(splitter);
    return frame;
}

} // namespace

// ---- language selection ----

LanguageSelectDialog::LanguageSelectDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LanguageSelectDialog"));
    setWindowTitle(tr("Dialog"));
    resize(336, 109);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    auto *label = named<QLabel>(this, "label", tr("Language"));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(label);
    m_comboBox = named<QComboBox>(this, "comboBox");
    m_comboBox->setEditable(true);
    row->addWidget(m_comboBox);
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The language number goes along as item data because it differs from the position: index 0
    // holds number 2.
    for (int number = firstOfferedLanguage; number <= lastOfferedLanguage; ++number)
        m_comboBox->addItem(QLocale::languageToString(QLocale::Language(number)), number);
    // Adding the first entry made it current and put its name into the field. Clearing the text
    // means that Ok without a choice names no language.
    m_comboBox->setEditText(QString());
}

QLocale::Language LanguageSelectDialog::language() const
{
    // The combo's current index stays where it was while a name is typed, so the typed name is
    // what counts: an entry chosen from the list puts its name there too.
    const int index = m_comboBox->findText(m_comboBox->currentText(), Qt::MatchFixedString);
    // The match covers the whole name but ignores case: "french" finds "French", while "Fren"
    // finds nothing and gives AnyLanguage.
    if (index < 0)
        return QLocale::AnyLanguage;
    return QLocale::Language(m_comboBox->itemData(index).toInt());
}

// ---- the editor ----

struct TranslationEditor::Form
{
    // Qt's parent-child ownership deletes these widgets; destroying Form frees only the pointers.
    // buildForm() sets them all.
    QToolButton *tbAddLanguage, *tbDeleteLanguage;
    QListWidget *lvLanguages;
    QTreeWidget *twPages;
    QTableWidget *tbStrings;
    QPlainTextEdit *teTranslation;
    QCheckBox *cbChecked;
};

TranslationEditor::TranslationEditor(QWidget *parent)
    : QWidget(parent), m_form(std::make_unique<Form>())
{
    // Comes first because the code below uses the pointers it sets, and connectSlotsByName() at
    // the end needs the object names it gives.
    buildForm();
    QTableWidget *strings = m_form->tbStrings;
    strings->setColumnCount(4);
    strings->setColumnWidth(StateColumn, 30);
    strings->setColumnWidth(ItemColumn, 100);
    strings->setColumnWidth(PropertyColumn, 100);
    strings->setHorizontalHeaderItem(StateColumn, new QTableWidgetItem(checkedIcon(), QString()));
    strings->setHorizontalHeaderItem(ItemColumn, new QTableWidgetItem(tr("Report Item")));
    strings->setHorizontalHeaderItem(PropertyColumn, new QTableWidgetItem(tr("Property")));
    strings->setHorizontalHeaderItem(SourceColumn, new QTableWidgetItem(tr("Source text")));
    m_checkShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(m_checkShortcut, &QShortcut::activated, this, &TranslationEditor::slotItemChecked);
    // Nothing can be typed or ticked until a selected row supplies the property to write to.
    m_form->teTranslation->setEnabled(false);
    m_form->cbChecked->setEnabled(false);
    QMetaObject::connectSlotsByName(this);
}

// Defined here, where Form is complete; unique_ptr could not delete it from the header, which only
// declares it.
TranslationEditor::~TranslationEditor() = default;

// Creates the widgets and nests them in groups, panes and splitters. The names of the buttons,
// lists, table, text field and check box are part of the on_..._... slot names, so both must
// change together.
void TranslationEditor::buildForm()
{
    Form &f = *m_form;
    setObjectName(QStringLiteral("Tabulon__TranslationEditor"));
    setWindowTitle(tr("Form"));
    resize(873, 525);

    f.tbAddLanguage = named<QToolButton>(this, "tbAddLanguage", QStringLiteral("..."));
    f.tbAddLanguage->setIcon(QIcon(QStringLiteral(":/translationeditor/add")));
    f.tbAddLanguage->setToolTip(tr("Add language"));
    f.tbDeleteLanguage = named<QToolButton>(this, "tbDeleteLanguage", QStringLiteral("..."));
    f.tbDeleteLanguage->setIcon(QIcon(QStringLiteral(":/translationeditor/remove")));
    f.tbDeleteLanguage->setToolTip(tr("Delete language"));
    for (QToolButton *button : {f.tbAddLanguage, f.tbDeleteLanguage})
        button->setAutoRaise(true);
    auto *languageButtons = new QHBoxLayout;
    languageButtons->addStretch();
    languageButtons->addWidget(f.tbAddLanguage);
    languageButtons->addWidget(f.tbDeleteLanguage);
    f.lvLanguages = named<QListWidget>(this, "lvLanguages");
    auto *languagesLayout = new QVBoxLayout;
    languagesLayout->addLayout(languageButtons);
    languagesLayout->addWidget(f.lvLanguages);

    f.twPages = named<QTreeWidget>(this, "twPages");
    f.twPages->setColumnCount(1);
    f.twPages->setHeaderHidden(true);
    f.twPages->setRootIsDecorated(false);
    auto *pagesLayout = new QVBoxLayout;
    pagesLayout->addWidget(f.twPages);

    // Stretched index 1 favours the pages over the languages; the right pane below passes 0 and
    // favours the strings over the translation field.
    QFrame *left = sunkenPane(this, "frame", "splitter_2",
                              flatGroup(this, "groupBox", tr("Languages"), languagesLayout),
                              flatGroup(this, "groupBox_2", tr("Pages"), pagesLayout), 1);

    f.tbStrings = named<QTableWidget>(this, "tbStrings");
    // One whole row at a time, so the current row stands for exactly one string, which is what the
    // slots take it for.
    f.tbStrings->setSelectionMode(QAbstractItemView::SingleSelection);
    f.tbStrings->setSelectionBehavior(QAbstractItemView::SelectRows);
    f.tbStrings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    f.tbStrings->horizontalHeader()->setStretchLastSection(true);
    auto *stringsLayout = new QVBoxLayout;
    stringsLayout->addWidget(f.tbStrings);

    f.teTranslation = named<QPlainTextEdit>(this, "teTranslation");
    f.cbChecked = named<QCheckBox>(this, "cbChecked", tr("Checked"));
    auto *checkedRow = new QHBoxLayout;
    checkedRow->addStretch();
    checkedRow->addWidget(f.cbChecked);
    auto *translationLayout = new QVBoxLayout;
    translationLayout->addWidget(f.teTranslation);
    translationLayout->addLayout(checkedRow);

    QFrame *right = sunkenPane(this, "frame_2", "splitter_3",
                               flatGroup(this, "groupBox_3", tr("Strings"), stringsLayout),
                               flatGroup(this, "groupBox_4", tr("Translation"), translationLayout), 0);

    auto *splitter = named<QSplitter>(this, "splitter");
    splitter->setOrientation(Qt::Horizontal);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 10);
    (new QHBoxLayout(this))->addWidget(splitter);
}

void TranslationEditor::setReport(ITranslationContainer *report)
{
    m_report = report;
    // The model is brought up to date before fillLanguages() reads it. A null report is accepted
    // and leaves the lists, the table and the text field empty.
    if (m_report)
        m_report->updateTranslations();
    fillLanguages();
}

void TranslationEditor::fillLanguages()
{
    Form &f = *m_form;
    // Everything shown is rebuilt, and a removed language took the objects the editor pointed at;
    // emptying the text field below must not write into the string shown before.
    m_currentTranslation = nullptr;
    // With these null, the slots of the language list, page tree and string table return at once
    // if clearing the widgets makes them fire.
    m_currentPage = nullptr;
    m_currentProperty = nullptr;
    f.lvLanguages->clear();
    f.twPages->clear();
    f.tbStrings->clearContents();
    f.teTranslation->clear();
    f.cbChecked->setEnabled(false);
    Translations *translations = m_report ? m_report->translations() : nullptr;
    // Number 0 holds the report's own texts; it is no language to translate into.
    QList<QLocale::Language> languages = translations ? translations->keys() : QList<QLocale::Language>();
    languages.removeAll(QLocale::AnyLanguage);
    for (QLocale::Language language : qAsConst(languages))
        f.lvLanguages->addItem(QLocale::languageToString(language));
    if (languages.isEmpty()) {
        f.tbStrings->setRowCount(0);
        return;
    }
    // The slot this triggers returns because no translation is current yet, so the explicit call
    // below does the showing. Row 0 and languages.first() agree because the list was filled in the
    // same order.
    f.lvLanguages->setCurrentRow(0);
    showTranslation(languages.first());
}

void TranslationEditor::showTranslation(QLocale::Language language)
{
    Form &f = *m_form;
    // The old value is put back at the end instead of false: when on_tbAddLanguage_clicked() is
    // the caller, its own guard must outlast this call.
    const bool wasUpdating = m_updating;
    m_updating = true;
    f.teTranslation->setEnabled(false);
    // The property of the string shown before may still be current here. Only m_updating keeps
    // this clear from writing an empty translation into it.
    f.teTranslation->clear();
    f.cbChecked->setEnabled(false);
    f.twPages->clear();
    m_currentTranslation = m_report ? m_report->translations()->value(language) : nullptr;
    if (m_currentTranslation) {
        for (PageTranslation *page : m_currentTranslation->pagesTranslation())
            f.twPages->addTopLevelItem(new QTreeWidgetItem(QStringList(page->pageName)));
    }
    if (QTreeWidgetItem *first = f.twPages->topLevelItem(0)) {
        // The selection slot ignores this because m_updating is set, so the page is shown by the
        // direct call that follows.
        f.twPages->setCurrentItem(first);
        showPageTranslation(m_currentTranslation->findPageTranslation(first->text(0)));
    } else {
        // Rows of another language left standing would be edited as this one's.
        showPageTranslation(nullptr);
    }
    m_updating = wasUpdating;
}

void TranslationEditor::showPageTranslation(PageTranslation *page)
{
    Form &f = *m_form;
    f.teTranslation->setEnabled(false);
    f.cbChecked->setEnabled(false);
    // Dropped before the rows go, so a late edit cannot reach a string that is no longer listed.
    // No row is selected after the refill, and the fields stay disabled until one is.
    m_currentProperty = nullptr;
    const bool wasUpdating = m_updating;
    m_updating = true;
    f.tbStrings->clearContents();
    f.tbStrings->setRowCount(0);
    m_currentPage = page;
    if (page) {
        QStringList itemNames = page->items.keys();
        // Orders the rows by item name, comparing character codes, so "Zeta" comes before "alpha".
        // The properties of one item keep the order they have in the model.
        std::sort(itemNames.begin(), itemNames.end());
        for (const QString &itemName : qAsConst(itemNames)) {
            for (const PropertyTranslation *property : page->items.value(itemName)->properties)
                appendStringRow(itemName, property);
        }
    }
    m_updating = wasUpdating;
}

void TranslationEditor::appendStringRow(const QString &itemName, const PropertyTranslation *property)
{
    QTableWidget *strings = m_form->tbStrings;
    // The old row count is the index of the new row: with 3 rows present, the new one is row 3 and
    // the count becomes 4.
    const int row = strings->rowCount();
    strings->setRowCount(row + 1);
    strings->setItem(row, StateColumn, new QTableWidgetItem(stateIcon(*property), QString()));
    // The item and property cells double as the lookup key: the selection slot finds the string
    // again by their text. Showing anything but the plain names here would break that.
    strings->setItem(row, ItemColumn, new QTableWidgetItem(itemName));
    strings->setItem(row, PropertyColumn, new QTableWidgetItem(property->propertyName));
    strings->setItem(row, SourceColumn, new QTableWidgetItem(property->sourceValue));
}

// What is typed and ticked goes into the report's model and is saved with it, so the report
// must count as changed, or closing the designer would drop it without asking.
void TranslationEditor::markChanged()
{
    if (m_report)
        m_report->markTranslationsChanged();
}

// ---- slots ----

void TranslationEditor::on_tbStrings_itemSelectionChanged()
{
    if (!m_currentPage || m_updating)
        return;
    Form &f = *m_form;
    // Without a current row this is -1, both cells come back null, and the fields are disabled
    // below.
    const int row = f.tbStrings->currentRow();
    QTableWidgetItem *itemCell = f.tbStrings->item(row, ItemColumn);
    QTableWidgetItem *propertyCell = f.tbStrings->item(row, PropertyColumn);
    ItemTranslation *item = itemCell ? m_currentPage->items.value(itemCell->text()) : nullptr;
    m_currentProperty = item && propertyCell ? item->findProperty(propertyCell->text()) : nullptr;
    f.teTranslation->setEnabled(m_currentProperty);
    f.cbChecked->setEnabled(m_currentProperty);
    if (!m_currentProperty)
        return;
    // m_currentProperty must already point at the new string here. Setting the text fires the
    // textChanged slot, which would otherwise write this text into the previous string; now it
    // finds the value equal and stops.
    f.teTranslation->setPlainText(m_currentProperty->value);
    f.cbChecked->setChecked(m_currentProperty->checked);
}

void TranslationEditor::on_teTranslation_textChanged()
{
    if (!m_currentProperty || m_updating)
        return;
    const QString text = m_form->teTranslation->toPlainText();
    if (m_currentProperty->value == text)
        return;
    m_currentProperty->value = text;
    markChanged();
}

void TranslationEditor::on_cbChecked_toggled(bool checked)
{
    if (!m_currentProperty)
        return;
    // Selecting another string can also toggle the box. The model already holds that state then,
    // so the report is not marked as changed and only the icon is set.
    if (m_currentProperty->checked != checked) {
        m_currentProperty->checked = checked;
        markChanged();
    }
    if (QTableWidgetItem *state = m_form->tbStrings->item(m_form->tbStrings->currentRow(), StateColumn))
        state->setIcon(checked ? checkedIcon() : QIcon());
}

void TranslationEditor::on_twPages_itemSelectionChanged()
{
    const QList<QTreeWidgetItem *> selected = m_form->twPages->selectedItems();
    // An empty selection occurs when the tree is cleared; the page last shown is then left to the
    // caller that is refilling.
    if (m_updating || selected.isEmpty() || !m_currentTranslation)
        return;
    showPageTranslation(m_currentTranslation->findPageTranslation(selected.first()->text(0)));
}

void TranslationEditor::on_tbAddLanguage_clicked()
{
    LanguageSelectDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted || !m_report)
        return;
    const QLocale::Language language = dialog.language();
    // Text that names no known language ends the action without a message, and nothing is added.
    if (language == QLocale::AnyLanguage)
        return;
    // Held over the whole sequence: fillLanguages() first shows the first language,
    // showTranslation() then replaces it with the chosen one, and setting the current list entry
    // must not start a further refill.
    m_updating = true;
    // A language already present keeps its translation; it is only shown.
    m_report->addTranslationLanguage(language);
    fillLanguages();
    showTranslation(language);
    const QList<QListWidgetItem *> entries =
        m_form->lvLanguages->findItems(QLocale::languageToString(language), Qt::MatchExactly);
    if (!entries.isEmpty())
        m_form->lvLanguages->setCurrentItem(entries.first());
    m_updating = false;
}

void TranslationEditor::on_tbDeleteLanguage_clicked()
{
    // Needs a page on show, so a translation without pages is not removed by this button.
    if (!m_currentPage || !m_currentTranslation || !m_report)
        return;
    m_updating = true;
    m_report->removeTranslationLanguage(m_currentTranslation->language());
    // Must follow the removal directly: it drops the pointers into the removed translation and
    // shows the first language that is left.
    fillLanguages();
    m_updating = false;
}

void TranslationEditor::slotItemChecked()
{
    Form &f = *m_form;
    const int row = f.tbStrings->currentRow();
    if (row < 0 || row >= f.tbStrings->rowCount())
        return;
    // Ticks before moving on, because the toggle slot writes to the current property, and
    // selecting the next row changes which one that is.
    f.cbChecked->setChecked(true);
    // Loads the next string through the selection slot. On the last row, say row 2 of 3, there is
    // no row 3 and the selection stays put.
    f.tbStrings->selectRow(row + 1);
    f.teTranslation->setFocus(Qt::ShortcutFocusReason);
}

void TranslationEditor::on_lvLanguages_itemSelectionChanged()
{
    QListWidgetItem *current = m_form->lvLanguages->currentItem();
    if (m_updating || !current || !m_currentTranslation || !m_report)
        return;
    // The list entries carry only the name, so the language is found by comparing it with the
    // names of the languages in the model.
    QLocale::Language chosen = QLocale::AnyLanguage;
    for (QLocale::Language language : m_report->translations()->keys()) {
        if (QLocale::languageToString(language) == current->text())
            chosen = language;
    }
    showTranslation(chosen);
}

} // namespace Tabulon
