/*
 * Finds the SVG bytes for a picture item, checks them and paints them. Bytes arrive through
 * setImage() or setResourcePath(), or at render time through updateItemSize(), which asks the data
 * manager. They share m_image and m_imageSet: the flag records that bytes were given, even empty
 * ones, and ends both the size updates and the design placeholder.
 */
#include "svgitem.h"

#include "datasourcemanager.h"
#include "designelementsfactory.h"
#include "imageitemeditor.h"
#include "pictureitems.h"
#include "tabulonconstants.h"

#include <QFile>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QSvgRenderer>

namespace Tabulon {

namespace {

// The constant exists for its initializer, which registers the creator during static
// initialization.
const bool svgItemRegistered = DesignElementsFactory::instance().registerCreator(
    QString::fromLatin1(TypeKey::SVGItem), {QObject::tr("SVG Item"), QStringLiteral("Item")},
    [](QObject *owner, BaseDesignIntf *parent) -> BaseDesignIntf * {
        return new SVGItem(owner, parent);
    });

} // namespace

SVGItem::SVGItem(QObject *owner, QGraphicsItem *parent)
    : ItemDesignIntf(QString::fromLatin1(TypeKey::SVGItem), owner, parent)
{
}

BaseDesignIntf *SVGItem::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new SVGItem(owner, parent);
}

// Tells no listener, unlike setImage(), which goes through assignProperty().
void SVGItem::takeBytes(const QByteArray &bytes)
{
    m_image = bytes;
    m_imageSet = true;
}

// The first source that is set wins: held bytes, then data field, then resource path, then
// variable. A field that yields nothing does not fall through to the path.
void SVGItem::updateItemSize(DataSourceManager *dataManager, RenderPass pass, int)
{
    if (!dataManager)
        return;
    if (!m_image.isEmpty()) {
        // Bytes already given (the template's, a file loaded at once) are kept.
    } else if (!m_datasource.isEmpty() && !m_field.isEmpty()) {
        // An unknown data source leaves m_imageSet as it was; a found one sets it even when the
        // value converts to empty bytes.
        if (IDataSource *source = dataManager->dataSource(m_datasource))
            takeBytes(source->data(m_field).toByteArray());
    } else if (!m_resourcePath.isEmpty()) {
        // The expanded path replaces the written one directly in the member, without the setter's
        // load and notification.
        m_resourcePath = expandPicturePath(this, m_resourcePath, pass, dataManager);
        takeBytes(pictureFileBytes(m_resourcePath));
    } else if (!m_variable.isEmpty()) {
        const QVariant value = dataManager->variable(m_variable);
        // A string is taken as a file path and a byte array as the SVG itself; other types are
        // ignored.
        if (value.userType() == QMetaType::QString)
            takeBytes(pictureFileBytes(value.toString()));
        else if (value.userType() == QMetaType::QByteArray)
            takeBytes(value.toByteArray());
    }
    // Kept bytes are checked too, and a refusal is reported without stopping the render.
    const QString refused = svgRefusal(m_image);
    if (!refused.isEmpty())
        dataManager->putError(tr("The SVG picture of \"%1\" is not drawn: %2").arg(objectName(), refused));
}

void SVGItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->save();
    painter->setOpacity(pictureOpacity(this));
    if (!m_imageSet && itemMode() == DesignMode) {
        drawPicturePlaceholder(painter, rect(), pictureSourceLabel(m_datasource, m_field, tr("SVG Image")));
    } else if (const std::unique_ptr<QSvgRenderer> renderer = svgRenderer(m_image)) {
        renderer->render(painter, option->exposedRect.toAlignedRect());
    }
    // The base paints before restore(), so it starts with the picture's opacity.
    ItemDesignIntf::paint(painter, option, widget);
    painter->restore();
}

void SVGItem::setImage(const QByteArray &value)
{
    m_imageSet = true;
    assignProperty(m_image, value, "image");
}

void SVGItem::setResourcePath(const QString &path)
{
    if (m_resourcePath == path)
        return;
    const QString old = m_resourcePath;
    m_resourcePath = path;
    bool opened = false;
    // If opened stays false, the earlier bytes remain although the path has changed.
    const QByteArray bytes = pictureFileBytes(path, &opened);
    if (opened)
        takeBytes(bytes);
    update();
    notifyPropertyChanged(QStringLiteral("resourcePath"), old, path);
}

void SVGItem::setVariable(const QString &value)
{
    assignProperty(m_variable, value, "variable");
}

QString SVGItem::fileFilter() const
{
    return tr("SVG (*.svg)");
}

QWidget *SVGItem::createEditorWidget()
{
    auto *editor = new ImageItemEditor(this);
    // Qt deletes the editor once it closes, so callers must not use the pointer afterwards.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    return editor;
}

void SVGItem::addContextMenuActions(QMenu *menu)
{
    addPictureMenuActions(menu, isWatermark());
}

void SVGItem::handleContextMenuAction(QAction *action)
{
    handlePictureMenuAction(this, action);
    ItemDesignIntf::handleContextMenuAction(action);
}

} // namespace Tabulon
