#pragma once

#include "boundedxml.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringRef>

#include <memory>

class QXmlStreamReader;

// How much of a package from outside the reading model and the viewer take: no real document comes
// near. A part past a limit reads as ending in an error that names the limit (what was read before
// stays); a page past a limit is drawn only up to it. Each refusal is logged with its limit.
namespace OfdLimits {
constexpr qint64 maxPartSize = 64LL << 20;    // bytes of one XML part
constexpr qint64 maxRecords = 200000;         // layers, objects, text codes, clips, resources of one part
constexpr qint64 maxCharacters = 200000;      // characters of the texts of one page
constexpr qint64 maxValues = 16000000;        // numbers of lists and characters of outlines of one page
constexpr qint64 maxPages = 500000;           // pages and template pages listed by one document
constexpr qint64 maxShownObjects = 50000;     // layers, objects and stamps the viewer draws on a page
constexpr int maxSealPictures = 32;           // seal pictures made for a page (each draws a package)
constexpr int maxPageFonts = 128;             // fonts (family, size, stretch, weight) a page's text is drawn in
constexpr int maxListEntries = 1000000;       // numbers of one delta or glyph list
} // namespace OfdLimits

// What one part, or one page drawn, has taken of the limits above.
class OfdBudget
{
public:
    explicit OfdBudget(qint64 maxRecords = OfdLimits::maxRecords) : m_maxRecords(maxRecords) {}
    // Takes records, characters and values; false, with message() naming the limit passed, when
    // they do not fit (then nothing more fits).
    bool take(qint64 records, qint64 characters = 0, qint64 values = 0);
    QString message() const { return m_message; }

private:
    qint64 m_maxRecords;
    qint64 m_records = 0;
    qint64 m_characters = 0;
    qint64 m_values = 0;
    QString m_message;
};

namespace OfdXml {
class Reader;
}

// The parts a package reads as it opens besides its documents and pages: resource files and
// signatures. Each file is read once into each set (a second reading gives the same records), all
// together at most OfdLimits::maxPartSize bytes, so a package naming one file a million times, or
// thousands of large ones, costs no more than one large part. The readers of a package share one.
class OfdResourceFiles
{
public:
    // Whether the file is to be read into the set; false (logged, naming the limit) past the
    // bound, and for a file read into that set before.
    bool admit(const QString &path, const void *set = nullptr);

private:
    QSet<QPair<const void *, QString>> m_read;
    qint64 m_bytes = 0;
};

// The reading model of one OFD page: its content file's area, template references and layers with
// their text, image and path objects. Lengths stay in millimetres as written; the viewer converts.

struct OfdColor
{
    int colorSpace = -1;
    quint8 r = 0;
    quint8 g = 0;
    quint8 b = 0;
    int alpha = 255;
    bool hasValue = false;
};

struct OfdTextCode
{
    QString text;
    double x = 0;
    double y = 0;
    bool hasX = false;
    bool hasY = false;
    QList<double> deltaX;
    QList<double> deltaY;
};

struct OfdClip
{
    QRectF area;
    QString path;
};

struct OfdTextObject
{
    int id = 0;
    QRectF boundary;
    int font = 0;
    double size = 0;
    QString text;
    double x = 0;
    double y = 0;
    bool fill = true;
    bool stroke = false;
    OfdColor fillColor;
    OfdColor strokeColor;
    QList<int> glyphs;
    QList<double> ctm;
    QList<double> deltaX;
    QList<double> deltaY;
    QList<OfdClip> clips;
    double hScale = 1.0;
    int readDirection = 0;
    int charDirection = 0;
    int weight = 400;
    bool italic = false;
    QList<OfdTextCode> textCodes;
};

struct OfdImageObject
{
    int id = 0;
    QRectF boundary;
    QList<double> ctm;
    int resourceId = 0;
};

struct OfdPathObject
{
    int id = 0;
    QRectF boundary;
    QList<double> ctm;
    double lineWidth = 0;
    QString abbreviatedData;
    bool fill = false;
    bool stroke = true;
    OfdColor fillColor;
    OfdColor strokeColor;
    QString rule;
};

// One object of a layer in file order: kind 0 text, 1 image, 2 path.
struct OfdLayerObject
{
    enum Kind { Text = 0, Image = 1, Path = 2 };
    int kind = Text;
    const void *object = nullptr;

    const OfdTextObject *text() const { return static_cast<const OfdTextObject *>(object); }
    const OfdImageObject *image() const { return static_cast<const OfdImageObject *>(object); }
    const OfdPathObject *path() const { return static_cast<const OfdPathObject *>(object); }
};

// One layer; owns its object records.
class OfdLayer : public QObject
{
    Q_OBJECT
public:
    explicit OfdLayer(QObject *parent = nullptr);
    ~OfdLayer() override;

    void setId(int id) { m_id = id; }
    void setType(const QString &type) { m_type = type; }
    void setDrawParam(int drawParam) { m_drawParam = drawParam; }
    int id() const { return m_id; }
    QString type() const { return m_type; }
    int drawParam() const { return m_drawParam; }

    // Each takes ownership of the record.
    void addTextObject(OfdTextObject *object);
    void addImageObject(OfdImageObject *object);
    void addPathObject(OfdPathObject *object);

