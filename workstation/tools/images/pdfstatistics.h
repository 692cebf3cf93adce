#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

// One PDF of a page count: whether it opens, its pages, whether a page carries a text layer.
struct stPdfInfo
{
    QString filePath;
    bool readable = false;
    bool doubleLayer = false;
    qint64 pageCount = -1; // -1 when not readable
};

// The headless core of the PDF page statistics: every PDF of a folder (and, when wished, of the
// folders below it, a folder's own PDFs first) opened once on the job's thread. Cancelled (read
// before each PDF) stops the scan before the next PDF.
class PdfStatistics
{
public:
    explicit PdfStatistics(const std::atomic<bool> &cancelled);

    // Appends the PDFs of folder, in name order ignoring case, to records; unreadable ones also to
    // errors ("PDF打开失败：" and the path).
    void scan(const QString &folder, bool recursive);

    // One PDF: opened with an empty password, pages counted, page texts read until one is not empty.
    static stPdfInfo inspect(const QString &path);

    QList<stPdfInfo> records;
    QStringList errors;

    // Pages of the readable PDFs.
    qint64 totalPages() const;

private:
    void scanFolder(class FolderWalk &tree, const QString &folder, bool recursive);

    const std::atomic<bool> &m_cancelled;
};
