/*
 * Displays the pages of its own scene and turns mouse and wheel input into zooming, scrolling or
 * text selection. Loading and page changes go straight to the scene, whose page signal is passed
 * on as the view's own. A left press decides what the drag will be: on a character it starts a
 * selection, elsewhere it is left to the base class to scroll. Move and release then follow that
 * choice through m_selecting, and release puts hand dragging back. The text items are fetched from
 * the scene for each operation, since a page change builds them anew.
 */
#include "ofdgraphicsview.h"

#include "ofdgraphicsscene.h"
#include "ofditems.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
// Zooming out scales by the reciprocal, so one step in and one out cancel; two steps in give 1.2 *
// 1.2 = 1.44.
constexpr double zoomStep = 1.2;
}

OfdGraphicsView::OfdGraphicsView(QWidget *parent) : QGraphicsView(parent), m_scene(new OfdGraphicsScene(this))
{
    setScene(m_scene);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    setDragMode(ScrollHandDrag);
    setTransformationAnchor(AnchorUnderMouse);
    setResizeAnchor(AnchorUnderMouse);
    connect(m_scene, &OfdGraphicsScene::pageChanged, this, &OfdGraphicsView::pageChanged);
    horizontalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:horizontal {border: none;background: #F5F5F5;height: 10px;margin: 0px 20px 0px 20px;}"
        "QScrollBar::handle:horizontal {background: #CFCFCF;min-width: 20px;}"
        "QScrollBar::add-line:horizontal {border: none;background: none;}"
        "QScrollBar::sub-line:horizontal {border: none;background: none;}"));
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical {border: none;background-color: #F5F5F5;width: 10px;margin: 0px 0px 0px 0px;}"
        "QScrollBar::handle:vertical {background-color: #CFCFCF;min-height: 20px;}"
        "QScrollBar::add-line:vertical {height: 0px;subcontrol-position: bottom;subcontrol-origin: margin;}"
        "QScrollBar::sub-line:vertical {height: 0px;subcontrol-position: top;subcontrol-origin: margin;}"));
    setStyleSheet(QStringLiteral("QGraphicsView{padding:0px;border:0px;background-color:#c0c0c0;}"));
}

bool OfdGraphicsView::loadFile(const QString &path)
{
    return m_scene->loadFile(path);
}

void OfdGraphicsView::nextPage()
{
    m_scene->nextPage();
}

void OfdGraphicsView::previousPage()
{
    m_scene->previousPage();
}

void OfdGraphicsView::goToPage(int page)
{
    m_scene->goToPage(page);
}

void OfdGraphicsView::zoomIn()
{
    scale(zoomStep, zoomStep);
}

void OfdGraphicsView::zoomOut()
{
    scale(1 / zoomStep, 1 / zoomStep);
}

void OfdGraphicsView::fitToWindow()
{
    // Replaces the zoom in force instead of adding to it; the smaller of the width and height
    // ratios decides the scale.
    fitInView(sceneRect(), Qt::KeepAspectRatio);
}

void OfdGraphicsView::resetZoom()
{
    resetTransform();
}

void OfdGraphicsView::clearTextSelection()
{
    for (OfdTextItem *item : m_scene->textItems())
        item->clearSelection();
}

QString OfdGraphicsView::selectedText() const
{
    QString text;
    // Joined in the scene's item order with no separator: "AB" and "CD" give "ABCD".
    for (const OfdTextItem *item : m_scene->textItems())
        text += item->selectedText();
    return text;
}

void OfdGraphicsView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    clearTextSelection();
    const QPointF point = mapToScene(event->pos());
    for (const OfdTextItem *item : m_scene->textItems()) {
        if (item->containsGlyphAt(point)) {
            // The base class never sees this press, so no hand scroll starts beneath the
            // selection.
            setDragMode(NoDrag);
            m_selecting = true;
            m_selectionMoved = false;
            m_pressPoint = point;
            event->accept();
            return;
        }
    }
    m_selecting = false;
    // Must be set before the base class handles the press, which starts the scroll only in this
    // mode.
    setDragMode(ScrollHandDrag);
    QGraphicsView::mousePressEvent(event);
}

void OfdGraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    // A drag up or left gives negative sizes: from (100, 50) to (40, 20) becomes the 60 by 30
    // rectangle at (40, 20).
    const QRectF band = QRectF(m_pressPoint, mapToScene(event->pos())).normalized();
    m_selectionMoved = true;
    // Selection is rebuilt on every move, so objects the shrinking band has left are dropped
    // again.
    clearTextSelection();
    for (OfdTextItem *item : m_scene->textItems()) {
        if (item->glyphSceneRect().intersects(band))
            item->selectAll();
    }
    event->accept();
}

void OfdGraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_selecting) {
        if (m_selectionMoved) {
            const QString text = selectedText();
            // An empty selection leaves the clipboard's earlier content in place.
            if (!text.isEmpty())
                QApplication::clipboard()->setText(text);
        } else {
            clearTextSelection();
        }
        m_selecting = false;
        m_selectionMoved = false;
        setDragMode(ScrollHandDrag);
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
    setDragMode(ScrollHandDrag);
}

void OfdGraphicsView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() == Qt::ControlModifier) {
        setTransformationAnchor(AnchorViewCenter);
        const double factor = event->angleDelta().y() > 0 ? zoomStep : 1 / zoomStep;
        scale(factor, factor);
        viewport()->update();
    }
    QGraphicsView::wheelEvent(event);
}
