#pragma once

#include <QListView>
#include <QString>
#include <QWidget>

class MosaicWidget;
class QPushButton;
class QStandardItemModel;

// The image list of the mosaic tool: its selected rows are dragged onto the canvas as file URLs.
class DragListView : public QListView
{
    Q_OBJECT
public:
    using QListView::QListView;

    // The picture a dragged file is shown by: the page, reduced through the page reader, 64 pixels
    // high; null for a file that is no readable page.
    static QPixmap dragPicture(const QString &path);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

// The mosaic tool's window "图像拼接": a list of candidate images beside the canvas, the tool row
// (save, remove, rotate, edge snapping, snap distance, fill colour) and the saving of the finished
// arrangement as one image. Opened without parent by the main window for its current folder.
class MosaicImages : public QWidget
{
    Q_OBJECT
public:
    explicit MosaicImages(const QString &folder, QWidget *parent = nullptr);

    MosaicWidget *canvas() const { return m_canvas; }

private:
    QWidget *buildListPane();
    QWidget *buildCanvasPane();
    void addFiles();
    void chooseFillColour();
    void save();

    DragListView *m_listView = nullptr;
    MosaicWidget *m_canvas = nullptr;
    QStandardItemModel *m_model = nullptr;
    QString m_folder;
    QPushButton *m_fillButton = nullptr;
};
