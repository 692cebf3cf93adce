#pragma once

#include "editableimageitem.h"
#include "itemdesignintf.h"
#include "reporthelpers.h"

#include <QImage>

namespace Tabulon {

// The report's raster picture: stored with the template, or taken at render time from a data
// field (bytes, hexadecimal or Base64 text, or an image value), from a file or resource path that
// may refer to variables and fields, or from a variable holding a path or an image. It scales,
// centres or crops the picture, can take its size, and can leave the drawing to the host.
class ImageItem : public ItemDesignIntf, public IPainterProxy, public IEditableImageItem
{
    Q_OBJECT
    Q_INTERFACES(Tabulon::IPainterProxy Tabulon::IEditableImageItem)
    Q_PROPERTY(QImage image READ image WRITE setImage)
    Q_PROPERTY(int opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(QString datasource READ datasource WRITE setDatasource)
    Q_PROPERTY(QString field READ field WRITE setField)
    Q_PROPERTY(Format format READ format WRITE setFormat)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(bool scale READ scale WRITE setScale)
    Q_PROPERTY(bool keepAspectRatio READ keepAspectRatio WRITE setKeepAspectRatio)
    Q_PROPERTY(bool center READ center WRITE setCenter)
    Q_PROPERTY(QString resourcePath READ resourcePath WRITE setResourcePath)
    Q_PROPERTY(QString variable READ variable WRITE setVariable)
    Q_PROPERTY(bool watermark READ isWatermark WRITE setWatermark)
    Q_PROPERTY(bool useExternalPainter READ useExternalPainter WRITE setUseExternalPainter)

public:
    enum Format { Binary = 0, Hex = 1, Base64 = 2 };
    Q_ENUM(Format)

    ImageItem(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);

    // ---- overrides of the object base ----
    void updateItemSize(DataSourceManager *dataManager, RenderPass pass = FirstPass,
                        int maxHeight = 0) override;
    bool isNeedUpdateSize(RenderPass pass) const override;
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    qreal minimumHeight() const override;
    bool isEmpty() const override;
    QWidget *createEditorWidget() override;
    bool drawsDesignFrame() const override;
    void addContextMenuActions(QMenu *menu) override;
    void handleContextMenuAction(QAction *action) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // ---- IPainterProxy ----
    void setExternalPainter(IExternalPainter *painter) override { m_externalPainter = painter; }

    // ---- IEditableImageItem ----
    QByteArray imageAsByteArray() const override;
    void setImageAsByteArray(QByteArray data) override;
    QString resourcePath() const override { return m_resourcePath; }
    void setResourcePath(const QString &path) override;
    QString fileFilter() const override;

    // The stored picture, else the one the resource path names, else a null image.
    QImage effectiveImage() const;
    // Sets the picture from a field or variable value: an image as it is, other values as file
    // data encoded by format.
    void loadImageFromVariant(const QVariant &value, QString *refused = nullptr);

    // The size paint() draws a picture of the given size at: scaled into the item where it
    // scales, as QImage::scaled scales it; empty when nothing is drawn.
    QSize paintedSize(const QSize &picture) const;
    // Where paint() draws a picture of its painted size: the part of it drawn (all of it unless
    // it is centred in a smaller item) and the point where that part's corner goes.
    struct Placement
    {
        QPointF at;
        QRect source;
    };
    Placement placement(const QSize &painted) const;

    // ---- properties ----
    QImage image() const { return m_image; }
    void setImage(const QImage &value);
    QString datasource() const { return m_datasource; }
    void setDatasource(const QString &value);
    QString field() const { return m_field; }
    void setField(const QString &value);
    Format format() const { return m_format; }
    void setFormat(Format value);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool value);
    bool scale() const { return m_scale; }
    void setScale(bool value);
    bool keepAspectRatio() const { return m_keepAspectRatio; }
    void setKeepAspectRatio(bool value);
    bool center() const { return m_center; }
    void setCenter(bool value);
    QString variable() const { return m_variable; }
    void setVariable(const QString &value);
    bool useExternalPainter() const { return m_useExternalPainter; }
    void setUseExternalPainter(bool value);

private:
    void loadFromRow(DataSourceManager *dataManager, RenderPass pass);
    QString placeholderText() const;

    IExternalPainter *m_externalPainter = nullptr; // the engine's, not owned
    QImage m_image;
    QString m_datasource;
    QString m_field;
    Format m_format = Binary;
    bool m_autoSize = false;
    bool m_scale = true;
    bool m_keepAspectRatio = true;
    bool m_center = true;
    QString m_resourcePath;
    QString m_variable;
    bool m_useExternalPainter = false;
};

} // namespace Tabulon
