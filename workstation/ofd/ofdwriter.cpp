/*
 * Builds an OFD package from pages of images and texts gathered in memory. Writing first collects
 * the distinct fonts and pictures, measures the texts in a copy of the pages and numbers the
 * objects; only then are the XML parts built, as they refer to one another by those numbers. Fonts
 * and pictures are read or recoded on worker threads and put into the package in name order,
 * between the document's XML and the pages' contents. The writer's own pages stay as they were
 * added, and a step that fails ends the write with a message.
 */
#include "ofdwriter.h"

#include "ofdpackage.h"
#include "ocrtextlayer.h"
#include "ofdpictures.h"
#include "pagefile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QThreadPool>
#include <QUuid>
#include <QVector>

#include <cmath>
#include <functional>

namespace {

const QString ofdNamespace = QStringLiteral("http://www.ofdspec.org/2016");
const QString xmlDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// Font metrics are taken at 96 pixels per inch.
constexpr double mmPerPixel = 25.4 / 96.0;
constexpr double pixelsPerMm = 96.0 / 25.4;

// Plain decimals with a point in any locale, never an exponent: 0.0004 is written as 0.000.
QString number(double value)
{
    return QString::number(value, 'f', 3);
}

QString rect(const QRectF &r)
{
    return QString::asprintf("%.3f %.3f %.3f %.3f", r.x(), r.y(), r.width(), r.height());
}

// The file is part of the key, so one family name used with two font files makes two fonts.
QString fontKey(const OfdWriterText &text)
{
    return text.fontFamily + QLatin1Char('|') + text.fontFile;
}

// The page is part of the key: two pages of one TIFF are two pictures, while the same page used
// twice is stored once.
QString mediaKey(const OfdWriterImage &image)
{
    return image.filePath + QLatin1Char('|') + QString::number(image.page);
}

// Pixel sizes are whole numbers, so metrics are those of a rounded size: 3.5 mm is 13.2 pixels and
// is measured at 13. Sizes that round to 0 are raised to 1, as Qt refuses a pixel size of 0.
QFont fontAtSize(const QString &family, double sizeMm)
{
    QFont font(family);
    font.setPixelSize(qMax(1, int(std::lround(sizeMm * pixelsPerMm))));
    return font;
}

// Font files stay registered for the process's life; registering one file once is enough, and the
// font database is guarded here because conversions run on several workers at once.
QMutex fontRegistryMutex;
// The families found in each file, by its path as the caller spelt it; guarded by
// fontRegistryMutex.
QHash<QString, QStringList> registeredFontFamilies;

// The lock is held while the font is loaded, so two workers asking for the same path cannot both
// register it. A file that fails to load is not remembered and is tried again at the next call.
bool registerFontFile(const QString &path, QStringList *families)
{
    QMutexLocker lock(&fontRegistryMutex);
    const auto known = registeredFontFamilies.constFind(path);
    if (known != registeredFontFamilies.constEnd()) {
        *families = known.value();
        return true;
    }
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return false;
    *families = QFontDatabase::applicationFontFamilies(id);
    registeredFontFamilies.insert(path, *families);
    return true;
}

// Judges one UTF-16 unit. Surrogates pass this test, so the caller has to deal with them first.
bool isXmlCharacter(ushort c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

} // namespace

// What one write works out. collectFonts, collectMedia, prepareTexts and assignIds fill it in that
// order, and the parts are then built from it unchanged. The hashes hold places in the lists, so a
// list must not be reordered or shortened once its hash is filled.
struct OfdWriter::Package
{
    QList<OfdWriterFont> fonts;
    QHash<QString, int> fontByKey;
    QList<OfdWriterMedia> media;
    // Keyed by mediaKey, that is by path and page together.
    QHash<QString, int> mediaByPath;
    QList<OfdWriterPage> pages; // the prepared copy
    int colorSpaceId = 0;
    // One entry for each page, at the page's index; the two lists below hold, under the same
    // index, an ID for each image or text in the page's own order.
    QVector<int> layerIds;
    QVector<QVector<int>> imageObjectIds;
    QVector<QVector<int>> textObjectIds;
    int maxUnitId = 0;
};

// The document ID is drawn once here, so writing the same writer twice gives two packages with one
// ID. Pages are A4 in millimetres until setPageArea says otherwise.
OfdWriter::OfdWriter()
    : m_docId(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_creator(QCoreApplication::applicationName().isEmpty() ? QStringLiteral("qt-ofd")
                                                              : QCoreApplication::applicationName()),
      m_pageArea(0, 0, 210, 297)
{
}

void OfdWriter::setTitle(const QString &title)
{
    m_title = title;
}

void OfdWriter::setAuthor(const QString &author)
{
    m_author = author;
}

// An empty name keeps the one chosen at construction, so the package is not left without a
// creator.
void OfdWriter::setCreator(const QString &creator)
{
    if (!creator.isEmpty())
        m_creator = creator;
}

void OfdWriter::setPageArea(const QRectF &area)
{
    if (!area.isNull())
        m_pageArea = area;
}

// The page takes the default area in force now; a later setPageArea does not change it. The index
// returned is the one addImage and addText expect.
int OfdWriter::addPage(const QRectF &area)
{
    OfdWriterPage page;
    page.area = area.isNull() ? m_pageArea : area;
    m_pages.append(page);
    return m_pages.size() - 1;
}

// Does nothing for an index outside the pages added so far, so addPage has to come first; addText
// does the same.
void OfdWriter::addImage(int page, const OfdWriterImage &image)
{
    if (page >= 0 && page < m_pages.size())
        m_pages[page].images.append(image);
}

void OfdWriter::addText(int page, const OfdWriterText &text)
{
    if (page >= 0 && page < m_pages.size())
        m_pages[page].texts.append(text);
}

// Drops what XML 1.0 does not allow: "a", U+0001, "b" becomes "ab". The result may be shorter than
// the text given, so anything counted by character must be counted on the result.
QString OfdWriter::xmlCharactersOnly(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The two halves of a pair are kept together and the index moves past the second. A half
        // without its partner falls through both branches and is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept.append(c).append(text.at(++i));
        } else if (!c.isSurrogate() && isXmlCharacter(c.unicode())) {
            kept.append(c);
        }
    }
    return kept;
}

