#pragma once

// The OFD targets open a package as the workstation does: the page counter of the quality check,
// then the viewer's scene, every document, the first and last pages of each (and their stamps),
// drawn into a small picture.
#include "fuzztarget.h"
#include "imagemagickhelper.h"
#include "ofdgraphicsscene.h"
#include "ofdfile.h"
#include "ofdhelper.h"
#include "usertempdirs.h"

#include <QImage>
#include <QPainter>

namespace OfdFuzzing {

inline void start(int *argc, char ***argv)
{
    ImageMagickHelper::initImageLibrary((*argv)[0]);
    FuzzTarget::start(argc, argv);
}

void openScene(const QString &path);

// The viewer's unpacked packages stay until the next run of the program: a fuzzing run would fill
// the disk with them, so each input's go when it is done.
inline void openPackage(const QString &path)
{
    openScene(path);
    vorn::clearOwnDirectory(OfdFile::cacheDir());
}

inline void openScene(const QString &path)
{
    OFDHelper counter(path);
    for (int i = 0; i < counter.documentCount(); ++i)
        counter.pageCount(i);
    OfdGraphicsScene scene;
    if (!scene.loadFile(path))
        return;
    QImage picture(96, 128, QImage::Format_ARGB32);
    for (int d = 0; d < scene.documentCount(); ++d) {
        scene.showDocument(d);
        for (int page : {0, scene.pageCount() - 1}) {
            scene.goToPage(page);
            QPainter painter(&picture);
            scene.render(&painter);
        }
    }
}

} // namespace OfdFuzzing
