#pragma once

#include <QString>

#include <sys/types.h>

namespace vorn {

// Steps for putting a file under its final name so that a full disk, a failing disk or a killed
// process never leaves a truncated file there: the content is first written completely under a
// temporary name beside the final one and flushed to the disk, and only then renamed.

// Makes staging a complete, flushed copy of from: a second link when both lie on one file system
// and from has no other name (the content flushed; the new name is the caller's to flush with its
// folder), else a copy, so that staging never shares its content with a third name. A file (or link) already at staging is an earlier attempt's leftover and is removed
// first; anything else there makes the step fail. A failed step leaves nothing at staging.
// contentFlushed says that from's content was flushed (syncFile succeeded) since it was last
// written: a second link then needs no flush of its own; a copy is flushed all the same.
bool stageFile(const QString &from, const QString &staging, QString *error = nullptr, bool contentFlushed = false);

// Replaces the file at path by bytes in one step, or leaves it as it was: ReplacingFile::writeWhole.
// A write that stops short (a full disk, the file size limit) or a flush that fails fails the step
// with the system's reason.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Makes to a copy of from that lives only while a job needs it (a package's parts before they are
// zipped): a second link or an unflushed copy, as stageFile makes it but without its cost of
// flushing. Fails, changing nothing, when to exists.
bool workingCopy(const QString &from, const QString &to, QString *error = nullptr);

// Copies from to a new file to of its own (never a second link: a copy handed out must not change
// with its source) and never replaces what is there: an existing to (file, folder or link) makes
// it fail. The copy is not flushed. A failed copy leaves nothing at to.
bool copyFileNoReplace(const QString &from, const QString &to, QString *error = nullptr);

// Copies from to a new file to, as copyFileNoReplace does, but whole or not at all, through
// ReplacingFile: the copy is made and flushed under a temporary name beside to and only then takes
// its name, never replacing what is there, so a kill or a full disk never leaves part of a file
// under it. Without flushFolders the caller flushes to's folder itself (syncFolder) and checks it.
bool copyFileWhole(const QString &from, const QString &to, QString *error = nullptr, bool flushFolders = true);

// Renames from to to without ever replacing an existing to (renameat2 with RENAME_NOREPLACE, or a
// link and an unlink where the file system lacks it; where it has no links either, to is first
// created empty and exclusively, then replaced by the rename), and flushes the folders unless the caller
// flushes them itself once for many renames (flushFolders false).
bool renameNoReplace(const QString &from, const QString &to, QString *error = nullptr, bool flushFolders = true);

// Renames from over to in one step, so to is either the old or the new file; flushes as above.
bool renameReplacing(const QString &from, const QString &to, QString *error = nullptr, bool flushFolders = true);

// Makes bytes the whole content of the file at path (created, or emptied first), writing them past
// the page cache where the file system takes such writes: a file that is flushed at once and then
// only linked elsewhere need not be copied into memory that the kernel then writes out again. The
// file is not flushed. A write that stops short (a full disk) fails the step; what was written
// stays for the caller to remove.
bool writeFileContent(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Starts writing a file's content to the disk without waiting for it, so that a later flush of it
// (syncFile, stageFile) finds little left to do.
void startWriteback(const QString &path);

// Whether two files hold the same bytes (one file under two names does).
bool sameFileContent(const QString &a, const QString &b);

// Opens the file named path where it lies, to read it or to add to it in place (a long job's
// journal, the day's log), only when that name is a regular file itself: a link under the name is
// never followed and a FIFO or device put there is never waited on. flags are open(2)'s; with
// O_CREAT a missing name becomes a new file of mode (less the umask). -1 with errno set when the
// name is anything else. A user's file is written through ReplacingFile, never through this.
int openRegularFile(const QString &path, int flags, mode_t mode = 0666);

// Opens the file at path to copy it: through a link, but only where it leads to a regular file (a
// FIFO or device swapped in for a page is never waited on). -1 with errno set otherwise.
int openFileToCopy(const QString &path);

// Makes folder, and every folder on the way to it, below root (the folder the operator chose for a
// job's output; it may be reached through a link of theirs). A folder below root that is there
// already must be a folder itself: a link there (another user's, in a shared folder) would take the
// job's files elsewhere, and anything but a folder is in the way. made says whether folder itself
// was made now. False, with why in the operator's words, otherwise; then nothing may be written
// into folder.
bool makeFolderBelow(const QString &root, const QString &folder, QString *why = nullptr, bool *made = nullptr);

// Flushes a file's content (and what is needed to read it back) to the disk.
bool syncFile(const QString &path);

// Flushes a folder's entries (new, renamed and removed names) to the disk.
bool syncFolder(const QString &folder);

} // namespace vorn
