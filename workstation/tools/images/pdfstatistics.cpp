/*
 * Walks a folder for PDFs, opens each one and adds its result to the public lists, which the
 * caller reads after the scan. Inspecting a PDF touches no member, while a scan appends to records
 * and errors without clearing them, so a second scan on the same object adds to the first.
 */
#include "pdfstatistics.h"

#include "folderwalk.h"
#include "pdfpagereader.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

PdfStatistics::PdfStatistics(const std::atomic<bool> &cancelled)
    : m_cancelled(cancelled)
{
}

stPdfInfo PdfStatistics::inspect(const QString &path)
{
    stPdfInfo info;
    info.filePath = path;
    vorn::PdfPageReader reader(path);
    if (!reader.isValid())
        return info;
    info.readable = true;
    info.pageCount = reader.pageCount();
    // Ends at the first page with text: when page 3 of 200 has some, three pages are read, but a
    // PDF without text has all its pages read.
    for (int page = 0; page < reader.pageCount() && !info.doubleLayer; ++page)
        info.doubleLayer = !reader.pageText(page).isEmpty();
    return info;
}

void PdfStatistics::scan(const QString &folder, bool recursive)
{
    FolderWalk tree(folder);
    scanFolder(tree, folder, recursive);
}

void PdfStatistics::scanFolder(FolderWalk &tree, const QString &folder, bool recursive)
{
    const QFileInfoList pdfs = QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files | QDir::NoDotAndDotDot,
                                                          QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &pdf : pdfs) {
        if (m_cancelled)
            return;
        const stPdfInfo info = inspect(pdf.absoluteFilePath());
        records << info;
        if (!info.readable) {
            qWarning() << "加载pdf失败" << info.filePath;
            errors << QStringLiteral("PDF打开失败：%1").arg(info.filePath);
        }
    }
    if (!recursive)
        return;
    for (const QFileInfo &sub : tree.subfolders(folder))
        scanFolder(tree, sub.absoluteFilePath(), recursive);
}

qint64 PdfStatistics::totalPages() const
{
    qint64 pages = 0;
    for (const stPdfInfo &info : records) {
        // An unreadable record holds -1, which would lower the sum.
        if (info.readable)
            pages += info.pageCount;
    }
    return pages;
}
