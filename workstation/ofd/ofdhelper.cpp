#include "ofdhelper.h"

#include "imagemagickhelper.h"
#include "ofdpackage.h"
#include "ofdpage.h"
#include "ofdpictures.h"
#include "orderedwork.h"
#include "package.h"
#include "usertempdirs.h"
#include "utils.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>
#include <QUuid>
#include <private/qzipwriter_p.h>

thread_local QString OFDHelper::lastError;

namespace {

const QString ofdNamespace = QStringLiteral("http://www.ofdspec.org/2016");

// An XML part read element by element (no tree: a package of deeply nested elements costs no
// stack), elements by their local name whatever prefix the writer bound the namespace to; read
// within the reading model's bounds, each element it counts taken from the part's budget.
class PartReader
{
public:
    explicit PartReader(const QString &path, qint64 maxRecords = OfdLimits::maxRecords) : m_part(path, maxRecords) {}
    bool opened() const { return m_part.opened(); }
    bool next() { return OfdXml::nextStart(m_part.reader()); }
    bool is(const char *name) const { return OfdXml::isStart(m_part.reader(), name); }
    bool take() { return m_part.reader().take(1); }
    QString attribute(const char *name) const { return OfdXml::attribute(m_part.reader(), name); }
    QString text() { return OfdXml::elementText(m_part.reader()).trimmed(); }
    // False (logged) for a part that is no well-formed XML or passed a limit.
    bool sound()
    {
        m_part.finish();
        if (!m_part.reader().hasError())
            return true;
        qDebug() << "操作的不是xml文件！";
        return false;
    }

private:
    mutable OfdXml::Part m_part;
};

} // namespace

OFDHelper::OFDHelper(const QString &ofdPath, QObject *parent) : QObject(parent), ofdPath(ofdPath)
{
    load(QString());
}

OFDHelper::~OFDHelper() = default;

float OFDHelper::pixelToMm(int pixels, int dpi)
{
    return Utils::pixelToMm(pixels, dpi);
}

// ---------------------------------------------------------------- counting

void OFDHelper::load(const QString &path)
{
    if (!path.isEmpty())
        ofdPath = path;
    if (ofdPath.isEmpty())
        return;
    docRoots.clear();
    documentPages.clear();
    documentImages.clear();
    documentTemplatePages.clear();
    documentsRead.clear();
    partsRead = OfdResourceFiles();
    // A folder of this package's own, new for each load: parts left by the previous package are
    // never counted for this one, and another package read at the same time never mixes in.
    unpacked = std::make_unique<vorn::RunFolder>(QStringLiteral("ofd_temp"), QStringLiteral("package-"));
    unpackedFolder = unpacked->path();
    if (!unpacked->isValid() || !unzip(ofdPath, unpackedFolder)) {
        qDebug() << "解压失败!";
        return;
    }
    readDocRoots(unpackedFolder);
}

int OFDHelper::documentCount() const
{
    return docRoots.size();
}

int OFDHelper::pageCount(int n)
{
    if (n < 0 || n >= docRoots.size())
        return -1;
    if (!documentPages.contains(n))
        loadDocument(n);
    return documentPages.value(n).size();
}

bool OFDHelper::unzip(const QString &archivePath, const QString &targetFolder)
{
    if (!QDir(targetFolder).exists())
        QDir().mkdir(targetFolder);
    Xlsx::detail::PackageReader reader(OfdPackage::readerLimits());
    if (!reader.open(archivePath)) {
        qDebug() << "can't read ofd" << reader.errorString();
        return false;
    }
    for (int i = 0; i < reader.count(); ++i) {
        if (OfdPackage::extractEntry(reader, i, targetFolder) != OfdPackage::Extracted::Written) {
            qWarning() << "提取条目失败：" << reader.nameAt(i);
            return false;
        }
    }
    return true;
}