QString OfdWriter::escapeXml(const QString &text)
{
    QString escaped = xmlCharactersOnly(text);
    // The ampersand goes first: replaced later, it would also change the entities just written,
    // and "<" would end up as "&amp;lt;".
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    // Needed because escaped text also stands in attributes, which are written between double
    // quotes.
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return escaped;
}

// Keeps just the suffix of the source name, in lower case: "Font", 2 and "Song.TTF" give
// "Font_2.ttf". The number keeps files of one prefix apart, so equal source names do not clash.
QString OfdWriter::packagedFileName(const QString &prefix, int number, const QString &sourcePath)
{
    const QString suffix = QFileInfo(sourcePath).suffix().toLower();
    if (suffix.isEmpty())
        return QStringLiteral("%1_%2.dat").arg(prefix).arg(number);
    return QStringLiteral("%1_%2.%3").arg(prefix).arg(number).arg(suffix);
}

// ---------------------------------------------------------------- collecting

bool OfdWriter::collectFonts(Package &package) const
{
    for (const OfdWriterPage &page : m_pages) {
        for (const OfdWriterText &text : page.texts) {
            const QString key = fontKey(text);
            if (package.fontByKey.contains(key))
                continue;
            OfdWriterFont font;
            font.family = text.fontFamily;
            font.fontFile = text.fontFile;
            // Stands until prepareTexts has loaded the font's file and knows the family name the
            // file itself gives.
            font.effectiveFamily = text.fontFamily;
            // File names count the fonts in order of first appearance; IDs come later.
            const int number = package.fonts.size() + 1;
            // Without a file the packaged name stays empty, which later steps read as a font that
            // is named in the package but not embedded.
            if (!text.fontFile.isEmpty())
                font.packagedName = packagedFileName(QStringLiteral("Font"), number, text.fontFile);
            package.fontByKey.insert(key, package.fonts.size());
            package.fonts.append(font);
        }
    }
    return true;
}

