#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

class QAction;
class QActionGroup;
class QDesignerActionEditorInterface;
class QDesignerFormEditorInterface;
class QDesignerFormWindowInterface;
class QDesignerIntegration;
class QDesignerObjectInspectorInterface;
class QDesignerPropertyEditorInterface;
class QDesignerWidgetBoxInterface;
class QToolBar;
class QWidget;

namespace Tabulon {

class DialogDesigner;

// The embedded form editor of one report design widget: one editor core with its tool windows,
// which the design window docks, and one editor page per dialog tab. It hands an edited form back
// as .ui text and tells when a dialog changed or was renamed.
class DialogDesignerManager : public QObject
{
    Q_OBJECT

public:
    explicit DialogDesignerManager(QObject *parent = nullptr);
    ~DialogDesignerManager() override;

    // A new editor page for the form in the .ui text; the caller owns it.
    QWidget *createDialogEditor(const QString &description);
    // The form of an editor page as UTF-8 .ui text; empty for any other widget or a gone form.
    QByteArray dialogContents(QWidget *editor) const;
    void fillToolBar(QToolBar *toolBar);
    // Makes the form of an editor page (or of its host) the one the tool windows work on.
    void activateEditor(QWidget *editor);
    void setDirty(bool dirty);

    // The tool windows; null once a window was destroyed.
    QWidget *widgetBox() const;
    QWidget *objectInspector() const;
    QWidget *actionEditor() const;
    QWidget *signalSlotEditor() const;
    QWidget *propertyEditor() const;
    QWidget *resourcesEditor() const;

signals:
    void dialogChanged(QString dialogName);
    void dialogNameChanged(QString oldName, QString newName);

public slots:
    void slotObjectDestroyed(QObject *object);
    void slotEditWidgets();
    void slotActiveFormWindowChanged(QDesignerFormWindowInterface *formWindow);

private:
    void createModeActions();
    void addPluginActions();
    void createToolWindows();
    void addToolWindow(QWidget *window, const QString &title, const QString &objectName);
    QWidget *toolWindow(int index) const;

    QDesignerFormEditorInterface *m_formEditor;
    QDesignerIntegration *m_integration = nullptr;
    QDesignerWidgetBoxInterface *m_widgetBox = nullptr;
    QDesignerActionEditorInterface *m_actionEditor = nullptr;
    QDesignerPropertyEditorInterface *m_propertyEditor = nullptr;
    QDesignerObjectInspectorInterface *m_objectInspector = nullptr;
    QWidget *m_signalSlotEditor = nullptr;
    QWidget *m_resourcesEditor = nullptr;
    // In creation order: widget box, object inspector, property editor, signal/slot editor,
    // resource editor, action editor; an entry becomes null when its window is destroyed.
    QVector<QWidget *> m_toolWindows;
    QAction *m_editWidgetsAction = nullptr;
    QActionGroup *m_modeActions = nullptr;
    QList<DialogDesigner *> m_editors;
};

} // namespace Tabulon
