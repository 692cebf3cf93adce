/*
 * Provides the property rows and cell editors for pictures, one pair holding a decoded QImage and
 * the other the raw bytes of an SVG. Both rows are registered with the factory while static
 * objects are initialised. A row creates its editor, fills it from value() and, on commit, passes
 * the editor's picture to the model and then writes value() to the report object. The editor keeps
 * its own copy in between, and its buttons signal editingFinished() after each click.
 */
#include "imagepropitems.h"

#include "basicpropitems.h"
#include "pictureitems.h"
#include "propertyitemsfactory.h"
#include "tabulondialogs.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSvgRenderer>

namespace Tabulon {

namespace {
// The constant is there for its initialiser, which registers the row type before any code asks the
// factory for it.
const bool registeredImage = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("QImage"), QString()}, createPropItem<ImagePropItem>, QObject::tr("QImage"));
const bool registeredSvg = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("image"), QStringLiteral("Tabulon::SVGItem")}, createPropItem<SvgPropItem>,
    QObject::tr("image"));

QString pictureText(bool empty)
{
    return empty ? QString() : QObject::tr("image");
}

// A small picture of the SVG for the value cell: its own size, shrunk to fit 64 x 64.
QPixmap svgThumbnail(const QByteArray &bytes)
{
    // For example, a 200 x 100 drawing becomes 64 x 32, while a 40 x 20 one keeps its size. A
    // drawing without a usable default size gets 16 x 16, and bytes that give no renderer yield a
    // null pixmap.
    const std::unique_ptr<QSvgRenderer> renderer = svgRenderer(bytes);
    if (!renderer)
        return QPixmap();
    QSize size = renderer->defaultSize();
    if (size.isEmpty())
        size = QSize(16, 16);
    if (size.width() > 64 || size.height() > 64)
        size.scale(64, 64, Qt::KeepAspectRatio);
    QPixmap pixmap(size);
    // A new pixmap has undefined contents, so it is cleared before the drawing goes on top.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer->render(&painter);
    return pixmap;
}

} // namespace

PictureEditor::PictureEditor(QWidget *parent) : QWidget(parent)
{
    auto *load = new QPushButton(QIcon(QStringLiteral(":items/ImageItem")), QString(), this);
    auto *clear = new QPushButton(QIcon(QStringLiteral(":items/clear.png")), QString(), this);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(1, 0, 1, 1);
    layout->addWidget(load);
    layout->addWidget(clear);
    // Focus given to the cell editor lands on the load button, and the filled background hides the
    // cell painted beneath.
    setFocusProxy(load);
    setAutoFillBackground(true);
    // The slots are pure virtual here; the connection still reaches the subclass's override.
    connect(load, &QPushButton::clicked, this, &PictureEditor::slotButtonClicked);
    connect(clear, &QPushButton::clicked, this, &PictureEditor::slotClearButtonClicked);
}

// Cancelling keeps the picture but still signals the end of editing, so the cell is committed with
// what it had.
void ImageEditor::slotButtonClicked()
{
    const QString path = Dialogs::getOpenFileName(this, QString());
    if (!path.isEmpty())
        m_image = sharedPictureFile(path);
    emit editingFinished();
}

void ImageEditor::slotClearButtonClicked()
{
    m_image = QImage();
    emit editingFinished();
}

QString ImagePropItem::displayValue() const
{
    return pictureText(value().value<QImage>().isNull());
}

QIcon ImagePropItem::valueIcon() const
{
    return QIcon(QPixmap::fromImage(value().value<QImage>()));
}

QWidget *ImagePropItem::createEditor(QWidget *parent) const
{
    return new ImageEditor(parent);
}

// The cast is not checked: the editor has to be one made by createEditor() of this class.
void ImagePropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<ImageEditor *>(editor)->setImage(value().value<QImage>());
}

void ImagePropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    // The object receives value() as it stands after the model call, not the editor's image
    // directly, so the order of these two steps matters.
    model->setData(index, qobject_cast<ImageEditor *>(editor)->image());
    if (object())
        object()->setProperty(name().toLatin1(), value());
}

void SvgEditor::slotButtonClicked()
{
    const QString path = Dialogs::getOpenFileName(this, tr("Select image file"), QString(),
                                                  QStringLiteral("SVG (*.svg)"));
    bool opened = false;
    // The path goes on even when the dialog was cancelled; the opened flag alone decides whether
    // the stored bytes are replaced.
    const QByteArray bytes = pictureFileBytes(path, &opened);
    if (opened)
        m_image = bytes;
    emit editingFinished();
}

void SvgEditor::slotClearButtonClicked()
{
    m_image.clear();
    emit editingFinished();
}

QString SvgPropItem::displayValue() const
{
    return pictureText(value().toByteArray().isEmpty());
}

QIcon SvgPropItem::valueIcon() const
{
    return QIcon(svgThumbnail(value().toByteArray()));
}

QWidget *SvgPropItem::createEditor(QWidget *parent) const
{
    return new SvgEditor(parent);
}

void SvgPropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<SvgEditor *>(editor)->setImage(value().toByteArray());
}

void SvgPropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    model->setData(index, qobject_cast<SvgEditor *>(editor)->image());
    // As with image rows, value() is read after the model call; here setValueToObject() does the
    // writing instead of a direct setProperty().
    setValueToObject(name(), value());
}

} // namespace Tabulon
