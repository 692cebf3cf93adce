#pragma once

#include "ofdpage.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <memory>

class OfdDocument;
namespace vorn {
class RunFolder;
}

struct OfdStampAnnot
{
    int id = 0;
    int pageRef = 0;
    QRectF boundary;
};

struct OfdSignature
{
    int id = 0;
    QString type;
    QString filePath;
    QString providerName;
    QString signatureMethod;
    QString signatureDateTime;
    QString signedValue;
    QString signedValuePath;
    QList<OfdStampAnnot> stamps;
};

// The state of one search for a seal package inside signature data: ranges searched already are
// not searched again, nesting stops at a fixed depth and the nested ranges together are bounded,
// so crafted data cannot hang the viewer.
struct OfdSealSearch
{
    static constexpr int maxDepth = 32;
    static constexpr qint64 maxWork = 256LL << 20; // bytes looked at below the whole value
    QSet<QPair<int, int>> searched;
    qint64 work = 0;
};

// The viewer's reader of one OFD package: unpacks it into a folder of its own (under the user's
// private "ofd_cache", held while the reader lives and removed with it), reads OFD.xml, every document it
// names and their signatures, whose seal pictures the viewer lays over the signed pages. Signatures
// are shown, never verified.
class OfdFile : public QObject
{
    Q_OBJECT
public:
    explicit OfdFile(QObject *parent = nullptr);
    ~OfdFile() override;

    // True also when no document could be loaded; errorString tells why it failed.
    bool open(const QString &path);
    QString errorString() const { return m_errorString; }
    // Signatures read per document: a document from outside may list any number.
    static constexpr int maxSignatures = 1000;

    // The documents that could be loaded, in the package's order.
    int documentCount() const { return m_documents.size(); }
    OfdDocument *document(int index) const;
    // The signatures of the first document, or of the one of that index.
    QList<OfdSignature *> signatures() const { return signatures(0); }
    QList<OfdSignature *> signatures(int document) const { return m_signatures.value(document); }

    QString filePath() const { return m_filePath; }
    QString tempDir() const { return m_tempDir; }
    QString version() const { return m_version; }
    QString docType() const { return m_docType; }
    QString docId() const { return m_docId; }
    QString title() const { return m_title; }
    QString author() const { return m_author; }
    QString creationDate() const { return m_creationDate; }
    QString modDate() const { return m_modDate; }
    QString creator() const { return m_creator; }
    // The last document body's locations.
    QString docRoot() const { return m_docRoot; }
    QString signaturesLoc() const { return m_signaturesLoc; }

    // The stamp picture of one signature value, size in pixels; null when none can be made.
    static QPixmap loadSealImage(const QString &signedValuePath, const QSizeF &size);
    // The seal's own package inside signature data; empty when there is none.
    static QByteArray findSealPackage(const QByteArray &bytes, int start, int length);
    static QByteArray findSealPackage(const QByteArray &bytes, int start, int length, OfdSealSearch &search,
                                      int depth = 0);
    static QPixmap renderSealPackage(const QByteArray &package, const QSizeF &size);

    // The parent of every folder the viewer unpacks into; empty when it cannot be had safely.
    static QString cacheDir();

private:
    bool unzipPackage(const QString &path);
    bool parseOfdXml();
    // Reads the signatures of the document, each signature file once.
    bool parseSignatures(const QString &path, const OfdDocument *document, QList<OfdSignature *> *signatures);
    bool parseSignature(const QString &path, int id, const QString &type, QList<OfdSignature *> *signatures);
    QString joined(const QString &folder, const QString &location) const;
    void clear();

    QString m_filePath;
    QString m_tempDir;
    std::unique_ptr<vorn::RunFolder> m_unpacked;
    QString m_version;
    QString m_docType;
    QString m_docId;
    QString m_title;
    QString m_author;
    QString m_creationDate;
    QString m_modDate;
    QString m_creator;
    QString m_docRoot;
    QString m_signaturesLoc;
    QString m_errorString;
    // Each document body's root and signature list, in the package's order.
    QList<QPair<QString, QString>> m_bodies;
    QList<OfdDocument *> m_documents;
    QList<QList<OfdSignature *>> m_signatures; // by document
    QSet<QString> m_documentFiles;  // the Document.xml files read
    OfdResourceFiles m_partsRead; // of the package: resources and signatures

};
