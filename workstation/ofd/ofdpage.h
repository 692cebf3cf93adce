#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringRef>

class QXmlStreamReader;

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
    static OfdLayer *parseLayer(QObject *parent, QXmlStreamReader &reader);
    static OfdTextObject *parseTextObject(QXmlStreamReader &reader);
    static OfdImageObject *parseImageObject(QXmlStreamReader &reader);
    static OfdPathObject *parsePathObject(QXmlStreamReader &reader);
    static void parseTextCode(QXmlStreamReader &reader, OfdTextObject *object);
    static void parseCGTransform(QXmlStreamReader &reader, OfdTextObject *object);
    static void parseClips(QXmlStreamReader &reader, OfdTextObject *object);
    static QRectF parseClipArea(QXmlStreamReader &reader);

private:
    void readPhysicalBox(QXmlStreamReader &reader);
    void readArea(QXmlStreamReader &reader);
    void readContent(QXmlStreamReader &reader);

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
