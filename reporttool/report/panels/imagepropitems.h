#pragma once

#include "objectpropitem.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

class QPushButton;

namespace Tabulon {

// Load and clear buttons over a stored picture.
class ImageEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ImageEditor(QWidget *parent = nullptr);
    void setImage(const QImage &image) { m_image = image; }
    QImage image() const { return m_image; }

signals:
    void editingFinished();

public slots:
    void slotButtonClicked();
    void slotClearButtonClicked();

private:
    QImage m_image;
};

class ImagePropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    using ObjectPropItem::ObjectPropItem;
    QString displayValue() const override;
    QIcon valueIcon() const override;
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;
};

// Load and clear buttons over the bytes of an SVG file.
class SvgEditor : public QWidget
{
    Q_OBJECT

public:
    explicit SvgEditor(QWidget *parent = nullptr);
    void setImage(const QByteArray &image) { m_image = image; }
    QByteArray image() const { return m_image; }

signals:
    void editingFinished();

public slots:
    void slotButtonClicked();
    void slotClearButtonClicked();

private:
    QByteArray m_image;
};

// An SVG item's picture, edited like an image row but written to every selected SVG item.
class SvgPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    using ObjectPropItem::ObjectPropItem;
    QString displayValue() const override;
    QIcon valueIcon() const override;
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;
};

} // namespace Tabulon
