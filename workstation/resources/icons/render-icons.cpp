// Build tool: draws the pictures listed in a map file from an SVG icon theme into resource files.
//   vorn_render_icons <theme folder> <map file> <output folder>
// Each map line names a resource picture (".ico" makes an icon, anything else PNG), the theme's SVG file and
// optionally a colour for the theme's text colour. The drawing keeps its own size (22 pixels for
// the theme's 22 folder) and is centred on a transparent 24 x 24 picture, so it stays sharp.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {

const int pictureSize = 24;

struct MapLine
{
    QString resource;
    QString icon;
    QString colour;
};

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
        if (fields.size() < 2 || fields.size() > 3) {
            error = QStringLiteral("%1:%2: expected: resource icon [colour]").arg(path).arg(number);
            return false;
        }
        lines.append({fields.at(0), fields.at(1), fields.value(2)});
    }
    return true;
}

// The theme colours its strokes through the class ColorScheme-Text; a colour of the map replaces it.
QByteArray themedSvg(const QByteArray &svg, const QString &colour)
{
    if (colour.isEmpty())
        return svg;
    QString text = QString::fromUtf8(svg);
    text.replace(QRegularExpression(QStringLiteral("(\\.ColorScheme-Text\\s*\\{\\s*color\\s*:\\s*)#[0-9A-Fa-f]{3,6}")),
                 QStringLiteral("\\1") + colour);
    return text.toUtf8();
}

bool render(const QString &themeDir, const MapLine &line, const QString &outDir, QString &error)
{
    QFile source(QDir(themeDir).filePath(line.icon));
    if (!source.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: cannot read %2").arg(line.resource, source.fileName());
        return false;
    }
    QSvgRenderer renderer(themedSvg(source.readAll(), line.colour));
    if (!renderer.isValid()) {
        error = QStringLiteral("%1: %2 is not a drawable SVG").arg(line.resource, source.fileName());
        return false;
    }
    QSize drawn = renderer.defaultSize();
    if (drawn.isEmpty() || drawn.width() > pictureSize || drawn.height() > pictureSize)
        drawn = QSize(pictureSize - 2, pictureSize - 2);
    QImage picture(pictureSize, pictureSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPoint origin((pictureSize - drawn.width()) / 2, (pictureSize - drawn.height()) / 2);
        renderer.render(&painter, QRectF(origin, drawn));
    }
    const QString target = QDir(outDir).filePath(line.resource);
    // ".ico" pictures are icons, every other one PNG whatever its suffix (resource names may have none).
    const QByteArray format = QFileInfo(target).suffix().toLower() == QLatin1String("ico") ? "ico" : "png";
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        error = QStringLiteral("%1: cannot make its folder").arg(target);
        return false;
    }
    QImageWriter writer(target, format);
    if (!writer.write(picture.convertToFormat(QImage::Format_ARGB32))) {
        error = QStringLiteral("%1: %2").arg(target, writer.errorString());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // No display is needed to draw into pictures.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: %s <theme folder> <map file> <output folder>\n", qPrintable(args.value(0)));
        return 2;
    }
    QList<MapLine> lines;
    QString error;
    if (!readMap(args.at(2), lines, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (!QDir().mkpath(args.at(3))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(args.at(3)));
        return 1;
    }
    for (const MapLine &line : qAsConst(lines)) {
        if (!render(args.at(1), line, args.at(3), error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}
