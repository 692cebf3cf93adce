#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// A document written under a temporary name in its destination's folder and renamed over the
// destination only once it is complete and on disk, so that a failed write (a damaged page, a full
// disk) leaves neither a partial file nor a damaged earlier one. The temporary file is removed
// unless committed. While its writer lives the temporary file is locked, so that the next run of a
// tool can tell the leftovers of a killed run from the files of writers still at work.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &destination);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // False when no temporary file could be made in the destination's folder.
    bool isOpen() const { return m_fd >= 0; }
    // The open descriptor of the temporary file (-1 when not open), for writers that take one.
    int descriptor() const { return m_fd; }
    // The temporary file's name, for writers that open files by name.
    QByteArray temporaryName() const { return m_temporary; }

    // Appends size bytes to the temporary file; false when they could not all be written. The disk
    // starts writing them back at once, every few megabytes, so that the sync of commit has little
    // left to wait for.
    bool write(const char *data, size_t size);

    // Writes the temporary file to disk and renames it over the destination; false (and the
    // temporary file gone) when any of it failed.
    bool commit();
    // As commit, but only while no file has the destination's name: false (and nothing replaced)
    // when the name is taken.
    bool commitNew();
    // Drops the temporary file.
    void discard();

    // The name a temporary file for destination starts with (before its random end), never longer
    // than a file name may be: a long destination name is shortened at a character boundary.
    static QByteArray temporaryPrefix(const QString &destination);
    // Removes the temporary files left in folder by writers that were killed: those no living
    // writer holds. Returns how many were removed.
    static int removeLeftovers(const QString &folder);
    // The same for the temporary files of one destination.
    static int removeLeftoversOf(const QString &destination);
    // The permissions any other new file of the user gets. Temporary files are made readable by
    // their owner alone; a finished file is given these before it takes its name.
    static mode_t newFileMode();

    // Removes the temporary files a killed run left in folder: those named prefix, six random
    // characters (as mkstemp and QTemporaryFile make them) and suffix.
    static void removeUnfinished(const QString &folder, const QString &prefix, const QString &suffix = QString());

private:
    bool finish(bool replace);

    QByteArray m_destination;
    QByteArray m_temporary;
    int m_fd = -1;
    // Bytes written, and where the last writeback started.
    off_t m_written = 0;
    off_t m_writtenBack = 0;
};
