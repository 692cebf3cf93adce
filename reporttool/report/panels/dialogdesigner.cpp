/*
 * Wraps one Qt Designer form window in a page widget and turns its change signal into two signals
 * of the page. On a change, the main container's object name is compared with the stored dialog
 * name first, so a rename is announced before the change, which then carries the new name. Undo
 * and redo trigger the form window manager's shared actions, which work on the active form window.
 */
#include "dialogdesigner.h"

#include "formhost.h"

#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerFormWindowManagerInterface>

#include <QAction>
#include <QVBoxLayout>

namespace Tabulon {

namespace {

QString mainContainerName(QDesignerFormWindowInterface *formWindow)
{
    QWidget *mainContainer = formWindow->mainContainer();
    return mainContainer ? mainContainer->objectName() : QString();
}

} // namespace

DialogDesigner::DialogDesigner(QDesignerFormWindowInterface *formWindow,
                               QDesignerFormEditorInterface *formEditor, QWidget *parent)
    : QWidget(parent), m_dialogName(mainContainerName(formWindow)), m_host(nullptr),
      m_formEditor(formEditor)
{
    connect(formWindow, &QDesignerFormWindowInterface::changed, this, &DialogDesigner::slotDialogChanged);
    m_host = new FormHost(this, formWindow);
    m_host->setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    m_host->setFocusProxy(formWindow);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_host);
}

DialogDesigner::~DialogDesigner() = default;

QDesignerFormWindowInterface *DialogDesigner::formWindow() const
{
    // The host is still null while the constructor builds it, so a change reported in that time is
    // dropped.
    return m_host ? m_host->formWindow() : nullptr;
}

// A page whose form is gone may have outlived the core as well.
void DialogDesigner::undo()
{
    if (formWindow())
        m_formEditor->formWindowManager()->actionUndo()->trigger();
}

void DialogDesigner::redo()
{
    if (formWindow())
        m_formEditor->formWindowManager()->actionRedo()->trigger();
}

void DialogDesigner::slotMainContainerNameChanged(QString newName)
{
    if (newName == m_dialogName)
        return;
    const QString oldName = m_dialogName;
    // Stored before the signal, so that a receiver calling dialogName() already gets the new name.
    m_dialogName = newName;
    emit dialogNameChanged(oldName, newName);
}

void DialogDesigner::slotDialogChanged()
{
    QDesignerFormWindowInterface *form = formWindow();
    if (!form)
        return;
    slotMainContainerNameChanged(mainContainerName(form));
    emit dialogChanged(m_dialogName);
    // Cleared so that the next edit is reported again.
    form->setDirty(false);
}

} // namespace Tabulon
