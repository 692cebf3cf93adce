/*
 * Turns map lines into pictures. readMap splits the map into entries, and picture then serves one
 * entry at a time: an empty file field sends it through draw, which recolours and renders a theme
 * SVG, while a set one loads the named image as it is. Failures come back as false or a null image
 * with the reason written to error, which stays untouched on success, so callers judge by the
 * result.
 */
#include "themepictures.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace vorn::ThemePictures {

namespace {

// The theme colours its strokes through the class ColorScheme-Text; a colour of the map replaces it.
QByteArray themedSvg(const QByteArray &svg, const QString &colour)
{
    if (colour.isEmpty())
        return svg;
    QString text = QString::fromUtf8(svg);
    // The captured head of the rule is put back before the new colour: with #da4453,
    // ".ColorScheme-Text { color:#232629" becomes ".ColorScheme-Text { color:#da4453".
    text.replace(QRegularExpression(QStringLiteral("(\\.ColorScheme-Text\\s*\\{\\s*color\\s*:\\s*)#[0-9A-Fa-f]{3,6}")),
                 QStringLiteral("\\1") + colour);
    return text.toUtf8();
}

} // namespace

bool readMap(const QString &path, QList<MapLine> &lines, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = text.split(QRegularExpression(QStringLiteral("\\s+")));
        if (fields.size() == 3 && fields.at(1) == QLatin1String("=")) {
            lines.append({fields.at(0), QString(), QString(), fields.at(2)});
            continue;
        }
        // A lone equals sign is accepted only in the middle of three fields, so "a =" fails here
        // instead of naming an icon "=". Entries read before the bad line stay in lines.
        if (fields.size() < 2 || fields.size() > 3 || fields.contains(QStringLiteral("="))) {
            error = QStringLiteral("%1:%2: expected: resource icon [colour], or resource = file").arg(path).arg(number);
            return false;
        }
        lines.append({fields.at(0), fields.at(1), fields.value(2), QString()});
    }
    return true;
}

QString themeFolder()
{
    return QStringLiteral("/usr/share/icons/breeze");
}

QImage drawInstalled(const QString &icon)
{
    MapLine line;
    line.resource = icon;
    line.icon = icon;
    QString error;
    return draw(themeFolder(), line, error);
}

QImage draw(const QString &themeFolder, const MapLine &line, QString &error)
{
    QFile source(QDir(themeFolder).filePath(line.icon));
    if (!source.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: cannot read %2").arg(line.resource, source.fileName());
        return {};
    }
    QSvgRenderer renderer(themedSvg(source.readAll(), line.colour));
    if (!renderer.isValid()) {
        error = QStringLiteral("%1: %2 is not a drawable SVG").arg(line.resource, source.fileName());
        return {};
    }
    QSize drawn = renderer.defaultSize();
    // A 22 pixel icon keeps its size and starts at (24 - 22) / 2 = 1; one of 32 pixels, or without
    // a size, is drawn at 22 too.
    if (drawn.isEmpty() || drawn.width() > pictureSize || drawn.height() > pictureSize)
        drawn = QSize(pictureSize - 2, pictureSize - 2);
    QImage picture(pictureSize, pictureSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the area around the icon has to be cleared.
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPoint origin((pictureSize - drawn.width()) / 2, (pictureSize - drawn.height()) / 2);
        renderer.render(&painter, QRectF(origin, drawn));
    }
    return picture.convertToFormat(QImage::Format_ARGB32);
}

QImage picture(const QString &themeFolder, const QString &mapFolder, const MapLine &line, QString &error)
{
    if (line.file.isEmpty())
        return draw(themeFolder, line, error);
    const QString path = QDir(mapFolder).filePath(line.file);
    QImage image(path);
    if (image.isNull())
        error = QStringLiteral("%1: cannot read the picture %2").arg(line.resource, path);
    return image;
}

} // namespace vorn::ThemePictures
