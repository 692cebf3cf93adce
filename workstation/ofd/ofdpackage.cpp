/*
 * Unpacks the entries of an OFD zip package into a folder and writes new packages. Reading goes
 * through join(), which turns a location into a path and gives an empty one when it would leave
 * the unpacked folder; extractEntry() relies on that. PackageWriter sends the zip writer's output
 * through TemporaryDevice into a ReplacingFile and remembers a failed write. Entries can be added
 * without checking for errors, but commit() has to be called at the end, as it finishes the zip
 * and reports any failure.
 */
#include "ofdpackage.h"

#include "replacingfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <private/qzipwriter_p.h>

namespace OfdPackage {

// Changes only the ratio; the other limits keep the reader's defaults.
Xlsx::detail::PackageReader::Limits readerLimits()
{
    Xlsx::detail::PackageReader::Limits limits;
    limits.maxRatio = Xlsx::detail::PackageReader::deflateRatio;
    return limits;
}

namespace {

// Catches locations such as "C:/a" and those starting with a backslash, which join() would
// otherwise treat as relative names.
bool namesDrive(const QString &location)
{
    return location.startsWith(QLatin1Char('\\')) || (location.size() > 1 && location.at(1) == QLatin1Char(':'));
}

} // namespace

QString join(const QString &unpacked, const QString &folder, const QString &location)
{
    if (namesDrive(location))
        return QString();
    const QString root = QDir::cleanPath(unpacked);
    // A location starting with "/" is taken from the package's root, as other writers name parts.
    const QString base = location.startsWith(QLatin1Char('/')) ? root : folder;
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + location);
    // Compared after cleanPath() has resolved the ".." parts. With root /w/p and folder /w/p/Doc,
    // "../Res/a" gives /w/p/Res/a, while "../../x" gives /w/x and so an empty string. The added
    // slash keeps a neighbour such as /w/p2 from matching.
    return joined.startsWith(root + QLatin1Char('/')) ? joined : QString();
}

Extracted extractEntry(Xlsx::detail::PackageReader &reader, int index, const QString &folder)
{
    const QString name = reader.nameAt(index);
    // join() would take a leading slash as the package's root; for an entry's own name it is
    // refused instead.
    const QString target = name.startsWith(QLatin1Char('/')) ? QString() : join(folder, folder, name);
    if (target.isEmpty()) {
        qWarning() << "跳过包外路径的条目：" << name;
        return Extracted::Refused;
    }
    // Taken from the name, because cleanPath() has removed the trailing slash from target.
    const bool isDir = name.endsWith(QLatin1Char('/'));
    const QString parent = QFileInfo(target).absolutePath();
    // A file's entry may come before its folder's, or the folder may have no entry at all.
    if (!QDir().mkpath(parent)) {
        qWarning() << "无法创建父目录：" << parent;
        return Extracted::Failed;
    }
    if (isDir)
        return QDir().mkpath(target) ? Extracted::Written : Extracted::Failed;
    QByteArray data;
    // Read before the output is opened, so an entry that cannot be read leaves no empty file and
    // does not truncate an existing one.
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

void removeLeftovers(const QString &folder)
{
    ReplacingFile::removeLeftovers(folder);
    // Earlier writers put the parts of a package in a folder beside it before zipping them.
    static const QRegularExpression partsFolder(
        QStringLiteral("^ofd_writer_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("ofd_writer_*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (partsFolder.match(name).hasMatch() && QDir(dir.filePath(name)).removeRecursively())
            qDebug() << "removed the parts of an unfinished package:" << name;
    }
}

namespace {

// The temporary file as the zip writer's device; it remembers a write that failed, which the zip
// writer itself does not.
class TemporaryDevice : public QIODevice
{
public:
    explicit TemporaryDevice(ReplacingFile &file) : m_file(file) { open(QIODevice::WriteOnly); }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // The first failure is final: later writes are refused even if they would succeed, since
        // the file already has a gap.
        if (m_failed || !m_file.write(data, size_t(size))) {
            m_failed = true;
            return -1;
        }
        return size;
    }

private:
    ReplacingFile &m_file;
    bool m_failed = false;
};

} // namespace

// PNG and JPEG data, known by its first bytes, is stored as it is, because compressing it again
// costs time and gains little. The earlier policy is put back, so the choice holds for this entry
// alone.
void addEntry(QZipWriter &zip, const QString &name, const QByteArray &data)
{
    const bool compressed = data.startsWith("\x89PNG\r\n\x1A\n") || data.startsWith("\xFF\xD8\xFF");
    const QZipWriter::CompressionPolicy before = zip.compressionPolicy();
    zip.setCompressionPolicy(compressed ? QZipWriter::NeverCompress : QZipWriter::AutoCompress);
    zip.addFile(name, data);
    zip.setCompressionPolicy(before);
}

struct PackageWriter::Private
{
    explicit Private(const QString &destination) : destination(destination), file(destination), device(file), zip(&device)
    {
        zip.setCompressionPolicy(QZipWriter::AutoCompress);
        zip.setCreationPermissions(QFileDevice::Permissions());
    }
    QString destination;
    // The order of these three members matters: device refers to file and zip writes to device, so
    // they are built in this order and destroyed in reverse.
    ReplacingFile file;
    TemporaryDevice device;
    QZipWriter zip;
};

PackageWriter::PackageWriter(const QString &destination) : d(new Private(destination)) {}

PackageWriter::~PackageWriter() = default;

bool PackageWriter::isOpen() const
{
    return d->file.isOpen();
}

void PackageWriter::addDirectory(const QString &name)
{
    if (!d->device.failed())
        d->zip.addDirectory(name);
}

// Does nothing once a write has failed; the caller learns of it from commit().
void PackageWriter::addFile(const QString &name, const QByteArray &data)
{
    if (!d->device.failed())
        addEntry(d->zip, name, data);
}

// Entries added directly still pass through the device, so commit() notices their failed writes
// too, but the policy choice of addEntry() is not applied.
QZipWriter &PackageWriter::zip()
{
    return d->zip;
}

// Needs a valid error pointer, which is written only on failure.
bool PackageWriter::commit(QString *error)
{
    if (!d->file.isOpen()) {
        *error = QStringLiteral("无法在目标文件夹中写入文件：%1").arg(d->destination);
        return false;
    }
    // Closing writes the zip's directory, which can fail as well, so the checks for errors come
    // after it.
    d->zip.close();
    // Closed, the device keeps the zip writer's own destructor from writing its directory again.
    d->device.close();
    if (d->device.failed() || d->zip.status() != QZipWriter::NoError) {
        d->file.discard();
        *error = QStringLiteral("写入OFD文件失败（磁盘已满或无法写入）：%1").arg(d->destination);
        return false;
    }
    if (!d->file.commit()) {
        *error = QStringLiteral("写入OFD文件失败（磁盘已满或无法写入）：%1").arg(d->destination);
        return false;
    }
    return true;
}

} // namespace OfdPackage
