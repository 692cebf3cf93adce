#pragma once
// Every window a writer can open from an open designer: the designer's menu commands, the data
// browser's buttons over each of its rows, each item's editor and the editors of its context menu,
// the inspector's in-cell editors with the buttons in them, and the library's message boxes. Each
// window is caught as it is shown, handed to a visitor and closed again, so that a modal dialog's
// own event loop returns; file, colour, font and print dialogs and questions go to the test
// prompter, which the caller installs for the walk.

#include "basedesignintf.h"
#include "databrowser.h"
#include "objectinspectorwidget.h"
#include "pagedesignintf.h"
#include "pageitemdesignintf.h"
#include "previewreportwindow.h"
#include "reportdesignwindow.h"
#include "tabulondialogs.h"
#include "testprompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QEvent>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace OpenedWindows {

// Whether the object belongs to the form editor of the dialogs (Qt's designer components: its
// widget box, resource view, signal and slot editor), whose actions and pictures come with it.
inline bool isFormEditorPart(const QObject *object)
{
    for (const QObject *o = object; o; o = o->parent()) {
        const QString name = QString::fromLatin1(o->metaObject()->className());
        if (name.startsWith(QLatin1String("qdesigner_internal")) || name.startsWith(QLatin1String("QDesigner"))
            || name == QLatin1String("QtResourceView") || name == QLatin1String("Tabulon::DialogDesigner"))
            return true;
    }
    return false;
}

// Lets the windows closed finish: their events run and those deleted later go, before the next
// window opens (its owner is the window active then).
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Catches every window shown while it lives, except those it is told to leave alone.
class Catcher : public QObject
{
public:
    using Visitor = std::function<void(QWidget *)>;

    Catcher(Visitor visitor, QList<QWidget *> kept) : m_visitor(std::move(visitor)), m_kept(std::move(kept))
    {
        qApp->installEventFilter(this);
    }
    ~Catcher() override { qApp->removeEventFilter(this); }

    // The classes of the windows caught, in the order they were shown.
    const QStringList &caught() const { return m_caught; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!window->isWindow() || m_kept.contains(window) || qobject_cast<QMenu *>(window)
            || window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup || m_pending.contains(window))
            return false;
        // A window of the stack may come again at the same address: only one being closed counts.
        m_pending.insert(window);
        // An editor widget is shown in a plain dialog: its class too.
        QStringList classes{QString::fromLatin1(window->metaObject()->className())};
        for (QWidget *child : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            classes << QString::fromLatin1(child->metaObject()->className());
        m_caught << classes.join(QLatin1Char(' '));
        QPointer<QWidget> shown(window);
        // Once it is laid out and its own loop runs.
        QTimer::singleShot(0, window, [this, window, shown] {
            m_pending.remove(window);
            if (!shown)
                return;
            m_visitor(shown);
            if (auto *dialog = qobject_cast<QDialog *>(shown.data()))
                dialog->reject();
            else
                shown->close();
        });
        return false;
    }

private:
    Visitor m_visitor;
    QList<QWidget *> m_kept;
    QSet<QWidget *> m_pending;
    QStringList m_caught;
};

inline void menuActions(QMenu *menu, QList<QAction *> &found)
{
    for (QAction *action : menu->actions()) {
        if (action->menu())
            menuActions(action->menu(), found);
        else if (!action->isSeparator())
            found << action;
    }
}

// Runs a window's menu commands, with the commands of its tool bars that no menu holds when
// asked, all but the skipped ones.
inline void runCommands(QMainWindow *window, const QStringList &skipped, bool toolBars)
{
    QList<QAction *> actions;
    for (QAction *top : window->menuBar()->actions()) {
        if (top->menu())
            menuActions(top->menu(), actions);
    }
    if (toolBars) {
        for (QToolBar *bar : window->findChildren<QToolBar *>()) {
            for (QAction *action : bar->actions()) {
                if (!action->isSeparator() && !action->menu() && !qobject_cast<QWidgetAction *>(action)
                    && !actions.contains(action))
                    actions << action;
            }
        }
    }
    for (QAction *action : qAsConst(actions)) {
        if (!action->isEnabled() || skipped.contains(action->text()))
            continue;
        action->trigger();
        settle();
    }
}

// Runs the designer's menu commands, all but those that would throw the report away.
inline void runMenuCommands(Tabulon::ReportDesignWindow *designer)
{
    runCommands(designer,
                {QCoreApplication::translate("Tabulon::ReportDesignWindow", "New Report"),
                 QCoreApplication::translate("Tabulon::ReportDesignWindow", "Load Report")},
                false);
}

