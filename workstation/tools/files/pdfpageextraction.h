#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class FolderWalk;
class QImage;

// How the extracted pages of one run are named: prefix + code + suffix, the code padded with "0" to
// codeLen digits (never cut). With usePdfName the prefix is each PDF's base name and "-"; with
// continueNo the codes run on across consecutive PDFs whose base names share their first ajLen
// characters, else every PDF starts again at codeNo.
struct stPdfPageNaming
{
    QString prefix;
    bool usePdfName = false;
    QString suffix;
    int codeNo = 1;
    int codeLen = 4;
    bool continueNo = false;
    int ajLen = 0;
};

// The headless core of the PDF page extraction tool: renders every page of the PDFs of a folder
// tree at a resolution and writes each as a JPG or TIF file into a folder named after its PDF under
// one destination. One run on one thread; cancelled (read before each PDF) stops it after the PDF
// in hand. A page that would replace a file already there, whether written earlier in the same run
// (two PDFs of one base name) or left before it, is not written, and its PDF is listed in
// collidedPdfs(). Each page is written under a temporary name beside its own and renamed into place
// once complete and on disk; a page that cannot be written (a full disk) is counted in
// failedPages(), with the first reason in failure().
class PdfPageExtraction
{
public:
    enum Format { Jpg = 1, Tif = 2 };

    PdfPageExtraction(const stPdfPageNaming &naming, const std::atomic<bool> &cancelled);
    ~PdfPageExtraction();

    // The PDFs of srcDir in name order (ignoring case), then, when recursive, those of its
    // subfolders (hidden ones and links leading out of the tree or back into it left out).
    void extractFolder(const QString &srcDir, const QString &dstDir, int format, int dpi, bool recursive);
    // The pages of one PDF into dstDir/<base name>; false when that folder cannot be made or the PDF
    // cannot be opened.
    bool pdfConvertImage(const QString &pdfPath, const QString &dstDir, int format, int dpi);

    QStringList collidedPdfs() const { return m_collided; }
    int pagesWritten() const { return m_pagesWritten; }
    int failedPages() const { return m_failedPages; }
    QString failure() const { return m_failure; }

    // A PDF's base name: its file name up to the first ".".
    static QString baseName(const QString &fileName);

    // Progress texts for the waiting dialog ("正在处理：" and the PDF's name), from the job's thread.
    std::function<void(const QString &)> progress;

private:
    bool samePrefix(const QString &a, const QString &b) const;
    void writePage(const QImage &image, const QString &out, const QString &name, int format, int dpi,
                   const QString &pdfPath);
    void pageFailed(const QString &target, const QString &why);

    stPdfPageNaming m_naming;
    const std::atomic<bool> &m_cancelled;
    int curCodeNo;
    std::unique_ptr<FolderWalk> m_tree;
    QSet<QString> m_written;
    QStringList m_collided;
    int m_pagesWritten = 0;
    int m_failedPages = 0;
    QString m_failure;
};
