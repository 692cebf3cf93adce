/*
 * Moves shortcut keys and scan options between JSON files and the process-wide values. At startup
 * init() makes sure the shortcut file is there, seeding it from the built-in default, and then
 * loads both files. A save is a read-modify-write: the current file is parsed, one entry is
 * replaced or appended, and the whole file is written back. Saving scan options reloads them
 * afterwards, while changing a shortcut touches the file alone. Text that does not parse counts as
 * an empty object, so it shows up as missing members and not as an error.
 */
#include "jsonutil.h"

#include "durablefiles.h"
#include "programpaths.h"
#include "staticdata.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The ":/" prefix names a Qt resource built into the program, so the default does not depend on a
// file on disk.
const char *const defaultShortcutResource = ":/config/shortcut.json";

// fromJson() gives a null document for empty or malformed text, and object() of that is an empty
// object. The empty file made by readCreating() therefore reads as having no members.
QJsonObject parseObject(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

void warnOpenFailed(const QFile &file)
{
    qWarning() << "open failed" << file.fileName() << file.errorString();
}

// Replaces the whole file at once: a crash or a full disk leaves the previous content, never a
// truncated file that would no longer be re-seeded.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    return vorn::writeWholeFile(path, bytes);
}

QByteArray indented(const QJsonObject &root)
{
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Reads a file, created empty first when missing.
bool readCreating(const QString &path, QByteArray *content)
{
    QFile file(path);
    // The file has to be created before the open below, because opening with ReadOnly does not
    // create one.
    if (!file.exists() && !vorn::writeWholeFile(path, QByteArray())) {
        warnOpenFailed(file);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        warnOpenFailed(file);
        return false;
    }
    *content = file.readAll();
    return true;
}

// Copies the default keys beside the program and loads them; false when the default is missing.
bool seedShortcutFile()
{
    QFile resource(QString::fromLatin1(defaultShortcutResource));
    if (!resource.open(QIODevice::ReadOnly)) {
        qWarning() << "open failed :/config/shortcut.json";
        return false;
    }
    // The keys are loaded only once the copy is on disk, since loadShortcuts() reads that file and
    // not the resource. A failed copy still returns true, so init() goes on to the scanner
    // options.
    if (writeWhole(JsonUtil::shortcutFilePath(), resource.readAll()))
        JsonUtil::loadShortcuts();
    return true;
}

} // namespace

QString JsonUtil::shortcutFilePath()
{
    return vorn::programDir() + QStringLiteral("/shortcut.json");
}

QString JsonUtil::scannerFilePath()
{
    return vorn::programDir() + QStringLiteral("/scanner.json");
}

void JsonUtil::init()
{
    // Seeding depends on the file's absence, not on a failed load: a file that exists but cannot
    // be opened is logged and left as it is, which keeps the operator's own keys.
    if (QFile::exists(shortcutFilePath())) {
        if (!loadShortcuts())
            qWarning() << "快捷键配置文件读取失败";
    } else if (!seedShortcutFile()) {
        return;
    }
    loadScannerConfig();
}

bool JsonUtil::loadShortcuts()
{
    QFile file(shortcutFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        warnOpenFailed(file);
        return false;
    }
    const QJsonObject root = parseObject(file.readAll());
    if (root.contains(QLatin1String("shortcut"))) {
        const QJsonObject groups = root.value(QLatin1String("shortcut")).toObject();
        // A missing "ImageProcess" group, or one that is not an array, converts to an empty array,
        // so the loop does nothing and the load still succeeds.
        for (const QJsonValue &entry : groups.value(QLatin1String("ImageProcess")).toArray()) {
            const QJsonObject pair = entry.toObject();
            imageProcessShortcuts.insert(pair.value(QLatin1String("action")).toString(),
                                         pair.value(QLatin1String("key")).toString());
        }
        if (groups.contains(QLatin1String("OCR_TOOL")))
            qDebug() << "OCR_TOOL" << groups.value(QLatin1String("OCR_TOOL")).toArray();
    }
    return true;
}

