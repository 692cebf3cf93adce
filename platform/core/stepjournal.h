#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QFile;

namespace vorn {

// A long job's record of its steps, kept on disk beside its work, so that a run started again after
// a kill (or after the machine stopped) knows what the killed one did: the job writes a record
// before a step it is about to take and another once the step is done, and a later run takes up
// only the steps without the second. Each record is one line of fields, on the disk before append()
// returns; a line that a kill cut short is no record.
//
// The first record is the journal's head. It begins with the job's state, "open" until
// markDone() turns it to "done" in place: that needs no room on the disk, so a job on a full disk
// can still record that it came to its end.
class StepJournal
{
public:
    explicit StepJournal(QString path = QString()) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }
    bool exists() const;

    // Begins the journal afresh with the head (the state "open" followed by the fields given): the
    // whole head is on the disk, under the journal's name, or the journal is as it was.
    bool begin(const QStringList &head) const;
    // Adds one record. False when it is not on the disk (then the step must not be taken).
    bool append(const QStringList &fields) const;
    // Turns the head's state to "done".
    bool markDone() const;

    // Every complete record, the head first; empty when there is no journal.
    QList<QStringList> records() const;
    // The head's fields after its state; empty without a journal.
    QStringList head() const;
    // Whether the head says "done".
    bool done() const;

    bool remove() const;

private:
    bool openToRead(QFile &file) const;

    QString m_path;
};

// The file system's identity of the entry at path (a link is one of its own), which a rename within
// a file system keeps: "device:inode", empty when there is no entry. A job that records renames
// records it with each, so that a run taking the job up tells a renamed file from another one.
QString entryIdentity(const QString &path);

} // namespace vorn