// Runs the preview's commands, from its menus and its tool bars, all but closing it.
inline void runPreviewCommands(Tabulon::PreviewReportWindow *preview)
{
    QStringList skipped;
    for (QAction *action : preview->findChildren<QAction *>()) {
        if (action->objectName() == QLatin1String("actionClosePreview"))
            skipped << action->text();
    }
    runCommands(preview, skipped, true);
}

// Presses the data browser's buttons over each row of its trees; deletions stay unanswered. A
// button may fill the trees again, so rows and buttons are looked up afresh each time.
inline void pressDataBrowserButtons(Tabulon::DataBrowser *browser)
{
    const auto rowAt = [](QTreeWidget *tree, int n) -> QTreeWidgetItem * {
        QTreeWidgetItemIterator it(tree);
        for (int i = 0; *it && i < n; ++i)
            ++it;
        return *it;
    };
    // Each tab in turn, its buttons over each of its rows.
    QList<QPair<QTabWidget *, int>> tabs;
    for (QTabWidget *tabWidget : browser->findChildren<QTabWidget *>())
        for (int i = 0; i < tabWidget->count(); ++i)
            tabs.append({tabWidget, i});
    for (const auto &tab : qAsConst(tabs)) {
        tab.first->setCurrentIndex(tab.second);
        QWidget *page = tab.first->widget(tab.second);
        const QList<QTreeWidget *> trees = page->findChildren<QTreeWidget *>();
        for (const QPointer<QTreeWidget> tree : trees) {
            for (int n = 0; tree; ++n) {
                QTreeWidgetItem *row = rowAt(tree, n);
                if (!row)
                    break;
                tree->setCurrentItem(row);
                QStringList names;
                for (QToolButton *button : page->findChildren<QToolButton *>())
                    names << button->objectName();
                for (const QString &name : qAsConst(names)) {
                    QToolButton *button = page->findChild<QToolButton *>(name);
                    if (!button || name.isEmpty() || !button->isEnabled() || !button->isVisibleTo(browser)
                        || name.startsWith(QLatin1String("delete")) || name.startsWith(QLatin1String("qt_")))
                        continue;
                    button->click();
                    settle();
                }
            }
        }
    }
}

// Each item's editor, the page's editor and the context menu entries that open a window.
inline void openItemEditors(Tabulon::PageDesignIntf *page)
{
    // The entry that opens an item's editor, as the items name it under the translation installed.
    const QSet<QString> editTexts{QCoreApplication::translate("Tabulon::TextItem", "Edit"),
                                  QCoreApplication::translate("Tabulon::PictureItems", "Edit"),
                                  QCoreApplication::translate("Tabulon::PageItemDesignIntf", "Edit")};
    QList<Tabulon::BaseDesignIntf *> items = page->pageItem()->allDescendantDesignItems();
    items.prepend(page->pageItem());
    for (Tabulon::BaseDesignIntf *item : qAsConst(items)) {
        item->openEditorDialog();
        settle();
        QMenu menu;
        page->clearSelection();
        item->setSelected(true);
        item->buildContextMenu(&menu);
        QList<QAction *> entries;
        menuActions(&menu, entries);
        for (QAction *entry : qAsConst(entries)) {
            const QString text = entry->text();
            if (text.endsWith(QLatin1String("...")) || text.endsWith(QStringLiteral("…")) || editTexts.contains(text))
                item->performContextMenuAction(entry);
            settle();
        }
    }
    page->clearSelection();
}

inline void visitRows(QAbstractItemModel *model, const QModelIndex &parent, QList<QModelIndex> &rows)
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        rows << model->index(r, 1, parent);
        visitRows(model, model->index(r, 0, parent), rows);
    }
}

// The inspector's in-cell editor of every property of every item, the buttons in it pressed.
// visitEditor sees each editor while it is open.
inline void openInspectorEditors(Tabulon::ObjectInspectorWidget *inspector, Tabulon::PageDesignIntf *page,
                                 const std::function<void(QWidget *)> &visitEditor)
{
    QList<Tabulon::BaseDesignIntf *> items = page->pageItem()->allDescendantDesignItems();
    items.prepend(page->pageItem());
    Tabulon::ObjectInspectorTreeView *view = inspector->view();
    for (Tabulon::BaseDesignIntf *item : qAsConst(items)) {
        inspector->setObject(item);
        view->expandAll();
        QList<QModelIndex> rows;
        visitRows(view->model(), QModelIndex(), rows);
        for (const QModelIndex &index : qAsConst(rows)) {
            QPersistentModelIndex kept(index);
            view->setCurrentIndex(index);
            view->edit(index);
            settle();
            QWidget *editor = view->indexWidget(index);
            if (!editor) {
                const QList<QWidget *> open = view->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
                for (QWidget *widget : open) {
                    if (widget->isVisible())
                        editor = widget;
                }
            }
            if (!editor)
                continue;
            visitEditor(editor);
            QPointer<QWidget> alive(editor);
            for (QAbstractButton *button : editor->findChildren<QAbstractButton *>()) {
                if (alive && button->isEnabled())
                    button->click();
                settle();
            }
            if (alive && kept.isValid())
                view->closePersistentEditor(kept);
            view->setCurrentIndex(QModelIndex());
            settle();
        }
    }
}

