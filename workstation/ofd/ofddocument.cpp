/*
 * Reads a document's XML into page lists, page boxes and two sets of resource records.
 * OfdDocument::load fixes the folders first, then walks the XML once: resource files are parsed on
 * the spot, while pages and template pages are just listed with their paths. Later page() and
 * templatePage() go through pageOf, which reads a listed page at its first request and keeps it.
 * The document's references to content and resource files are resolved by joined() against the
 * package root and the document folder.
 */
#include "ofddocument.h"

#include "ofdpackage.h"
#include "ofdpage.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

using namespace OfdXml;

// ---------------------------------------------------------------- resources

OfdResources::OfdResources(QObject *parent, const QString &packageRoot)
    : QObject(parent), m_packageRoot(packageRoot)
{
}

OfdResources::~OfdResources()
{
    qDeleteAll(m_fonts);
    qDeleteAll(m_colorSpaces);
    qDeleteAll(m_multiMedias);
}

namespace {

// The last record with an ID wins: the earlier one is freed, and pointers to it handed out before
// are no longer valid. For a new ID value() gives null, which delete accepts.
template <typename Record>
void store(QMap<int, Record *> &map, Record *record)
{
    delete map.value(record->id);
    map.insert(record->id, record);
}

} // namespace

// With no package root set, the folder above Res serves as the root: for /a/b/Res that is /a/b,
// where the resource file itself lies.
QString OfdResources::resourceFile(const QString &folder, const QString &name) const
{
    const QString root = m_packageRoot.isEmpty() ? QFileInfo(folder).absolutePath() : m_packageRoot;
    return OfdPackage::join(root, folder, name);
}

bool OfdResources::load(const QString &resourceFilePath)
{
    Part part(resourceFilePath);
    if (!part.opened()) {
        qDebug() << "Failed to open resource file:" << resourceFilePath;
        return false;
    }
    // The files lie in a fixed Res folder beside the resource file, whatever its BaseLoc says.
    const QString folder = QStringLiteral("%1/Res").arg(QFileInfo(resourceFilePath).absolutePath());
    qDebug() << "Resource directory:" << folder;
    Reader &reader = part.reader();
    while (nextStart(reader)) {
        // A record of these three kinds must be granted by take() before it is read. A refusal
        // ends the loop, but records already stored stay and load still returns true.
        if ((isStart(reader, "Font") || isStart(reader, "ColorSpace") || isStart(reader, "MultiMedia")) && !reader.take(1))
            break;
        if (isStart(reader, "Font")) {
            auto *font = new OfdFont;
            font->id = intAttribute(reader, "ID");
            font->fontName = attribute(reader, "FontName");
            font->familyName = attribute(reader, "FamilyName");
            // Read only when present, so that a missing attribute leaves the record's default,
            // "unicode".
            if (hasAttribute(reader, "Charset"))
                font->charset = attribute(reader, "Charset");
            font->serif = boolAttribute(reader, "Serif");
            font->bold = boolAttribute(reader, "Bold");
            font->italic = boolAttribute(reader, "Italic");
            font->fixedWidth = boolAttribute(reader, "FixedWidth");
            while (nextChildStart(reader, "Font")) {
                if (isStart(reader, "FontFile")) {
                    font->fontFile = resourceFile(folder, elementText(reader));
                    qDebug() << "FontFile:" << font->fontFile;
                }
            }
            store(m_fonts, font);
        } else if (isStart(reader, "ColorSpace")) {
            auto *space = new OfdColorSpace;
            space->id = intAttribute(reader, "ID");
            space->type = attribute(reader, "Type");
            skip(reader);
            store(m_colorSpaces, space);
        } else if (isStart(reader, "MultiMedia")) {
            auto *media = new OfdMultiMedia;
            media->id = intAttribute(reader, "ID");
            media->type = attribute(reader, "Type");
            if (hasAttribute(reader, "Format"))
                media->format = attribute(reader, "Format");
            while (nextChildStart(reader, "MultiMedia")) {
                if (isStart(reader, "MediaFile"))
                    media->mediaFile = resourceFile(folder, elementText(reader));
                else if (isStart(reader, "Width"))
                    media->width = toInt(elementText(reader));
                else if (isStart(reader, "Height"))
                    media->height = toInt(elementText(reader));
                else
                    skip(reader);
            }
            store(m_multiMedias, media);
        }
    }
    part.finish();
    return true;
}

// ---------------------------------------------------------------- document

OfdDocument::OfdDocument(QObject *parent)
    : QObject(parent), m_publicRes(new OfdResources(this)), m_documentRes(new OfdResources(this))
{
}

OfdDocument::~OfdDocument()
{
    for (const Listed &listed : qAsConst(m_pages))
        delete listed.page;
    for (const Listed &listed : qAsConst(m_templatePages))
        delete listed.page;
}

// Reads the page at the first request only. The mark is set before loading, so a page that fails
// is not tried again and stays null. The argument must be the list's own entry, not a copy, or the
// result would be lost and the page read again.
OfdPage *OfdDocument::pageOf(Listed &listed) const
{
    if (!listed.read) {
        listed.read = true;
        auto *page = new OfdPage(const_cast<OfdDocument *>(this));
        page->setId(listed.id);
        if (page->load(listed.path))
            listed.page = page;
        else
            delete page;
    }
    return listed.page;
}

