#pragma once

#include "ofdpage.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QZipWriter;

namespace vorn {
class RunFolder;
}

// OFD files for the rest of the workstation. An instance opens one package and answers how many
// documents it holds and how many pages each has (the quality check's entry import). The static
// operations write images as OFD files: merged as they are, or converted with or without an OCR
// text layer. Packages come from outside: unpacking is bounded and writes nothing outside its folder.
class OFDHelper : public QObject
{
    Q_OBJECT

public:
    explicit OFDHelper(const QString &ofdPath, QObject *parent = nullptr);
    ~OFDHelper() override;

    // Unpacks the package (the stored one when path is empty) and reads its document list.
    void load(const QString &path = QString());
    int documentCount() const;
    // -1 when n names no document.
    int pageCount(int n);

    // One page per image, the images stored unchanged once each page is judged by decoding it;
    // false with lastError (and failure, when given) on failure, and then no output file (unless
    // packaging itself failed). A page that cannot be read is named ("第3页无法读取：…").
    static bool mergeImagesToOfd(const QStringList &images, const QString &ofdPath, QString *failure = nullptr);
    // One page per image at the image's size, the image stretched over it; failure as the merge's.
    static bool imagesToOfd(const QStringList &images, const QString &ofdPath, QString *failure = nullptr);
    // The same, with the recognised text lines laid invisibly over each picture.
    static bool imagesToDoubleLayerOfd(const QStringList &images, const QString &ofdPath, QString *failure = nullptr);

    // The error text of the last merge that failed on the calling thread: each thread has its own,
    // so that merges failing side by side on two threads each report their own error.
    static thread_local QString lastError;

    static float pixelToMm(int pixels, int dpi);
    // Adds every file below folder under its path relative to root; false when one was left out.
    static bool addFolderToZip(QZipWriter &zip, const QString &root, const QString &folder);

private:
    bool unzip(const QString &archivePath, const QString &targetFolder);
    void readDocRoots(const QString &folder);
    void loadDocument(int n);
    void loadResources(int n, const QStringList &locations, const QString &documentFolder);

    QString ofdPath;
    QStringList docRoots;
    QMap<int, QStringList> documentPages;
    QMap<int, QMap<QString, QStringList>> documentImages;
    QMap<int, QMap<QString, QString>> documentTemplatePages;
    // The documents read, by path, each read once however often the package names it, and the
    // resource files they read, within the bounds of one package.
    QHash<QString, int> documentsRead;
    OfdResourceFiles partsRead;
    QString unpackedFolder;
    std::unique_ptr<vorn::RunFolder> unpacked;
};