bool OfdWriter::collectMedia(Package &package, QString *error) const
{
    for (int pageIndex = 0; pageIndex < m_pages.size(); ++pageIndex) {
        for (const OfdWriterImage &image : m_pages.at(pageIndex).images) {
            const QString key = mediaKey(image);
            if (package.mediaByPath.contains(key))
                continue;
            // Checked before any part is written, so a missing picture ends the write with its
            // path in the message.
            if (!QFileInfo(image.filePath).isFile()) {
                if (error)
                    *error = QStringLiteral("Image file not found: %1").arg(image.filePath);
                return false;
            }
            OfdWriterMedia media;
            media.sourcePath = image.filePath;
            // Pages are walked in order and a key is entered once, so this is the earliest page
            // showing the picture, the one a failure is reported for.
            media.firstPage = pageIndex;
            const int pages = OfdPictures::pageCount(image.filePath);
            if (OfdPictures::storedRecoded(image.filePath, pages)) {
                // A page beyond the file's last is brought back into range: 7 asked of a file of
                // three pages gives 2. Setting recodedPage is also what makes writeParts recode
                // the picture instead of copying its file.
                media.recodedPage = qBound(0, image.page, pages - 1);
                media.format = OfdPictures::recodedFormat(image.filePath);
            } else {
                // Told from the file's first bytes, not its name: a PNG called scan.jpg is
                // labelled PNG and packaged with the suffix png.
                media.format = OfdPictures::formatOfFile(image.filePath);
            }
            // A file copied as it is has a recodedPage below zero, which qMax turns into its first
            // page.
            media.pixelSize = OfdPictures::pixelSize(image.filePath, qMax(0, media.recodedPage));
            media.packagedName = QStringLiteral("Image_%1.%2")
                                     .arg(package.media.size() + 1)
                                     .arg(OfdPictures::suffixOf(media.format));
            package.mediaByPath.insert(key, package.media.size());
            package.media.append(media);
        }
    }
    return true;
}

// Needs fontByKey, so collectFonts comes first. Boxes are settled in a copy of the pages, which
// lets write be const and start from the same input each time.
bool OfdWriter::prepareTexts(Package &package, QString *error) const
{
    for (OfdWriterFont &font : package.fonts) {
        if (font.fontFile.isEmpty())
            continue;
        QStringList families;
        if (!registerFontFile(font.fontFile, &families)) {
            if (error)
                *error = QStringLiteral("Failed to load font file: %1").arg(font.fontFile);
            return false;
        }
        if (!families.isEmpty())
            font.effectiveFamily = families.first();
    }
    package.pages = m_pages;
    for (OfdWriterPage &page : package.pages) {
        for (OfdWriterText &text : page.texts) {
            // What cannot stand in XML is not written, so the advances must not count it either.
            text.text = xmlCharactersOnly(text.text);
            // The key is built from the family and file the caller gave, which is why the copy's
            // texts must keep both unchanged; the name found in the font file is kept on the font
            // instead.
            const OfdWriterFont &font = package.fonts.at(package.fontByKey.value(fontKey(text)));
            const QFontMetricsF metrics(fontAtSize(font.effectiveFamily, text.size));
            const double width = metrics.horizontalAdvance(text.text) * mmPerPixel;
            const double height = (metrics.ascent() + metrics.descent()) * mmPerPixel;
            // fitToText replaces both measures, otherwise just a missing one is filled in: a box
            // 40 wide and 0 high keeps its width and takes the font's height.
            if (text.fitToText || text.boundary.width() <= 0)
                text.boundary.setWidth(width);
            if (text.fitToText || text.boundary.height() <= 0)
                text.boundary.setHeight(height);
        }
    }
    return true;
}

