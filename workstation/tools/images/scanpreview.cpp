/*
 * Shows a list of image files one page at a time, either fitted to the window or at a scale
 * stepped with Ctrl and the wheel. Buttons, wheel, show and resize events set what they need of
 * m_index, m_fit and m_scale and then call redraw, which fetches the page through pageAt and
 * updates label and buttons. pageAt holds the page on screen in m_shown and earlier ones in a
 * cache with a memory budget, so turning back often needs no new decoding. Fitting also stores the
 * scale it reached, and zooming goes on from there.
 */
#include "scanpreview.h"

#include "pagefile.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <climits>

ScanPreView::ScanPreView(const QStringList &paths, QWidget *parent) : QWidget(parent)
{
    setupForm();
    loadPages(paths);
}

ScanPreView::ScanPreView(const QString &path, QWidget *parent) : QWidget(parent)
{
    setupForm();
    loadPages({path});
    // A single page needs no paging row. The frame exists only once setupForm has run.
    m_frameTop->hide();
}

void ScanPreView::setupForm()
{
    setObjectName(QStringLiteral("ScanPreView"));
    setWindowTitle(QStringLiteral("扫描预览"));
    resize(912, 770);
    setStyleSheet(QStringLiteral("QWidget#ScanPreView{background-color: rgb(255, 255, 255);}"));
    auto *layout = new QVBoxLayout(this);

    m_frameTop = new QFrame(this);
    m_frameTop->setObjectName(QStringLiteral("frame_top"));
    m_frameTop->setFixedHeight(38);
    m_frameTop->setFrameShape(QFrame::StyledPanel);
    m_frameTop->setFrameShadow(QFrame::Raised);
    auto *top = new QHBoxLayout(m_frameTop);
    top->setContentsMargins(11, 0, style()->pixelMetric(QStyle::PM_LayoutRightMargin), 0);
    top->addStretch();
    m_btnPre = new QPushButton(QStringLiteral("上一页"), m_frameTop);
    m_btnPre->setObjectName(QStringLiteral("btn_pre"));
    m_btnNext = new QPushButton(QStringLiteral("下一页"), m_frameTop);
    m_btnNext->setObjectName(QStringLiteral("btn_next"));
    for (QPushButton *button : {m_btnPre, m_btnNext}) {
        button->setFixedSize(68, 28);
        top->addWidget(button);
    }
    top->addStretch();
    m_labelPageNo = new QLabel(QStringLiteral("TextLabel"), m_frameTop);
    m_labelPageNo->setObjectName(QStringLiteral("label_page_no"));
    m_labelPageCnt = new QLabel(QStringLiteral("/"), m_frameTop);
    m_labelPageCnt->setObjectName(QStringLiteral("label_page_cnt"));
    top->addWidget(m_labelPageNo);
    top->addWidget(m_labelPageCnt);
    layout->addWidget(m_frameTop);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    // Lets the contents follow the viewport, which fit mode relies on; otherwise they would keep
    // the fixed size given below.
    m_scrollArea->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->resize(892, 706);
    m_contentsLayout = new QVBoxLayout(contents);
    m_frameView = new QFrame(contents);
    QFrame *frameView = m_frameView;
    frameView->setObjectName(QStringLiteral("frame_view"));
    frameView->setStyleSheet(QStringLiteral("QFrame#frame_view{background-color: #c0c0c0;}"));
    frameView->setFrameShape(QFrame::StyledPanel);
    frameView->setFrameShadow(QFrame::Raised);
    m_viewLayout = new QVBoxLayout(frameView);
    m_viewLayout->setContentsMargins(15, 15, 15, 15);
    m_labelPixmap = new QLabel(QStringLiteral("TextLabel"), frameView);
    m_labelPixmap->setObjectName(QStringLiteral("label_pixmap"));
    m_labelPixmap->setAlignment(Qt::AlignCenter);
    m_labelPixmap->setMargin(0);
    m_labelPixmap->setStyleSheet(QStringLiteral("background-color:#c0c0c0;"));
    m_viewLayout->addWidget(m_labelPixmap);
    m_contentsLayout->addWidget(frameView);
    m_scrollArea->setWidget(contents);
    layout->addWidget(m_scrollArea);

    // The window opens maximised: it closes with Escape or its own button as well as by the frame.
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btn_close"));
    close->setFixedSize(68, 28);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Connected by hand although the slots have auto-connect names; a connectSlotsByName call
    // added to this form would make each click turn two pages.
    connect(m_btnPre, &QPushButton::clicked, this, &ScanPreView::on_btn_pre_clicked);
    connect(m_btnNext, &QPushButton::clicked, this, &ScanPreView::on_btn_next_clicked);
}

