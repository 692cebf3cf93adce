#pragma once

#include "folderwalk.h"

#include <QFileInfo>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// The headless core of the batch split and join tool: the walks that join consecutive images of
// each folder in pairs, or cut every image in two halves numbered in listing or booklet order,
// into an export folder that mirrors the image folder. GUI-free; runs on a worker thread.
namespace SplitJoin {

// One run's parameters, copied into the job. direction: 1 side by side (left, right), 0 one above
// the other (top, bottom).
struct Options
{
    QString root;       // the image folder as typed
    QString exportDir;  // the export folder as typed
    int direction = 1;
    int dpi = 300;      // passed along; the outputs keep the density of their sources
    bool recursive = false;
    bool bookOrder = false;
};

// Where the outputs of an image folder go: the export folder plus the folder's path below the
// root, or the export folder plus the root's own name for images of the root itself.
QString outputFolder(const QString &root, const QString &exportDir, const QString &folder);
// number zero-filled to the length of the source's base name (up to its first "."), never cut,
// then "." and the source's suffix (after its last ".").
QString numberedName(int number, const QString &sourceName);
// The page numbers of the two parts of image index (from 0) of count images in booklet order.
QPair<int, int> bookPages(int index, int count);

// Why a run may not start (empty when it may): the export folder is the image folder, lies inside
// it, or would put the root's outputs among its sources.
QString refusal(const QString &root, const QString &exportDir);

class Walk
{
public:
    using Progress = std::function<void(const QString &text)>;

    // cancelled is read before each pair or image is started; progress gets "正在处理：<name>".
    Walk(Options options, const std::atomic<bool> &cancelled, Progress progress);

    // Pairs and images of one folder are worked side by side on the global pool.
    void join();
    void split();

    // The failure lines of the run, in walk order.
    QStringList failures() const { return m_failures; }

private:
    void joinFolder(const QFileInfo &folder);
    void splitFolder(const QFileInfo &folder);
    QFileInfoList subfolders(const QFileInfo &folder);
    // Starts the tree at the root; false when the root is not an existing folder.
    bool start();
    // The folder's output folder, made below the export folder; empty (the failure listed) where a
    // link or a file is in the way.
    QString outputFolderOf(const QFileInfo &folder);

    Options m_options;
    const std::atomic<bool> &m_cancelled;
    Progress m_progress;
    std::unique_ptr<FolderWalk> m_tree;
    QStringList m_failures;
};

} // namespace SplitJoin
