#pragma once

#include "../app/modaltestsupport.h"
#include "../db/dbtestsupport.h"

#include "databasetables.h"
#include "uihelper.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

// A seeded database of the test case's own, and the operator stood in for by the test prompter.
struct CatalogueHome
{
    FreshProgramDir home;
    UiHelper::TestPrompter prompter;
    bool ready = createMissingDatabaseTables();

    QString shell(const QString &sql) const { return sqliteShell(home.dbPath(), sql); }
    QString lastToast() const { return prompter.toasts().isEmpty() ? QString() : prompter.toasts().last().message; }
    QString lastToastColor() const
    {
        return prompter.toasts().isEmpty() ? QString() : prompter.toasts().last().textColor;
    }
};

// Answers the next modal dialog, which must be a Dialog, from inside its own event loop. A dialog
// the answer leaves open is rejected, so no test waits on it; ran tells whether the answer came.
template <typename Dialog>
std::shared_ptr<bool> answerModal(const std::function<void(Dialog *)> &answer)
{
    auto ran = std::make_shared<bool>(false);
    onModal([answer, ran](QWidget *widget) {
        auto *dialog = qobject_cast<Dialog *>(widget);
        if (dialog) {
            *ran = true;
            answer(dialog);
        }
        if (auto *open = qobject_cast<QDialog *>(widget); open && open->isVisible())
            open->reject();
    });
    return ran;
}

template <typename Widget>
Widget *child(QObject *parent, const char *name)
{
    return parent->findChild<Widget *>(QString::fromLatin1(name));
}

inline void setText(QObject *dialog, const char *edit, const QString &text)
{
    child<QLineEdit>(dialog, edit)->setText(text);
}

// Runs the menu's entry of this text, as a click on it would, and closes the menu; false when the
// menu has no such entry.
inline bool triggerMenuEntry(QMenu *menu, const QString &entry)
{
    const QList<QAction *> actions = menu->actions();
    menu->hide();
    for (QAction *action : actions) {
        if (action->text() == entry) {
            action->trigger();
            return true;
        }
    }
    return false;
}

inline void click(QObject *dialog, const char *button)
{
    child<QPushButton>(dialog, button)->click();
}

// A catalogue (t_archive_entry row) of an entry library with its columns DH (archive number), TM
// and YS (page count) and a data table holding two rows, as creating a library leaves it.
inline QString makeCatalogue(int id, int type)
{
    const QString table = QStringLiteral("tb_archive_entry_1657245600_%1").arg(id);
    SqliteTool::exec(QStringLiteral("INSERT INTO t_archive_entry (id, entry_id, name, type, link_table_name, status) "
                                    "VALUES (%1, 1657245600, 'lib', %2, '%3', 0)").arg(id).arg(type).arg(table));
    SqliteTool::exec(QStringLiteral("INSERT INTO t_archive_entry_column (template_id, field_name, display_label, show_mode, "
                                    "multi_line, field_code, field_property, \"order\", fill_size, status) VALUES "
                                    "(%1, 'DH', '档号', 1, 0, 0, 2, 1, 0, 0), (%1, 'TM', '题名', 1, 0, 0, 0, 2, 0, 0), "
                                    "(%1, 'YS', '页数', 0, 0, 0, 3, 3, 0, 0)").arg(id));
    SqliteTool::exec(QStringLiteral("CREATE TABLE \"%1\" (\"DH\" TEXT NOT NULL PRIMARY KEY, \"TM\" TEXT, \"YS\" TEXT)").arg(table));
    SqliteTool::exec(QStringLiteral("INSERT INTO \"%1\" VALUES ('A-1', '一', '3'), ('A-2', '二', '4')").arg(table));
    return table;
}
