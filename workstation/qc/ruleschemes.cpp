/*
 * Translates stored rule values into the texts the tables show, and reads and writes named schemes
 * as one JSON object. The item lists tie the two sides together: a stored rule holds an item's
 * position, and shownText turns it back into the item.
 */
#include "ruleschemes.h"

#include "durablefiles.h"
#include "programpaths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace RuleSchemes {

QStringList columnItems(int column)
{
    switch (column) {
    // The positions in these lists are the stored values, and SheetCheck switches on the same
    // numbers, so inserting or reordering items changes the meaning of stored rules.
    case 1:
        return {QStringLiteral("不限"), QStringLiteral("数字"), QStringLiteral("文本")};
    case 2:
        return {QStringLiteral("不限"), QStringLiteral("大于"), QStringLiteral("大于等于"),
                QStringLiteral("小于"), QStringLiteral("小于等于"), QStringLiteral("等于")};
    case 3:
        return {QStringLiteral("无"), QStringLiteral("8位日期格式"), QStringLiteral("标准日期格式"),
                QStringLiteral("{固定值}"), QStringLiteral("{多选值}"), QStringLiteral("{范围值}")};
    default:
        return {};
    }
}

QString shownText(int column, const QVariant &stored)
{
    if (column == 0)
        return stored.toString();
    if (column >= 4)
        return stored.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    QStringList parts = stored.toString().split(QLatin1Char(':'));
    const QStringList items = columnItems(column);
    bool ok = false;
    const int index = parts.first().toInt(&ok);
    // Only the part before the first ":" is translated: "1:5" in column 2 becomes "大于:5".
    if (ok && index >= 0 && index < items.size())
        parts.first() = items[index];
    return parts.join(QLatin1Char(':'));
}

QString compositionText(const QStringList &composition)
{
    const QString joined = composition.join(QString());
    // Tests a copy, since remove() edits in place. "A", "-", "B" gives "A-B", while two empty
    // fields around "-" give an empty text.
    return QString(joined).remove(QLatin1Char('-')).isEmpty() ? QString() : joined;
}

QString schemesPath()
{
    return QDir(vorn::programDir()).filePath(QStringLiteral("schemes.json"));
}

FileState readSchemes(const QString &path, QJsonObject &object)
{
    // Cleared first, so every early return leaves the caller an empty object.
    object = QJsonObject();
    QFile file(path);
    if (!file.exists())
        return FileState::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return FileState::Unreadable;
    const QByteArray bytes = file.readAll();
    // Must come before parsing, which reports an error for empty input.
    if (bytes.trimmed().isEmpty())
        return FileState::Loaded;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return FileState::NotAnObject;
    object = document.object();
    return FileState::Loaded;
}

bool writeSchemes(const QString &path, const QJsonObject &object, QString *error)
{
    return vorn::writeWholeFile(path, QJsonDocument(object).toJson(QJsonDocument::Indented), error);
}

QStringList schemeNames(const QString &path)
{
    QJsonObject object;
    // The state is ignored, so a missing or malformed file yields no names.
    readSchemes(path, object);
    return object.keys();
}

} // namespace RuleSchemes
