/*
 * Carries designer settings between a caller and the dialog: the caller fills in the values, and
 * reads them back through the matching getters. The dialog adds no controls that could alter them,
 * so each answer is the last value set or the default. Themes, units and languages each consist of
 * a list and a current choice, which the fill methods replace together.
 */
#pragma once
// Stands in for the designer settings dialog until the panels land: a bare dialog that keeps the
// values it is given and answers them back.

#include <QDialog>
#include <QFont>
#include <QList>
#include <QLocale>
#include <QStringList>

class QSettings;

namespace Tabulon {

class SettingDialog : public QDialog
{
public:
    explicit SettingDialog(QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("Tabulon__SettingDialog"));
    }
    void setScriptSettings(QSettings *settings) { m_settings = settings; }
    void setHorizontalGridStep(int value) { m_horizontalGridStep = value; }
    int horizontalGridStep() const { return m_horizontalGridStep; }
    void setVerticalGridStep(int value) { m_verticalGridStep = value; }
    int verticalGridStep() const { return m_verticalGridStep; }
    void setDefaultFont(const QFont &font) { m_font = font; }
    QFont defaultFont() const { return m_font; }
    void setSuppressMissingWarnings(bool value) { m_suppress = value; }
    bool suppressMissingWarnings() const { return m_suppress; }
    void setBaseItemPadding(int value) { m_padding = value; }
    int baseItemPadding() const { return m_padding; }
    // The choice is not checked against the list: a theme missing from it is kept and answered all
    // the same.
    void fillThemes(const QStringList &themes, const QString &current)
    {
        m_themes = themes;
        m_theme = current;
    }
    QStringList themes() const { return m_themes; }
    // Replaces the choice only; the list from fillThemes() stays.
    void setChosenTheme(const QString &theme) { m_theme = theme; }
    QString chosenTheme() const { return m_theme; }
    void fillUnits(const QStringList &units, const QString &current)
    {
        m_unitsList = units;
        m_units = current;
    }
    // Like the theme, the units can be changed without filling the list again.
    void setChosenUnits(const QString &units) { m_units = units; }
    QString chosenUnits() const { return m_units; }
    void fillLanguages(const QList<QLocale::Language> &languages, QLocale::Language current)
    {
        m_languages = languages;
        m_language = current;
    }
    void setChosenLanguage(QLocale::Language language) { m_language = language; }
    QLocale::Language chosenLanguage() const { return m_language; }

private:
    // Only stored here; the dialog neither reads nor deletes it.
    QSettings *m_settings = nullptr;
    // The grid steps answered until the caller sets its own.
    int m_horizontalGridStep = 10;
    int m_verticalGridStep = 10;
    QFont m_font;
    bool m_suppress = false;
    int m_padding = 0;
    QStringList m_themes;
    QString m_theme;
    QStringList m_unitsList;
    QString m_units;
    QList<QLocale::Language> m_languages;
    // The answer until a language is filled in or chosen.
    QLocale::Language m_language = QLocale::AnyLanguage;
};

} // namespace Tabulon
