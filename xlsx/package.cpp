/*
 * Reads parts out of a zip archive held whole in memory, and writes a new archive in one go. open
 * comes first: it loads the file and turns the central directory into m_entries and the lower-case
 * m_index, checking limits on the way. Reading a part finds its entry, checks it again, locates
 * its bytes through the local header, copies or inflates them and compares the checksum. Failures
 * found here leave their message in m_error. writePackage uses none of that state; it builds the
 * archive in a buffer and hands the bytes to ReplacingFile.
 */
#include "package.h"

#include "replacingfile.h"

#include <QBuffer>
#include <QFile>
#include <private/qzipwriter_p.h>

#include <zlib.h>

namespace Xlsx {
namespace detail {

namespace {

// Bytes are put together one at a time, so neither alignment nor the host's byte order matters;
// uchar keeps a byte such as 0xFF from being sign-extended. The caller must have checked that the
// bytes lie in the file.
quint16 le16(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint16(u[0] | (u[1] << 8));
}

quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    // Widened before the shift: a byte of 0x80 or more moved up 24 bits would not fit a signed
    // int.
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

constexpr quint32 endOfDirectorySignature = 0x06054b50;
constexpr quint32 directorySignature = 0x02014b50;
constexpr quint32 localHeaderSignature = 0x04034b50;
// These sizes cover the fixed part of each record; names, extra fields and comments come after it.
constexpr int endOfDirectorySize = 22;
constexpr int directoryEntrySize = 46;
constexpr int localHeaderSize = 30;

} // namespace

bool PackageReader::fail(const QString& text)
{
    m_error = text;
    return false;
}

bool PackageReader::open(const QString& path)
{
    // Entries hold offsets into m_file, so those of an earlier package must go before new bytes
    // are loaded.
    m_entries.clear();
    m_index.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法打开文件：%1").arg(file.errorString()));
    // Tested before readAll, so that a file past the limit is not loaded first.
    if (file.size() > maxFileSize)
        return fail(QStringLiteral("文件过大：%1 字节").arg(file.size()));
    m_file = file.readAll();
    if (m_file.size() != file.size())
        return fail(QStringLiteral("无法读取文件：%1").arg(file.errorString()));
    return readCentralDirectory();
}

bool PackageReader::readCentralDirectory()
{
    const qint64 size = m_file.size();
    if (size < endOfDirectorySize)
        return fail(QStringLiteral("不是xlsx文件：不是zip压缩包"));
    const char* data = m_file.constData();
    // The end record sits at the very end, after a comment of at most 64 KiB.
    qint64 end = -1;
    // The first place tried is 22 bytes before the end, where the record sits when there is no
    // comment. Starting there also keeps the four bytes read inside the file.
    for (qint64 at = size - endOfDirectorySize; at >= 0 && at >= size - endOfDirectorySize - 0xFFFF; --at) {
        if (le32(data + at) == endOfDirectorySignature) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return fail(QStringLiteral("不是xlsx文件：不是zip压缩包，或文件不完整"));
    const int count = le16(data + end + 10);
    const qint64 dirSize = le32(data + end + 12);
    const qint64 dirOffset = le32(data + end + 16);
    // All ones in these fields mean that the real values stand in ZIP64 records, which are not
    // read here.
    if (count == 0xFFFF || dirOffset == 0xFFFFFFFF)
        return fail(QStringLiteral("不支持的zip格式（ZIP64）"));
    if (count > maxEntries)
        return fail(QStringLiteral("压缩包条目过多：%1").arg(count));
    // Both values come from 32-bit fields but are added as qint64, so the sum cannot wrap round
    // and slip under end.
    if (dirOffset + dirSize > end)
        return fail(QStringLiteral("zip目录损坏，文件可能不完整"));
    qint64 at = dirOffset;
    qint64 declaredTotal = 0;
    for (int i = 0; i < count; ++i) {
        // Lengths taken from the entry before may have carried at past end; this test comes before
        // the next header is read.
        if (at + directoryEntrySize > end || le32(data + at) != directorySignature)
            return fail(QStringLiteral("zip目录损坏，文件可能不完整"));
        Entry entry;
        entry.flags = le16(data + at + 8);
        entry.method = le16(data + at + 10);
        entry.crc = le32(data + at + 16);
        entry.compressedSize = le32(data + at + 20);
        entry.size = le32(data + at + 24);
        const int nameLength = le16(data + at + 28);
        const int extraLength = le16(data + at + 30);
        const int commentLength = le16(data + at + 32);
        entry.localOffset = le32(data + at + 42);
        if (at + directoryEntrySize + nameLength > end)
            return fail(QStringLiteral("zip目录损坏，文件可能不完整"));
        entry.name = QString::fromUtf8(data + at + directoryEntrySize, nameLength);
        at += directoryEntrySize + nameLength + extraLength + commentLength;
        // Inflating never goes past the declared sizes, so their sum bounds what the package can take.
        declaredTotal += entry.size;
        if (declaredTotal > maxTotalSize)
            return fail(QStringLiteral("文件解压后过大（疑似压缩炸弹）"));
        // With the default limits a file of 100 KiB may declare 64 MiB, as 250 times its size is
        // less than that; a file of 1 MiB may declare 250 MiB.
        if (declaredTotal > qMax(m_limits.minTotalAllowance, size * m_limits.maxRatio))
            return fail(QStringLiteral("压缩比异常（疑似压缩炸弹）：解压后共 %1 字节").arg(declaredTotal));
        // A zip bomb anywhere in the package refuses the whole workbook.
        if (!checkEntry(entry))
            return false;
        // The size before the append is the new entry's index. Of names that differ in case only,
        // the last one wins here; the others stay reachable by index.
        m_index.insert(entry.name.toLower(), m_entries.size());
        m_entries.append(entry);
    }
    return true;
}

QStringList PackageReader::names() const
{
    QStringList list;
    for (const Entry& entry : m_entries)
        list << entry.name;
    return list;
}

int PackageReader::indexOf(const QString& name) const
{
    return m_index.value(name.toLower(), -1);
}

bool PackageReader::checkEntry(const Entry& entry)
{
    // Bit 0 of the flags marks an encrypted entry. Methods 0 (stored) and 8 (deflate) are the two
    // that the reading code handles.
    if (entry.flags & 1)
        return fail(QStringLiteral("不支持加密的文件：%1").arg(entry.name));
    if (entry.method != 0 && entry.method != 8)
        return fail(QStringLiteral("不支持的压缩方式 %1：%2").arg(entry.method).arg(entry.name));
    // This bound also keeps the later casts of the size to int in range.
    if (entry.size > maxPartSize)
        return fail(QStringLiteral("文件解压后过大（疑似压缩炸弹）：%1").arg(entry.name));
    // A part of 2 MiB (2097152 bytes) packed into 8000 bytes is refused at ratio 250, as 8000 *
    // 250 is 2000000; packed into 8400 bytes it passes.
    if (entry.size > (1 << 20) && entry.size > entry.compressedSize * m_limits.maxRatio)
        return fail(QStringLiteral("压缩比异常（疑似压缩炸弹）：%1").arg(entry.name));
    // Stored parts are copied by size, while dataOffset checks the range by compressedSize, so the
    // two must agree.
    if (entry.method == 0 && entry.size != entry.compressedSize)
        return fail(QStringLiteral("zip条目损坏：%1").arg(entry.name));
    return true;
}

bool PackageReader::read(const QString& name, QByteArray* data)
{
    const int index = indexOf(name);
    if (index < 0)
        return fail(QStringLiteral("缺少部件：%1").arg(name));
    return readAt(index, data);
}

qint64 PackageReader::dataOffset(const Entry& entry)
{
    const char* file = m_file.constData();
    const qint64 at = entry.localOffset;
    if (at + localHeaderSize > m_file.size() || le32(file + at) != localHeaderSignature) {
        fail(QStringLiteral("zip条目损坏，文件可能不完整：%1").arg(entry.name));
        return -1;
    }
    // The local header has its own name and extra lengths, which may differ from those in the
    // directory, so they are read again here.
    const qint64 dataAt = at + localHeaderSize + le16(file + at + 26) + le16(file + at + 28);
    if (dataAt + entry.compressedSize > m_file.size()) {
        fail(QStringLiteral("文件不完整：%1").arg(entry.name));
        return -1;
    }
    return dataAt;
}

qint64 PackageReader::partSize(const QString& name) const
{
    const int index = indexOf(name);
    return index < 0 ? -1 : m_entries.at(index).size;
}

bool PackageReader::readInPieces(const QString& name, int pieceSize, const std::function<bool(const char*, int)>& take)
{
    const int index = indexOf(name);
    if (index < 0)
        return fail(QStringLiteral("缺少部件：%1").arg(name));
    const Entry& entry = m_entries.at(index);
    if (!checkEntry(entry))
        return false;
    const qint64 dataAt = dataOffset(entry);
    if (dataAt < 0)
        return false;
    const char* source = m_file.constData() + dataAt;
    uLong crc = crc32(0, nullptr, 0);
    if (entry.method == 0) {
        // Stored pieces point straight into m_file without a copy: 10 bytes in pieces of 4 go out
        // as 4, 4 and 2. pieceSize must be above zero, or the loop would not advance.
        for (qint64 done = 0; done < entry.size; done += pieceSize) {
            const int size = int(qMin<qint64>(pieceSize, entry.size - done));
            crc = crc32(crc, reinterpret_cast<const Bytef*>(source + done), uInt(size));
            // When take refuses, no message is set; the caller has to know its own reason.
            if (!take(source + done, size))
                return false;
        }
    } else {
        QByteArray piece(pieceSize, Qt::Uninitialized);
        z_stream stream{};
        // Negative window bits select raw deflate data, which is how zip stores it, without the
        // zlib header and trailer.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return fail(QStringLiteral("解压失败：%1").arg(entry.name));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source));
        stream.avail_in = uInt(entry.compressedSize);
        int result = Z_OK;
        while (result == Z_OK) {
            // Never more than the part declares, as when it is read whole.
            const qint64 room = entry.size - qint64(stream.total_out);
            stream.next_out = reinterpret_cast<Bytef*>(piece.data());
            stream.avail_out = uInt(qMin<qint64>(pieceSize, room));
            if (stream.avail_out == 0)
                break;
            result = inflate(&stream, Z_NO_FLUSH);
            const int produced = int(reinterpret_cast<char*>(stream.next_out) - piece.data());
            if (result != Z_OK && result != Z_STREAM_END)
                break;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.constData()), uInt(produced));
            if (produced > 0 && !take(piece.constData(), produced)) {
                // After a successful inflateInit2 every way out must pass inflateEnd, or zlib's
                // buffers leak.
                inflateEnd(&stream);
                return false;
            }
        }
        const qint64 produced = qint64(stream.total_out);
        inflateEnd(&stream);
        // A stream can end properly and still be shorter than declared, so the length is checked
        // besides the result.
        if (result != Z_STREAM_END || produced != entry.size)
            return fail(QStringLiteral("解压失败，文件已损坏：%1").arg(entry.name));
    }
    // The pieces have been handed out by now, so a caller must discard what it built from them
    // when this fails.
    if (quint32(crc) != entry.crc)
        return fail(QStringLiteral("校验失败，文件已损坏：%1").arg(entry.name));
    return true;
}

bool PackageReader::readAt(int index, QByteArray* data)
{
    // The index is used as it comes and must lie between 0 and count() - 1.
    const Entry& entry = m_entries.at(index);
    if (!checkEntry(entry))
        return false;
    const char* file = m_file.constData();
    const qint64 dataAt = dataOffset(entry);
    if (dataAt < 0)
        return false;
    if (entry.method == 0)
        *data = QByteArray(file + dataAt, int(entry.size));
    else if (!inflateEntry(entry, file + dataAt, data))
        return false;
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data->constData()), uInt(data->size())));
    if (crc != entry.crc)
        return fail(QStringLiteral("校验失败，文件已损坏：%1").arg(entry.name));
    return true;
}

