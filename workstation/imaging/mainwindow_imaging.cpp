// The main window's side of the image library: the library's own settings follow settings.ini.
#include "mainwindow.h"

#include "imagesettings.h"
#include "settingshelper.h"

namespace {

void mirrorImageSettings()
{
    ImageSettings::setCompression({compressionParam.tifBw, compressionParam.tifColor,
                                   compressionParam.jpegCompression, compressionParam.jpegQuality});
    const QVariant background = SettingsHelper::getSettingsValue(SettingsKey::imageBackgroundColor);
    const QColor colour =
        background.isValid() ? SettingsHelper::colorFromSettingsText(background.toString()) : QColor();
    ImageSettings::setBackgroundColor(colour.isValid() ? colour : QColor(Qt::white));
    ImageSettings::setCropAfterDeskew(
        SettingsHelper::getSettingsValue(SettingsKey::slotWithCrop).toBool());
}

} // namespace

void MainWindow::bindImageSettings()
{
    SettingsHelper::setLoadedHandler(mirrorImageSettings);
}
