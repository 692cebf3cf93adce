#include "ofdhelper.h"

#include "durablefiles.h"
#include "imagemagickhelper.h"
#include "ofdpackage.h"
#include "package.h"
#include "usertempdirs.h"
#include "utils.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <private/qzipwriter_p.h>

QString OFDHelper::lastError;

namespace {

const QString ofdNamespace = QStringLiteral("http://www.ofdspec.org/2016");

// Opens and parses an XML part; the caller logs a file that cannot be opened as it must.
enum class XmlRead { Ok, NotOpened, NotXml };
XmlRead readXml(const QString &path, QDomDocument *doc)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return XmlRead::NotOpened;
    if (!doc->setContent(&file)) {
        qDebug() << "操作的不是xml文件！";
        return XmlRead::NotXml;
    }
    return XmlRead::Ok;
}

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
    // Emptied first: parts left by the previous package must never be counted for this one.
    unpackedFolder = vorn::userTempDir(QStringLiteral("ofd_temp"));
    if (unpackedFolder.isEmpty() || !vorn::clearOwnDirectory(unpackedFolder)
        || !unzip(ofdPath, unpackedFolder)) {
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
    Xlsx::detail::PackageReader reader;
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
    QDomDocument doc;
    const XmlRead read = readXml(folder + QStringLiteral("/OFD.xml"), &doc);
    if (read == XmlRead::NotOpened)
        qDebug() << "open OFD.xml failed!";
    if (read != XmlRead::Ok)
        return;
    const QDomNodeList roots = doc.documentElement().elementsByTagName(QStringLiteral("ofd:DocRoot"));
    for (int i = 0; i < roots.size(); ++i) {
        const QString location = roots.at(i).toElement().text();
        qDebug() << "docRoot :" << location;
        const QString path = OfdPackage::join(unpackedFolder, folder, location);
        if (!path.isEmpty())
            docRoots.append(path);
    }
}

void OFDHelper::loadDocument(int n)
{
    const QString path = docRoots.at(n);
    QDomDocument doc;
    const XmlRead read = readXml(path, &doc);
    if (read == XmlRead::NotOpened)
        qDebug().noquote() << "open " + path + " failed!";
    if (read != XmlRead::Ok)
        return;
    const QString folder = QFileInfo(path).path();
    const QDomElement root = doc.documentElement();
    loadResources(n, root, folder);

    QMap<QString, QString> templates;
    const QDomNodeList templateNodes = root.elementsByTagName(QStringLiteral("ofd:TemplatePage"));
    for (int i = 0; i < templateNodes.size(); ++i) {
        const QDomElement e = templateNodes.at(i).toElement();
        templates.insert(e.attribute(QStringLiteral("ID")), folder + QLatin1Char('/') + e.attribute(QStringLiteral("BaseLoc")));
    }
    documentTemplatePages.insert(n, templates);

    QStringList pages;
    const QDomNodeList pageNodes = root.elementsByTagName(QStringLiteral("ofd:Page"));
    for (int i = 0; i < pageNodes.size(); ++i)
        pages << folder + QLatin1Char('/') + pageNodes.at(i).toElement().attribute(QStringLiteral("BaseLoc"));
    documentPages.insert(n, pages);
}

