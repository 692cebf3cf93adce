/*
 * Fills the widget with one text edit and passes text and font straight through to it. Its change
 * signal is repeated as this widget's own, so users need not know the inner edit.
 */
#pragma once
// Stands in for the script editor until the panels land: a plain text editor of the init script.

#include <QFont>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace Tabulon {

class ReportEnginePrivateInterface;

class ScriptEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ScriptEditor(QWidget *parent = nullptr) : QWidget(parent), m_text(new QPlainTextEdit(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_text);
        // Text set through setPlainText() also arrives here, not only typing.
        connect(m_text, &QPlainTextEdit::textChanged, this, &ScriptEditor::textChanged);
    }
    void setReport(ReportEnginePrivateInterface *report) { m_report = report; }
    QString toPlainText() const { return m_text->toPlainText(); }
    void setPlainText(const QString &text) { m_text->setPlainText(text); }
    void fillCompleter() {}
    // The state is handed back exactly as restoreState() got it; nothing of the editor is read
    // into it.
    QByteArray saveState() const { return m_state; }
    void restoreState(const QByteArray &state) { m_state = state; }
    void setCodeFont(const QFont &font) { m_text->setFont(font); }
    void setTabIndention(int) {}

signals:
    void textChanged();

private:
    // A child of this widget, deleted with it.
    QPlainTextEdit *m_text;
    ReportEnginePrivateInterface *m_report = nullptr;
    QByteArray m_state;
};

} // namespace Tabulon
