#pragma once

#include "filetablemodel.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

// Pages for the main window's file list and what the list shows of them.

// A flat-colour 40 x 30 JPEG page.
inline bool makePage(const QString &path, QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "JPG");
}

// The file names the window's file list shows, in its order.
inline QStringList listedNames(FileTableModel *model)
{
    QStringList names;
    for (const stFileModelInfo &row : model->getAllFiles())
        names.append(row.fileName);
    return names;
}
