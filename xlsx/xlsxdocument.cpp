/*
 * Opens a workbook package, reads its sheets when they are first used, and saves either a new
 * package or a changed copy of the loaded one. Document's methods pass their work to Private,
 * which holds the sheets, styles, remaining read limits and last error. open() finds the workbook
 * part, then reads its sheet list, relationships and styles in that order; shared strings and
 * cells wait for readSheet(). Saving a loaded workbook carries its parts over and rewrites those
 * affected by edits, and rewritten parts have to read back before the file is written.
 */
#include "xlsxdocument.h"

#include "package.h"
#include "sheetxml.h"
#include "stylesheet.h"
#include "xmlparts.h"

#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <vector>

namespace Xlsx {

using namespace detail;

namespace {

const QString relationshipBase = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
// Built from relationshipBase, so it has to stay below it: constants of one file are initialised
// in the order they are written.
const QString worksheetType = relationshipBase + QStringLiteral("/worksheet");
const QString worksheetContent = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QString stylesContent = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
const QString xmlDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
// Sheet parts above this are scanned a piece of this size at a time.
constexpr int sheetPieceSize = 4 << 20;

// Only the last segment of the type is compared, so the same kind is found under a different base.
// The slash keeps a longer word with the same ending from matching.
bool endsWithType(const QString& type, const char* kind)
{
    return type.endsWith(QLatin1Char('/') + QLatin1String(kind));
}

// XML booleans may be written either way; a missing attribute counts as false.
bool isTrue(const QStringRef& value)
{
    return value == QLatin1String("1") || value == QLatin1String("true");
}

} // namespace

// Holds the state of one document. Worksheets get a pointer to its styles, so they must not
// outlive it.
struct Document::Private
{
    enum class Kind { Worksheet, Chartsheet, Other };
    struct Sheet
    {
        QString name;
        // Holds the relationship id after readWorkbook() and the part name once
        // readWorkbookRelationships() has replaced it. In a workbook that was not loaded it stays
        // empty, as newPackage() numbers the parts itself.
        QString part;
        Kind kind = Kind::Worksheet;
        // Null until the sheet is first used.
        std::unique_ptr<Worksheet> worksheet;
        // Set only for sheets added to a loaded workbook, whose parts the package does not contain
        // yet.
        bool added = false;
    };

    PackageReader package;
    QString path;
    QString error;
    bool loaded = false;
    QString workbookPart;
    QString stylesPart;
    QString sharedStringsPart;
    StyleSheet styles;
    QVector<QString> sharedStrings;
    // The strings are read once, with the first sheet, and shared by the sheets after it.
    bool sharedStringsRead = false;
    SheetXml::Limits limits; // what is left of the workbook's read limits
    bool date1904 = false;
    int activeTab = 0;
    // The highest id in the loaded workbook; added sheets are numbered on from it when saving.
    int maxSheetId = 0;
    // The ids taken in the workbook's relationships, which added sheets have to avoid.
    QSet<QString> relationshipIds;
    // A std::vector because a Sheet owns its worksheet and can only be moved, which QVector does
    // not support.
    std::vector<Sheet> sheets;
    // Index into sheets, or -1 when there is none.
    int current = -1;

    // Returns false so that a caller can record the message and give up in one statement.
    bool fail(const QString& text)
    {
        error = text;
        return false;
    }
    bool open(const QString& file);
    bool findWorkbook();
    bool readWorkbook(const QByteArray& data);
    bool readWorkbookRelationships();
    Worksheet* worksheetAt(int index);
    bool readRows(int index, RowReader& reader);
    static void handRows(const Worksheet& worksheet, RowReader& reader);
    std::unique_ptr<Worksheet> readSheet(const Sheet& sheet, RowReader* rows);
    bool readSharedStrings();
    int indexOf(const QString& name) const;
    std::unique_ptr<Worksheet> newWorksheet(const QString& name) { return std::unique_ptr<Worksheet>(new Worksheet(name, &styles)); }