namespace {

int costOf(const QPixmap &page)
{
    // Counted in 64 bits, as a large page can exceed int in bytes, and returned in KiB: 2480 x
    // 3508 pixels at 32 bits are 34,799,360 bytes, a cost of 33983. Depths below 8 bits count as
    // one byte per pixel, and the cost is at least 1, so that no kept page is free.
    const qint64 bytes = qint64(page.width()) * page.height() * qMax(1, page.depth() / 8);
    return int(qMin<qint64>(INT_MAX, qMax<qint64>(1, bytes / 1024)));
}

} // namespace

void ScanPreView::loadPages(const QStringList &paths)
{
    m_paths = paths;
    // With no paths the index is -1, at which redraw returns at once and neither button moves.
    m_index = m_paths.isEmpty() ? -1 : 0;
    // 128 MiB make a budget of 131072 KiB, room for three pages of cost 33983 but not for a
    // fourth.
    setKeptBytes(qint64(128) << 20);
}

void ScanPreView::setKeptBytes(qint64 bytes)
{
    // The cache counts its cost in int, hence KiB, rounded down; a negative budget becomes 0.
    // Lowering the budget drops kept pages at once until the rest fits.
    m_kept.setMaxCost(int(qBound<qint64>(0, bytes / 1024, INT_MAX)));
}

qint64 ScanPreView::keptBytes() const
{
    return qint64(m_kept.totalCost()) * 1024;
}

// The page at index, decoded now unless it is shown or kept; the page shown before is kept.
QPixmap ScanPreView::pageAt(int index)
{
    if (index == m_shownIndex)
        return m_shown;
    // Reached only when another page is fetched, so a failed page that is redrawn still has its
    // reason.
    m_failure.clear();
    QPixmap page;
    // take hands over the ownership, hence the delete. The page leaves the cache while it is
    // shown, so it does not use up the budget as well.
    if (QPixmap *kept = m_kept.take(index)) {
        page = *kept;
        delete kept;
    } else {
        // The page reader refuses a huge claim before decoding and a page that does not decode
        // whole: such a page is shown as what it is, its reason in place of a picture.
        PageFile file(m_paths.at(index));
        QImage decoded;
        if (file.isOpen() && file.read(0, decoded))
            page = QPixmap::fromImage(PageFile::drawable(std::move(decoded)));
        else
            m_failure = file.error();
    }
    // A page larger than the whole budget is not kept at all.
    if (m_shownIndex >= 0 && !m_shown.isNull())
        m_kept.insert(m_shownIndex, new QPixmap(m_shown), costOf(m_shown));
    // Replaced only after the former page went into the cache. A failed page is remembered too, as
    // a null pixmap, so a resize does not read the file again; it is never cached, so coming back
    // to it later tries anew.
    m_shown = page;
    m_shownIndex = index;
    return page;
}

void ScanPreView::on_btn_next_clicked()
{
    if (m_index < m_paths.size() - 1) {
        // Each page turn goes back to fit mode and drops the zoom of the page before.
        m_fit = true;
        ++m_index;
        redraw();
    }
}

