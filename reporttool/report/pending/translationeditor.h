#pragma once
// Stands in for the translation editor until the panels land.

#include <QWidget>

namespace Tabulon {

class ITranslationContainer;

class TranslationEditor : public QWidget
{
public:
    explicit TranslationEditor(QWidget *parent = nullptr) : QWidget(parent) {}
    void setReport(ITranslationContainer *report) { m_report = report; }
    ITranslationContainer *report() const { return m_report; }

private:
    ITranslationContainer *m_report = nullptr;
};

} // namespace Tabulon
