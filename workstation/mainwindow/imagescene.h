#pragma once

#include "pagefile.h"
#include "pdfpagereader.h"

#include <QCache>
#include <QGraphicsTextItem>
#include <QList>
#include <QObject>

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QGraphicsScene;

// The page-number item of the image view: a text the operator may edit in place by a double click.
// Return ends the edit; a right click elsewhere while editing puts the text back as it was.
class EditTextItem : public QGraphicsTextItem
{
    Q_OBJECT
public:
    explicit EditTextItem(QGraphicsItem *parent = nullptr);

signals:
    void EditStatus(bool editing);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QString m_rememberedText;
};

// What the image view shows besides the main window's current image and matrix: the scene's fixed
// items, the pages of the current multi-page file or the open PDF, and the scales and resolution of
// the page on screen. One lives as a child of the main window, made with the scene.
class PageDisplay : public QObject
{
    Q_OBJECT
public:
    explicit PageDisplay(QObject *window);
    // The display of a main window (made by its initScene).
    static PageDisplay *of(const QObject *window);

    // Makes the page picture, margin rectangle, page-number item and the four corners in scene.
    void makeSceneItems(QGraphicsScene *scene, QGraphicsRectItem **marginRect,
                        QGraphicsTextItem **pageNoItem);

    QGraphicsPixmapItem *pagePicture = nullptr;
    QList<QGraphicsRectItem *> corners;

    // Kind of the current file (WorkspaceFiles::FileFormat).
    int fileFormat = -1;
    // The multi-page image file shown (empty for any other file). Its pages are decoded when they
    // are shown; the ones seen last stay decoded within a budget of bytes (by default 128 MB), so a
    // file of hundreds of scans is not held whole.
    void showImagePages(const QString &path);
    // A copy of the page at index, empty when it cannot be decoded (and then imagePageReason says
    // why, for the operator).
    cv::Mat imagePage(int index);
    QString imagePageReason() const;
    void setKeptPageBytes(qint64 bytes);
    qint64 keptPageBytes() const;
    vorn::PdfPageReader pdf;
    // Every page of the open PDF is drawn at this resolution, so all its pages share one scale.
    static constexpr int pdfDpi = 300;
    QImage pdfPage(int index);

    double horizontalScale = 1.0;
    double verticalScale = 1.0;
    float xResolution = 0;
    float yResolution = 0;
    int imageType = 0;

private:
    QString m_imagePagesPath;
    std::unique_ptr<PageFile> m_pages;
    QString m_pageError;
    QCache<int, cv::Mat> m_keptPages; // costed in kilobytes
};
