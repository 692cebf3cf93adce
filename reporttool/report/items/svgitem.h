#pragma once

#include "editableimageitem.h"
#include "itemdesignintf.h"

#include <QByteArray>

namespace Tabulon {

// A vector picture given as SVG text: stored with the template, read from a file or resource, or
// taken at render time from a data field or a variable; drawn by Qt's SVG renderer into the item.
class SVGItem : public ItemDesignIntf, public IEditableImageItem
{
    Q_OBJECT
    Q_INTERFACES(Tabulon::IEditableImageItem)
    Q_PROPERTY(QString resourcePath READ resourcePath WRITE setResourcePath)
    Q_PROPERTY(QByteArray image READ image WRITE setImage)
    Q_PROPERTY(QString datasource READ datasource WRITE setDatasource)
    Q_PROPERTY(QString field READ field WRITE setField)
    Q_PROPERTY(int opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(QString variable READ variable WRITE setVariable)
    Q_PROPERTY(bool watermark READ isWatermark WRITE setWatermark)

public:
    SVGItem(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);

    // ---- overrides of the object base ----
    void updateItemSize(DataSourceManager *dataManager, RenderPass pass = FirstPass,
                        int maxHeight = 0) override;
    bool isNeedUpdateSize(RenderPass) const override { return !m_imageSet; }
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    QWidget *createEditorWidget() override;
    void addContextMenuActions(QMenu *menu) override;
    void handleContextMenuAction(QAction *action) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // ---- IEditableImageItem ----
    QByteArray imageAsByteArray() const override { return m_image; }
    void setImageAsByteArray(QByteArray data) override { setImage(data); }
    QString resourcePath() const override { return m_resourcePath; }
    void setResourcePath(const QString &path) override;
    QString fileFilter() const override;

    // ---- properties ----
    QByteArray image() const { return m_image; }
    void setImage(const QByteArray &value);
    QString datasource() const { return m_datasource; }
    void setDatasource(const QString &value) { m_datasource = value; }
    QString field() const { return m_field; }
    void setField(const QString &value) { m_field = value; }
    QString variable() const { return m_variable; }
    void setVariable(const QString &value);

private:
    void takeBytes(const QByteArray &bytes);

    QString m_resourcePath;
    QByteArray m_image;
    bool m_imageSet = false; // whether the bytes were ever given
    QString m_datasource;
    QString m_field;
    QString m_variable;
};

} // namespace Tabulon