    bool save(const QString& file);
    QVector<PackagePart> newPackage();
    bool changedPackage(QVector<PackagePart>* parts);
    bool patchAddedSheets(const QString& name, QByteArray* data);
    bool readsBack(const PackagePart& part);
    QString newSheetPart(int number) const;
};

// Reads what is needed to list the sheets and stops at the first failure with error set.
bool Document::Private::open(const QString& file)
{
    path = file;
    if (!package.open(file))
        return fail(package.errorString());
    // The limits depend on the size of the file and are set before any of its parts is parsed.
    limits = SheetXml::Limits::forFileSize(package.fileSize());
    if (!findWorkbook())
        return false;
    QByteArray workbook;
    if (!package.read(workbookPart, &workbook))
        return fail(package.errorString());
    if (!readWorkbook(workbook) || !readWorkbookRelationships())
        return false;
    if (!stylesPart.isEmpty()) {
        QByteArray data;
        // A failed parse has filled error, whereas a failed read has left it empty and the reason
        // is with the package.
        if (!package.read(stylesPart, &data) || !styles.parse(data, &error))
            return fail(error.isEmpty() ? package.errorString() : error);
    }
    // The active tab comes from the file and may be out of range: tab 9 of 3 sheets selects index
    // 2.
    current = sheets.empty() ? -1 : qBound(0, activeTab, int(sheets.size()) - 1);
    return true;
}

// The workbook part is found through the package's root relationships, so it need not be called
// xl/workbook.xml.
bool Document::Private::findWorkbook()
{
    QByteArray data;
    if (!package.read(QStringLiteral("_rels/.rels"), &data))
        return fail(QStringLiteral("不是xlsx文件：%1").arg(package.errorString()));
    QHash<QString, Relationship> relationships;
    if (!readRelationships(data, QString(), &relationships, &error))
        return false;
    for (const Relationship& relationship : qAsConst(relationships)) {
        if (endsWithType(relationship.type, "officeDocument"))
            workbookPart = relationship.target;
    }
    if (workbookPart.isEmpty() || !package.contains(workbookPart))
        return fail(QStringLiteral("不是xlsx文件：缺少工作簿部件"));
    return true;
}

// Elements are matched by local name, so a workbook that writes its tags with a namespace prefix
// reads the same. The loop also ends on a syntax error, which is why the error is checked after
// it.
bool Document::Private::readWorkbook(const QByteArray& data)
{
    BoundedXmlReader xml(data);
    while (!xml.atEnd()) {
        if (nextToken(xml) != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("workbookPr")) {
            date1904 = isTrue(attributes.value(QLatin1String("date1904")));
        } else if (xml.name() == QLatin1String("workbookView")) {
            activeTab = attributes.value(QLatin1String("activeTab")).toInt();
        } else if (xml.name() == QLatin1String("sheet")) {
            Sheet sheet;
            sheet.name = attributes.value(QLatin1String("name")).toString();
            maxSheetId = qMax(maxSheetId, attributes.value(QLatin1String("sheetId")).toInt());
            for (const QXmlStreamAttribute& attribute : attributes) {
                // r:id: the relationship that names the sheet's part
                if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
                    sheet.part = attribute.value().toString();
            }
            sheets.push_back(std::move(sheet));
        }
    }
    if (xml.hasError())
        return fail(xmlError(xml, workbookPart));
    return true;
}

// Turns the relationship ids left by readWorkbook() into part names and notes the styles and
// shared strings parts. It has to run after readWorkbook(), which fills the sheet list.
bool Document::Private::readWorkbookRelationships()
{
    QHash<QString, Relationship> relationships;
    const QString relsPart = relationshipsPartOf(workbookPart);
    // A missing relationships part is not refused here, but any sheet then has no part and fails
    // in the loop below.
    if (package.contains(relsPart)) {
        QByteArray data;
        if (!package.read(relsPart, &data))
            return fail(package.errorString());
        if (!readRelationships(data, workbookPart, &relationships, &error))
            return false;
    }
    for (auto at = relationships.constBegin(); at != relationships.constEnd(); ++at) {
        relationshipIds.insert(at.key());
        if (endsWithType(at->type, "styles"))
            stylesPart = at->target;
        else if (endsWithType(at->type, "sharedStrings"))
            sharedStringsPart = at->target;
    }
    for (Sheet& sheet : sheets) {
        // An id without a relationship gives an empty one, whose empty target is refused below.
        const Relationship relationship = relationships.value(sheet.part);
        sheet.part = relationship.target;
        sheet.kind = endsWithType(relationship.type, "worksheet")    ? Kind::Worksheet
                     : endsWithType(relationship.type, "chartsheet") ? Kind::Chartsheet
                                                                     : Kind::Other;
        if (sheet.part.isEmpty() || !package.contains(sheet.part))
            return fail(QStringLiteral("工作簿已损坏：缺少工作表“%1”的部件").arg(sheet.name));
    }
    // One part under several names would be read, edited and counted once per name.
    QHash<QString, QString> owners;
    for (const Sheet& sheet : sheets) {
        // Part names are compared without regard to case, so two spellings of one part count as
        // the same.
        const QString key = sheet.part.toLower();
        if (owners.contains(key))
            return fail(QStringLiteral("工作簿已损坏：工作表“%1”和“%2”指向同一部件 %3").arg(owners.value(key), sheet.name, sheet.part));
        owners.insert(key, sheet.name);
    }
    return true;
}

// A workbook without a shared strings part is fine and leaves the list empty. The flag is set only
// after a successful read, so a failed one is tried again with the next sheet used.
bool Document::Private::readSharedStrings()
{
    if (sharedStringsRead || sharedStringsPart.isEmpty() || !package.contains(sharedStringsPart))
        return true;
    QByteArray data;
    if (!package.read(sharedStringsPart, &data))
        return fail(package.errorString());
    if (!SheetXml::readSharedStrings(data, limits.sharedStrings, &sharedStrings, &error))
        return false;
    sharedStringsRead = true;
    return true;
}

// The first call for a sheet reads it and later calls return the same object, which the document
// owns. An index out of range, including the -1 of indexOf(), and a sheet that is not a worksheet
// give null. A failed read gives null too, with error set, and is tried again on the next call.
Worksheet* Document::Private::worksheetAt(int index)
{
    if (index < 0 || index >= int(sheets.size()))
        return nullptr;
    Sheet& sheet = sheets[size_t(index)];
    if (sheet.kind != Kind::Worksheet)
        return nullptr;
    if (!sheet.worksheet)
        sheet.worksheet = readSheet(sheet, nullptr);
    return sheet.worksheet.get();
}

bool Document::Private::readRows(int index, RowReader& reader)
{
    if (index < 0 || index >= int(sheets.size()))
        return false;
    Sheet& sheet = sheets[size_t(index)];
    if (sheet.kind != Kind::Worksheet)
        return false;
    // A sheet already in memory may hold unsaved edits, so its rows come from there and not from
    // the package.
    if (sheet.worksheet) {
        handRows(*sheet.worksheet, reader);
        return true;
    }
    // Only success matters here: the worksheet that comes back has no rows and is dropped, so a
    // later worksheetAt() still reads the sheet in full.
    return readSheet(sheet, &reader) != nullptr;
}

void Document::Private::handRows(const Worksheet& worksheet, RowReader& reader)
{
    // Rows without cells are held back from the reader.
    for (const auto& [number, row] : worksheet.m_rows) {
        if (!row.cells.empty())
            reader.row(number, row.cells);
    }
}

// Without a row reader the result holds the whole sheet. With one, the rows go to the reader, and
// the result carries the rest of the part and shows that reading succeeded.
std::unique_ptr<Worksheet> Document::Private::readSheet(const Sheet& sheet, RowReader* rows)
{
    // Sheets are read when first used: listing the names of a big workbook stays cheap.
    if (!readSharedStrings())
        return nullptr;
    SheetXml::Context context;
    context.styles = &styles;
    context.sharedStrings = &sharedStrings;
    context.date1904 = date1904;
    // Each attempt starts with a fresh worksheet that carries what is left of the workbook's
    // limits, so cells counted by an abandoned attempt do not weigh on the next.
    const auto newSheet = [&] {
        std::unique_ptr<Worksheet> worksheet = newWorksheet(sheet.name);
        worksheet->m_readLimit = limits.cells;
        worksheet->m_columnRecordLimit = limits.columnRecords;
        return worksheet;
    };
    std::unique_ptr<Worksheet> worksheet = newSheet();
    // A big sheet is scanned as it is inflated rather than held whole beside its cells: its text
    // takes several times the room of the cells read from it. Its rows go straight to a row
    // reader that was given.
    bool read = false;
    if (package.partSize(sheet.part) > sheetPieceSize) {
        SheetXml::PieceReader reader(context, worksheet.get(), rows);
        // finish() runs only when the pieces were all taken.
        read = package.readInPieces(sheet.part, sheetPieceSize, [&](const char* data, int size) { return reader.take(data, size); })
            && reader.finish();
        // Too many cells is final, so this comes before the fallback, which would read the same
        // sheet again as a whole.
        if (reader.refused()) {
            fail(reader.error());
            return nullptr;
        }
        // The quick scanner could not take the part, so the whole reader gets a try. The
        // half-filled worksheet is replaced, and the row reader is restarted because the rows it
        // was already given will come again from the first.
        if (!read) {
            worksheet = newSheet();
            if (rows)
                rows->restart();
        }
    }
    if (!read) {
        QByteArray data;
        if (!package.read(sheet.part, &data)) {
            fail(package.errorString());
            return nullptr;
        }
        if (!SheetXml::read(data, context, worksheet.get(), &error))
            return nullptr;
        // The whole reader puts rows into the worksheet, so they are handed over afterwards and
        // cleared. The result then has no rows, just as when the rows went straight to the reader.
        if (rows) {
            handRows(*worksheet, *rows);
            worksheet->m_rows.clear();
        }
    }
    // What this sheet used is taken from the common allowance: with 1000 cells left, a sheet of
    // 300 leaves 700 for the others.
    limits.cells -= worksheet->m_cellsRead;
    limits.columnRecords -= worksheet->m_columnRecordsRead;
    return worksheet;
}

// The name has to match exactly, case included, although addSheet() refuses names that differ only
// in case.
int Document::Private::indexOf(const QString& name) const
{
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (sheets[i].name == name)
            return int(i);
    }
    return -1;
}

