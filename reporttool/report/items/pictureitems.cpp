#include "pictureitems.h"

#include "durablefiles.h"
#include "pagedesignintf.h"
#include "picturebounds.h"
#include "scriptenginemanager.h"
#include "boundedxml.h"
#include "xmlreader.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

#include <unistd.h>

namespace Tabulon {

namespace {
const char menuContext[] = "Tabulon::PictureItems";
QString editText() { return QCoreApplication::translate(menuContext, "Edit"); }
QString watermarkText() { return QCoreApplication::translate(menuContext, "Watermark"); }
} // namespace

void addPictureMenuActions(QMenu *menu, bool watermark)
{
    QAction *first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    auto *edit = new QAction(QIcon(QStringLiteral(":/report/images/edit_pecil2.png")), editText(), menu);
    menu->insertAction(first, edit);
    menu->insertSeparator(first);
    menu->addSeparator();
    QAction *mark = menu->addAction(watermarkText());
    mark->setCheckable(true);
    mark->setChecked(watermark);
}

void handlePictureMenuAction(BaseDesignIntf *item, QAction *action)
{
    if (action->text() == watermarkText()) {
        if (PageDesignIntf *owningPage = item->page())
            owningPage->setPropertyOfSelection("watermark", action->isChecked());
    }
    if (action->text() == editText())
        item->openEditorDialog();
}

qreal pictureOpacity(const BaseDesignIntf *item)
{
    return item->isSelected() ? 0.3 : qreal(item->opacity()) / 100;
}

QString pictureSourceLabel(const QString &datasource, const QString &field, const QString &fallback)
{
    return !datasource.isEmpty() && !field.isEmpty() ? datasource + QLatin1Char('.') + field : fallback;
}

void drawPicturePlaceholder(QPainter *painter, const QRectF &rect, const QString &text)
{
    painter->setFont(BaseDesignIntf::toSceneFont(QFont(QStringLiteral("Arial"), 10)));
    painter->setPen(Qt::black);
    painter->drawText(rect.adjusted(4, 4, -4, -4), Qt::AlignCenter, text);
}

QString expandPicturePath(BaseDesignIntf *item, const QString &path, RenderPass pass,
                          DataSourceManager *dataManager)
{
    Q_UNUSED(pass)
    return item->expandReferences(path, FieldReferences | VariableReferences, NoEscape, dataManager);
}

namespace {

// The pictures decoded last, by content and format hint; their pixels count against the limit. A
// picture held by items stays shared with them after it leaves.
constexpr int sharedPixelsLimit = 64 * 1024 * 1024;
// The JPEG files of the pictures decoded last, by the picture's cache key; their bytes count.
constexpr int sharedJpegLimit = 16 * 1024 * 1024;

struct SharedPictures
{
    QMutex lock;
    QCache<QByteArray, QImage> decoded{sharedPixelsLimit};
    QCache<qint64, QByteArray> jpegs{sharedJpegLimit};
};

SharedPictures &sharedPictures()
{
    static SharedPictures pictures;
    return pictures;
}

} // namespace

namespace {

// Why the picture the reader stands before is not decoded; empty when it may be.
QString pictureRefusal(QImageReader &reader, const QByteArray &data)
{
    const QByteArray kind = reader.format().toLower();
    // Qt's SVG reader holds no bounds of its own; a compressed one cannot be looked at before it.
    if (kind == "svgz")
        return QCoreApplication::translate("Tabulon::PictureItems", "a compressed SVG picture is not read");
    if (kind == "svg") {
        const QString refused = svgRefusal(data);
        if (!refused.isEmpty())
            return refused;
    }
    // As many pixels as the workstation takes on an archive page (an A3 page at 600 dpi has about 70
    // million), and no more memory decoded than vorn::maxPictureBytes, again for every row the
    // picture stands in.
    const vorn::PictureClaim claim = vorn::claimOfPicture(reader, data);
    const QSize size = claim.size;
    switch (claim.verdict) {
    case vorn::PictureClaim::Within:
        break;
    case vorn::PictureClaim::PartPastEnd:
        return QCoreApplication::translate("Tabulon::PictureItems", "a part of the picture claims more bytes than its file holds");
    case vorn::PictureClaim::TooManyPixels:
        return QCoreApplication::translate("Tabulon::PictureItems", "the picture claims %1×%2 pixels, more than %3 million")
            .arg(size.width())
            .arg(size.height())
            .arg(vorn::maxPagePixels / 1000000);
    case vorn::PictureClaim::TooManyBytes:
        return QCoreApplication::translate("Tabulon::PictureItems",
                                           "the picture claims %1×%2 pixels, %3 MB decoded, more than %4 MB")
            .arg(size.width())
            .arg(size.height())
            .arg(claim.bytes >> 20)
            .arg(vorn::maxPictureBytes >> 20);
    }
    return QString();
}

} // namespace

QImage sharedPicture(const QByteArray &data, const QByteArray &format, QString *refused)
{
    if (data.isEmpty())
        return QImage();
    QByteArray key = QCryptographicHash::hash(data, QCryptographicHash::Sha1);
    key += format.toLower();
    SharedPictures &pictures = sharedPictures();
    {
        QMutexLocker locked(&pictures.lock);
        if (const QImage *known = pictures.decoded.object(key))
            return *known;
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QString why = pictureRefusal(reader, data);
    if (!why.isEmpty()) {
        if (refused)
            *refused = why;
        return QImage();
    }
    const QImage picture = reader.read();
    const qint64 cost = picture.sizeInBytes();
    if (!picture.isNull() && cost < sharedPixelsLimit) {
        QMutexLocker locked(&pictures.lock);
        pictures.decoded.insert(key, new QImage(picture), int(qMax<qint64>(cost, 1)));
        if (data.startsWith("\xff\xd8\xff") && data.size() < sharedJpegLimit)
            pictures.jpegs.insert(picture.cacheKey(), new QByteArray(data), qMax(data.size(), 1));
    }
    return picture;
}

QByteArray sharedPictureJpeg(const QImage &picture)
{
    if (picture.isNull())
        return QByteArray();
    SharedPictures &pictures = sharedPictures();
    QMutexLocker locked(&pictures.lock);
    const QByteArray *jpeg = pictures.jpegs.object(picture.cacheKey());
    return jpeg ? *jpeg : QByteArray();
}

QByteArray pictureFileBytes(const QString &path, bool *opened)
{
    if (opened)
        *opened = false;
    if (path.isEmpty())
        return QByteArray();
    if (path.startsWith(QLatin1Char(':'))) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly))
            return QByteArray();
        if (opened)
            *opened = true;
        return resource.readAll();
    }
    // Opened without waiting for a writer (a named pipe named by a row would stop the render for
    // ever), and read only when it is a file of bytes.
    const int fd = vorn::openFileToCopy(path);
    QFile file;
    if (fd < 0)
        return QByteArray();
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QByteArray();
    }
    if (opened)
        *opened = true;
    return file.readAll();
}

QImage sharedPictureFile(const QString &path, QString *refused)
{
    bool opened = false;
    const QByteArray bytes = pictureFileBytes(path, &opened);
    return opened ? sharedPicture(bytes, QFileInfo(path).suffix().toLower().toLatin1(), refused) : QImage();
}

QString svgRefusal(const QByteArray &svg)
{
    return XMLReader::bounds().check(svg).message();
}

std::unique_ptr<QSvgRenderer> svgRenderer(const QByteArray &svg)
{
    if (svg.isEmpty() || !svgRefusal(svg).isEmpty())
        return nullptr;
    auto renderer = std::make_unique<QSvgRenderer>(svg);
    return renderer->isValid() ? std::move(renderer) : nullptr;
}

} // namespace Tabulon
