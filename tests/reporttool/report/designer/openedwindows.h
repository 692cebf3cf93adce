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
#include <QTextDocumentFragment>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace OpenedWindows {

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
            || window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup || m_seen.contains(window))
            return false;
        m_seen.insert(window);
        // An editor widget is shown in a plain dialog: its class too.
        QStringList classes{QString::fromLatin1(window->metaObject()->className())};
        for (QWidget *child : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            classes << QString::fromLatin1(child->metaObject()->className());
        m_caught << classes.join(QLatin1Char(' '));
        QPointer<QWidget> shown(window);
        // Once it is laid out and its own loop runs.
        QTimer::singleShot(0, window, [this, shown] {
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
    QSet<QWidget *> m_seen;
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

// Runs the designer's menu commands, all but those that would throw the report away.
inline void runMenuCommands(Tabulon::ReportDesignWindow *designer)
{
    const QStringList skipped{QCoreApplication::translate("Tabulon::ReportDesignWindow", "New Report"),
                              QCoreApplication::translate("Tabulon::ReportDesignWindow", "Load Report")};
    QList<QAction *> actions;
    for (QAction *top : designer->menuBar()->actions()) {
        if (top->menu())
            menuActions(top->menu(), actions);
    }
    for (QAction *action : qAsConst(actions)) {
        if (!action->isEnabled() || skipped.contains(action->text()))
            continue;
        action->trigger();
        QCoreApplication::processEvents();
    }
}

// Presses the data browser's buttons over each row of its trees; deletions stay unanswered.
inline void pressDataBrowserButtons(Tabulon::DataBrowser *browser)
{
    for (QTreeWidget *tree : browser->findChildren<QTreeWidget *>()) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            tree->setCurrentItem(*it);
            for (QToolButton *button : browser->findChildren<QToolButton *>()) {
                if (!button->isEnabled() || !button->isVisibleTo(browser)
                    || button->objectName().startsWith(QLatin1String("delete"))
                    || button->objectName().startsWith(QLatin1String("qt_")))
                    continue;
                button->click();
                QCoreApplication::processEvents();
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
        QCoreApplication::processEvents();
        QMenu menu;
        page->clearSelection();
        item->setSelected(true);
        item->buildContextMenu(&menu);
        QList<QAction *> entries;
        menuActions(&menu, entries);
        for (QAction *entry : qAsConst(entries)) {
            const QString text = entry->text();
            if (text.endsWith(QLatin1String("...")) || text.endsWith(QStringLiteral("…")) || editTexts.contains(text))
                item->handleContextMenuAction(entry);
            QCoreApplication::processEvents();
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
            QCoreApplication::processEvents();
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
                QCoreApplication::processEvents();
            }
            if (alive && kept.isValid())
                view->closePersistentEditor(kept);
            view->setCurrentIndex(QModelIndex());
            QCoreApplication::processEvents();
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
    const auto add = [&](const QString &kind, const QString &text) {
        if (!text.trimmed().isEmpty())
            shown.append({where + QLatin1Char(' ') + kind, text});
    };
    if (window->isWindow())
        add(QStringLiteral("title"), window->windowTitle());
    for (QLabel *label : window->findChildren<QLabel *>())
        add(QStringLiteral("label ") + label->objectName(),
            label->textFormat() == Qt::PlainText ? label->text() : QTextDocumentFragment::fromHtml(label->text()).toPlainText());
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        add(QStringLiteral("button ") + button->objectName(), button->text());
        add(QStringLiteral("tip of ") + button->objectName(), button->toolTip());
    }
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->isSeparator())
            continue;
        add(QStringLiteral("command"), action->text());
        if (action->toolTip() != action->text())
            add(QStringLiteral("tip of command ") + action->text(), action->toolTip());
    }
    for (QGroupBox *group : window->findChildren<QGroupBox *>())
        add(QStringLiteral("group ") + group->objectName(), group->title());
    for (QTabBar *tabs : window->findChildren<QTabBar *>()) {
        for (int i = 0; i < tabs->count(); ++i)
            add(QStringLiteral("tab"), tabs->tabText(i));
    }
    for (QComboBox *box : window->findChildren<QComboBox *>()) {
        if (box->isEditable())
            continue;
        for (int i = 0; i < box->count(); ++i)
            add(QStringLiteral("choice of ") + box->objectName(), box->itemText(i));
    }
    for (QLineEdit *field : window->findChildren<QLineEdit *>())
        add(QStringLiteral("hint of ") + field->objectName(), field->placeholderText());
    for (QTreeWidget *tree : window->findChildren<QTreeWidget *>()) {
        if (QTreeWidgetItem *header = tree->headerItem()) {
            for (int c = 0; c < header->columnCount(); ++c)
                add(QStringLiteral("header of ") + tree->objectName(), header->text(c));
        }
    }
    for (QDockWidget *dock : window->findChildren<QDockWidget *>())
        add(QStringLiteral("dock"), dock->windowTitle());
}

} // namespace OpenedWindows