QString Document::Private::newSheetPart(int number) const
{
    return QStringLiteral("xl/worksheets/sheet%1.xml").arg(number);
}

// Writes the parts of a workbook that was not loaded. The first sheet gets sheet1.xml, sheetId 1
// and rId2, because rId1 belongs to the styles; the three texts are built in one loop so that
// these numbers agree.
QVector<PackagePart> Document::Private::newPackage()
{
    QString types = xmlDeclaration + QStringLiteral(
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"%1\"/>").arg(stylesContent);
    QString workbook = xmlDeclaration + QStringLiteral(
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"%1\">"
        "<bookViews><workbookView activeTab=\"%2\"/></bookViews><sheets>").arg(relationshipBase).arg(qMax(0, current));
    QString relationships = xmlDeclaration + QStringLiteral(
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"%1/styles\" Target=\"styles.xml\"/>").arg(relationshipBase);
    QVector<PackagePart> parts;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const int number = int(i) + 1;
        types += QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>").arg(newSheetPart(number), worksheetContent);
        workbook += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%3\"/>").arg(escaped(sheets[i].name)).arg(number).arg(number + 1);
        relationships += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2\" Target=\"worksheets/sheet%3.xml\"/>")
                             .arg(number + 1).arg(worksheetType).arg(number);
        // The worksheet is present here: sheets of an unloaded document come from addSheet() or
        // save(), and both create one.
        parts.append({newSheetPart(number), SheetXml::newPart(*sheets[i].worksheet)});
    }
    // Each prepend goes in front of the last, so the package starts with the content types,
    // followed by the root relationships, the workbook, its relationships, the styles and the
    // sheets.
    parts.prepend({QStringLiteral("xl/styles.xml"), styles.newPart()});
    parts.prepend({QStringLiteral("xl/_rels/workbook.xml.rels"), (relationships + QLatin1String("</Relationships>")).toUtf8()});
    parts.prepend({QStringLiteral("xl/workbook.xml"), (workbook + QLatin1String("</sheets></workbook>")).toUtf8()});
    parts.prepend({QStringLiteral("_rels/.rels"), (xmlDeclaration + QStringLiteral(
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"%1/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>").arg(relationshipBase)).toUtf8()});
    parts.prepend({QStringLiteral("[Content_Types].xml"), (types + QLatin1String("</Types>")).toUtf8()});
    return parts;
}

