#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The pictures the suite's programs show for their commands are drawn at build time from an SVG
// icon theme (Breeze), after a map file of resource names; the few that are the product's own (its
// window icon, a fill pattern) are files of the source tree named in the same map. The build tool
// and the tests that check the built resources draw through these same functions.
namespace vorn::ThemePictures {

// Every picture is this many pixels square: the theme's 22 pixel drawing centred in it.
constexpr int pictureSize = 24;

// The folder of the installed theme the pictures are drawn from (the build draws from it too).
QString themeFolder();

// A picture a program draws from the installed theme as it runs, for the few it shows beside the
// resource pictures (the signs of message boxes); a null image when the theme lacks it.
QImage drawInstalled(const QString &icon);

// One line of a map: "<resource> <theme icon> [colour]" or "<resource> = <file>".
struct MapLine
{
    QString resource; // the resource path the picture is compiled under (without ":/")
    QString icon;     // the theme's SVG file, relative to the theme folder; empty for a file
    QString colour;   // replaces the theme's text colour when set
    QString file;     // a file of the source tree, relative to the map's folder; empty for an icon
};

// Reads a map; false with the line and reason in error when a line is malformed.
bool readMap(const QString &path, QList<MapLine> &lines, QString &error);

// Draws a theme icon as the resource picture; a null image with the reason in error when the icon
// cannot be read or drawn.
QImage draw(const QString &themeFolder, const MapLine &line, QString &error);

// The picture a line stands for: the drawn theme icon, or the file's picture.
QImage picture(const QString &themeFolder, const QString &mapFolder, const MapLine &line, QString &error);

} // namespace vorn::ThemePictures
