#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include <functional>

namespace Xlsx {
namespace detail {

// Reads the parts of a workbook package from a zip file. Workbooks come from outside, so every
// size is bounded: the file, each part once inflated, all parts together and the inflation ratio
// (a zip bomb is refused before it is inflated, and inflating never writes past the size the
// archive declares).
class PackageReader
{
public:
    static constexpr qint64 maxFileSize = 512LL << 20;
    static constexpr qint64 maxPartSize = 512LL << 20;
    static constexpr qint64 maxTotalSize = 1536LL << 20;
    static constexpr int maxEntries = 20000;

    // The inflation a package may show. A workbook's parts are text, which deflates to about a
    // tenth; other packages (pictures stored raw) may go up to what deflate itself can reach.
    struct Limits
    {
        qint64 maxRatio = 250; // inflated : compressed, for parts above one megabyte
        // All parts together may inflate to at most this many times the file, or this much when
        // that is more: parts below a megabyte escape the per-part ratio, but not this one.
        qint64 minTotalAllowance = 64LL << 20;
    };
    // Deflate gives at most about 1032 bytes for one: a higher ratio is no honest deflate stream.
    static constexpr qint64 deflateRatio = 1100;

    PackageReader() = default;
    explicit PackageReader(const Limits& limits) : m_limits(limits) {}

    bool open(const QString& path);
    QString errorString() const { return m_error; }

    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    qint64 fileSize() const { return m_file.size(); }
    // All part names in archive order.
    QStringList names() const;
    // Inflates one part; false (with errorString) when it is missing, damaged or too big.
    bool read(const QString& name, QByteArray* data);

    // The entries by their place in the archive, for callers that take every entry as it is
    // (names may differ in case only, and folders end in "/").
    int count() const { return m_entries.size(); }
    QString nameAt(int index) const { return m_entries.at(index).name; }
    qint64 sizeAt(int index) const { return m_entries.at(index).size; }
    bool readAt(int index, QByteArray* data);
    // The inflated size a part declares; -1 when there is no such part.
    qint64 partSize(const QString& name) const;
    // Inflates one part a piece at a time, handing each piece (at most pieceSize bytes) to take,
    // so that a big part is never held whole. The same checks as read(): false (with
    // errorString) when the part is missing, damaged, larger than it declares or fails its
    // checksum, which is known only after the last piece. False also when take returns false.
    bool readInPieces(const QString& name, int pieceSize, const std::function<bool(const char*, int)>& take);

private:
    struct Entry
    {
        QString name;
        quint32 crc = 0;
        qint64 compressedSize = 0;
        qint64 size = 0;
        qint64 localOffset = 0;
        quint16 method = 0;
        quint16 flags = 0;
    };

    bool fail(const QString& text);
    bool readCentralDirectory();
    bool checkEntry(const Entry& entry);
    // Where the entry's stored bytes begin in the file; -1 (with errorString) when they do not lie in it.
    qint64 dataOffset(const Entry& entry);
    int indexOf(const QString& name) const;
    bool inflateEntry(const Entry& entry, const char* source, QByteArray* data);

    Limits m_limits;
    QByteArray m_file;
    QVector<Entry> m_entries;
    QHash<QString, int> m_index; // by lower-case name: part names are case-insensitive
    QString m_error;
};

struct PackagePart
{
    QString name;
    QByteArray data;
};

// Writes the parts as a zip file in one step: the file at path is replaced only once the whole
// package is written, so a failed save leaves the old workbook intact.
bool writePackage(const QString& path, const QVector<PackagePart>& parts, QString* error);

} // namespace detail
} // namespace Xlsx