// Every kind of message box the library shows, with no prompter standing in.
inline void showMessageBoxes(QWidget *parent)
{
    const QString title = QStringLiteral("Tabulon");
    Tabulon::Dialogs::information(parent, title, QStringLiteral("information"));
    Tabulon::Dialogs::warning(parent, title, QStringLiteral("warning"));
    Tabulon::Dialogs::critical(parent, title, QStringLiteral("critical"));
    Tabulon::Dialogs::question(parent, title, QStringLiteral("question"));
    for (QMessageBox::Icon icon : {QMessageBox::Question, QMessageBox::Information, QMessageBox::Warning,
                                   QMessageBox::Critical})
        Tabulon::Dialogs::question(parent, title, QStringLiteral("choice"), QMessageBox::Ok | QMessageBox::Cancel,
                                   QMessageBox::Ok, QMessageBox::Cancel, icon);
}

// The texts a window shows its user: its title, labels, buttons, commands, group and tab titles,
// the choices of its boxes and lists, the headers and rows of its trees and the hints of its
// fields; what a field holds is the user's own. Each with where it is shown.
inline void collectTexts(QWidget *window, QList<QPair<QString, QString>> &shown)
{
    const QString where = QString::fromLatin1(window->metaObject()->className());
    const auto add = [&](const QString &what, const QString &text) {
        if (!text.trimmed().isEmpty())
            shown.append({where + QLatin1Char(' ') + what, text});
    };
    if (window->isWindow())
        add(QStringLiteral("title"), window->windowTitle());
    for (QLabel *label : window->findChildren<QLabel *>())
        if (!isFormEditorPart(label))
            add(QStringLiteral("label ") + label->objectName(),
            label->textFormat() == Qt::PlainText ? label->text() : QTextDocumentFragment::fromHtml(label->text()).toPlainText());
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // A tool button of a command shows the command's texts, counted with the command.
        const auto *tool = qobject_cast<QToolButton *>(button);
        if (isFormEditorPart(button) || (tool && tool->defaultAction()))
            continue;
        add(QStringLiteral("button ") + button->objectName(), button->text());
        add(QStringLiteral("tip of ") + button->objectName(), button->toolTip());
    }
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->isSeparator() || isFormEditorPart(action))
            continue;
        add(QStringLiteral("command"), action->text());
        if (action->toolTip() != action->text())
            add(QStringLiteral("tip of command ") + action->text(), action->toolTip());
    }
    for (QGroupBox *group : window->findChildren<QGroupBox *>())
        if (!isFormEditorPart(group))
            add(QStringLiteral("group ") + group->objectName(), group->title());
    for (QTabBar *tabs : window->findChildren<QTabBar *>()) {
        for (int i = 0; i < tabs->count() && !isFormEditorPart(tabs); ++i)
            add(QStringLiteral("tab"), tabs->tabText(i));
    }
    for (QComboBox *box : window->findChildren<QComboBox *>()) {
        if (box->isEditable() || isFormEditorPart(box))
            continue;
        for (int i = 0; i < box->count(); ++i)
            add(QStringLiteral("choice of ") + box->objectName(), box->itemText(i));
    }
    for (QLineEdit *field : window->findChildren<QLineEdit *>())
        if (!isFormEditorPart(field))
            add(QStringLiteral("hint of ") + field->objectName(), field->placeholderText());
    for (QTreeWidget *tree : window->findChildren<QTreeWidget *>()) {
        if (isFormEditorPart(tree))
            continue;
        if (QTreeWidgetItem *header = tree->headerItem()) {
            for (int c = 0; c < header->columnCount(); ++c)
                add(QStringLiteral("header of ") + tree->objectName(), header->text(c));
        }
    }
    for (QDockWidget *dock : window->findChildren<QDockWidget *>())
        if (!isFormEditorPart(dock))
            add(QStringLiteral("dock"), dock->windowTitle());
}

} // namespace OpenedWindows
