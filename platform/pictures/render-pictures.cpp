// Build tool: makes the resource pictures a map file names.
//   vorn_render_icons <theme folder> <map file> <output folder>
// Each picture goes to <output folder>/<resource>: ".ico" resources as icons, every other one as
// PNG whatever its suffix. A line naming a file copies it (re-encoded as an icon for ".ico"; a
// file that is no picture, such as a form, is copied as it is).
#include "themepictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

namespace {

bool makeFolderOf(const QString &target, QString &error)
{
    if (QDir().mkpath(QFileInfo(target).absolutePath()))
        return true;
    error = QStringLiteral("%1: cannot make its folder").arg(target);
    return false;
}

bool write(const QString &themeFolder, const QString &mapFolder, const vorn::ThemePictures::MapLine &line,
           const QString &outFolder, QString &error)
{
    const QString target = QDir(outFolder).filePath(line.resource);
    if (!makeFolderOf(target, error))
        return false;
    const bool icon = QFileInfo(target).suffix().toLower() == QLatin1String("ico");
    if (!line.file.isEmpty() && !icon) {
        const QString source = QDir(mapFolder).filePath(line.file);
        QFile::remove(target);
        if (!QFile::copy(source, target)) {
            error = QStringLiteral("%1: cannot copy %2").arg(target, source);
            return false;
        }
        return true;
    }
    const QImage picture = vorn::ThemePictures::picture(themeFolder, mapFolder, line, error);
    if (picture.isNull())
        return false;
    QImageWriter writer(target, icon ? "ico" : "png");
    if (!writer.write(picture)) {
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
    QList<vorn::ThemePictures::MapLine> lines;
    QString error;
    if (!vorn::ThemePictures::readMap(args.at(2), lines, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString mapFolder = QFileInfo(args.at(2)).absolutePath();
    for (const auto &line : qAsConst(lines)) {
        if (!write(args.at(1), mapFolder, line, args.at(3), error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}