bool PackageReader::inflateEntry(const Entry& entry, const char* source, QByteArray* data)
{
    // The buffer gets exactly the declared size, and one inflate call has to fill it. checkEntry
    // must have run before, as it bounds this allocation.
    data->resize(int(entry.size));
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return fail(QStringLiteral("解压失败：%1").arg(entry.name));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source));
    stream.avail_in = uInt(entry.compressedSize);
    stream.next_out = reinterpret_cast<Bytef*>(data->data());
    stream.avail_out = uInt(entry.size);
    const int result = inflate(&stream, Z_FINISH);
    const qint64 produced = qint64(stream.total_out);
    inflateEnd(&stream);
    // Z_BUF_ERROR or Z_OK here means the data goes on past the declared size: never grow for it.
    if (result != Z_STREAM_END || produced != entry.size) {
        data->clear();
        return fail(QStringLiteral("解压失败，文件已损坏：%1").arg(entry.name));
    }
    return true;
}

bool writePackage(const QString& path, const QVector<PackagePart>& parts, QString* error)
{
    // The archive is built in memory: the zip writer may close its device, which a save file
    // must not have done to it before commit.
    QByteArray bytes;
    {
        // The inner scope destroys the zip writer and the buffer before bytes is used.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QZipWriter zip(&buffer);
        zip.setCompressionPolicy(QZipWriter::AlwaysCompress);
        for (const PackagePart& part : parts)
            zip.addFile(part.name, part.data);
        // Closing writes the zip directory, so the status is asked for after it.
        zip.close();
        if (zip.status() != QZipWriter::NoError) {
            *error = QStringLiteral("生成文件失败：%1").arg(path);
            return false;
        }
    }
    // Written whole or not at all: a write that stops short (a full disk, a file size limit) or a
    // flush that fails leaves the earlier workbook as it was.
    QString why;
    if (!ReplacingFile::writeWhole(path, bytes, &why)) {
        *error = QStringLiteral("无法写入文件 %1：%2").arg(path, why);
        return false;
    }
    return true;
}

} // namespace detail
} // namespace Xlsx
