#pragma once

#include <QString>
#include <QWidget>

class QDesignerFormEditorInterface;
class QDesignerFormWindowInterface;

namespace Tabulon {

class FormHost;

// The editor page of one report dialog, shown as a tab of the design widget: the dialog's form
// window in its host. It tells when the form changed and when its main container was renamed, the
// dialog's name being that container's object name.
class DialogDesigner : public QWidget
{
    Q_OBJECT

public:
    DialogDesigner(QDesignerFormWindowInterface *formWindow, QDesignerFormEditorInterface *formEditor,
                   QWidget *parent = nullptr);
    ~DialogDesigner() override;

    QString dialogName() const { return m_dialogName; }
    FormHost *host() const { return m_host; }
    // Null once the form window was destroyed.
    QDesignerFormWindowInterface *formWindow() const;

signals:
    void dialogChanged(QString dialogName);
    void dialogNameChanged(QString oldName, QString newName);

public slots:
    void undo();
    void redo();
    void slotMainContainerNameChanged(QString newName);
    void slotDialogChanged();

private:
    QString m_dialogName;
    FormHost *m_host;
    QDesignerFormEditorInterface *m_formEditor;
};

} // namespace Tabulon