// Pages take 1..N; then the colour space, the fonts, the media, and page by page its layer, its
// image objects and its text objects. Every ID is unique and the last one is the largest.
void OfdWriter::assignIds(Package &package) const
{
    // For two pages, one font and one picture, with an image and a text on the first page: pages 1
    // and 2, colour space 3, font 4, picture 5, first layer 6, image 7, text 8, second layer 9,
    // and so a maxUnitId of 9.
    int next = package.pages.size() + 1;
    package.colorSpaceId = next++;
    for (OfdWriterFont &font : package.fonts)
        font.id = next++;
    for (OfdWriterMedia &media : package.media)
        media.id = next++;
    for (const OfdWriterPage &page : package.pages) {
        package.layerIds.append(next++);
        QVector<int> images;
        for (int i = 0; i < page.images.size(); ++i)
            images.append(next++);
        QVector<int> texts;
        for (int i = 0; i < page.texts.size(); ++i)
            texts.append(next++);
        package.imageObjectIds.append(images);
        package.textObjectIds.append(texts);
    }
    package.maxUnitId = next - 1;
}

// ---------------------------------------------------------------- the parts

QString OfdWriter::buildOfdXml() const
{
    QString xml = xmlDeclaration;
    xml += QStringLiteral("<ofd:OFD xmlns:ofd=\"%1\" Version=\"1.1\" DocType=\"OFD\"><ofd:DocBody><ofd:DocInfo>")
               .arg(ofdNamespace);
    xml += QStringLiteral("<ofd:DocID>%1</ofd:DocID>").arg(escapeXml(m_docId));
    // An empty title or author leaves its element out altogether instead of writing an empty one.
    if (!m_title.isEmpty())
        xml += QStringLiteral("<ofd:Title>%1</ofd:Title>").arg(escapeXml(m_title));
    if (!m_author.isEmpty())
        xml += QStringLiteral("<ofd:Author>%1</ofd:Author>").arg(escapeXml(m_author));
    xml += QStringLiteral("<ofd:Creator>%1</ofd:Creator>").arg(escapeXml(m_creator));
    xml += QStringLiteral("<ofd:CreatorVersion>1.0</ofd:CreatorVersion>");
    // Local time of this call, written without a zone.
    xml += QStringLiteral("<ofd:CreationDate>%1</ofd:CreationDate>")
               .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")));
    // This path must agree with the folder and file name writeParts gives the document.
    xml += QStringLiteral("</ofd:DocInfo><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>");
    return xml;
}

QString OfdWriter::buildDocumentXml(const Package &package) const
{
    QString xml = xmlDeclaration;
    xml += QStringLiteral("<ofd:Document xmlns:ofd=\"%1\"><ofd:CommonData>").arg(ofdNamespace);
    xml += QStringLiteral("<ofd:MaxUnitID>%1</ofd:MaxUnitID>").arg(package.maxUnitId);
    // The document's default area; each page also states its own in its content, so pages of other
    // sizes are not bound by it.
    xml += QStringLiteral("<ofd:PageArea><ofd:PhysicalBox>%1</ofd:PhysicalBox></ofd:PageArea>").arg(rect(m_pageArea));
    xml += QStringLiteral("<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>"
                          "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes></ofd:CommonData><ofd:Pages>");
    // IDs count from 1 and folders from 0: the third page is ID 3 in Pages/Page_2. assignIds
    // leaves 1 to N free for these IDs, and writeParts names the folders in the same way.
    for (int i = 0; i < package.pages.size(); ++i)
        xml += QStringLiteral("<ofd:Page ID=\"%1\" BaseLoc=\"Pages/Page_%2/Content.xml\"/>").arg(i + 1).arg(i);
    xml += QStringLiteral("</ofd:Pages></ofd:Document>");
    return xml;
}

