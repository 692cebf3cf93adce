#pragma once

#include <QString>

namespace Xlsx {
namespace detail {
class PackageReader;
}
} // namespace Xlsx

// What the readers of OFD packages share: packages come from outside, so a location named inside
// one never leads out of the folder it was unpacked into, and entries are unpacked one by one
// through the bounded zip reader.
namespace OfdPackage {

// location joined to folder as a relative path; empty when it is absolute or leads out of
// unpacked (the folder the package was unpacked into), so that it counts as missing.
QString join(const QString &unpacked, const QString &folder, const QString &location);

enum class Extracted { Written, Refused, Failed };
// Unpacks entry index below folder: Refused (nothing written) for a name that is absolute or
// leads out of folder, Failed for an entry that cannot be read or written, each with a log line.
Extracted extractEntry(Xlsx::detail::PackageReader &reader, int index, const QString &folder);

} // namespace OfdPackage