namespace {

// Puts text just before the end tag of the root's child (or the root itself) of a local name.
bool insertBeforeEnd(const QString& part, QByteArray* data, const QString& element, int depth, const QString& text, QString* error)
{
    // The spans are offsets into the decoded text, not into the UTF-8 bytes, so the insertion is
    // made here and encoded again afterwards. On failure data keeps its old content.
    QString xml = QString::fromUtf8(*data);
    QHash<QString, ElementSpan> spans;
    QString problem;
    if (!findElements(xml, depth, &spans, &problem)) {
        *error = QStringLiteral("保存失败，原文件未改动：%1 格式错误（%2）").arg(part, problem);
        return false;
    }
    const ElementSpan span = spans.value(element);
    if (span.closeStart < 0) {
        *error = QStringLiteral("保存失败，原文件未改动：%1 缺少 %2").arg(part, element);
        return false;
    }
    xml.insert(span.closeStart, text);
    *data = xml.toUtf8();
    return true;
}

// Gives "x:" for a workbook that writes <x:sheets> and nothing for a plain <sheets>, so that an
// added sheet element lands in the same namespace as its neighbours.
QString mainPrefix(const QByteArray& workbook)
{
    static const QRegularExpression tag(QStringLiteral("<([A-Za-z_][\\w.-]*:)?sheets[\\s>]"));
    return tag.match(QString::fromUtf8(workbook)).captured(1);
}

} // namespace

