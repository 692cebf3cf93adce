#pragma once
// The design widget's "Translations" tab: the report's languages, and per page the translatable
// strings with their translation. It edits the report's own translation model in place, so what
// is typed is saved with the report.

#include <QDialog>
#include <QLocale>
#include <QWidget>

#include <memory>

class QComboBox;
class QShortcut;

namespace Tabulon {

class ITranslationContainer;
class ReportTranslation;
struct PageTranslation;
struct PropertyTranslation;

// Picks the language of a new translation.
class LanguageSelectDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LanguageSelectDialog(QWidget *parent = nullptr);
    // The language named in the combo; AnyLanguage (0) when the text names none.
    QLocale::Language language() const;

private:
    QComboBox *m_comboBox;
};

class TranslationEditor : public QWidget
{
    Q_OBJECT
public:
    explicit TranslationEditor(QWidget *parent = nullptr);
    ~TranslationEditor() override;
    // Called each time the tab is shown: brings the model up to the report's pages and refills.
    void setReport(ITranslationContainer *report);

private slots:
    void on_tbStrings_itemSelectionChanged();
    void on_teTranslation_textChanged();
    void on_cbChecked_toggled(bool checked);
    void on_twPages_itemSelectionChanged();
    void on_tbAddLanguage_clicked();
    void on_tbDeleteLanguage_clicked();
    void slotItemChecked();
    void on_lvLanguages_itemSelectionChanged();

private:
    struct Form;
    void buildForm();
    void fillLanguages();
    void showTranslation(QLocale::Language language);
    void showPageTranslation(PageTranslation *page);
    void appendStringRow(const QString &itemName, const PropertyTranslation *property);
    void markChanged();

    std::unique_ptr<Form> m_form;
    ITranslationContainer *m_report = nullptr;
    ReportTranslation *m_currentTranslation = nullptr;
    PageTranslation *m_currentPage = nullptr;
    PropertyTranslation *m_currentProperty = nullptr;
    bool m_updating = false;
    QShortcut *m_checkShortcut = nullptr;
};

} // namespace Tabulon
