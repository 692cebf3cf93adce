/*
 * Makes form editors and tool panels for the design window. An editor carries its form text in a
 * dynamic property, written on creation and read back on request, so the manager keeps no list of
 * editors. The panels sit in one array, are made on first request and are deleted with the
 * manager.
 */
#pragma once
// Stands in for the dialog designer until the panels land: an editor only keeps the form text it
// was made from, and the tool widgets are empty panels.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QToolBar>
#include <QVariant>
#include <QWidget>

namespace Tabulon {

class DialogDesignerManager : public QObject
{
    Q_OBJECT

public:
    explicit DialogDesignerManager(QObject *parent = nullptr) : QObject(parent) {}
    ~DialogDesignerManager() override
    {
        // A panel already destroyed elsewhere, for instance by a parent it was given, reads as
        // null here, and deleting null does nothing.
        for (const QPointer<QWidget> &tool : m_tools)
            delete tool.data();
    }
    QWidget *createDialogEditor(const QByteArray &description)
    {
        // Made without a parent and not remembered: the caller has to own it.
        auto *editor = new QWidget;
        editor->setProperty("formContents", description);
        return editor;
    }
    void activateEditor(QWidget *) {}
    QByteArray dialogContents(QWidget *editor) const
    {
        return editor ? editor->property("formContents").toByteArray() : QByteArray();
    }
    void setDirty(bool) {}
    void fillToolBar(QToolBar *) {}
    void undo() {}
    void redo() {}
    QWidget *tool(int index)
    {
        if (index < 0 || index >= 6)
            return nullptr;
        // Also true after a panel was destroyed elsewhere, so a new one replaces it.
        if (!m_tools[index])
            m_tools[index] = new QWidget;
        return m_tools[index];
    }
    QWidget *widgetBox() { return tool(0); }
    QWidget *objectInspector() { return tool(1); }
    QWidget *actionEditor() { return tool(2); }
    QWidget *signalSlotEditor() { return tool(3); }
    QWidget *propertyEditor() { return tool(4); }
    QWidget *resourcesEditor() { return tool(5); }

signals:
    void dialogChanged(QString dialogName);
    void dialogNameChanged(QString oldName, QString newName);

private:
    QPointer<QWidget> m_tools[6];
};

} // namespace Tabulon