void OFDHelper::readDocRoots(const QString &folder)
{
    PartReader part(folder + QStringLiteral("/OFD.xml"));
    if (!part.opened()) {
        qDebug() << "open OFD.xml failed!";
        return;
    }
    QStringList roots;
    while (part.next()) {
        if (part.is("DocRoot") && part.take())
            roots << part.text();
    }
    if (!part.sound())
        return;
    for (const QString &location : roots) {
        qDebug() << "docRoot :" << location;
        const QString path = OfdPackage::join(unpackedFolder, folder, location);
        if (!path.isEmpty())
            docRoots.append(path);
    }
}

void OFDHelper::loadDocument(int n)
{
    const QString path = docRoots.at(n);
    // A document named again is the same document: it counts as often, and is read once.
    const auto read = documentsRead.constFind(path);
    if (read != documentsRead.constEnd()) {
        const int first = read.value();
        if (documentPages.contains(first)) {
            documentPages.insert(n, documentPages.value(first));
            documentImages.insert(n, documentImages.value(first));
            documentTemplatePages.insert(n, documentTemplatePages.value(first));
        }
        return;
    }
    documentsRead.insert(path, n);
    PartReader part(path, OfdLimits::maxPages);
    if (!part.opened()) {
        qDebug().noquote() << "open " + path + " failed!";
        return;
    }
    const QString folder = QFileInfo(path).path();
    QStringList resources;
    QMap<QString, QString> templates;
    QStringList pages;
    while (part.next()) {
        if ((part.is("PublicRes") || part.is("DocumentRes") || part.is("TemplatePage") || part.is("Page")) && !part.take())
            break;
        if (part.is("PublicRes") || part.is("DocumentRes")) {
            resources << part.text();
        } else if (part.is("TemplatePage")) {
            templates.insert(part.attribute("ID"),
                             OfdPackage::join(unpackedFolder, folder, part.attribute("BaseLoc")));
        } else if (part.is("Page")) {
            // Counted even where its content cannot be found.
            pages << OfdPackage::join(unpackedFolder, folder, part.attribute("BaseLoc"));
        }
    }
    if (!part.sound())
        return;
    loadResources(n, resources, folder);
    documentTemplatePages.insert(n, templates);
    documentPages.insert(n, pages);
}

void OFDHelper::loadResources(int n, const QStringList &locations, const QString &documentFolder)
{
    QMap<QString, QStringList> images;
    // Each document's resource files are a set of their own (its entry in the list stays put).
    const void *set = &docRoots.at(n);
    for (const QString &location : locations) {
        const QString resPath = OfdPackage::join(unpackedFolder, documentFolder, location);
        if (!partsRead.admit(resPath, set))
            continue;
        PartReader part(resPath);
        if (!part.opened())
            continue;
        const QString resFolder = QFileInfo(resPath).path();
        QString base;
        QString id;
        bool image = false;
        while (part.next()) {
            if (part.is("Res")) {
                base = part.attribute("BaseLoc");
            } else if (part.is("MultiMedia")) {
                if (!part.take())
                    break;
                id = part.attribute("ID");
                image = part.attribute("Type") == QLatin1String("Image");
            } else if (part.is("MediaFile") && image) {
                images[id] << OfdPackage::join(unpackedFolder, resFolder, base + QLatin1Char('/') + part.text());
            }
        }
    }
    documentImages.insert(n, images);
    qDebug() << "images in the resources:" << images.size();
}

// ---------------------------------------------------------------- merging images

namespace {

QDomDocument newPart(QDomElement *root, const QString &rootName)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    *root = doc.createElement(rootName);
    root->setAttribute(QStringLiteral("xmlns:ofd"), ofdNamespace);
    doc.appendChild(*root);
    return doc;
}

QDomElement addElement(QDomElement parent, const QString &name, const QString &text = QString())
{
    QDomDocument doc = parent.ownerDocument();
    QDomElement e = doc.createElement(name);
    if (!text.isNull())
        e.appendChild(doc.createTextNode(text));
    parent.appendChild(e);
    return e;
}

bool fail(const QString &text)
{
    OFDHelper::lastError = text;
    return false;
}

QString size(float mm)
{
    return QString::number(double(mm), 'g', 6);
}

