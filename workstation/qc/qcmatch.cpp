/*
 * Compares the page counts of a catalogue sheet with the originals found on disk. run goes through
 * checkStart, readEntryRows, applyPageNumbers and matchOriginals in that order, and a failed check
 * ends it with its own End value. Rows travel as maps keyed by header text, and the State passed
 * along collects rows, messages and failures. Failures enter it through record, and resultPages
 * turns them into table pages for display.
 */
#include "qcmatch.h"

#include "ofdhelper.h"
#include "pagenumbers.h"
#include "pdfpagereader.h"
#include "uihelper.h"
#include "xlsxdocument.h"
#include "xlsxworksheet.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <memory>

namespace QcMatch {

namespace {

const QString entryIdKey = QStringLiteral("entryId");

bool stop(const QString &title, const QString &text)
{
    UiHelper::showInfoBox(title, text);
    return false;
}

// Work folder, workbook, sheet and rule; true when the rows can be read.
End checkStart(const Request &request, std::unique_ptr<Xlsx::Document> &book, Xlsx::Worksheet **sheet,
               State &state)
{
    qInfo().noquote() << QStringLiteral("分件目录为：") + request.workPath;
    if (request.workPath.isEmpty()) {
        stop(QStringLiteral("提示"), QStringLiteral("请先在目录树选择图像文件的存放目录"));
        return End::NoWorkPath;
    }
    if (!QFileInfo(request.workPath).isDir()) {
        stop(QStringLiteral("提示"), QStringLiteral("图像文件的存放目录不存在或解析失败"));
        return End::WorkPathMissing;
    }
    // Up to here the state is untouched, so a missing work folder keeps the previous run's rows.
    // From here on the rows are gone even if the workbook fails to load, while old messages and
    // failures last until run clears them.
    state.hasPageCountColumn = !request.pageCountColumn.isEmpty();
    state.entryRows.clear();
    book = std::make_unique<Xlsx::Document>(request.workbookPath);
    if (!book->isLoaded())
        return End::WorkbookUnreadable;
    *sheet = book->sheet(request.sheetName);
    if (!*sheet) {
        qWarning() << "worksheet is null";
        return End::SheetMissing;
    }
    // An empty rule still yields one empty part, so it ends here too unless the header row
    // contains an empty text.
    for (const QString &part : ruleParts(request.matchRule)) {
        if (!request.headerNames.contains(part)) {
            stop(QStringLiteral("错误"), QStringLiteral("条目中不包含匹配规则字段：%1").arg(part));
            return End::RuleField;
        }
    }
    return End::Completed;
}

// Fills in or checks the page counts; false when a rule stopped the run.
bool applyPageNumbers(const Request &request, State &state, QString *pageCountColumn)
{
    // Without a page-count column the counts come from the page numbers and are looked up under
    // PageNumbers::pageCountKey, which readEntryRows has preset to 0. matchOriginals is told the
    // chosen key through pageCountColumn.
    if (!state.hasPageCountColumn) {
        *pageCountColumn = PageNumbers::pageCountKey;
        return PageNumbers::computePageCounts(state.entryRows, request.archiveNoColumn, request.volumeColumn,
                                              request.pageNoColumn);
    }
    *pageCountColumn = request.pageCountColumn;
    if (request.traditional && request.checkPageNumbers && !request.pageNoColumn.isEmpty())
        return PageNumbers::checkPageNumbers(state.entryRows, request.archiveNoColumn, request.volumeColumn,
                                             request.pageNoColumn, request.pageCountColumn);
    return true;
}

void record(State &state, QcErrorKind kind, const stQcMatchResult &result, int entryId)
{
    // The subscript creates the list on a kind's first failure, so a kind is in the map just when
    // it has occurred; resultPages relies on that to leave out a page.
    QList<stQcMatchResult> &list = state.qcResults[kind];
    // Archive numbers and paths are catalogue content: the log names the entry by its id.
    if (kind == EM_QC_ERR_MISSING) {
        state.errorMessages << result.description;
        qWarning() << "缺少原文" << "entryId" << entryId;
    } else {
        qDebug() << (list.isEmpty() ? "insert info" : "append info") << "entryId" << entryId;
        state.errorMessages << QStringLiteral("原文页数与条目不匹配： 档号：%1   原文页数：%2     著录页数：%3")
                                   .arg(result.archiveNo)
                                   .arg(result.originalPages)
                                   .arg(result.catalogPages);
        qWarning() << "原文页数与条目不匹配" << "entryId" << entryId << "原文页数" << result.originalPages
                   << "著录页数" << result.catalogPages;
    }
    list.append(result);
}

int countPages(const QString &path, OriginalType type)
{
    switch (type) {
    case OriginalType::Pdf:
        return getPdfPageCount(path);
    case OriginalType::Ofd:
        return countOfdPages(path);
    case OriginalType::Images:
        break;
    }
    return countImagePages(path);
}

} // namespace

End run(const Request &request, State &state)
{
    std::unique_ptr<Xlsx::Document> book;
    Xlsx::Worksheet *sheet = nullptr;
    const End start = checkStart(request, book, &sheet, state);
    if (start != End::Completed)
        return start;
    qInfo().noquote() << QStringLiteral("开始载入数据：");
    state.entryRows = readEntryRows(*sheet, request.headerNames, request.headerColumns, request.pageCountColumn);
    // The sheet pointer came from this document and must not be used past this point; the rows
    // hold their own values.
    book.reset();
    state.errorMessages.clear();
    state.qcResults.clear();
    qInfo() << "entry rows read:" << state.entryRows.size();

    QString pageCountColumn;
    // Messages and failures are already cleared, so a run stopped here leaves the new rows and no
    // failures.
    if (!applyPageNumbers(request, state, &pageCountColumn))
        return End::PageNumbers;
    matchOriginals(request, pageCountColumn, state.entryRows, state);
    return End::Completed;
}

QList<QVariantMap> readEntryRows(const Xlsx::Worksheet &sheet, const QStringList &headerNames,
                                 const QHash<QString, int> &headerColumns, const QString &pageCountColumn)
{
    QList<QVariantMap> rows;
    const Xlsx::CellRange range = sheet.dimension();
    if (!range.isValid())
        return rows;
    QList<int> columns;
    // A header text that occurs twice gives the same column both times, so the row map ends up
    // with one entry for it, holding that column's value.
    for (const QString &header : headerNames)
        columns << headerColumns.value(header);
    int entryId = 0;
    // The first row of the range is the header: a range over rows 1 to 4 reads 2 to 4, and a
    // header alone gives no rows.
    for (int r = range.firstRow + 1; r <= range.lastRow; ++r) {
        QVariantMap row;
        bool hasValue = false;
        for (int i = 0; i < headerNames.size(); ++i) {
            const QString &header = headerNames.at(i);
            const Xlsx::Cell *cell = sheet.cellAt(r, columns.at(i));
            // An absent cell still puts its key in the map but does not count as a value, so a row
            // of absent cells is dropped below.
            if (!cell) {
                qDebug() << r << "无效单元格";
                row.insert(header, QStringLiteral(""));
                continue;
            }
            const QVariant value = cell->value();
            hasValue = hasValue || cell->hasValue();
            // A count that is not a number is reported but kept. matchOriginals converts it with
            // toInt, which gives 0 for a text such as "abc", so an original of 12 pages is then
            // recorded as 12 against 0.
            if (header == pageCountColumn) {
                bool isNumber = false;
                value.toInt(&isNumber);
                if (!isNumber)
                    qWarning().noquote() << QStringLiteral("第[%1]行[%2]格式错误：不是数字格式").arg(r).arg(header);
            }
            row.insert(header, value);
        }
        if (!hasValue)
            continue;
        // Ids count kept rows, not sheet rows: with rows 2 and 4 filled and row 3 blank, row 4
        // gets id 2.
        row.insert(entryIdKey, ++entryId);
        if (pageCountColumn.isEmpty())
            row.insert(PageNumbers::pageCountKey, 0);
        rows.append(row);
    }
    return rows;
}

void matchOriginals(const Request &request, const QString &pageCountColumn, const QList<QVariantMap> &rows,
                    State &state)
{
    const QStringList parts = ruleParts(request.matchRule);
    const bool images = request.type == OriginalType::Images;
    for (const QVariantMap &row : rows) {
        const int entryId = row.value(entryIdKey).toInt();
        stQcMatchResult result;
        result.archiveNo = row.value(request.archiveNoColumn).toString();
        bool safe = false;
        const QString path = originalPath(request.workPath, parts, row, request.type, &safe);
        const QFileInfo original(path);
        // A refused value is settled before the disk is asked and counts as a missing original. So
        // does a path of the wrong kind, such as a file where an image folder is expected.
        if (!safe || !(images ? original.isDir() : original.isFile())) {
            result.description = (images ? QStringLiteral("不存在目录：") : QStringLiteral("不存在原文：")) + path;
            record(state, EM_QC_ERR_MISSING, result, entryId);
            continue;
        }
        // The existence test comes first, so an entry without an archive number can still be
        // recorded as missing; just its page counts are not compared.
        if (result.archiveNo.isEmpty())
            continue;
        // An unreadable PDF gives -1 here, so against a catalogued count of 12 it is recorded as a
        // page-count mismatch.
        result.originalPages = countPages(path, request.type);
        result.catalogPages = row.value(pageCountColumn).toInt();
        if (result.originalPages != result.catalogPages) {
            result.description = QStringLiteral("原文页数与条目不匹配");
            record(state, EM_QC_ERR_AMOUNT, result, entryId);
        }
    }
}

QStringList ruleParts(const QString &matchRule)
{
    return matchRule.split(QLatin1Char('/'), Qt::KeepEmptyParts);
}

// The dot names are compared as whole values, so "1.2" and "a..b" pass while ".." does not.
bool isSafePathPart(const QString &value)
{
    return value != QLatin1String(".") && value != QLatin1String("..") && !value.contains(QLatin1Char('/'))
           && !value.contains(QLatin1Char('\\')) && !value.contains(QChar(0));
}

QString originalPath(const QString &workPath, const QStringList &parts, const QVariantMap &row, OriginalType type,
                     bool *safe)
{
    // An empty value keeps its place in the join: work folder /w with the values "A1" and "" gives
    // /w/A1/, or /w/A1/.pdf for a PDF. The path is built even when a value is refused, because
    // matchOriginals puts it in the failure text.
    QStringList values;
    *safe = true;
    for (const QString &part : parts) {
        const QString value = row.value(part).toString();
        *safe = *safe && isSafePathPart(value);
        values << value;
    }
    QString path = workPath + QLatin1Char('/') + values.join(QLatin1Char('/'));
    if (type == OriginalType::Pdf)
        path += QStringLiteral(".pdf");
    else if (type == OriginalType::Ofd)
        path += QStringLiteral(".ofd");
    return path;
}

const QStringList &imageNameFilters()
{
    static const QStringList filters{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                                     QStringLiteral("*.tif"), QStringLiteral("*.tiff"), QStringLiteral("*.bmp"),
                                     QStringLiteral("*.BMP"), QStringLiteral("*.TIF"), QStringLiteral("*.TIFF")};
    return filters;
}

int countImagePages(const QString &folder)
{
    // The filters are all "*" + a suffix: comparing the suffixes spares compiling nine wildcard
    // patterns for every folder, which the page-count check lists by the thousand.
    static const QStringList suffixes = [] {
        QStringList list;
        for (const QString &filter : imageNameFilters())
            list << filter.mid(1);
        return list;
    }();
    int pages = 0;
    QDirIterator files(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (files.hasNext()) {
        files.next();
        const QString name = files.fileName();
        for (const QString &suffix : suffixes) {
            if (name.endsWith(suffix, Qt::CaseInsensitive)) {
                ++pages;
                // A name can fit two suffixes, as "1.tif" fits both ".tif" and ".TIF" when case is
                // ignored; leaving the loop counts it once.
                break;
            }
        }
    }
    return pages;
}

int getPdfPageCount(const QString &path)
{
    const int pages = vorn::PdfPageReader::countPages(path);
    if (pages < 0)
        qWarning().noquote() << QStringLiteral("加载pdf失败") + path;
    return pages;
}

int countOfdPages(const QString &path)
{
    OFDHelper package(path);
    int pages = 0;
    // A negative count for one document adds 0 instead of lowering the sum: 3, -1 and 2 give 5.
    for (int n = 0; n < package.documentCount(); ++n)
        pages += qMax(0, package.pageCount(n));
    return pages;
}

QList<QcResultPage> resultPages(const QcResults &results)
{
    QList<QcResultPage> pages;
    const auto amounts = results.constFind(EM_QC_ERR_AMOUNT);
    if (amounts != results.cend()) {
        qDebug() << "qcResults EM_QC_ERR_AMOUNT " << amounts->size();
        // The header texts double as the row keys, so both must stay the same text. 差值 is original
        // minus catalogue: 10 pages against 12 give -2.
        QcResultPage page{QStringLiteral("页数不匹配"),
                          {QStringLiteral("档号"), QStringLiteral("描述"), QStringLiteral("原文页数"),
                           QStringLiteral("著录页数"), QStringLiteral("差值")},
                          {}};
        for (const stQcMatchResult &r : *amounts)
            page.rows.append(QVariantMap{{page.headers.at(0), r.archiveNo},
                                         {page.headers.at(1), r.description},
                                         {page.headers.at(2), r.originalPages},
                                         {page.headers.at(3), r.catalogPages},
                                         {page.headers.at(4), r.originalPages - r.catalogPages}});
        pages.append(page);
    }
    const auto missing = results.constFind(EM_QC_ERR_MISSING);
    if (missing != results.cend()) {
        qDebug() << "qcResults EM_QC_ERR_MISSING " << missing->size();
        QcResultPage page{QStringLiteral("缺少原文"), {QStringLiteral("档号"), QStringLiteral("描述")}, {}};
        for (const stQcMatchResult &r : *missing)
            page.rows.append(QVariantMap{{page.headers.at(0), r.archiveNo}, {page.headers.at(1), r.description}});
        pages.append(page);
    }
    return pages;
}

} // namespace QcMatch
