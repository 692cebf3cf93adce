#pragma once
// What the panel tests share: the dialogs' widgets found by their object names, SQLite
// connections of a report, the entries of a context menu, the next modal dialog answered from
// inside its own loop, and test programs whose designer settings live in a folder of their own.

#include "datadescriptors.h"

#include <QAction>
#include <QApplication>
#include <QLatin1String>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace PanelFixtures {

// A descriptor of the report's own, for the caller to hand over.
inline Tabulon::ConnectionDesc *sqliteConnection(const QString &name, const QString &databaseName)
{
    auto *connection = new Tabulon::ConnectionDesc;
    connection->setName(name);
    connection->setDriver(QStringLiteral("QSQLITE"));
    connection->setDatabaseName(databaseName);
    return connection;
}

template<typename W>
W *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<W *>(QLatin1String(name));
}

inline QAction *menuEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Queue this before the call that runs a dialog modally: action gets the dialog once it is up.
// When no modal dialog comes, action is not called.
inline void onNextModal(const std::function<void(QWidget *)> &action)
{
    QTimer::singleShot(0, [action] {
        if (QWidget *modal = QApplication::activeModalWidget())
            action(modal);
    });
}

// The designer keeps its settings in the native store: point it at a fresh folder for the run.
inline int runWithOwnConfig(int argc, char **argv, const std::function<int()> &run)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    return run();
}

} // namespace PanelFixtures

#define PANEL_TEST_MAIN_WITH_OWN_CONFIG(TestClass)                                                  \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        return PanelFixtures::runWithOwnConfig(argc, argv, [&] {                                   \
            TestClass test;                                                                        \
            return QTest::qExec(&test, argc, argv);                                                \
        });                                                                                        \
    }
