#pragma once

#include "package.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QZipWriter;

// What the readers and writers of OFD packages share. Packages come from outside, so a location
// named inside one never leads out of the folder it was unpacked into, and entries are unpacked
// one by one through the bounded zip reader. Packages are written under a temporary name in their
// destination's folder and take their name only once complete.
namespace OfdPackage {

// The bounds a package is read within: pictures may be stored raw (a white page in an
// uncompressed TIFF deflates a thousandfold), so any ratio deflate itself can reach is taken;
// the sizes stay bounded.
Xlsx::detail::PackageReader::Limits readerLimits();

// location joined to folder as a relative path, or to unpacked (the folder the package was
// unpacked into) when it starts with "/"; empty when it leads out of unpacked or names a drive,
// so that it counts as missing.
QString join(const QString &unpacked, const QString &folder, const QString &location);

enum class Extracted { Written, Refused, Failed };
// Unpacks entry index below folder: Refused (nothing written) for a name that is absolute or
// leads out of folder, Failed for an entry that cannot be read or written, each with a log line.
Extracted extractEntry(Xlsx::detail::PackageReader &reader, int index, const QString &folder);

// Removes what killed runs of the package writers left in folder: unfinished packages and the
// part folders of earlier writers (ofd_writer_*). Files of writers still at work are kept.
void removeLeftovers(const QString &folder);

// Adds one file to a package being zipped: a PNG or JPEG picture stored as it is (it is compressed
// already, and deflating it again only costs the time), every other part deflated as the zip
// writer's automatic policy does. Every writer of packages adds its files through here.
void addEntry(QZipWriter &zip, const QString &name, const QByteArray &data);

// One package being written. Entries go straight into the temporary file; commit gives it the
// destination's name only when every byte was written and is on disk. Dropped uncommitted, it
// leaves nothing behind.
class PackageWriter
{
public:
    explicit PackageWriter(const QString &destination);
    ~PackageWriter();
    PackageWriter(const PackageWriter &) = delete;
    PackageWriter &operator=(const PackageWriter &) = delete;

    bool isOpen() const;
    void addDirectory(const QString &name);
    // Deflated, except PNG and JPEG pictures, which are stored as they are.
    void addFile(const QString &name, const QByteArray &data);
    // The zip writer itself, for callers that add entries their own way.
    QZipWriter &zip();
    // False, with the operator's text in error, when any write failed (a full disk).
    bool commit(QString *error);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace OfdPackage