// Null for an index outside the list, and also for a listed page whose content does not load, so
// callers must check the result even below pageCount().
OfdPage *OfdDocument::page(int index) const
{
    return index >= 0 && index < m_pages.size() ? pageOf(m_pages[index]) : nullptr;
}

OfdPage *OfdDocument::templatePage(int id) const
{
    const auto found = m_templatePages.find(id);
    return found == m_templatePages.end() ? nullptr : pageOf(found.value());
}

QString OfdDocument::joined(const QString &location) const
{
    return OfdPackage::join(m_packageRoot, m_docDir, location);
}

bool OfdDocument::load(const QString &documentXmlPath, const QString &packageRoot, OfdResourceFiles *files)
{
    if (files)
        m_resourceFiles = files;
    // This open only tests that the file can be read; it is closed again before the path goes to
    // Part for parsing.
    QFile file(documentXmlPath);
    if (documentXmlPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // The folders must be set before parsing, because joined() and the resource sets use them as
    // soon as a reference is met.
    m_docDir = QFileInfo(documentXmlPath).absolutePath();
    m_packageRoot = packageRoot.isEmpty() ? m_docDir : QFileInfo(packageRoot).absoluteFilePath();
    m_publicRes->setPackageRoot(m_packageRoot);
    m_documentRes->setPackageRoot(m_packageRoot);
    file.close();
    Part part(documentXmlPath, OfdLimits::maxPages);
    Reader &reader = part.reader();
    while (nextStart(reader)) {
        if (isStart(reader, "CommonData"))
            readCommonData(reader);
        else if (isStart(reader, "Pages"))
            readPages(reader);
    }
    part.finish();
    // The cache serves the listing only. Listed paths stay valid without it, because QString
    // shares its data by reference count.
    m_contentFiles.clear();
    return true;
}

void OfdDocument::readCommonData(Reader &reader)
{
    while (nextChildStart(reader, "CommonData")) {
        if (isStart(reader, "MaxUnitID"))
            m_maxUnitId = toInt(elementText(reader));
        else if (isStart(reader, "PageArea"))
            readPageArea(reader);
        else if (isStart(reader, "PublicRes"))
            readResource(reader, m_publicRes, "PublicRes");
        else if (isStart(reader, "DocumentRes"))
            readResource(reader, m_documentRes, "DocumentRes");
        else if (isStart(reader, "TemplatePage"))
            readTemplatePage(reader);
        else
            skip(reader);
    }
}

void OfdDocument::readPageArea(QXmlStreamReader &reader)
{
    while (nextChildStart(reader, "PageArea")) {
        if (isStart(reader, "PhysicalBox"))
            parseBox(elementText(reader), m_physicalBox);
        else if (isStart(reader, "PrintableBox"))
            parseBox(elementText(reader), m_printableBox);
        else
            skip(reader);
    }
}

// Several files may fill one set. A file that is not admitted or does not load does not fail the
// document, and the count logged covers the whole set so far.
void OfdDocument::readResource(QXmlStreamReader &reader, OfdResources *resources, const char *label)
{
    const QString text = elementText(reader);
    const QString path = joined(text);
    qDebug().noquote() << QStringLiteral("Parsing %1:").arg(QLatin1String(label)) << text << "->" << path;
    if (m_resourceFiles->admit(path, resources))
        resources->load(path);
    qDebug().noquote() << QStringLiteral("%1 fonts count:").arg(QLatin1String(label)) << resources->fonts().size();
}

// Each distinct path is checked on disk once while listing: 1000 pages naming one file cost one
// check and share one string. A missing file is remembered too, and gives an empty path.
QString OfdDocument::contentFile(const QString &baseLoc)
{
    const QString path = joined(baseLoc);
    if (path.isEmpty())
        return QString();
    auto known = m_contentFiles.constFind(path);
    if (known == m_contentFiles.constEnd()) {
        const QFileInfo info(path);
        known = m_contentFiles.insert(path, info.isFile() && info.isReadable());
    }
    // The stored name, shared by every page over the same file.
    return known.value() ? known.key() : QString();
}

void OfdDocument::readTemplatePage(Reader &reader)
{
    const int id = intAttribute(reader, "ID");
    const QString path = contentFile(attribute(reader, "BaseLoc"));
    skip(reader);
    // One whose file is missing leaves a template page of the same ID listed earlier in place.
    if (path.isEmpty() || !reader.take(1))
        return;
    Listed listed;
    listed.id = id;
    listed.path = path;
    m_templatePages.insert(id, listed);
}

// Pages keep their order in the XML, and one without a readable file takes no index: of three with
// the second missing, pageCount() is 2 and page(1) is the third. The path is tested before take(),
// so a missing page is not counted there.
void OfdDocument::readPages(Reader &reader)
{
    while (nextChildStart(reader, "Pages")) {
        if (!isStart(reader, "Page"))
            continue;
        const QString path = contentFile(attribute(reader, "BaseLoc"));
        if (path.isEmpty() || !reader.take(1))
            continue;
        Listed listed;
        listed.id = intAttribute(reader, "ID");
        listed.path = path;
        m_pages.append(listed);
    }
}
