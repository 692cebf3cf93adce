#include "imagepropitems.h"

#include "basicpropitems.h"
#include "propertyitemsfactory.h"
#include "tabulondialogs.h"

#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>

namespace Tabulon {

namespace {
const bool registeredImage = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("QImage"), QString()}, createPropItem<ImagePropItem>, QObject::tr("QImage"));
}

ImageEditor::ImageEditor(QWidget *parent) : QWidget(parent)
{
    auto *load = new QPushButton(QIcon(QStringLiteral(":items/ImageItem")), QString(), this);
    auto *clear = new QPushButton(QIcon(QStringLiteral(":items/clear.png")), QString(), this);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(1, 0, 1, 1);
    layout->addWidget(load);
    layout->addWidget(clear);
    setFocusProxy(load);
    setAutoFillBackground(true);
    connect(load, &QPushButton::clicked, this, &ImageEditor::slotButtonClicked);
    connect(clear, &QPushButton::clicked, this, &ImageEditor::slotClearButtonClicked);
}

void ImageEditor::slotButtonClicked()
{
    const QString path = Dialogs::getOpenFileName(this, QString());
    if (!path.isEmpty())
        m_image = QImage(path);
    emit editingFinished();
}

void ImageEditor::slotClearButtonClicked()
{
    m_image = QImage();
    emit editingFinished();
}

QString ImagePropItem::displayValue() const
{
    return value().value<QImage>().isNull() ? QString() : QObject::tr("image");
}

QIcon ImagePropItem::valueIcon() const
{
    return QIcon(QPixmap::fromImage(value().value<QImage>()));
}

QWidget *ImagePropItem::createEditor(QWidget *parent) const
{
    return new ImageEditor(parent);
}

void ImagePropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<ImageEditor *>(editor)->setImage(value().value<QImage>());
}

void ImagePropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    model->setData(index, qobject_cast<ImageEditor *>(editor)->image());
    if (object())
        object()->setProperty(name().toLatin1(), value());
}

} // namespace Tabulon