void OFDHelper::loadResources(int n, const QDomElement &root, const QString &documentFolder)
{
    const QDomElement common = root.firstChildElement(QStringLiteral("ofd:CommonData"));
    if (common.isNull())
        return;
    QMap<QString, QStringList> images;
    for (const QString &tag : {QStringLiteral("ofd:PublicRes"), QStringLiteral("ofd:DocumentRes")}) {
        const QDomElement ref = common.firstChildElement(tag);
        if (ref.isNull())
            continue;
        const QString resPath = OfdPackage::join(unpackedFolder, documentFolder, ref.text());
        QDomDocument res;
        if (readXml(resPath, &res) != XmlRead::Ok)
            continue;
        const QString base = res.documentElement().attribute(QStringLiteral("BaseLoc"));
        const QString resFolder = QFileInfo(resPath).path();
        const QDomNodeList media = res.documentElement().elementsByTagName(QStringLiteral("ofd:MultiMedia"));
        for (int i = 0; i < media.size(); ++i) {
            const QDomElement m = media.at(i).toElement();
            if (m.attribute(QStringLiteral("Type")) != QLatin1String("Image"))
                continue;
            QStringList files;
            const QDomNodeList mediaFiles = m.elementsByTagName(QStringLiteral("ofd:MediaFile"));
            for (int j = 0; j < mediaFiles.size(); ++j)
                files << resFolder + QLatin1Char('/') + base + QLatin1Char('/') + mediaFiles.at(j).toElement().text();
            images.insert(m.attribute(QStringLiteral("ID")), files);
        }
    }
    documentImages.insert(n, images);
    qDebug() << "total Res:" << documentImages;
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

bool savePart(const QDomDocument &doc, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = doc.toByteArray(4);
    return file.write(bytes) == bytes.size();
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

} // namespace

bool OFDHelper::mergeImagesToOfd(const QStringList &images, const QString &ofdPath)
{
    if (images.isEmpty())
        return fail(QStringLiteral("不存在图片"));
    const QString temp = vorn::userTempDir(QStringLiteral("ofd_temp1"));
    const QString doc0 = temp + QStringLiteral("/Doc_0");
    if (temp.isEmpty() || !vorn::clearOwnDirectory(temp) || !QDir().mkpath(doc0 + QStringLiteral("/Pages"))
        || !QDir().mkpath(doc0 + QStringLiteral("/Res")))
        return fail(QStringLiteral("无法创建临时文件夹：ofd_temp1"));
    if (!savePart(mergedOfdXml(), temp + QStringLiteral("/OFD.xml")))
        return fail(QStringLiteral("打开OFD.xml失败"));

    const int count = images.size();
    QDomElement document;
    QDomDocument documentXml = newPart(&document, QStringLiteral("ofd:Document"));
    QDomElement common = addElement(document, QStringLiteral("ofd:CommonData"));
    QDomElement maxUnitId = addElement(common, QStringLiteral("ofd:MaxUnitID"));
    addElement(addElement(common, QStringLiteral("ofd:PageArea")), QStringLiteral("ofd:PhysicalBox"),
               QStringLiteral("0 0 210 297"));
    addElement(common, QStringLiteral("ofd:DocumentRes"), QStringLiteral("DocumentRes.xml"));
    QDomElement pages = addElement(document, QStringLiteral("ofd:Pages"));
    QDomElement res;
    QDomDocument resXml = newPart(&res, QStringLiteral("ofd:Res"));
    res.setAttribute(QStringLiteral("BaseLoc"), QStringLiteral("Res"));
    QDomElement medias = addElement(res, QStringLiteral("ofd:MultiMedias"));

    for (int i = 0; i < count; ++i) {
        const QString &path = images.at(i);
        qDebug() << "遍历资源文件：" << path;
        const QString fileName = QFileInfo(path).fileName();
        // The copy lives until the package is zipped: no need to flush it to the disk.
        if (!vorn::workingCopy(path, doc0 + QStringLiteral("/Res/") + fileName))
            return fail(QStringLiteral("复制图片失败（文件不存在或重名）：%1").arg(path));
        stImageInfo info;
        if (!ImageMagickHelper::readImageInfo(path, info))
            return fail(QStringLiteral("不支持的图片格式：") + path);
        if (info.xResolution < 1 || info.yResolution < 1)
            return fail(QStringLiteral("图片分辨率异常：") + path);
        const float width = pixelToMm(info.width, info.xResolution);
        const float height = pixelToMm(info.height, info.yResolution);

        QDomElement media = addElement(medias, QStringLiteral("ofd:MultiMedia"));
        media.setAttribute(QStringLiteral("ID"), count + i + 1);
        media.setAttribute(QStringLiteral("Type"), QStringLiteral("Image"));
        addElement(media, QStringLiteral("ofd:MediaFile"), fileName);
        QDomElement page = addElement(pages, QStringLiteral("ofd:Page"));
        page.setAttribute(QStringLiteral("ID"), i + 1);
        page.setAttribute(QStringLiteral("BaseLoc"), QStringLiteral("Pages/Page_%1/Content.xml").arg(i));

        const QString pageFolder = doc0 + QStringLiteral("/Pages/Page_%1").arg(i);
        if (!QDir().mkpath(pageFolder) || !savePart(mergedPageXml(count, i, width, height), pageFolder + "/Content.xml"))
            return fail(QStringLiteral("打开文件失败：%1/Doc_0/Pages/Page_%2/Content.xml").arg(temp).arg(i));
    }
    maxUnitId.appendChild(documentXml.createTextNode(QString::number(4 * count)));
    if (!savePart(documentXml, doc0 + QStringLiteral("/Document.xml")))
        return fail(QStringLiteral("打开文件失败：Document.xml"));
    if (!savePart(resXml, doc0 + QStringLiteral("/DocumentRes.xml")))
        return fail(QStringLiteral("打开文件失败：DocumentRes.xml"));

    QZipWriter zip(ofdPath, QIODevice::WriteOnly | QIODevice::Truncate);
    if (zip.status() != QZipWriter::NoError)
        return fail(QStringLiteral("无法写入文件：") + ofdPath);
    zip.setCompressionPolicy(QZipWriter::AutoCompress);
    zip.setCreationPermissions(QFileDevice::Permissions());
    const bool complete = addFolderToZip(zip, temp, temp);
    zip.close();
    if (!complete)
        return fail(QStringLiteral("打包不完整，有文件未能写入：") + ofdPath);
    if (zip.status() != QZipWriter::NoError)
        return fail(QStringLiteral("写入OFD文件失败：") + ofdPath);
    return true;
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
        zip.addFile(QDir(root).relativeFilePath(entry.absoluteFilePath()), file.readAll());
    }
    return complete;
}