QString OfdWriter::buildPublicResXml(const Package &package) const
{
    QString xml = xmlDeclaration;
    xml += QStringLiteral("<ofd:Res xmlns:ofd=\"%1\"><ofd:Fonts>").arg(ofdNamespace);
    for (const OfdWriterFont &font : package.fonts) {
        const QString family = escapeXml(font.family);
        // The family is filled in last, so a "%1" within a font's name is not taken for a place to
        // fill.
        xml += QStringLiteral("<ofd:Font ID=\"%1\" FontName=\"%2\" FamilyName=\"%2\" Charset=\"unicode\">")
                   .arg(font.id)
                   .arg(family);
        if (!font.packagedName.isEmpty())
            xml += QStringLiteral("<ofd:FontFile>%1</ofd:FontFile>").arg(escapeXml(font.packagedName));
        xml += QStringLiteral("</ofd:Font>");
    }
    xml += QStringLiteral("</ofd:Fonts><ofd:ColorSpaces><ofd:ColorSpace ID=\"%1\" Type=\"RGB\"/></ofd:ColorSpaces></ofd:Res>")
               .arg(package.colorSpaceId);
    return xml;
}

QString OfdWriter::buildDocumentResXml(const Package &package) const
{
    QString xml = xmlDeclaration;
    // MediaFile names below are relative to this BaseLoc, which is why they carry no folder while
    // writeParts stores the files under Res.
    xml += QStringLiteral("<ofd:Res xmlns:ofd=\"%1\" BaseLoc=\"Res\"><ofd:MultiMedias>").arg(ofdNamespace);
    for (const OfdWriterMedia &media : package.media) {
        xml += QStringLiteral("<ofd:MultiMedia ID=\"%1\" Type=\"Image\" Format=\"%2\"><ofd:MediaFile>%3</ofd:MediaFile>")
                   .arg(media.id)
                   .arg(media.format, escapeXml(media.packagedName));
        // A size that could not be read is left out, not written as a negative number.
        if (media.pixelSize.isValid())
            xml += QStringLiteral("<ofd:Width>%1</ofd:Width><ofd:Height>%2</ofd:Height>")
                       .arg(media.pixelSize.width())
                       .arg(media.pixelSize.height());
        xml += QStringLiteral("</ofd:MultiMedia>");
    }
    xml += QStringLiteral("</ofd:MultiMedias></ofd:Res>");
    return xml;
}

