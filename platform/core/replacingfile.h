#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <memory>

// The one way every program of the suite writes a file of the user's: a page, a workbook, a
// template, a report, a picture, a setting. The content goes to a new temporary file in the
// destination's folder, made under an unpredictable name that nothing else can have prepared (no
// link is ever followed to it), and takes the destination's name only once it is complete and on
// the disk:
// - the finished file takes the permissions of the file it replaces and, where this user may give
//   them, its group and owner; a new name gets the permissions of any other new file of the user;
// - the content and then the folder are flushed, and a flush that fails fails the write with the
//   earlier file kept under its name;
// - a name that is a link is replaced as a name: the link goes, whatever it pointed to is never
//   written;
// - a write that stops short (a full disk) leaves the earlier file as it was and no temporary file.
// While its writer lives the temporary file is locked; temporary files left by a writer that was
// killed are removed by the next write into the same folder.
//
// An edit of an existing file (a page edited, stamped or rescanned) goes to the file its name leads
// to instead (Target::EditedFile, editedFile): a link of this user's is followed, so that the file
// it points to takes the edit in its own folder; a link another user put there, or a file that has
// further names (hard links, which would keep the old content), is refused with the reason.
class ReplacingFile
{
public:
    enum class Target {
        Name,       // the name itself: an export, a setting, a new output
        EditedFile, // the file an edit of the name is meant for
    };

    explicit ReplacingFile(const QString &destination, Target target = Target::Name);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // False when no temporary file could be made in the destination's folder.
    bool isOpen() const { return m_fd >= 0; }
    // The open descriptor of the temporary file (-1 when not open), for writers that take one.
    int descriptor() const { return m_fd; }
    // The temporary file's name in the folder.
    QByteArray temporaryName() const { return m_temporary; }
    // A name for libraries that open the file they write by name (a printer, a PDF library): it
    // reaches this temporary file and no other, whatever is done meanwhile to the name in the folder.
    QString writablePath() const;

    // Appends size bytes to the temporary file; false when they could not all be written. Every few
    // megabytes what is written is flushed to the disk behind the writer, on a thread of the file's
    // own, so that the flush of commit has little left to wait for; a flush that fails there fails
    // the commit.
    bool write(const char *data, size_t size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), size_t(bytes.size())); }

    // Puts the finished temporary file under the destination's name, replacing what is there;
    // false (with the earlier file under the name and the temporary file gone) when any of it failed.
    bool commit();
    // As commit, but only while no file has the destination's name: false (and nothing replaced)
    // when the name is taken, by a link too.
    bool commitNew();
    // Drops the temporary file.
    void discard();
    // For a caller that puts many files into one folder and flushes the folder itself once after
    // them all (vorn::syncFolder), checking the result: commit then leaves the folder unflushed.
    void setFolderFlushedByCaller(bool byCaller) { m_flushFolder = !byCaller; }
    // The permissions the file gets when it replaces nothing (a key only its owner may read), in
    // place of those of any other new file of the user.
    void setNewFileMode(mode_t mode) { m_newMode = int(mode); }

    // Why the last step failed, in the system's words, or for a refused edit in the operator's;
    // empty after success.
    QString errorString() const { return m_error; }
    // True when the write was refused (see Target::EditedFile) rather than failed.
    bool refused() const { return m_refused; }

    // The file an edit of path is written to: path itself, or the file that this user's link at path
    // leads to. Empty, with why in the operator's words, when the edit must not be written there:
    // a link that another user made, a link that leads nowhere, a file with more than one name, or
    // something that is not a file. A path where nothing is yet comes back as it is.
    static QString editedFile(const QString &path, QString *why = nullptr);

    // Makes bytes the whole content of destination, replacing it through a writer as above.
    static bool writeWhole(const QString &destination, const QByteArray &bytes, QString *error = nullptr,
                           Target target = Target::Name);
    // Copies the file from to destination through a writer as above: replacing what is there, or
    // only while the name is free.
    static bool copyInto(const QString &from, const QString &destination, bool replace, QString *error = nullptr,
                         bool flushFolder = true);
    // Puts a complete file that lies in the destination's folder already (a copy kept aside, a staged
    // scan) under the destination's name as commit does: flushed, given the replaced file's
    // permissions and owner, the folder flushed, the earlier file kept when a flush fails.
    static bool putInPlace(const QString &finished, const QString &destination, QString *error = nullptr,
                           Target target = Target::Name);

    // True for a name that writablePath gave or a temporary file of a writer: a file this writer
    // puts in place already.
    static bool isWriterPath(const QString &path);

    // The name a temporary file for destination starts with (before its random end), never longer
    // than a file name may be: a long destination name is shortened at a character boundary.
    static QByteArray temporaryPrefix(const QString &destination);
    // Removes the temporary files left in folder by writers that were killed: those no living
    // writer holds. Returns how many were removed.
    static int removeLeftovers(const QString &folder);
    // The same for the temporary files of one destination.
    static int removeLeftoversOf(const QString &destination);
    // The permissions any other new file of the user gets. Temporary files are made readable by
    // their owner alone; a finished file is given these (or the replaced file's) before it takes its name.
    static mode_t newFileMode();

    // Removes the temporary files a killed run left in folder: those named prefix, six random
    // characters (as mkstemp and QTemporaryFile make them) and suffix.
    static void removeUnfinished(const QString &folder, const QString &prefix, const QString &suffix = QString());

private:
    bool finish(bool replace);
    bool failed(const QString &what);

    QByteArray m_destination;
    QByteArray m_temporary;
    int m_fd = -1;
    QString m_error;
    bool m_refused = false;
    bool m_edit = false;
    bool m_flushFolder = true;
    int m_newMode = -1;
    // Bytes written, and how many of them were handed to the flushes behind the writer.
    off_t m_written = 0;
    off_t m_writtenBack = 0;
    class FlushBehind;
    std::unique_ptr<FlushBehind> m_flushBehind;
};
