#include "ofdpackage.h"

#include "package.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace OfdPackage {

QString join(const QString &unpacked, const QString &folder, const QString &location)
{
    if (location.startsWith(QLatin1Char('/')) || location.startsWith(QLatin1Char('\\'))
        || (location.size() > 1 && location.at(1) == QLatin1Char(':')))
        return QString();
    const QString root = QDir::cleanPath(unpacked);
    const QString joined = QDir::cleanPath(folder + QLatin1Char('/') + location);
    return joined.startsWith(root + QLatin1Char('/')) ? joined : QString();
}

Extracted extractEntry(Xlsx::detail::PackageReader &reader, int index, const QString &folder)
{
    const QString name = reader.nameAt(index);
    const QString target = join(folder, folder, name);
    if (target.isEmpty()) {
        qWarning() << "跳过包外路径的条目：" << name;
        return Extracted::Refused;
    }
    const bool isDir = name.endsWith(QLatin1Char('/'));
    const QString parent = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(parent)) {
        qWarning() << "无法创建父目录：" << parent;
        return Extracted::Failed;
    }
    if (isDir)
        return QDir().mkpath(target) ? Extracted::Written : Extracted::Failed;
    QByteArray data;
    if (!reader.readAt(index, &data)) {
        qWarning() << "读取条目内容失败：" << name << reader.errorString();
        return Extracted::Failed;
    }
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "无法创建输出文件：" << target << "错误：" << file.errorString();
        return Extracted::Failed;
    }
    const qint64 written = file.write(data);
    if (written != data.size()) {
        qWarning() << "写入文件失败：" << target << "实际写入：" << written << "预期：" << data.size();
        return Extracted::Failed;
    }
    return Extracted::Written;
}

} // namespace OfdPackage