    QList<OfdTextObject *> textObjects() const { return m_textObjects; }
    QList<OfdImageObject *> imageObjects() const { return m_imageObjects; }
    QList<OfdPathObject *> pathObjects() const { return m_pathObjects; }
    QList<OfdLayerObject> objects() const { return m_objects; }

private:
    int m_id = 0;
    QString m_type;
    int m_drawParam = -1;
    QList<OfdTextObject *> m_textObjects;
    QList<OfdImageObject *> m_imageObjects;
    QList<OfdPathObject *> m_pathObjects;
    QList<OfdLayerObject> m_objects;
};

// A page or template page, read from its content file.
class OfdPage : public QObject
{
    Q_OBJECT
public:
    explicit OfdPage(QObject *parent = nullptr);
    ~OfdPage() override;

    void setId(int id) { m_id = id; }
    int id() const { return m_id; }
    // False only when the file cannot be opened; reading stops at the first XML error.
    bool load(const QString &contentPath);

    OfdLayer *layer(int index) const;
    int layerCount() const { return m_layers.size(); }
    QRectF physicalBox() const { return m_physicalBox; }
    bool hasPhysicalBox() const { return m_hasPhysicalBox; }
    QList<int> templateIds() const { return m_templateIds; }

    // Each is called on the start element of its element and returns on its end element.
    // Each takes what it keeps from the reader's budget.
    static OfdLayer *parseLayer(QObject *parent, OfdXml::Reader &reader);
    static OfdTextObject *parseTextObject(OfdXml::Reader &reader);
    static OfdImageObject *parseImageObject(OfdXml::Reader &reader);
    static OfdPathObject *parsePathObject(OfdXml::Reader &reader);
    static void parseTextCode(OfdXml::Reader &reader, OfdTextObject *object);
    static void parseCGTransform(OfdXml::Reader &reader, OfdTextObject *object);
    static void parseClips(OfdXml::Reader &reader, OfdTextObject *object);
    static QRectF parseClipArea(OfdXml::Reader &reader);

private:
    void readPhysicalBox(QXmlStreamReader &reader);
    void readArea(QXmlStreamReader &reader);
    void readContent(OfdXml::Reader &reader);

    int m_id = 0;
    bool m_hasPhysicalBox = false;
    QRectF m_physicalBox;
    QList<OfdLayer *> m_layers;
    QList<int> m_templateIds;
};

// The parsing helpers the whole reading model shares. Numbers are read in the C locale.
bool parseBox(const QString &text, QRectF &box);
bool parseNumberList(const QString &text, QList<double> &list);
// The delta lists of TextCode, with the "g count value" repetition; a count is bounded by
// maxDeltaRepeat, so that a crafted list cannot take the memory.
bool parseDeltaList(const QString &text, QList<double> &list);
constexpr int maxDeltaRepeat = 100000;
QStringRef localName(const QStringRef &name);

// Shared by the readers of the model: the attribute by its plain name, numbers as 0 when absent.
namespace OfdXml {

// The reader of one XML part: its bytes checked against the XML bounds, namespaces not
// processed, and the part's budget, which the readers take their records from.
class Reader : public Xlsx::BoundedXmlReader
{
public:
    Reader(const QByteArray &data, qint64 maxRecords);
    // Takes from the part's budget; past it the reader stops with an error naming the limit.
    bool take(qint64 records, qint64 characters = 0, qint64 values = 0);
    // Stops the reader with an error naming a limit the part passed.
    void refuse(const QString &limit);
    // The limit the part passed, empty when it kept them all.
    QString limitPassed() const;

private:
    OfdBudget m_budget;
    QString m_limit;
};

// One XML part of an unpacked package, read whole, at most OfdLimits::maxPartSize bytes: a larger
// part reads as an error naming the limit.
class Part
{
public:
    explicit Part(const QString &path, qint64 maxRecords = OfdLimits::maxRecords);
    ~Part();
    // False for a part that does not exist or cannot be opened.
    bool opened() const { return m_opened; }
    QString openError() const { return m_openError; }
    Reader &reader() { return *m_reader; }
    // Logs the limit the part passed, if it passed one, with the part's path.
    void finish();

private:
    QString m_path;
    bool m_opened = false;
    QString m_openError;
    std::unique_ptr<Reader> m_reader;
};

bool isStart(const QXmlStreamReader &reader, const char *name);
bool isEnd(const QXmlStreamReader &reader, const char *name);
QString attribute(const QXmlStreamReader &reader, const char *name);
bool hasAttribute(const QXmlStreamReader &reader, const char *name);
int intAttribute(const QXmlStreamReader &reader, const char *name);
double doubleAttribute(const QXmlStreamReader &reader, const char *name);
bool boolAttribute(const QXmlStreamReader &reader, const char *name);
int toInt(const QString &text);
// Reads the text of the current element; with child elements the reader stops with an error.
QString elementText(QXmlStreamReader &reader);
// Skips the current element with all its content.
void skip(QXmlStreamReader &reader);
// Reads on to the next start element anywhere in the file; false at its end or at an error.
bool nextStart(QXmlStreamReader &reader);
// Reads on to the next start element below the current one; false at its end element (named
// name) or at the end of the input.
bool nextChildStart(QXmlStreamReader &reader, const char *name);
} // namespace OfdXml
