#pragma once

#include "objectpropitem.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

class QPushButton;

namespace Tabulon {

// Load and clear buttons over a stored picture, which the subclass keeps; either button
// commits the cell.
class PictureEditor : public QWidget
{
    Q_OBJECT

public:
    explicit PictureEditor(QWidget *parent = nullptr);

signals:
    void editingFinished();

public slots:
    virtual void slotButtonClicked() = 0;
    virtual void slotClearButtonClicked() = 0;
};

class ImageEditor : public PictureEditor
{
    Q_OBJECT

public:
    using PictureEditor::PictureEditor;
    void setImage(const QImage &image) { m_image = image; }
    QImage image() const { return m_image; }

public slots:
    void slotButtonClicked() override;
    void slotClearButtonClicked() override;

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

// The picture is the bytes of an SVG file.
class SvgEditor : public PictureEditor
{
    Q_OBJECT

public:
    using PictureEditor::PictureEditor;
    void setImage(const QByteArray &image) { m_image = image; }
    QByteArray image() const { return m_image; }

public slots:
    void slotButtonClicked() override;
    void slotClearButtonClicked() override;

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
