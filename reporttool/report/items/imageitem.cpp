#include "imageitem.h"

#include "datasourcemanager.h"
#include "designelementsfactory.h"
#include "imageitemeditor.h"
#include "pictureitems.h"
#include "tabulonconstants.h"

#include <QBuffer>
#include <QPainter>

namespace Tabulon {

namespace {

const bool imageItemRegistered = DesignElementsFactory::instance().registerCreator(
    QString::fromLatin1(TypeKey::ImageItem), {QObject::tr("Image Item"), QStringLiteral("Item")},
    [](QObject *owner, BaseDesignIntf *parent) -> BaseDesignIntf * {
        return new ImageItem(owner, parent);
    });

using Placement = ImageItem::Placement;

// The part of a picture cut to the rectangle, and where it goes, when the picture is centred.
Placement centred(const QRectF &r, const QSize &picture)
{
    const qreal dw = r.width() - picture.width();
    const qreal dh = r.height() - picture.height();
    Placement place{r.topLeft(), QRect(QPoint(0, 0), picture)};
    if (dw >= 0 && dh >= 0) {
        place.at += QPointF(dw * 0.5, dh * 0.5);
        return place;
    }
    qreal sx = 0, sy = 0, sw = picture.width(), sh = picture.height();
    if (dw > 0)
        place.at.rx() += dw * 0.5;
    else {
        sx = std::abs(dw * 0.5);
        sw = r.width();
    }
    if (dh > 0)
        place.at.ry() += dh * 0.5;
    else {
        sy = std::abs(dh * 0.5);
        sh = r.height();
    }
    place.source = QRect(int(sx), int(sy), int(sw), int(sh));
    return place;
}

} // namespace

ImageItem::ImageItem(QObject *owner, QGraphicsItem *parent)
    : ItemDesignIntf(QString::fromLatin1(TypeKey::ImageItem), owner, parent)
{
}

BaseDesignIntf *ImageItem::createInstance(QObject *owner, QGraphicsItem *parent)
{
    auto *item = new ImageItem(owner, parent);
    item->setExternalPainter(m_externalPainter);
    return item;
}

// ---- picture sources ----

QImage ImageItem::effectiveImage() const
{
    return m_image.isNull() ? sharedPictureFile(m_resourcePath) : m_image;
}

void ImageItem::loadImageFromVariant(const QVariant &value, QString *refused)
{
    if (!value.isValid())
        return;
    if (value.userType() == QMetaType::QImage) {
        setImage(value.value<QImage>());
        return;
    }
    QByteArray data = value.toByteArray();
    if (m_format == Hex)
        data = QByteArray::fromHex(data);
    else if (m_format == Base64)
        data = QByteArray::fromBase64(data);
    setImage(sharedPicture(data, QByteArray(), refused));
}

void ImageItem::loadFromRow(DataSourceManager *dataManager, RenderPass pass)
{
    QString refused;
    if (!m_datasource.isEmpty() && !m_field.isEmpty()) {
        if (IDataSource *source = dataManager->dataSource(m_datasource))
            loadImageFromVariant(source->data(m_field), &refused);
    } else if (!m_resourcePath.isEmpty()) {
        const QString path = expandPicturePath(this, m_resourcePath, pass, dataManager);
        m_resourcePath = path;
        setImage(sharedPictureFile(path, &refused));
    } else if (!m_variable.isEmpty()) {
        const QVariant value = dataManager->variable(m_variable);
        if (value.userType() == QMetaType::QString)
            setImage(sharedPictureFile(value.toString(), &refused));
        else if (value.userType() == QMetaType::QImage)
            loadImageFromVariant(value);
    }
    if (!refused.isEmpty())
        dataManager->putError(tr("The picture of \"%1\" is not drawn: %2").arg(objectName(), refused));
}

void ImageItem::updateItemSize(DataSourceManager *dataManager, RenderPass pass, int maxHeight)
{
    if (m_image.isNull() && dataManager)
        loadFromRow(dataManager, pass);
    if (m_autoSize) {
        setWidth(m_image.width());
        setHeight(m_image.height());
    }
    ItemDesignIntf::updateItemSize(dataManager, pass, maxHeight);
}

bool ImageItem::isNeedUpdateSize(RenderPass) const
{
    return m_image.isNull() || m_autoSize;
}

qreal ImageItem::minimumHeight() const
{
    return m_autoSize && !m_image.isNull() ? m_image.height() : 0;
}

bool ImageItem::isEmpty() const
{
    return effectiveImage().isNull();
}

bool ImageItem::drawsDesignFrame() const
{
    return m_image.isNull();
}

// ---- painting ----

QString ImageItem::placeholderText() const
{
    return pictureSourceLabel(m_datasource, m_field, m_useExternalPainter ? tr("Ext.") : tr("Image"));
}

void ImageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->save();
    painter->setOpacity(pictureOpacity(this));
    const QRectF r = rect();
    QImage picture = effectiveImage();
    if (m_scale && !picture.isNull())
        picture = picture.scaled(int(r.width()), int(r.height()),
                                 m_keepAspectRatio ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    const Placement place = placement(picture.size());
    if (picture.isNull() && itemMode() == DesignMode) {
        drawPicturePlaceholder(painter, r, placeholderText());
    } else if (m_externalPainter && m_useExternalPainter) {
        m_externalPainter->paintExternally(sourceName(), painter, option);
    } else if (!picture.isNull()) {
        painter->drawImage(place.at, picture, place.source);
    }
    ItemDesignIntf::paint(painter, option, widget);
    painter->restore();
}

QSize ImageItem::paintedSize(const QSize &picture) const
{
    if (picture.isEmpty() || !m_scale)
        return picture;
    const QSize room(int(rect().width()), int(rect().height()));
    if (room.isEmpty())
        return QSize(0, 0);
    QSize scaled = picture.scaled(room, m_keepAspectRatio ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
    return QSize(std::max(scaled.width(), 1), std::max(scaled.height(), 1));
}

ImageItem::Placement ImageItem::placement(const QSize &painted) const
{
    const QRectF r = rect();
    return m_center ? centred(r, painted) : Placement{r.topLeft(), QRect(QPoint(0, 0), painted)};
}

// ---- editing ----

QByteArray ImageItem::imageAsByteArray() const
{
    QByteArray data;
    if (m_image.isNull())
        return data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    m_image.save(&buffer, "PNG");
    return data;
}

void ImageItem::setImageAsByteArray(QByteArray data)
{
    setImage(sharedPicture(data));
}

QString ImageItem::fileFilter() const
{
    return tr("Images (*.gif *.icns *.ico *.jpeg *.tga *.tiff *.wbmp *.webp *.png *.jpg *.bmp);;All(*.*)");
}

QWidget *ImageItem::createEditorWidget()
{
    auto *editor = new ImageItemEditor(this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    return editor;
}

void ImageItem::addContextMenuActions(QMenu *menu)
{
    addPictureMenuActions(menu, isWatermark());
}

void ImageItem::handleContextMenuAction(QAction *action)
{
    handlePictureMenuAction(this, action);
    ItemDesignIntf::handleContextMenuAction(action);
}

// ---- properties ----


void ImageItem::setImage(const QImage &value)
{
    if (m_image == value)
        return;
    const QImage old = m_image;
    m_image = value;
    if (m_autoSize) {
        setWidth(m_image.width());
        setHeight(m_image.height());
    }
    update();
    notifyPropertyChanged(QStringLiteral("image"), old, value);
}

void ImageItem::setAutoSize(bool value)
{
    if (m_autoSize == value)
        return;
    m_autoSize = value;
    if (m_autoSize && !m_image.isNull()) {
        const QImage picture = effectiveImage();
        setWidth(picture.width());
        setHeight(picture.height());
        setResizeFlags(Fixed);
    } else {
        setResizeFlags(AllDirections);
    }
    update();
    notifyPropertyChanged(QStringLiteral("autoSize"), !value, value);
}

void ImageItem::setDatasource(const QString &value) { assignProperty(m_datasource, value, "datasource"); }
void ImageItem::setField(const QString &value) { assignProperty(m_field, value, "field"); }
void ImageItem::setFormat(Format value) { assignProperty(m_format, value, "format"); }
void ImageItem::setScale(bool value) { assignProperty(m_scale, value, "scale"); }
void ImageItem::setKeepAspectRatio(bool value) { assignProperty(m_keepAspectRatio, value, "keepAspectRatio"); }
void ImageItem::setCenter(bool value) { assignProperty(m_center, value, "center"); }
void ImageItem::setResourcePath(const QString &path) { assignProperty(m_resourcePath, path, "resourcePath"); }
void ImageItem::setVariable(const QString &value) { assignProperty(m_variable, value, "variable"); }
void ImageItem::setUseExternalPainter(bool value) { assignProperty(m_useExternalPainter, value, "useExternalPainter"); }

} // namespace Tabulon
