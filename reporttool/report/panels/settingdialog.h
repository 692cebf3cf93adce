#pragma once
// The designer's settings command: designer, script editor and report settings on the pages of one
// tool box. The design widget fills it and reads it back on OK; the dialog itself writes only the
// script editor's group of the settings it is given.

#include <QDialog>
#include <QFont>
#include <QList>
#include <QLocale>
#include <QStringList>

#include <memory>

class QGridLayout;
class QSettings;

namespace Tabulon {

class SettingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SettingDialog(QWidget *parent = nullptr);
    ~SettingDialog() override;

    void setHorizontalGridStep(int value);
    int horizontalGridStep() const;
    void setVerticalGridStep(int value);
    int verticalGridStep() const;
    void setDefaultFont(const QFont &font);
    QFont defaultFont() const;
    void setSuppressMissingWarnings(bool value);
    bool suppressMissingWarnings() const;
    void setBaseItemPadding(int value);
    int baseItemPadding() const;
    void fillThemes(const QStringList &themes, const QString &current);
    QString chosenTheme() const;
    void fillUnits(const QStringList &units, const QString &current);
    QString chosenUnits() const;
    void fillLanguages(const QList<QLocale::Language> &languages, QLocale::Language current);
    QLocale::Language chosenLanguage() const;
    // Shows the script editor settings kept there and writes them back on OK.
    void setScriptSettings(QSettings *settings);

private slots:
    void on_bbOkCancel_accepted();

private:
    struct Form;
    void buildForm();
    void buildDesignerPage(QWidget *page, QGridLayout *grid);
    void buildScriptPage(QWidget *page, QGridLayout *grid);
    void buildReportPage(QWidget *page, QGridLayout *grid);

    std::unique_ptr<Form> m_form;
    QList<QLocale::Language> m_languages;
    QSettings *m_settings = nullptr;
};

} // namespace Tabulon
