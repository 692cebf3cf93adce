// The main window's OCR joiner schemes and date switch, kept by OcrSchemeSwitcher.
#include "mainwindow.h"

#include "ocrschemes.h"

void MainWindow::loadOcrConfig()
{
    // Created on the first load; later loads reuse it, so its actions and connections exist once.
    if (!ocrSchemes)
        ocrSchemes = new OcrSchemeSwitcher(this);
    ocrSchemes->loadOcrConfig();
}

void MainWindow::saveOcrConfig()
{
    if (!ocrSchemes)
        return;
    ocrSchemes->saveOcrConfig();
}

void MainWindow::createDefaultOcrConfig()
{
    if (!ocrSchemes)
        ocrSchemes = new OcrSchemeSwitcher(this);
    ocrSchemes->createDefaultOcrConfig();
}

void MainWindow::switchOcrScheme(int id)
{
    if (!ocrSchemes)
        return;
    ocrSchemes->switchOcrScheme(id);
}

stOcrConfig MainWindow::ocrConfig() const
{
    return ocrSchemes ? ocrSchemes->config() : stOcrConfig();
}

QString MainWindow::currentOcrJoiner() const
{
    return ocrSchemes ? ocrSchemes->currentJoiner() : QString();
}
