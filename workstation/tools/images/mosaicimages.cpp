/*
 * Builds the window that feeds and saves the mosaic. Files chosen with the add button become list
 * rows carrying their full path; a row reaches the canvas as a file URL through startDrag, or
 * directly by a double click. The tool row is wired to the canvas, which keeps the placed images
 * and the snap settings itself. The fill colour lives in a property of its button, from which save
 * passes it to the canvas together with the chosen path.
 */
#include "mosaicimages.h"

#include "imageunitview.h"

#include "mosaicwidget.h"
#include "uihelper.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDrag>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Holds the full path of a row, whose visible text is only the file name.
const int pathRole = Qt::UserRole + 1;

// The colour as the fill button names it: alpha as a fraction of six significant digits.
QString rgbaText(const QColor &colour)
{
    // The text serves both as label and as style sheet colour. An alpha of 128 becomes 128 / 255 =
    // 0.501961; the smallest nonzero one, 1, gives 0.00392157, so the 'g' format never switches to
    // an exponent.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alpha() / 255.0, 'g', 6));
}

void showFill(QPushButton *button, const QColor &colour)
{
    const QString text = rgbaText(colour);
    // The property is what chooseFillColour and save read back, so colour and label must be
    // changed together here.
    button->setProperty("color", colour);
    button->setText(text);
    button->setStyleSheet(
        QStringLiteral("QPushButton{background-color:%1;border:1px solid black;border-radius:4px;}").arg(text));
}

} // namespace

QPixmap DragListView::dragPicture(const QString &path)
{
    const QImage page = ImageUnitView::readImage(path);
    // The width follows the page's proportions: 1000 x 2000 pixels become 32 x 64.
    return page.isNull() ? QPixmap() : QPixmap::fromImage(page.scaledToHeight(64, Qt::SmoothTransformation));
}

void DragListView::startDrag(Qt::DropActions supportedActions)
{
    QList<QUrl> urls;
    for (const QModelIndex &index : selectedIndexes()) {
        const QString path = index.data(pathRole).toString();
        if (!path.isEmpty())
            urls.append(QUrl::fromLocalFile(path));
    }
    // Checked before anything is allocated: the mime data has no owner until setMimeData hands it
    // to the drag, which Qt itself deletes after use.
    if (urls.isEmpty())
        return;
    auto *data = new QMimeData;
    data->setUrls(urls);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QPixmap picture = dragPicture(urls.first().toLocalFile());
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        drag->setHotSpot(QPoint(0, 0));
    }
    // Returns only when the drag has ended. The resulting action is ignored, so the rows stay in
    // the list even after a move.
    drag->exec(supportedActions);
}

MosaicImages::MosaicImages(const QString &folder, QWidget *parent)
    : QWidget(parent), m_folder(folder.isEmpty() ? QStringLiteral("/") : folder)
{
    setWindowTitle(QStringLiteral("图像拼接"));
    resize(1000, 800);
    setAcceptDrops(true);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setAcceptDrops(true);
    splitter->addWidget(buildListPane());
    splitter->addWidget(buildCanvasPane());
    splitter->setSizes({100, 1000});
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(splitter);
}

QWidget *MosaicImages::buildListPane()
{
    auto *pane = new QWidget;
    auto *add = new QPushButton(QStringLiteral("添加图片"), pane);
    m_listView = new DragListView(pane);
    m_listView->setStyleSheet(QStringLiteral(
        "QListView{background:white;border-radius:4px;border:1px solid rgb(223,225,229);}"));
    m_listView->setDragEnabled(true);
    m_listView->setDragDropMode(QAbstractItemView::DragOnly);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setMinimumWidth(50);
    m_model = new QStandardItemModel(0, 1, m_listView);
    m_listView->setModel(m_model);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(add);
    layout->addWidget(m_listView);
    connect(add, &QPushButton::clicked, this, &MosaicImages::addFiles);
    // m_canvas is still null while this pane is being built; the lambda reads it only on a double
    // click, after the constructor has created the canvas pane.
    connect(m_listView, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        m_canvas->addImage(index.data(pathRole).toString(), QPoint(0, 0));
    });
    return pane;
}

QWidget *MosaicImages::buildCanvasPane()
{
    auto *pane = new QWidget;
    auto *save = new QPushButton(QStringLiteral("保存"), pane);
    auto *remove = new QPushButton(QStringLiteral("删除"), pane);
    auto *rotate = new QPushButton(QStringLiteral("旋转"), pane);
    auto *snap = new QCheckBox(QStringLiteral("边缘吸附"), pane);
    // The box and the number start with the defaults of MosaicGeometry::Snap. They are set before
    // the signals are connected, so the canvas is not told of them, and a change here needs the
    // same change there.
    snap->setChecked(true);
    auto *distance = new QSpinBox(pane);
    distance->setRange(0, 999);
    distance->setValue(50);
    auto *fillLabel = new QLabel(QStringLiteral("填补颜色："), pane);
    m_fillButton = new QPushButton(pane);
    showFill(m_fillButton, QColor(Qt::transparent));
    m_canvas = new MosaicWidget(pane);

    auto *row = new QHBoxLayout;
    for (QWidget *control : std::initializer_list<QWidget *>{save, remove, rotate, snap, distance, fillLabel, m_fillButton})
        row->addWidget(control);
    row->addStretch();
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(row);
    layout->addWidget(m_canvas, 1);

    connect(save, &QPushButton::clicked, this, &MosaicImages::save);
    connect(remove, &QPushButton::clicked, m_canvas, &MosaicWidget::removeSelected);
    connect(rotate, &QPushButton::clicked, m_canvas, &MosaicWidget::rotateSelected);
    connect(snap, &QCheckBox::clicked, m_canvas, &MosaicWidget::setSnapEnabled);
    connect(distance, QOverload<int>::of(&QSpinBox::valueChanged), m_canvas, &MosaicWidget::setSnapDistance);
    connect(m_fillButton, &QPushButton::clicked, this, &MosaicImages::chooseFillColour);
    return pane;
}

void MosaicImages::addFiles()
{
    const QStringList paths = UiHelper::getOpenFileNames(this, QStringLiteral("选择图片"), m_folder,
                                                         QStringLiteral("图片(*.png *.jpg *.jpeg *.bmp *.tif *.tiff)"));
    for (const QString &path : paths) {
        auto *row = new QStandardItem(QFileInfo(path).fileName());
        row->setData(path, pathRole);
        m_model->appendRow(row);
    }
}

void MosaicImages::chooseFillColour()
{
    const QColor colour = UiHelper::getColour(m_fillButton->property("color").value<QColor>(), this,
                                              QStringLiteral("选择填充颜色"), QColorDialog::ShowAlphaChannel);
    // An invalid colour leaves the previous fill in place.
    if (colour.isValid())
        showFill(m_fillButton, colour);
}

void MosaicImages::save()
{
    if (m_canvas->imagesBounds().isEmpty())
        return;
    const QString path = UiHelper::getSaveFileName(this, QStringLiteral("保存图片"), m_folder,
                                                   QStringLiteral("PNG(*.png);;JPG(*.jpg);;BMP(*.bmp);;TIF(*.tif);;TIFF(*.tiff)"));
    if (path.isEmpty())
        return;
    // Only a failure is reported; Cancelled, as when no resolution was chosen, ends silently.
    if (m_canvas->saveMosaic(path, m_fillButton->property("color").value<QColor>()) == MosaicWidget::SaveResult::Failed)
        UiHelper::showFailureToast(QStringLiteral("图像保存失败"));
}
