/*
 * Supplies the image view with its fixed scene items and its decoded pages. PageDisplay opens a
 * multi-page file once, decodes a page when it is asked for and keeps recent ones in a cache
 * limited by size, handing out copies so that callers may alter them. PDF pages are drawn anew by
 * the reader at one resolution. The page number is an EditTextItem, whose edit starts with a
 * double click and ends when the item loses focus, with EditStatus sent at both ends.
 */
#include "imagescene.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFocusEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPen>
#include <QTextCursor>

#include "pagereads.h"

#include <climits>

EditTextItem::EditTextItem(QGraphicsItem *parent)
    : QGraphicsTextItem(parent)
{
}

void EditTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    emit EditStatus(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable);
    setFocus(Qt::OtherFocusReason);
    QGraphicsTextItem::mouseDoubleClickEvent(event);
}

void EditTextItem::focusInEvent(QFocusEvent *event)
{
    // Focus coming back from a popup, such as the context menu, continues the same edit, so the
    // text to restore must stay the one from before it.
    if (event->reason() != Qt::PopupFocusReason)
        m_rememberedText = toPlainText();
    QGraphicsTextItem::focusInEvent(event);
}

void EditTextItem::focusOutEvent(QFocusEvent *event)
{
    const bool rightClickAway =
        event->reason() == Qt::MouseFocusReason && QApplication::mouseButtons() == Qt::RightButton;
    // Only a right click elsewhere undoes the edit; other losses of focus keep what was typed.
    if (rightClickAway) {
        setPlainText(m_rememberedText);
    } else if (event->reason() == Qt::PopupFocusReason) {
        // A popup takes the focus only for a while: the item stays editable and no
        // EditStatus(false) is sent.
        QGraphicsTextItem::focusOutEvent(event);
        return;
    }
    setTextInteractionFlags(Qt::NoTextInteraction);
    emit EditStatus(false);
    QGraphicsTextItem::focusOutEvent(event);
}

void EditTextItem::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Dropping the focus runs focusOutEvent, which ends the edit. The key is not passed on, so
        // no line break gets into the number.
        clearFocus();
        return;
    }
    QGraphicsTextItem::keyPressEvent(event);
}

PageDisplay::PageDisplay(QObject *window)
    : QObject(window)
{
    setObjectName(QStringLiteral("pageDisplay"));
    setKeptPageBytes(qint64(128) << 20);
}

void PageDisplay::showImagePages(const QString &path)
{
    m_imagePagesPath = path;
    m_keptPages.clear();
    m_pageError.clear();
    // The file's pages are listed once; each page is decoded from the listing when it is shown.
    m_pages = path.isEmpty() ? nullptr : std::make_unique<PageFile>(path);
}

cv::Mat PageDisplay::imagePage(int index)
{
    m_pageError.clear();
    if (m_imagePagesPath.isEmpty() || index < 0 || !m_pages)
        return {};
    // Callers get a clone because a cv::Mat copy shares its pixels, and their changes would
    // otherwise alter the kept page.
    if (const cv::Mat *kept = m_keptPages.object(index))
        return kept->clone();
    QImage decoded;
    if (!m_pages->isOpen() || index >= m_pages->pageCount() || !m_pages->read(index, decoded)) {
        m_pageError = m_pages->reason();
        qWarning() << "page not decoded" << m_imagePagesPath << index + 1 << m_pageError;
        return {};
    }
    const cv::Mat page = PageReads::toMat(decoded, PageReads::MatForm::AnyColour);
    if (page.empty())
        return {};
    // Cost in whole kilobytes, at least 1. A page of 2480 x 3508 pixels with 3 bytes each costs
    // 25487, so five fit in the default budget of 131072 and a sixth pushes out the one unused
    // longest.
    const qint64 kilobytes = qMax<qint64>(1, qint64(page.total() * page.elemSize()) / 1024);
    // A page larger than the whole budget is not kept.
    m_keptPages.insert(index, new cv::Mat(page), int(qMin<qint64>(kilobytes, INT_MAX)));
    // The cache may already have dropped its entry, but page still holds the pixels.
    return page.clone();
}

QString PageDisplay::imagePageReason() const
{
    return m_pageError;
}

void PageDisplay::setKeptPageBytes(qint64 bytes)
{
    // Rounded down to whole kilobytes; a negative budget counts as 0. Lowering it drops kept pages
    // at once until the rest fit.
    m_keptPages.setMaxCost(int(qBound<qint64>(0, bytes / 1024, INT_MAX)));
}

qint64 PageDisplay::keptPageBytes() const
{
    return qint64(m_keptPages.totalCost()) * 1024;
}

QImage PageDisplay::pdfPage(int index)
{
    // PDF lengths are in units of 1/72 inch, so the scale is 300 / 72, about 4.17: a page 595
    // units wide comes to about 2479 pixels.
    return pdf.pageImage(index, pdfDpi / 72.0);
}

PageDisplay *PageDisplay::of(const QObject *window)
{
    // Finds the display by the object name set in the constructor, so the two strings must match.
    // Null until a display has been made for that window.
    return window->findChild<PageDisplay *>(QStringLiteral("pageDisplay"), Qt::FindDirectChildrenOnly);
}

void PageDisplay::makeSceneItems(QGraphicsScene *scene, QGraphicsRectItem **marginRect,
                                 QGraphicsTextItem **pageNoItem)
{
    const QPen red(Qt::red, 3);
    pagePicture = scene->addPixmap(QPixmap());
    pagePicture->setData(0, QStringLiteral("bg"));
    // Far below the other items, as the page number's 999 is far above them.
    pagePicture->setZValue(-999);
    pagePicture->setPos(0, 0);

    *marginRect = scene->addRect(QRectF(), red);
    (*marginRect)->setData(0, QStringLiteral("margin"));
    (*marginRect)->hide();

    auto *number = new EditTextItem;
    number->setDefaultTextColor(Qt::black);
    number->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable);
    number->setZValue(999);
    number->setPlainText(QStringLiteral("1"));
    number->hide();
    scene->addItem(number);
    *pageNoItem = number;

    const QRectF sceneRect = scene->sceneRect();
    // Clockwise from the top left; the position in this list becomes the corner's number in
    // data(1), from 0 to 3.
    const QList<QPointF> places = {sceneRect.topLeft(), sceneRect.topRight(), sceneRect.bottomRight(),
                                   sceneRect.bottomLeft()};
    for (int i = 0; i < 4; ++i) {
        // The square is centred on the item's own origin, so setPos puts its middle, not its edge,
        // on the corner of the scene.
        QGraphicsRectItem *corner = scene->addRect(QRectF(-40, -40, 80, 80), red);
        corner->setData(0, QStringLiteral("dot"));
        corner->setData(1, i);
        corner->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable
                         | QGraphicsItem::ItemIsFocusable);
        corner->setPos(places.at(i));
        corners.append(corner);
    }
}