bool JsonUtil::loadScannerConfig()
{
    QByteArray content;
    if (!readCreating(scannerFilePath(), &content))
        return false;
    const QJsonObject root = parseObject(content);
    // With a new, empty file this becomes an empty string and the loop below adds nothing.
    currentScanSource = root.value(QLatin1String("source")).toString();
    for (const QJsonValue &dev : root.value(QLatin1String("devs")).toArray()) {
        const QJsonObject options = dev.toObject();
        // The whole object is kept, its "source" member included, which is the form
        // saveScannerConfig() takes.
        scanSourceOptions.insert(options.value(QLatin1String("source")).toString(),
                                 options.toVariantMap());
    }
    return true;
}

void JsonUtil::saveScannerConfig(const QVariantMap &options)
{
    QByteArray content;
    if (!readCreating(scannerFilePath(), &content))
        return;
    const QJsonObject entry = QJsonObject::fromVariantMap(options);
    const QString source = options.value(QStringLiteral("source")).toString();

    // The existing list is the starting point, so the options of other sources survive. With devs
    // for A and B, saving B replaces index 1, while saving C appends it at index 2.
    QJsonArray devs = parseObject(content).value(QLatin1String("devs")).toArray();
    int found = -1;
    for (int i = 0; i < devs.size() && found < 0; ++i) {
        if (devs.at(i).toObject().value(QLatin1String("source")).toString() == source)
            found = i;
    }
    if (found >= 0)
        devs.replace(found, entry);
    else
        devs.append(entry);

    // The root is built anew with these two members only, so another top-level member would be
    // lost on each save unless it is added here.
    QJsonObject root;
    root.insert(QStringLiteral("source"), source);
    root.insert(QStringLiteral("devs"), devs);
    if (!writeWhole(scannerFilePath(), indented(root)))
        qWarning() << "write failed" << scannerFilePath();
    loadScannerConfig();
}

void JsonUtil::setShortcutValue(const QString &group, const QString &action, const QString &key)
{
    qDebug() << "JsonUtil::setShortcutValue" << group << action << key;
    // Read only: creating an empty file here would stop the defaults from being seeded again.
    QFile file(shortcutFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        warnOpenFailed(file);
        return;
    }
    QJsonObject root = parseObject(file.readAll());
    // The handle is released before the same path is replaced below, because on Windows an open
    // file can block its replacement.
    file.close();
    if (!root.contains(QLatin1String("shortcut"))) {
        qWarning() << "no shorcut";
        return;
    }
    QJsonObject groups = root.value(QLatin1String("shortcut")).toObject();
    // An unknown group gives an empty array, so the action is appended and insert() below creates
    // the group.
    QJsonArray entries = groups.value(group).toArray();
    bool updated = false;
    for (int i = 0; i < entries.size() && !updated; ++i) {
        QJsonObject pair = entries.at(i).toObject();
        if (pair.value(QLatin1String("action")).toString() != action)
            continue;
        // insert() overwrites "key" and leaves any other members of the pair in place.
        pair.insert(QStringLiteral("key"), key);
        entries.replace(i, pair);
        qInfo() << "update shortcutkey" << action << key;
        updated = true;
    }
    if (!updated) {
        qDebug() << "add obj";
        QJsonObject pair;
        pair.insert(QStringLiteral("action"), action);
        pair.insert(QStringLiteral("key"), key);
        entries.append(pair);
    }
    // Qt's JSON containers are values, so the edited copies must be put back level by level,
    // entries into groups and groups into root, or the change would not be written.
    groups.insert(group, entries);
    root.insert(QStringLiteral("shortcut"), groups);
    if (!writeWhole(shortcutFilePath(), indented(root)))
        qWarning() << "write failed" << shortcutFilePath();
}
