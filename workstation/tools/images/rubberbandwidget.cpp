/*
 * Shows a grid of image cells, starts their loads one after another and lets a mouse drag check
 * many of them at once. A press creates the band, moves stretch it, and releasing a long enough
 * drag opens the menu; finishSelection then applies the choice and drops the band. m_menuOpen ties
 * the release to the menu's answer, so that one popup is settled once. m_cellIndex maps a path to
 * its position in m_cells, so the two have to be filled and cleared together.
 */
#include "rubberbandwidget.h"

#include "flowlayout.h"
#include "imageunitview.h"
#include "prompteddialogs.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QRubberBand>
#include <QThread>
#include <QTimer>

RubberBandWidget::RubberBandWidget(float scale, QWidget *parent) : QWidget(parent), m_scale(scale)
{
    m_menu.addAction(QStringLiteral("勾选"));
    m_menu.addAction(QStringLiteral("取消勾选"));
    connect(&m_menu, &QMenu::triggered, this, &RubberBandWidget::finishSelection);
    // A chosen action is reported right after the menu hides; only a menu closed without one is
    // still open when the queued check runs.
    connect(&m_menu, &QMenu::aboutToHide, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_menuOpen)
                finishSelection(nullptr);
        });
    });
    auto *layout = new FlowLayout(30, 20, 20);
    setLayout(layout);
}

void RubberBandWidget::removeCells()
{
    while (!m_cells.isEmpty()) {
        ImageUnitView *cell = m_cells.takeLast();
        layout()->removeWidget(cell);
        delete cell;
    }
    m_cellIndex.clear();
}

void RubberBandWidget::setImageFiles(QStringList paths)
{
    removeCells();
    for (const QString &path : paths) {
        auto *cell = new ImageUnitView(path, this);
        layout()->addWidget(cell);
        connect(cell, &ImageUnitView::sigCheckedStateChanged, this, &RubberBandWidget::onFileCheckedStateChanged);
        // The size before the append is the new cell's index. For a path listed twice the map
        // keeps the later cell, and setFileChecked reaches that one.
        m_cellIndex.insert(path, m_cells.size());
        m_cells.append(cell);
    }

    vorn::Progress progress(QStringLiteral("提示"), QStringLiteral("图像加载中..."), m_cells.size());
    QProgressDialog *dialog = progress.dialog();
    if (!dialog) {
        startLoads(progress);
        return;
    }
    // With these on, the dialog would reset and hide itself once the value reaches the maximum,
    // before the walk below has finished.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // The walk belongs to the dialog: it runs inside the dialog's modal loop, which ends with it.
    QTimer::singleShot(200, dialog, [this, &progress, dialog] {
        if (startLoads(progress))
            QThread::msleep(200);
        dialog->close();
    });
    dialog->exec();
}

bool RubberBandWidget::startLoads(vorn::Progress &progress)
{
    const QPointer<RubberBandWidget> alive(this);
    for (int i = 0; i < m_cells.size(); ++i) {
        progress.setValue(i + 1);
        m_cells.at(i)->loadImage(m_scale);
        QThread::msleep(5);
        // Handling events here can destroy this widget, so the guard is asked before m_cells is
        // touched again.
        QCoreApplication::processEvents();
        if (!alive)
            return false;
    }
    return true;
}

void RubberBandWidget::setFileChecked(QString path, bool checked)
{
    const auto found = m_cellIndex.constFind(path);
    if (found != m_cellIndex.constEnd())
        m_cells.at(found.value())->setChecked(checked);
}

void RubberBandWidget::setScale(float scale)
{
    m_scale = scale;
    for (ImageUnitView *cell : qAsConst(m_cells))
        cell->loadImage(scale);
    update();
}

void RubberBandWidget::onFileCheckedStateChanged(bool checked)
{
    if (auto *cell = qobject_cast<ImageUnitView *>(sender()))
        emit sigFileCheckedStateChanged(cell->filePath(), checked);
}

void RubberBandWidget::mousePressEvent(QMouseEvent *event)
{
    m_origin = event->pos();
    if (!m_rubberBand)
        m_rubberBand = new QRubberBand(QRubberBand::Line, this);
    m_rubberBand->setGeometry(QRect(m_origin, QSize()));
    m_rubberBand->show();
}

void RubberBandWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_rubberBand)
        m_rubberBand->setGeometry(QRect(m_origin, event->pos()).normalized());
}

void RubberBandWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint moved = event->pos() - m_origin;
    // A drag counts as soon as one side reaches 100 pixels: 150 by 10 opens the menu, 80 by 90
    // only drops the band.
    if (qAbs(moved.x()) < 100 && qAbs(moved.y()) < 100) {
        dropRubberBand();
        return;
    }
    if (!m_rubberBand)
        return;
    m_menuOpen = true;
    // popup returns at once; the answer arrives later in finishSelection, which ignores calls
    // unless m_menuOpen was set before.
    m_menu.popup(event->globalPos());
}

void RubberBandWidget::finishSelection(QAction *chosen)
{
    if (!m_menuOpen)
        return;
    m_menuOpen = false;
    if (!chosen) {
        qDebug() << "no check";
    } else if (m_rubberBand) {
        // The action is recognised by its text, which must stay equal to the label given in the
        // constructor.
        const bool checked = chosen->text() == QStringLiteral("勾选");
        const QRect band = m_rubberBand->geometry();
        for (ImageUnitView *cell : qAsConst(m_cells)) {
            if (cell->geometry().intersects(band))
                cell->setChecked(checked);
        }
    }
    dropRubberBand();
}

void RubberBandWidget::dropRubberBand()
{
    if (!m_rubberBand)
        return;
    m_rubberBand->hide();
    delete m_rubberBand;
    m_rubberBand = nullptr;
}