// OFD.xml of a merged package: a fresh DocID and the one document.
QDomDocument mergedOfdXml()
{
    QDomElement root;
    QDomDocument doc = newPart(&root, QStringLiteral("ofd:OFD"));
    root.setAttribute(QStringLiteral("Version"), QStringLiteral("1.1"));
    root.setAttribute(QStringLiteral("DocType"), QStringLiteral("OFD"));
    QDomElement body = addElement(root, QStringLiteral("ofd:DocBody"));
    QDomElement info = addElement(body, QStringLiteral("ofd:DocInfo"));
    addElement(info, QStringLiteral("ofd:DocID"), QUuid::createUuid().toString(QUuid::Id128));
    addElement(body, QStringLiteral("ofd:DocRoot"), QStringLiteral("Doc_0/Document.xml"));
    return doc;
}

QDomDocument mergedPageXml(int count, int index, float width, float height)
{
    QDomElement root;
    QDomDocument doc = newPart(&root, QStringLiteral("ofd:Page"));
    const QString box = QStringLiteral("0 0 %1 %2").arg(size(width), size(height));
    QDomElement area = addElement(root, QStringLiteral("ofd:Area"));
    addElement(area, QStringLiteral("ofd:PhysicalBox"), box);
    QDomElement content = addElement(root, QStringLiteral("ofd:Content"));
    QDomElement layer = addElement(content, QStringLiteral("ofd:Layer"));
    layer.setAttribute(QStringLiteral("ID"), 2 * count + index + 1);
    QDomElement image = addElement(layer, QStringLiteral("ofd:ImageObject"));
    image.setAttribute(QStringLiteral("ID"), 3 * count + index + 1);
    image.setAttribute(QStringLiteral("CTM"), QStringLiteral("%1 0 0 %2 0 0").arg(size(width), size(height)));
    image.setAttribute(QStringLiteral("Boundary"), box);
    image.setAttribute(QStringLiteral("ResourceID"), count + index + 1);
    return doc;
}

// One picture of the merge: a page of a file, in document order (number counts from 1). A file of
// one page is stored as it is, under its own name; each page of a multi-page file, and a page in a
// format stored recoded, is recoded and named after the file (and the page).
struct MergeUnit
{
    QString path;
    int page = 0;
    int pages = 1;
    int number = 0;
    bool recoded = false;
    QString name;    // of its picture in the package
    QString refused; // why the file is refused before any page of it is read
};

// The names of the pictures: a file stored as it is keeps its own (two of one name fail the
// merge); a recoded page takes its file's name (and page number) with the suffix of its format, and
// where a picture has that name already (a.bmp stored as a.png beside a.png), a number after it.
void nameUnits(QVector<MergeUnit> &units)
{
    QSet<QString> taken;
    for (MergeUnit &unit : units) {
        if (!unit.recoded) {
            unit.name = QFileInfo(unit.path).fileName();
            taken.insert(unit.name);
        }
    }
    for (MergeUnit &unit : units) {
        if (!unit.recoded)
            continue;
        const QString base = unit.pages > 1 ? QStringLiteral("%1_%2").arg(QFileInfo(unit.path).completeBaseName()).arg(unit.page + 1)
                                            : QFileInfo(unit.path).completeBaseName();
        const QString suffix = QLatin1Char('.') + OfdPictures::suffixOf(OfdPictures::recodedFormat(unit.path));
        unit.name = base + suffix;
        for (int n = 2; taken.contains(unit.name); ++n)
            unit.name = QStringLiteral("%1-%2").arg(base).arg(n) + suffix;
        taken.insert(unit.name);
    }
}

// What a worker makes of a unit: the page judged by decoding it, and the picture's bytes.
struct MadePicture
{
    QString failure;
    QByteArray bytes;
    QSizeF sizeMm;
};