// Adds the new sheets to one of the three parts that list them: content types, workbook or
// workbook relationships. It runs once for each, and the ids have to agree between the runs. They
// do because each run starts its counters afresh, walks the sheets in the same order and leaves
// relationshipIds unchanged.
bool Document::Private::patchAddedSheets(const QString& name, QByteArray* data)
{
    QString added;
    int sheetId = maxSheetId;
    int part = 0;
    int id = 0;
    for (const Sheet& sheet : sheets) {
        if (!sheet.added)
            continue;
        // Skips ids the loaded workbook already uses: when rIdX1 is taken, the first added sheet
        // gets rIdX2.
        do
            ++id;
        while (relationshipIds.contains(QStringLiteral("rIdX%1").arg(id)));
        if (name == QLatin1String("[Content_Types].xml")) {
            added += QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>").arg(sheet.part, worksheetContent);
        } else if (name == workbookPart) {
            // The r prefix is declared on the element itself, since the workbook may bind that
            // namespace to another prefix or not at all.
            added += QStringLiteral("<%1sheet xmlns:r=\"%2\" name=\"%3\" sheetId=\"%4\" r:id=\"rIdX%5\"/>")
                         .arg(mainPrefix(*data), relationshipBase, escaped(sheet.name)).arg(++sheetId).arg(id);
        } else {
            // The target is given relative to the workbook's folder: with xl/workbook.xml, the
            // part xl/worksheets/sheet4.xml becomes worksheets/sheet4.xml.
            const QString target = sheet.part.mid(workbookPart.lastIndexOf(QLatin1Char('/')) + 1);
            added += QStringLiteral("<Relationship Id=\"rIdX%1\" Type=\"%2\" Target=\"%3\"/>").arg(id).arg(worksheetType, target);
        }
        ++part;
    }
    // With no added sheet the bytes stay exactly as loaded, so changedPackage() does not count the
    // part as rewritten.
    if (part == 0)
        return true;
    if (name == QLatin1String("[Content_Types].xml"))
        return insertBeforeEnd(name, data, QStringLiteral("Types"), 1, added, &error);
    // The sheets list is a child of the root, hence depth 2, whereas the other two parts take
    // their entries directly in the root.
    if (name == workbookPart)
        return insertBeforeEnd(name, data, QStringLiteral("sheets"), 2, added, &error);
    return insertBeforeEnd(name, data, QStringLiteral("Relationships"), 1, added, &error);
}

