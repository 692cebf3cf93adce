#pragma once
// What the panel tests share: the dialogs' widgets found by their object names, and SQLite
// connections of a report.

#include "datadescriptors.h"

#include <QLatin1String>
#include <QWidget>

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

} // namespace PanelFixtures
