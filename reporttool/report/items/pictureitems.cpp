#include "pictureitems.h"

#include "pagedesignintf.h"
#include "pagepixels.h"
#include "scriptenginemanager.h"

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

#include <fcntl.h>
#include <sys/stat.h>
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

QImage sharedPicture(const QByteArray &data, const QByteArray &format)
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
    // A picture of a few hundred bytes may claim any size in its header; one claiming more pixels
    // than the largest page an archive has is not decoded (it would take gigabytes, again for
    // every row it stands in).
    const QSize claimed = reader.size();
    if (!vorn::withinPagePixels(claimed.width(), claimed.height())) {
        qWarning() << "picture beyond the page limit not decoded:" << claimed;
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
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    struct stat standing {};
    QFile file;
    if (::fstat(fd, &standing) != 0 || !S_ISREG(standing.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QByteArray();
    }
    if (opened)
        *opened = true;
    return file.readAll();
}

QImage sharedPictureFile(const QString &path)
{
    bool opened = false;
    const QByteArray bytes = pictureFileBytes(path, &opened);
    return opened ? sharedPicture(bytes, QFileInfo(path).suffix().toLower().toLatin1()) : QImage();
}

} // namespace Tabulon
