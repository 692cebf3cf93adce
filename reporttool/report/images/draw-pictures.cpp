// Build tool: draws the report library's resource pictures.
//   tabulon_draw_pictures <list file> <source folder> <output folder>
// Each list line names a collection and a resource path; the picture goes to
// <output>/c<collection><path>. A picture is a rounded tile in a colour of its own (from its
// collection and path, so two collections never share a picture, icons aside) with the first
// letters of its name. ".ico" paths are written as icons, every other path as PNG whatever its
// suffix. A line ending in "= file" copies that file of the source folder instead.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>

#include <cstdio>

namespace {

const int pictureSize = 24;

QString markOf(const QString &path)
{
    QString base = QFileInfo(path).completeBaseName();
    base.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
    return base.left(2);
}

QImage drawTile(const QString &seed, const QString &mark)
{
    const QByteArray hash = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5);
    const int hue = (uchar(hash.at(0)) << 8 | uchar(hash.at(1))) % 360;
    QImage image(pictureSize, pictureSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsl(hue, 150, 105));
    painter.drawRoundedRect(QRectF(1, 1, pictureSize - 2, pictureSize - 2), 4, 4);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, mark);
    return image;
}

bool writePicture(const QString &resource, const QString &target, const QString &seed)
{
    const bool icon = resource.endsWith(QLatin1String(".ico"));
    const QByteArray format = icon ? "ico" : "png";
    QImageWriter writer(target, format);
    // An icon is one picture wherever it is listed (the window icon stands in two collections).
    return writer.write(drawTile(icon ? QFileInfo(resource).fileName() : seed, markOf(resource)));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <list file> <source folder> <output folder>\n", argv[0]);
        return 2;
    }
    QFile list(QString::fromLocal8Bit(argv[1]));
    const QDir sources(QString::fromLocal8Bit(argv[2]));
    const QDir output(QString::fromLocal8Bit(argv[3]));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QRegularExpression line(QStringLiteral("^(\\d+)\\s+(/\\S+)(?:\\s*=\\s*(\\S+))?$"));
    while (!list.atEnd()) {
        const QString text = QString::fromUtf8(list.readLine()).trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch()) {
            std::fprintf(stderr, "bad line: %s\n", qPrintable(text));
            return 1;
        }
        const QString resource = match.captured(2);
        const QString target = output.filePath(QLatin1Char('c') + match.captured(1) + resource);
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        const bool done = match.captured(3).isEmpty()
            ? writePicture(resource, target, match.captured(1) + resource)
            : QFile::copy(sources.filePath(match.captured(3)), target);
        if (!done) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
