#pragma once

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>

// Keeps a recursive walk of the batch tools inside the folder the operator chose: an archive tree
// copied from removable media can hold links to folders elsewhere, or back into itself, and a walk
// that followed them would touch other trees or never end. GUI-free.
class FolderWalk
{
public:
    // A walk of the tree below root (root itself counts as entered).
    explicit FolderWalk(const QString &root);

    // The subfolders of folder that the walk may enter, in name order ignoring case: links that
    // lead out of the tree, or to a folder already entered, are left out (and logged). Each folder
    // returned counts as entered. filters adds to QDir::Dirs | QDir::NoDotAndDotDot.
    QFileInfoList subfolders(const QString &folder, QDir::Filters filters = QDir::Filters());

    // Entries in name order ignoring case, keeping listing order among equals.
    static QFileInfoList sortedByLowerName(QFileInfoList entries);
    // The files of folder named by the patterns (matched ignoring case, hidden ones left out), in
    // that order.
    static QFileInfoList filesOf(const QString &folder, const QStringList &patterns);
    // Whether path is root or lies below it (both clean).
    static bool inside(const QString &path, const QString &root);

private:
    bool admits(const QFileInfo &folder);

    QString m_root;
    QSet<QString> m_entered;
};