// The units of the files in order, up to the first one refused before any of its pages is read.
QVector<MergeUnit> unitsOf(const QStringList &images)
{
    QVector<MergeUnit> units;
    int number = 0;
    for (const QString &path : images) {
        MergeUnit unit;
        unit.path = path;
        unit.number = ++number;
        if (!QFileInfo(path).isFile()) {
            unit.refused = QStringLiteral("复制图片失败（文件不存在或重名）：%1").arg(path);
            units.append(unit);
            return units;
        }
        const PageFile file = OfdPictures::open(path);
        if (!file.isOpen()) {
            unit.refused = PageFile::unreadablePage(unit.number, path, file.reason());
            units.append(unit);
            return units;
        }
        unit.pages = file.pageCount();
        unit.recoded = OfdPictures::storedRecoded(path, unit.pages);
        for (int page = 0; page < unit.pages; ++page) {
            unit.page = page;
            unit.number = number + page;
            units.append(unit);
        }
        number += unit.pages - 1;
    }
    return units;
}

QVector<MergeUnit> mergeUnits(const QStringList &images)
{
    QVector<MergeUnit> units = unitsOf(images);
    nameUnits(units);
    return units;
}

MadePicture makePicture(const MergeUnit &unit)
{
    MadePicture made;
    if (!unit.refused.isEmpty()) {
        made.failure = unit.refused;
        return made;
    }
    QString why;
    if (unit.recoded) {
        made.bytes = OfdPictures::recodedPage(unit.path, unit.page, &why);
        if (made.bytes.isEmpty())
            made.failure = PageFile::unreadablePage(unit.number, unit.path, why);
    } else {
        // The file itself, stored as it is: the very bytes the page reader judged (read again by
        // name, they could be others by now).
        PageFile file(unit.path);
        if (!file.isOpen() || !file.check(unit.page))
            made.failure = PageFile::unreadablePage(unit.number, unit.path, file.reason());
        else
            made.bytes = file.bytes();
        if (made.failure.isEmpty() && made.bytes.isEmpty())
            made.failure = QStringLiteral("复制图片失败（文件不存在或重名）：%1").arg(unit.path);
    }
    const OfdPictures::Page page = OfdPictures::storedPage(unit.path, unit.page);
    const OfdPictures::Resolution dpi = OfdPictures::resolutionOf(page.xDpi, page.yDpi);
    made.sizeMm = QSizeF(Utils::pixelToMm(page.pixels.width(), dpi.x), Utils::pixelToMm(page.pixels.height(), dpi.y));
    return made;
}

// What making a unit's picture holds at once.
qint64 madeBytes(const MergeUnit &unit)
{
    if (!unit.refused.isEmpty())
        return 0;
    return unit.recoded ? OfdPictures::recodingBytes(unit.path, unit.page) : QFileInfo(unit.path).size();
}

// The parts of a merged package other than the pictures and the pages: Document.xml, listing the
// pages, and DocumentRes.xml, the pictures.
struct MergedParts
{
    explicit MergedParts(int count) : count(count)
    {
        documentXml = newPart(&document, QStringLiteral("ofd:Document"));
        QDomElement common = addElement(document, QStringLiteral("ofd:CommonData"));
        addElement(common, QStringLiteral("ofd:MaxUnitID"), QString::number(4 * count));
        addElement(addElement(common, QStringLiteral("ofd:PageArea")), QStringLiteral("ofd:PhysicalBox"),
                   QStringLiteral("0 0 210 297"));
        addElement(common, QStringLiteral("ofd:DocumentRes"), QStringLiteral("DocumentRes.xml"));
        pages = addElement(document, QStringLiteral("ofd:Pages"));
        QDomElement res;
        resXml = newPart(&res, QStringLiteral("ofd:Res"));
        res.setAttribute(QStringLiteral("BaseLoc"), QStringLiteral("Res"));
        medias = addElement(res, QStringLiteral("ofd:MultiMedias"));
    }
    void addPage(int page, const QString &fileName, const QString &format)
    {
        QDomElement media = addElement(medias, QStringLiteral("ofd:MultiMedia"));
        media.setAttribute(QStringLiteral("ID"), count + page + 1);
        media.setAttribute(QStringLiteral("Type"), QStringLiteral("Image"));
        media.setAttribute(QStringLiteral("Format"), format);
        addElement(media, QStringLiteral("ofd:MediaFile"), fileName);
        QDomElement entry = addElement(pages, QStringLiteral("ofd:Page"));
        entry.setAttribute(QStringLiteral("ID"), page + 1);
        entry.setAttribute(QStringLiteral("BaseLoc"), QStringLiteral("Pages/Page_%1/Content.xml").arg(page));
    }

