#include "ofdgraphicsscene.h"

#include "ofddocument.h"
#include "ofdfile.h"
#include "ofditems.h"
#include "ofdpage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QHash>

#include <cmath>

OfdGraphicsScene::OfdGraphicsScene(QObject *parent) : QGraphicsScene(parent)
{
    setBackgroundBrush(QBrush(Qt::gray));
    // Items are looked up by going through them all: the tree index Qt keeps by default files an
    // item in every cell it covers, so that a page of thousands of objects as large as the page
    // (or larger, under their transformation) took gigabytes. A page's items are made once and
    // then only drawn.
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

OfdGraphicsScene::~OfdGraphicsScene()
{
    // The items point into the file's model: they go first.
    clearPage();
}

QString OfdGraphicsScene::unverifiedStampText()
{
    return QStringLiteral("签章未验证");
}

void OfdGraphicsScene::setSealMode(bool on)
{
    m_sealMode = on;
    setBackgroundBrush(on ? QBrush(Qt::transparent) : QBrush(Qt::gray));
}

void OfdGraphicsScene::closeFile()
{
    m_file.reset();
    m_document = nullptr;
    m_documentIndex = 0;
    m_pageCount = 0;
    m_currentPage = 0;
}

bool OfdGraphicsScene::loadFile(const QString &path)
{
    clearPage();
    closeFile();
    auto file = std::make_unique<OfdFile>();
    if (!file->open(path)) {
        qWarning() << "Failed to open OFD file:" << file->errorString();
        return false;
    }
    OfdDocument *document = file->document(0);
    if (!document) {
        qWarning() << "Failed to get document from OFD file";
        return false;
    }
    m_file = std::move(file);
    return showDocument(0);
}

int OfdGraphicsScene::documentCount() const
{
    return m_file ? m_file->documentCount() : 0;
}

bool OfdGraphicsScene::showDocument(int index)
{
    OfdDocument *document = m_file ? m_file->document(index) : nullptr;
    if (!document)
        return false;
    clearPage();
    m_document = document;
    m_documentIndex = index;
    m_pageCount = document->pageCount();
    m_currentPage = 0;
    if (m_pageCount > 0)
        showPage(0);
    return true;
}

void OfdGraphicsScene::clearPage()
{
    m_textItems.clear();
    m_pageFonts.clear();
    m_fontsPassed = false;
    // Qt polishes new items later, from the event loop, and deleting an item it has not polished
    // yet searches its list of all of them: a page of many objects shown and left without the
    // event loop running in between (a page shown by a test, or a stamp picture) would take the
    // square of their number. Its queued work is done first.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    clear();
    m_pictures = OfdPictureCache();
}

void OfdGraphicsScene::goToPage(int page)
{
    if (page >= 0 && page < m_pageCount)
        showPage(page);
}

void OfdGraphicsScene::nextPage()
{
    if (m_currentPage < m_pageCount - 1)
        showPage(m_currentPage + 1);
}

void OfdGraphicsScene::previousPage()
{
    if (m_currentPage > 0)
        showPage(m_currentPage - 1);
}

void OfdGraphicsScene::showPage(int index)
{
    if (!m_document || index < 0 || index >= m_pageCount)
        return;
    clearPage();
    const OfdPage *page = m_document->page(index);
    if (!page)
        return;
    const QRectF area = page->hasPhysicalBox() ? page->physicalBox() : m_document->physicalBox();
    const QRectF pixels = mmRectToPx(area);
    setSceneRect(0, 0, pixels.width(), pixels.height());
    if (!m_sealMode) {
        // The paper, in whole pixels: drawn as a rectangle, so that a page of any size the file
        // claims costs no memory of its own.
        QGraphicsRectItem *paper = addRect(0, 0, std::floor(qMax(0.0, pixels.width())), std::floor(qMax(0.0, pixels.height())),
                                           Qt::NoPen, QBrush(Qt::white));
        paper->setPos(0, 0);
    }
    OfdResources *publicRes = m_document->publicRes();
    OfdResources *documentRes = m_document->documentRes();
    OfdBudget budget(OfdLimits::maxShownObjects);
    bool within = true;
    // Template content first, so that the page's own content lies above it.
    const QList<int> templateIds = page->templateIds();
    for (int t = 0; within && t < templateIds.size(); ++t) {
        if (const OfdPage *templatePage = m_document->templatePage(templateIds.at(t))) {
            for (int i = 0; within && i < templatePage->layerCount(); ++i)
                within = addLayerObjects(templatePage->layer(i), publicRes, documentRes, budget);
        }
    }
    for (int i = 0; within && i < page->layerCount(); ++i)
        within = addLayerObjects(page->layer(i), publicRes, documentRes, budget);
    if (!within)
        qWarning().noquote() << QStringLiteral("OFD页面未全部显示（第 %1 页）：%2").arg(index + 1).arg(budget.message());
    // A seal package is drawn without stamps of its own, so one that carries itself ends.
    if (!m_sealMode && within)
        addSealStamps(index, budget);
    m_currentPage = index;
    emit pageChanged(index + 1, m_pageCount);
    update();
}

namespace {

// What drawing an object takes of the page's budget: itself, its characters, and the numbers and
// outline characters its item works through.
bool takeFor(OfdBudget &budget, const OfdLayerObject &entry)
{
    switch (entry.kind) {
    case OfdLayerObject::Text: {
        const OfdTextObject *object = entry.text();
        qint64 clips = 0;
        for (const OfdClip &clip : object->clips)
            clips += clip.path.size();
        return budget.take(1 + object->textCodes.size() + object->clips.size(), object->text.size(),
                           object->ctm.size() + object->deltaX.size() + object->deltaY.size() + clips);
    }
    case OfdLayerObject::Image: return budget.take(1, 0, entry.image()->ctm.size());
    case OfdLayerObject::Path: return budget.take(1, 0, entry.path()->ctm.size() + entry.path()->abbreviatedData.size());
    default: return budget.take(1);
    }
}

} // namespace

bool OfdGraphicsScene::addLayerObjects(const OfdLayer *layer, OfdResources *publicRes, OfdResources *documentRes,
                                       OfdBudget &budget)
{
    if (!budget.take(1))
        return false;
    for (const OfdLayerObject &entry : layer->objects()) {
        if (!takeFor(budget, entry))
            return false;
        switch (entry.kind) {
        case OfdLayerObject::Text: {
            const OfdTextObject *object = entry.text();
            OfdResources *fonts = documentRes->fonts().contains(object->font) ? documentRes
                                  : publicRes->fonts().contains(object->font)  ? publicRes
                                                                               : nullptr;
            // Each font of its own sizes its glyphs again, and Qt's font cache goes through all
            // of them for each new one: a page of thousands of sizes took minutes.
            const QFont drawn = OfdTextItem::fontOf(object, fonts);
            const QString font = drawn.key() + QLatin1Char('|') + QString::number(drawn.stretch()); // key() leaves it out
            if (!m_pageFonts.contains(font)) {
                if (m_pageFonts.size() >= OfdLimits::maxPageFonts) {
                    if (!m_fontsPassed)
                        qWarning().noquote() << QStringLiteral("OFD页面的文字未全部显示：字体过多（一页超过 %1 种）").arg(OfdLimits::maxPageFonts);
                    m_fontsPassed = true;
                    break;
                }
                m_pageFonts.insert(font);
            }
            auto *item = new OfdTextItem(object, fonts);
            addItem(item);
            m_textItems.append(item);
            break;
        }
        case OfdLayerObject::Image: {
            const OfdImageObject *object = entry.image();
            const OfdMultiMedia *media = documentRes->multiMedia(object->resourceId);
            auto *item = new OfdImageItem(object, media ? media->mediaFile : QString(), m_pictures);
            addItem(item);
            break;
        }
        case OfdLayerObject::Path: {
            auto *item = new OfdPathItem(entry.path());
            item->setFlags(QGraphicsItem::GraphicsItemFlags());
            addItem(item);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

void OfdGraphicsScene::addSealStamps(int index, OfdBudget &budget)
{
    if (!m_file)
        return;
    const int pageId = m_document->page(index)->id();
    // Each seal picture made once per size, however many stamps show it.
    QHash<QString, QPixmap> seals;
    bool sealsPassed = false;
    for (const OfdSignature *signature : m_file->signatures(m_documentIndex)) {
        for (const OfdStampAnnot &stamp : signature->stamps) {
            if (stamp.pageRef != pageId)
                continue;
            const QRectF box = mmRectToPx(stamp.boundary);
            if (box.width() <= 0 || box.height() <= 0)
                continue;
            // Each stamp is drawn on every repaint, however many share their picture.
            if (!budget.take(1)) {
                qWarning().noquote() << QStringLiteral("OFD页面的印章未全部显示（第 %1 页）：%2").arg(index + 1).arg(budget.message());
                return;
            }
            if (!m_pictures.covers(box, QStringLiteral("印章（签名 %1）").arg(signature->id)))
                return;
            const QString key = QStringLiteral("%1|%2x%3").arg(signature->signedValuePath).arg(box.width()).arg(box.height());
            auto made = seals.constFind(key);
            if (made == seals.constEnd()) {
                // Each picture opens and draws a seal package of its own: a page of stamps in
                // thousands of sizes would take minutes.
                if (seals.size() >= OfdLimits::maxSealPictures) {
                    if (!sealsPassed) {
                        qWarning().noquote() << QStringLiteral("OFD页面的印章未全部显示（第 %1 页）：印章图片过多（一页超过 %2 个）")
                                                    .arg(index + 1)
                                                    .arg(OfdLimits::maxSealPictures);
                        sealsPassed = true;
                    }
                    continue;
                }
                made = seals.insert(key, OfdFile::loadSealImage(signature->signedValuePath, box.size()));
            }
            const QPixmap picture = made.value();
            if (picture.isNull()) {
                qDebug() << "印章渲染失败: 签名ID=" << signature->id << "文件=" << signature->signedValuePath;
                continue;
            }
            QGraphicsPixmapItem *item = addPixmap(picture);
            item->setPos(box.topLeft());
            item->setZValue(1000);
            // Nothing of the signature is checked: the operator must not take the stamp for proof.
            item->setToolTip(unverifiedStampText());
            qDebug() << "渲染印章: 签名ID=" << signature->id << "页面=" << stamp.pageRef << "位置=" << box.x()
                     << box.y() << "大小=" << box.width() << box.height();
            qWarning() << "签章未验证: 签名ID=" << signature->id << "页面=" << stamp.pageRef;
        }
    }
}