QString OfdWriter::buildPageContentXml(const Package &package, int pageIndex) const
{
    const OfdWriterPage &page = package.pages.at(pageIndex);
    QString xml = xmlDeclaration;
    xml += QStringLiteral("<ofd:Page xmlns:ofd=\"%1\"><ofd:Area><ofd:PhysicalBox>%2</ofd:PhysicalBox></ofd:Area>")
               .arg(ofdNamespace, rect(page.area));
    xml += QStringLiteral("<ofd:Content><ofd:Layer ID=\"%1\">").arg(package.layerIds.at(pageIndex));
    // Images come before texts in the layer, so texts are drawn over them.
    for (int i = 0; i < page.images.size(); ++i) {
        const OfdWriterImage &image = page.images.at(i);
        // The lookup finds its entry because collectMedia walked the same images; a key it had not
        // seen would quietly give the first picture.
        const OfdWriterMedia &media = package.media.at(package.mediaByPath.value(mediaKey(image)));
        // An OFD image is a unit square that the CTM scales to the box: a box of 210 by 297 gives
        // "210.000 0 0 297.000 0 0". The offset stays 0 because the Boundary already places it.
        xml += QStringLiteral("<ofd:ImageObject ID=\"%1\" Boundary=\"%2\" CTM=\"%3 0 0 %4 0 0\" ResourceID=\"%5\"/>")
                   .arg(package.imageObjectIds.at(pageIndex).at(i))
                   .arg(rect(image.boundary), number(image.boundary.width()), number(image.boundary.height()))
                   .arg(media.id);
    }
    for (int i = 0; i < page.texts.size(); ++i) {
        const OfdWriterText &text = page.texts.at(i);
        // The text's own font entry: the same family may come with different font files.
        const OfdWriterFont &font = package.fonts.at(package.fontByKey.value(fontKey(text)));
        const QFontMetricsF metrics(fontAtSize(text.fontFamily, text.size));
        xml += QStringLiteral("<ofd:TextObject ID=\"%1\" Boundary=\"%2\" Font=\"%3\" Size=\"%4\" Fill=\"%5\" Stroke=\"false\">")
                   .arg(package.textObjectIds.at(pageIndex).at(i))
                   .arg(rect(text.boundary))
                   .arg(font.id)
                   .arg(number(text.size), text.fill ? QStringLiteral("true") : QStringLiteral("false"));
        // A text that is not filled also gets a fully transparent colour, so its characters are in
        // the page without being seen.
        xml += QStringLiteral("<ofd:FillColor ColorSpace=\"%1\" Value=\"%2 %3 %4\"%5/>")
                   .arg(package.colorSpaceId)
                   .arg(text.color.red())
                   .arg(text.color.green())
                   .arg(text.color.blue())
                   .arg(text.fill ? QString() : QStringLiteral(" Alpha=\"0\""));
        // Y is the baseline, measured down from the top of the box, hence the font's ascent.
        xml += QStringLiteral("<ofd:TextCode X=\"0\" Y=\"%1\"").arg(number(metrics.ascent() * mmPerPixel));
        // DeltaX holds the steps between characters, so a single character has none to write.
        if (text.text.size() >= 2) {
            // The run's own font need not be the one printed, and its Latin letters are often all
            // of one width: the box of a recognised run holds the ink of its line, over which its
            // characters are laid out as the recogniser's lines are (OcrTextLayer), so that each
            // stays on its ink. The first starts at the box's left side.
            const bool spread = !text.fitToText && text.boundary.width() > 0;
            const QVector<double> cells = spread ? OcrTextLayer::cells(text.text, 0, text.boundary.width()).widths
                                                 : QVector<double>();
            QVector<double> widths;
            // The index runs over UTF-16 units, so cells must hold a width for each unit of the
            // text.
            for (int c = 0; c < text.text.size(); ++c)
                widths.append(spread ? cells.at(c) : metrics.horizontalAdvance(QString(text.text.at(c))) * mmPerPixel);
            QStringList advances;
            // The last width is left out, as nothing follows it: widths of 3, 4 and 5 give "3.000
            // 4.000".
            for (int c = 0; c + 1 < text.text.size(); ++c)
                advances << number(widths.at(c));
            xml += QStringLiteral(" DeltaX=\"%1\"").arg(advances.join(QLatin1Char(' ')));
        }
        // The text was already stripped in prepareTexts, so escaping removes nothing here and the
        // characters still match the advances above.
        xml += QStringLiteral(">%1</ofd:TextCode></ofd:TextObject>").arg(escapeXml(text.text));
    }
    xml += QStringLiteral("</ofd:Layer></ofd:Content></ofd:Page>");
    return xml;
}

// ---------------------------------------------------------------- writing

