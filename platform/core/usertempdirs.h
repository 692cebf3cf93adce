#pragma once

#include <QString>

namespace vorn {

// The temporary folders the programs share (such as "vorn", "vorn_img", "ofd_temp") live in a
// folder that belongs to the user alone: the session's runtime folder when there is one, else a
// folder named with the user id inside the system temp folder, created with mode 0700. Another
// user can make that name first: then a folder named with the user id in the user's own cache
// folder serves instead (the log says why, once). Every program resolves the same folder.
// Returns an empty string when no such folder can be had safely.
QString userTempRoot();

// True for an absolute path of a folder of this user's in which no one else can add, remove or
// rename an entry.
bool isPrivateFolder(const QString &path);

// The named temporary folder inside userTempRoot(), created (mode 0700) when missing.
// Empty when it cannot be created or is not a real folder of this user.
QString userTempDir(const QString &name);

// True when path is a real folder (not a symbolic link) owned by the current user.
bool isOwnDirectory(const QString &path);

// Empties a folder after checking that it is a real folder of the current user. Links inside are
// removed, never followed. Returns false (and removes nothing) when the check fails.
bool clearOwnDirectory(const QString &path);

// A folder of one run's own (one merge, one unpacked package) inside the named temporary folder,
// named prefix and a random part. Two runs at once, in one program or in two of the user's, never
// share one. The run holds its folder (a lock that ends with the process) while the object lives;
// when the object goes the folder goes with everything in it, on failure as on success. Folders
// that no run holds any more (a killed program's) are removed by the next run made beside them.
class RunFolder
{
public:
    RunFolder(const QString &name, const QString &prefix);
    ~RunFolder();
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    // Empty when no folder could be made.
    QString path() const { return m_path; }
    bool isValid() const { return !m_path.isEmpty(); }

    // Removes every entry of the folder that no live run holds; returns how many went.
    static int removeAbandoned(const QString &folder);

private:
    QString m_path;
    int m_hold = -1;
};

} // namespace vorn
