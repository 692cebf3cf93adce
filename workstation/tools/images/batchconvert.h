#pragma once

#include "folderwalk.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// The headless core of the batch conversion tool: the walk over an image folder (optionally with
// its subfolders) that converts every image, or merges the images of each folder, into a save
// folder mirroring the tree. GUI-free; runs on a worker thread.
namespace BatchConvert {

// The thirteen conversions, numbered as the dialog's buttons pass them.
enum ConvertMode {
    ToJpg = 0,
    ToTif,
    ToPdf,
    ToDoublePdf,
    ToOfd,
    ToDoubleOfd,
    ToTxt,
    MergeTif,
    MergePdf,
    MergeDoublePdf,
    MergeOfd,
    MergeDoubleOfd,
    MergeTxt,
};

// Whether the mode makes one output per image (else one per folder), and the output's extension.
bool perFile(int mode);
QString extensionOf(int mode);
// Runs the mode's converter on the images; image-library errors are caught and give false.
// failure (when given) gets what the converter tells of a page it could not read ("第2页无法读取：…").
bool convert(int mode, const QStringList &images, const QString &output, QString *failure = nullptr);

// One run's parameters, copied into the job.
struct Options
{
    QString root;     // the image folder as typed
    QString saveDir;  // the chosen save folder
    int mode = ToJpg;
    bool recursive = true;
};

// Where an image folder's outputs go: the save folder plus the folder's path relative to the root
// ("" for the root itself). The result stays inside the save folder whatever the root's spelling.
QString mirrorFolder(const QString &root, const QString &saveDir, const QString &folder);

class Walk
{
public:
    using Progress = std::function<void(const QString &text)>;

    // cancelled is read before each folder with images; progress gets "处理中：<folder name>".
    Walk(Options options, const std::atomic<bool> &cancelled, Progress progress);

    // Converts the whole tree. The images of one folder convert side by side (as many at a time as
    // the global pool has threads) and are listed in name order.
    void run();

    // The output paths this run failed to write, in walk order, and why where a converter told
    // (the page it could not read).
    QStringList failures() const { return m_failures; }
    QString whyFailed(const QString &output) const { return m_reasons.value(output); }
    int written() const { return m_written; }

private:
    struct Unit
    {
        QStringList inputs;
        QString output;
        bool claimed = false;
    };

    void walk(const QFileInfo &folder);
    void convertFiles(const QFileInfoList &images);
    void mergeFolder(const QFileInfo &folder, const QFileInfoList &images);
    // Whether the walk goes into a subfolder: not into the save folder (inside the image folder).
    bool walks(const QFileInfo &folder) const;
    // Whether a file at path (canonical) is one of the images the walk converts.
    bool isSource(const QString &path) const;
    // Claims output for this run; false when it would replace a source image or an output the
    // run already wrote (the caller lists it).
    bool claim(const QString &output);
    // Makes an output folder below the save folder; false (why told) where a link or a file is in
    // the way: nothing is written there.
    bool makeFolder(const QString &folder, QString *why) const;

    Options m_options;
    QString m_root;
    const std::atomic<bool> &m_cancelled;
    Progress m_progress;
    std::unique_ptr<FolderWalk> m_tree;
    QString m_canonicalRoot;
    QString m_canonicalSave; // empty unless the save folder lies inside the image folder
    QSet<QString> m_outputs;
    QStringList m_failures;
    QHash<QString, QString> m_reasons;
    int m_written = 0;
};

} // namespace BatchConvert
