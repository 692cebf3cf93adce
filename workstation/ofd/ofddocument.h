#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVector>

#include "ofdpage.h"

class QXmlStreamReader;
namespace OfdXml {
class Reader;
}

struct OfdFont
{
    int id = 0;
    QString fontName;
    QString familyName;
    QString fontFile;
    QString charset = QStringLiteral("unicode");
    bool serif = false;
    bool bold = false;
    bool italic = false;
    bool fixedWidth = false;
};

struct OfdColorSpace
{
    int id = 0;
    QString type;
};

struct OfdMultiMedia
{
    int id = 0;
    QString type;
    QString mediaFile;
    QString format;
    int width = 0;
    int height = 0;
};

// One set of resources (all PublicRes or all DocumentRes files of a document); owns its records.
class OfdResources : public QObject
{
    Q_OBJECT
public:
    // packageRoot: the folder the package was unpacked into; font and media files outside it
    // count as missing.
    explicit OfdResources(QObject *parent = nullptr, const QString &packageRoot = QString());
    ~OfdResources() override;

    void setPackageRoot(const QString &root) { m_packageRoot = root; }
    // Reads one resource file into the maps (they accumulate); false when it cannot be opened.
    bool load(const QString &resourceFilePath);

    OfdFont *font(int id) const { return m_fonts.value(id); }
    OfdMultiMedia *multiMedia(int id) const { return m_multiMedias.value(id); }
    OfdColorSpace *colorSpace(int id) const { return m_colorSpaces.value(id); }
    QMap<int, OfdFont *> fonts() const { return m_fonts; }

private:
    QString resourceFile(const QString &folder, const QString &name) const;

    QMap<int, OfdFont *> m_fonts;
    QMap<int, OfdColorSpace *> m_colorSpaces;
    QMap<int, OfdMultiMedia *> m_multiMedias;
    QString m_packageRoot;
};

// One document of a package, read from its Document.xml: page area, pages, template pages and the
// two resource sets. Built once and then only read; it owns every page and record. Pages and
// template pages are listed when the document is read and each is read when first asked for, so
// a package of hundreds of thousands of pages opens at once.
class OfdDocument : public QObject
{
    Q_OBJECT
public:
    explicit OfdDocument(QObject *parent = nullptr);
    ~OfdDocument() override;

    // packageRoot is the folder the package was unpacked into (the folder of Document.xml when
    // empty): references that lead out of it count as missing. The resource files are read within
    // the package's files when given (else the document's own). False when the file cannot be opened.
    bool load(const QString &documentXmlPath, const QString &packageRoot = QString(), OfdResourceFiles *files = nullptr);

    OfdPage *page(int index) const;
    // The pages whose content file is in the package.
    int pageCount() const { return m_pages.size(); }
    QRectF physicalBox() const { return m_physicalBox; }
    QRectF printableBox() const { return m_printableBox; }
    int maxUnitId() const { return m_maxUnitId; }
    OfdResources *publicRes() const { return m_publicRes; }
    OfdResources *documentRes() const { return m_documentRes; }
    OfdPage *templatePage(int id) const;
    QString docDir() const { return m_docDir; }

private:
    void readCommonData(OfdXml::Reader &reader);
    void readPageArea(QXmlStreamReader &reader);
    void readResource(QXmlStreamReader &reader, OfdResources *resources, const char *label);
    void readTemplatePage(OfdXml::Reader &reader);
    void readPages(OfdXml::Reader &reader);
    // A page listed in Document.xml, read on first use.
    struct Listed
    {
        int id = 0;
        QString path;
        OfdPage *page = nullptr;
        bool read = false;
    };
    // The content file of baseLoc when it is in the package, else empty.
    QString contentFile(const QString &baseLoc);
    OfdPage *pageOf(Listed &listed) const;
    QString joined(const QString &location) const;

    int m_maxUnitId = 0;
    QRectF m_physicalBox;
    QRectF m_printableBox;
    mutable QVector<Listed> m_pages;
    mutable QMap<int, Listed> m_templatePages;
    QHash<QString, bool> m_contentFiles; // while listing: whether each named file is there
    OfdResourceFiles m_ownFiles;
    OfdResourceFiles *m_resourceFiles = &m_ownFiles;
    OfdResources *m_publicRes;
    OfdResources *m_documentRes;
    QString m_docDir;
    QString m_packageRoot;
};
