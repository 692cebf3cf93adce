#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Finding the blank pages of a folder: each file decoded by the page reader as it is stored
// (channels and depth kept) and judged by the page library's blank-page test at 0.98. Files that
// cannot be read (beyond the limits, damaged) are never blank. Files are decoded a few at a time
// within a budget of memory.
namespace BlankPages {

bool isBlankFile(const QString &path);

// Judges files in order and returns the blank ones. The decoding and judging run on the global
// thread pool, a few files ahead; beforeFile(i) runs on the calling thread before file i is taken
// and stops the walk by returning false (what was found so far is returned).
QStringList find(const QStringList &files, const std::function<bool(int)> &beforeFile);

} // namespace BlankPages