namespace {

// Entry names under a folder's name, as the package lists them.
QString under(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// One resource's bytes, or the message of why it could not be had.
struct Made
{
    // OrderedPictures trims this array and counts its capacity as the memory held, so a result
    // type needs a QByteArray of this name.
    QByteArray bytes;
    // Empty on success; writeParts decides by this, not by the bytes, so an empty file is still
    // copied.
    QString error;
};

Made readWhole(const QString &path, const QString &what)
{
    Made made;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        made.bytes = file.readAll();
        // readAll returns what it got before an error, so the error state has to be asked for
        // before the bytes are taken as whole.
        if (file.error() == QFileDevice::NoError)
            return made;
    }
    made.bytes.clear();
    made.error = QStringLiteral("Failed to copy %1 %2").arg(what, path);
    return made;
}

// The failure of the first page in document order that does not decode, where the picture of a
// page that failed (resources[failed], which says why in its failure) is written before pictures
// of earlier pages (resources are written by name): those not written yet are judged now.
template <typename Resources>
QString firstUnreadable(const Resources &resources, int failed, const QString &failure, int *number)
{
    // Requires a resource with recoded set, which the caller checks.
    const int page = resources.at(failed).recoded->firstPage;
    QVector<OfdPictures::PageOfFile> earlier;
    // Resources before the failed one were made without error. Names sort as text, so Image_10.png
    // comes before Image_2.png: if the tenth page fails first, pages 2 to 9 may still be unjudged,
    // and an unreadable page 4 among them is the one to report.
    for (int i = failed + 1; i < resources.size(); ++i) {
        const auto *media = resources.at(i).recoded;
        if (media && media->firstPage < page)
            earlier.append({media->sourcePath, media->recodedPage, media->firstPage});
    }
    std::sort(earlier.begin(), earlier.end(),
              [](const OfdPictures::PageOfFile &a, const OfdPictures::PageOfFile &b) { return a.number < b.number; });
    QString why;
    const int first = OfdPictures::firstUnreadable(earlier, &why);
    *number = first < 0 ? page + 1 : earlier.at(first).number + 1;
    // Page numbers in messages count from 1, while firstPage counts from 0.
    return first < 0 ? failure : PageFile::unreadablePage(*number, earlier.at(first).path, why);
}

} // namespace