    const int count;
    QDomElement document;
    QDomDocument documentXml;
    QDomElement pages;
    QDomDocument resXml;
    QDomElement medias;
};

// Pages are judged and their pictures made on the picture workers a few ahead of the one written,
// within a budget of memory, and go into the package as they come, each with its page; the merge
// stops at the first page that fails, and then leaves no file.
bool mergeImages(const QStringList &images, const QString &ofdPath)
{
    if (images.isEmpty())
        return fail(QStringLiteral("不存在图片"));
    const QVector<MergeUnit> units = mergeUnits(images);
    // Every page is known now: the IDs follow from their number.
    const int count = units.size();
    OfdPictures::OrderedPictures<MadePicture> made(
        count, [&units](int i) { return makePicture(units.at(i)); }, [&units](int i) { return madeBytes(units.at(i)); });

    OfdPackage::removeLeftovers(QFileInfo(ofdPath).absolutePath());
    OfdPackage::PackageWriter package(ofdPath);
    if (!package.isOpen()) {
        made.finish();
        return fail(QStringLiteral("无法写入文件：") + ofdPath);
    }
    package.addFile(QStringLiteral("OFD.xml"), mergedOfdXml().toByteArray(4));
    MergedParts parts(count);
    QSet<QString> stored;
    for (int page = 0; page < count; ++page) {
        const MergeUnit &unit = units.at(page);
        if (unit.page == 0)
            qDebug() << "遍历资源文件：" << unit.path;
        const MadePicture picture = made.next();
        if (!picture.failure.isEmpty()) {
            made.finish();
            return fail(picture.failure);
        }
        // Two files of one name (from two folders) cannot both be stored under it.
        if (stored.contains(unit.name)) {
            made.finish();
            return fail(QStringLiteral("复制图片失败（文件不存在或重名）：%1").arg(unit.path));
        }
        stored.insert(unit.name);
        package.addFile(QStringLiteral("Doc_0/Res/") + unit.name, picture.bytes);
        const QString format = unit.recoded ? OfdPictures::recodedFormat(unit.path) : OfdPictures::formatOfFile(unit.path);
        parts.addPage(page, unit.name, format);
        package.addFile(QStringLiteral("Doc_0/Pages/Page_%1/Content.xml").arg(page),
                        mergedPageXml(count, page, picture.sizeMm.width(), picture.sizeMm.height()).toByteArray(4));
    }
    package.addFile(QStringLiteral("Doc_0/Document.xml"), parts.documentXml.toByteArray(4));
    package.addFile(QStringLiteral("Doc_0/DocumentRes.xml"), parts.resXml.toByteArray(4));
    QString error;
    if (!package.commit(&error))
        return fail(error);
    return true;
}

} // namespace

bool OFDHelper::mergeImagesToOfd(const QStringList &images, const QString &ofdPath, QString *failure)
{
    const bool merged = mergeImages(images, ofdPath);
    if (!merged && failure)
        *failure = lastError;
    return merged;
}

bool OFDHelper::addFolderToZip(QZipWriter &zip, const QString &root, const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        qWarning() << "Folder does not exist:" << folder;
        return true;
    }
    bool complete = true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            complete = addFolderToZip(zip, root, entry.absoluteFilePath()) && complete;
            continue;
        }
        QFile file(entry.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning() << "Failed to open file:" << entry.absoluteFilePath();
            // Leaving a page's part out would still make a package, one that has lost the page.
            complete = false;
            continue;
        }
        OfdPackage::addEntry(zip, QDir(root).relativeFilePath(entry.absoluteFilePath()), file.readAll());
    }
    return complete;
}