// Builds the parts of a loaded workbook in the package's order, with new parts at the end. Parts
// that no edit concerns are passed on byte for byte.
bool Document::Private::changedPackage(QVector<PackagePart>* parts)
{
    const QString relsPart = relationshipsPartOf(workbookPart);
    const bool newStyles = stylesPart.isEmpty() && styles.hasAdditions();
    // Workbooks without a styles part get one when a format is written.
    if (newStyles)
        stylesPart = workbookPart.left(workbookPart.lastIndexOf(QLatin1Char('/')) + 1) + QLatin1String("styles.xml");
    // Indexes are kept because appending can move the vector's elements, which would leave
    // pointers dangling.
    QVector<int> rewritten; // indexes into parts
    for (const QString& name : package.names()) {
        // A name ending in a slash is a folder entry and has no content to carry over.
        if (name.endsWith(QLatin1Char('/')))
            continue;
        PackagePart part{name, {}};
        if (!package.read(name, &part.data))
            return fail(package.errorString());
        const QByteArray original = part.data;
        // A sheet that was only read is not marked as changed, so its part is copied as it is.
        // Added sheets are left out because they have no loaded part to patch.
        const auto sheet = std::find_if(sheets.begin(), sheets.end(), [&](const Sheet& s) {
            return !s.added && s.worksheet && s.worksheet->m_changed && s.part.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (sheet != sheets.end()) {
            QByteArray patched;
            if (!SheetXml::patch(part.data, *sheet->worksheet, &patched, &error))
                return false;
            part.data = patched;
        } else if (!newStyles && styles.hasAdditions() && name.compare(stylesPart, Qt::CaseInsensitive) == 0) {
            QByteArray patched;
            if (!styles.patch(part.data, &patched, &error))
                return false;
            part.data = patched;
        } else if (name == QLatin1String("[Content_Types].xml") || name == workbookPart || name == relsPart) {
            if (!patchAddedSheets(name, &part.data))
                return false;
            // Goes into the data patchAddedSheets() has just updated; insertBeforeEnd() measures
            // the text anew, so the two insertions do not disturb each other.
            if (newStyles && name == QLatin1String("[Content_Types].xml")
                && !insertBeforeEnd(name, &part.data, QStringLiteral("Types"), 1,
                                    QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>").arg(stylesPart, stylesContent), &error))
                return false;
            if (newStyles && name == relsPart
                && !insertBeforeEnd(name, &part.data, QStringLiteral("Relationships"), 1,
                                    QStringLiteral("<Relationship Id=\"rIdXStyles\" Type=\"%1/styles\" Target=\"styles.xml\"/>").arg(relationshipBase), &error))
                return false;
        }
        // Comparing the bytes picks out the parts that really changed, and only those need to be
        // read back.
        if (part.data != original)
            rewritten.append(parts->size());
        parts->append(part);
    }
    // Added sheets are not among the package's names, so they are written whole here.
    for (const Sheet& sheet : sheets) {
        if (sheet.added) {
            rewritten.append(parts->size());
            parts->append({sheet.part, SheetXml::newPart(*sheet.worksheet)});
        }
    }
    if (newStyles) {
        rewritten.append(parts->size());
        parts->append({stylesPart, styles.newPart()});
    }
    // The check comes last but still before anything is written, so a failure leaves the file on
    // disk as it was.
    for (int index : qAsConst(rewritten)) {
        if (!readsBack(parts->at(index)))
            return false;
    }
    return true;
}

// A sheet is read with the same reader that loads workbooks, which checks more than syntax; other
// parts only have to be well-formed XML.
bool Document::Private::readsBack(const PackagePart& part)
{
    // A part that does not read back would make the saved workbook unreadable: nothing is written.
    QString problem;
    const bool isSheet = std::any_of(sheets.begin(), sheets.end(), [&](const Sheet& s) {
        return s.worksheet && s.part.compare(part.name, Qt::CaseInsensitive) == 0;
    });
    if (isSheet) {
        // A throwaway worksheet takes the cells, so the one being edited is not touched.
        std::unique_ptr<Worksheet> check = newWorksheet(part.name);
        SheetXml::Context context;
        context.styles = &styles;
        context.sharedStrings = &sharedStrings;
        context.date1904 = date1904;
        // The member limits hold only what loading left over, so the check gets the full ceiling
        // for columns.
        check->m_columnRecordLimit = SheetXml::maxColumnRecords;
        SheetXml::read(part.data, context, check.get(), &problem);
    } else {
        checkWellFormed(part.data, part.name, &problem);
    }
    // The outcome is judged by the message: an empty one means the part read back.
    if (problem.isEmpty())
        return true;
    return fail(QStringLiteral("保存失败，原文件未改动：改写后的 %1 无法读回（%2）").arg(part.name, problem));
}

bool Document::Private::save(const QString& file)
{
    QVector<PackagePart> parts;
    if (loaded) {
        // Added sheets and styles are linked through this part, so without it the save is refused.
        if (!package.contains(relationshipsPartOf(workbookPart)))
            return fail(QStringLiteral("工作簿缺少关系部件，无法保存"));
        if (!changedPackage(&parts))
            return false;
    } else {
        // A workbook needs at least one sheet, so saving an empty document creates Sheet1.
        if (sheets.empty()) {
            Sheet sheet;
            sheet.name = QStringLiteral("Sheet1");
            sheet.worksheet = newWorksheet(sheet.name);
            sheets.push_back(std::move(sheet));
            current = 0;
        }
        parts = newPackage();
    }
    // fail() returns false, so the result is true only when the package was written.
    return writePackage(file, parts, &error) || fail(error);
}

Document::Document() : d(new Private) {}

Document::Document(const QString& path) : d(new Private)
{
    // After a failed open the sheets read so far are dropped, so a broken workbook does not offer
    // names whose content cannot be read. errorString() still tells the reason.
    d->loaded = d->open(path);
    if (!d->loaded) {
        d->sheets.clear();
        d->current = -1;
    }
}

// Defined here because destroying Private needs its full definition.
Document::~Document() = default;

bool Document::isLoaded() const
{
    return d->loaded;
}

QString Document::errorString() const
{
    return d->error;
}

QStringList Document::sheetNames() const
{
    QStringList names;
    for (const auto& sheet : d->sheets)
        names << sheet.name;
    return names;
}

// These are the limits Excel sets for sheet names, History being a name it reserves. The length is
// counted in UTF-16 units, so a character such as an emoji takes two of the 31.
bool Document::isValidSheetName(const QString& name)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\[\\]:*?/\\\\]"));
    return !name.isEmpty() && name.size() <= 31 && !name.contains(forbidden)
           && !name.startsWith(QLatin1Char('\'')) && !name.endsWith(QLatin1Char('\''))
           && name.compare(QLatin1String("History"), Qt::CaseInsensitive) != 0;
}

// Adds an empty sheet at the end and makes it the current one. Names are compared without case
// because Excel treats "Data" and "data" as the same sheet.
bool Document::addSheet(const QString& name)
{
    if (!isValidSheetName(name))
        return d->fail(QStringLiteral("工作表名称无效：%1").arg(name));
    for (const auto& sheet : d->sheets) {
        if (sheet.name.compare(name, Qt::CaseInsensitive) == 0)
            return d->fail(QStringLiteral("工作表名称重复：%1").arg(name));
    }
    Private::Sheet sheet;
    sheet.name = name;
    // Only a loaded workbook needs the mark and a part name, because only there are new sheets
    // merged into existing parts.
    sheet.added = d->loaded;
    sheet.worksheet = d->newWorksheet(name);
    if (d->loaded) {
        // A part name the package does not use yet.
        int number = int(d->sheets.size()) + 1;
        // Sheets added earlier are not in the package yet, so their names are checked as well.
        // With 3 sheets the search starts at sheet4.xml and goes up from there.
        while (d->package.contains(d->newSheetPart(number))
               || std::any_of(d->sheets.begin(), d->sheets.end(), [&](const Private::Sheet& s) { return s.part == d->newSheetPart(number); }))
            ++number;
        sheet.part = d->newSheetPart(number);
    }
    d->sheets.push_back(std::move(sheet));
    d->current = int(d->sheets.size()) - 1;
    return true;
}

// A chart sheet can be selected too, but currentWorksheet() then gives null. An unknown name
// leaves the selection as it was.
bool Document::selectSheet(const QString& name)
{
    const int index = d->indexOf(name);
    if (index < 0)
        return false;
    d->current = index;
    return true;
}

QString Document::currentSheetName() const
{
    return d->current >= 0 ? d->sheets[size_t(d->current)].name : QString();
}

// May read the sheet from the package on its first use. The worksheet belongs to the document.
Worksheet* Document::currentWorksheet()
{
    return d->worksheetAt(d->current);
}

Worksheet* Document::sheet(const QString& name)
{
    return d->worksheetAt(d->indexOf(name));
}

bool Document::readCurrentRows(RowReader& reader)
{
    return d->readRows(d->current, reader);
}

const Cell* Document::cellAt(int row, int column)
{
    Worksheet* worksheet = currentWorksheet();
    return worksheet ? worksheet->cellAt(row, column) : nullptr;
}

// Gives an invalid value when there is no current worksheet or it could not be read.
QVariant Document::read(int row, int column)
{
    Worksheet* worksheet = currentWorksheet();
    return worksheet ? worksheet->read(row, column) : QVariant();
}

// Writing to a document without sheets creates Sheet1 first. setColumnWidth() and setRowHeight()
// do not do this and return false there.
bool Document::write(int row, int column, const QVariant& value, const Format& format)
{
    if (d->sheets.empty())
        addSheet(QStringLiteral("Sheet1"));
    Worksheet* worksheet = currentWorksheet();
    return worksheet && worksheet->write(row, column, value, format);
}

bool Document::setColumnWidth(int firstColumn, int lastColumn, double width)
{
    Worksheet* worksheet = currentWorksheet();
    return worksheet && worksheet->setColumnWidth(firstColumn, lastColumn, width);
}

bool Document::setRowHeight(int row, double height)
{
    Worksheet* worksheet = currentWorksheet();
    return worksheet && worksheet->setRowHeight(row, height);
}

bool Document::save()
{
    if (d->path.isEmpty())
        return d->fail(QStringLiteral("未指定保存路径"));
    return d->save(d->path);
}

// The path changes only after a successful write, so after a failed one save() still goes to the
// previous file.
bool Document::saveAs(const QString& path)
{
    if (!d->save(path))
        return false;
    d->path = path;
    return true;
}

} // namespace Xlsx