void ScanPreView::on_btn_pre_clicked()
{
    if (m_index > 0) {
        m_fit = true;
        --m_index;
        redraw();
    }
}

void ScanPreView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    redraw();
}

void ScanPreView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // In fit mode each new window size gives a new scale. The page comes from m_shown, so nothing
    // is decoded again.
    redraw();
}

void ScanPreView::wheelEvent(QWheelEvent *event)
{
    // Ctrl has to be the only modifier; any other wheel event, also Ctrl with Shift, is ignored
    // here and so passed on to the parent.
    if (event->modifiers() != Qt::ControlModifier) {
        event->ignore();
        return;
    }
    m_fit = false;
    if (event->angleDelta().y() > 0) {
        // The limit is tested before the step, so the last one may pass it: 2.48 still goes to
        // 2.53, and then it stops. Downwards a scale of at least 0.1 loses 0.05 and so stays above
        // zero.
        if (m_scale > 2.5f)
            return;
        m_scale = float(double(m_scale) + 0.05);
    } else {
        if (m_scale < 0.1f)
            return;
        m_scale = float(double(m_scale) - 0.05);
    }
    redraw();
}

QSize ScanPreView::fitBox() const
{
    // The room the label gets once the layouts follow: right after a zoom the label still has
    // the zoomed page's size.
    const QMargins outer = m_contentsLayout->contentsMargins();
    const QMargins inner = m_viewLayout->contentsMargins();
    // The border lies on both sides. With outer margins of 9, inner ones of 15 and a border of 1,
    // a viewport 900 wide leaves 900 - 18 - 30 - 2 = 850.
    const int frame = 2 * m_frameView->frameWidth();
    const QSize room = m_scrollArea->viewport()->size()
                       - QSize(outer.left() + outer.right() + inner.left() + inner.right() + frame,
                               outer.top() + outer.bottom() + inner.top() + inner.bottom() + frame);
    // A viewport smaller than the margins would give a zero or negative size; one pixel keeps the
    // box usable for scaling and the ratios above zero.
    return room.expandedTo(QSize(1, 1));
}

void ScanPreView::redraw()
{
    if (m_index < 0 || m_index >= m_paths.size())
        return;
    const QPixmap page = pageAt(m_index);
    // In fit mode the label takes the room the window gives it; zoomed, the page sets its size.
    m_labelPixmap->setSizePolicy(m_fit ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                                 m_fit ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    if (page.isNull()) {
        // A page that did not load shows why, and leaves the scale as it was.
        m_labelPixmap->setPixmap(QPixmap());
        // Set after the pixmap, because a label shows one or the other and setPixmap clears the
        // text.
        m_labelPixmap->setText(m_failure);
    } else if (m_fit) {
        const QSize box = fitBox();
        m_labelPixmap->setPixmap(page.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        const float widthRatio = float(box.width()) / float(page.width());
        const float heightRatio = float(box.height()) / float(page.height());
        qDebug() << "scale" << widthRatio << heightRatio;
        // The smaller ratio is the one at which the whole page fits: a 1700 x 2600 page in an 850
        // x 650 box gives 0.5 and 0.25, so it is drawn at 0.25. The next wheel step up then starts
        // there and goes to 0.30.
        m_scale = qMin(widthRatio, heightRatio);
    } else {
        const QSize zoomed(int(page.width() * m_scale), int(page.height() * m_scale));
        m_labelPixmap->setPixmap(page.scaled(zoomed, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    m_btnPre->setEnabled(m_index != 0);
    // The index counts from 0 and the label from 1: of three pages the last has index 2, shows 3/3
    // and turns the next button off.
    m_btnNext->setEnabled(m_index + 1 != m_paths.size());
    m_labelPageNo->setText(QString::number(m_index + 1));
    m_labelPageCnt->setText(QStringLiteral("/") + QString::number(m_paths.size()));
}