// Entries in a fixed order, as a breadth-first walk of the package's folders lists them: each
// folder's sub-folders before its files, each group by name.
bool OfdWriter::writeParts(const Package &package, const QString &outputPath, QString *error,
                           int *unreadablePage) const
{
    OfdPackage::PackageWriter zip(outputPath);
    const QString doc = QStringLiteral("Doc_0");
    zip.addDirectory(doc);
    zip.addFile(QStringLiteral("OFD.xml"), buildOfdXml().toUtf8());
    zip.addDirectory(under(doc, QStringLiteral("Pages")));
    zip.addDirectory(under(doc, QStringLiteral("Res")));
    zip.addFile(under(doc, QStringLiteral("Document.xml")), buildDocumentXml(package).toUtf8());
    zip.addFile(under(doc, QStringLiteral("DocumentRes.xml")), buildDocumentResXml(package).toUtf8());
    zip.addFile(under(doc, QStringLiteral("PublicRes.xml")), buildPublicResXml(package).toUtf8());

    QStringList pageFolders;
    for (int i = 0; i < package.pages.size(); ++i)
        pageFolders << QStringLiteral("Page_%1").arg(i);
    QStringList byName = pageFolders;
    // Sorted as text, so Page_10 comes before Page_2. The order of entries does not matter to the
    // page order, which Document.xml gives.
    byName.sort();
    for (const QString &folder : byName)
        zip.addDirectory(under(doc, QStringLiteral("Pages/") + folder));

    // The resources by name, each read (or made) on the picture workers a few ahead of the one
    // written, within a budget of memory, and let go once written.
    struct Resource
    {
        QString name;
        // Run on a worker thread, so it captures its font or media by value and shares nothing
        // that changes.
        std::function<Made()> make;
        // Bytes that making it is expected to hold, weighed against the memory budget before it is
        // begun: the file's size for a copy, recodingBytes for a recoded page.
        qint64 cost = 0;
        const OfdWriterMedia *recoded = nullptr; // the page it is made of, judged as it is made
    };
    QVector<Resource> resources;
    for (const OfdWriterFont &font : package.fonts) {
        if (!font.packagedName.isEmpty())
            resources.append({font.packagedName, [font] { return readWhole(font.fontFile, QStringLiteral("font")); },
                              QFileInfo(font.fontFile).size()});
    }
    for (const OfdWriterMedia &media : package.media) {
        if (media.recodedPage < 0) {
            resources.append({media.packagedName, [media] { return readWhole(media.sourcePath, QStringLiteral("image")); },
                              QFileInfo(media.sourcePath).size()});
            continue;
        }
        resources.append({media.packagedName,
                          [media] {
                              Made made;
                              QString why;
                              // Empty bytes are the sign of failure here, as an encoded picture
                              // has at least a header; the message names the first page that shows
                              // it.
                              made.bytes = OfdPictures::recodedPage(media.sourcePath, media.recodedPage, &why);
                              if (made.bytes.isEmpty())
                                  made.error = PageFile::unreadablePage(media.firstPage + 1, media.sourcePath, why);
                              return made;
                          },
                          OfdPictures::recodingBytes(media.sourcePath, media.recodedPage), &media});
    }
    // Must be finished before the workers start, since they and the loop below both find a
    // resource by its place in this list.
    std::sort(resources.begin(), resources.end(), [](const Resource &a, const Resource &b) { return a.name < b.name; });
    // Declared after resources so that it is destroyed first: its destructor waits for the
    // workers, which still read that list, on every way out of the function.
    OfdPictures::OrderedPictures<Made> made(
        resources.size(), [&resources](int i) { return resources.at(i).make(); },
        [&resources](int i) { return resources.at(i).cost; });
    for (int i = 0; i < resources.size(); ++i) {
        const Made resource = made.next();
        if (!resource.error.isEmpty()) {
            // Begins no more pictures and waits for those in work, so the search for an earlier
            // bad page does not run beside them.
            made.finish();
            // Stays 0 when a font or a copied picture failed, as no page was found undecodable.
            int page = 0;
            const QString failure =
                resources.at(i).recoded ? firstUnreadable(resources, i, resource.error, &page) : resource.error;
            if (error)
                *error = failure;
            if (unreadablePage)
                *unreadablePage = page;
            // Leaves without commit, which is the step that completes the package.
            return false;
        }
        zip.addFile(under(doc, QStringLiteral("Res/") + resources.at(i).name), resource.bytes);
    }
    // The contents lie a folder deeper than the files of Res, so a breadth-first listing puts them
    // last.
    for (const QString &folder : byName) {
        // The place in byName is not the page's index, so the index is read back from the name:
        // "Page_12" gives 12.
        const int index = folder.midRef(folder.indexOf(QLatin1Char('_')) + 1).toInt();
        zip.addFile(under(doc, QStringLiteral("Pages/%1/Content.xml").arg(folder)),
                    buildPageContentXml(package, index).toUtf8());
    }
    QString failure;
    if (!zip.commit(&failure)) {
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

bool OfdWriter::write(const QString &outputPath, QString *error) const
{
    return write(outputPath, error, nullptr);
}

bool OfdWriter::write(const QString &outputPath, QString *error, int *unreadablePage) const
{
    // Cleared first, so that a caller sees 0 for failures that have nothing to do with an
    // undecodable page; otherwise it is the page's number from 1.
    if (unreadablePage)
        *unreadablePage = 0;
    if (m_pages.isEmpty()) {
        if (error)
            *error = QStringLiteral("No pages to write");
        return false;
    }
    Package package;
    // The order matters: prepareTexts looks fonts up in what collectFonts found. The first step to
    // fail ends the chain, and its message is the one reported.
    if (!collectFonts(package) || !collectMedia(package, error) || !prepareTexts(package, error))
        return false;
    // Comes after collecting, as the number of fonts and pictures decides where the later IDs
    // start.
    assignIds(package);
    OfdPackage::removeLeftovers(QFileInfo(outputPath).absolutePath());
    return writeParts(package, outputPath, error, unreadablePage);
}
