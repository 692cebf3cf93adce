#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// The rule side of the entry check: the choice lists of the field-rule columns, the shown texts
// of stored values, and the file schemes.json of named rule schemes. Headless.
namespace RuleSchemes {

// Where a rule cell keeps its stored value (the first user role plus one).
constexpr int storedRole = Qt::UserRole + 1;

// The item lists of field-rule columns 1 (type), 2 (length) and 3 (content); empty for others.
QStringList columnItems(int column);

// The shown text of a stored field-rule value of the column, as a loaded scheme shows it. An
// index outside the column's list is shown as it is stored.
QString shownText(int column, const QVariant &stored);

// The shown text of a composition: its elements joined, empty when only "-" would remain.
QString compositionText(const QStringList &composition);

// schemes.json in the program folder.
QString schemesPath();

enum class FileState { Missing, Loaded, Unreadable, NotAnObject };

// Reads the scheme file; object is empty unless Loaded. An empty file reads as an empty object.
FileState readSchemes(const QString &path, QJsonObject &object);

// Writes the whole object as indented JSON through a temporary file renamed over the old one.
bool writeSchemes(const QString &path, const QJsonObject &object, QString *error = nullptr);

// The scheme names in the file's order.
QStringList schemeNames(const QString &path);

} // namespace RuleSchemes
