// Runs one of the file-writing tools once on the files named, for the test that kills it at
// random moments: writingtool <tool> <arguments...>. Exit status 0 when the tool reported success.
#include "imagemagickhelper.h"
#include "mosaicwidget.h"
#include "pdfpageextraction.h"
#include "splitjoin.h"

#include <QApplication>
#include <QImageReader>
#include <QStringList>

#include <atomic>
#include <cstdio>

// Turns the command line into one call of one tool and the tool's result into the exit status. The
// first argument picks the branch and the number of the others must suit it; the tools that
// combine pages take the output path last. Status 1 means that the tool failed or threw, 2 that
// the tool is unknown or its arguments do not fit.
int main(int argc, char **argv)
{
    // Needed before the mosaic branch, which creates a widget.
    QApplication app(argc, argv);
    ImageMagickHelper::initImageLibrary(argv[0]);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    const QString tool = args.takeFirst();
    // Stays false: the split walk and the PDF extraction need a cancel flag, but here they run to
    // their end.
    std::atomic<bool> cancelled{false};
    // Still false when a tool throws, so an exception ends in status 1.
    bool ok = false;
    try {
        if (tool == QLatin1String("tiff") && args.size() >= 2) {
            ok = ImageMagickHelper::imagesToMultiPageTif(args.mid(0, args.size() - 1), args.last());
        } else if (tool == QLatin1String("pdf") && args.size() >= 2) {
            ok = ImageMagickHelper::imagesToPdf(args.mid(0, args.size() - 1), args.last());
        } else if (tool == QLatin1String("jpg") && args.size() == 2) {
            ok = imageFormatConvert(args.at(0), args.at(1));
        } else if (tool == QLatin1String("join") && args.size() >= 3) {
            ok = ImageMagickHelper::joinWithImageMagick(args.mid(0, args.size() - 1), args.last(), false);
        } else if (tool == QLatin1String("mosaic") && args.size() >= 3) {
            // The pages side by side on the canvas, saved as one image.
            MosaicWidget canvas;
            canvas.setZoom(1);
            int left = 0;
            for (const QString &page : args.mid(0, args.size() - 1)) {
                canvas.addImage(page, QPoint(left, 0));
                // Moves on by the page's width in pixels: pages 100 and 80 wide start at 0 and
                // 100.
                left += QImageReader(page).size().width();
            }
            ok = canvas.saveMosaic(args.last(), Qt::white) == MosaicWidget::SaveResult::Saved;
        } else if (tool == QLatin1String("split") && args.size() == 1) {
            ok = ImageMagickHelper::splitByHorizontal(args.at(0), -1);
        } else if (tool == QLatin1String("batchsplit") && args.size() == 2) {
            SplitJoin::Options options;
            options.root = args.at(0);
            options.exportDir = args.at(1);
            SplitJoin::Walk walk(options, cancelled, nullptr);
            walk.split();
            // Success is read from the list of failures after the walk.
            ok = walk.failures().isEmpty();
        } else if (tool == QLatin1String("pdfpages") && args.size() == 2) {
            PdfPageExtraction extraction(stPdfPageNaming(), cancelled);
            extraction.extractFolder(args.at(0), args.at(1), PdfPageExtraction::Jpg, 150, false);
            // PDFs reported as collided count as failure too, even when no page failed.
            ok = extraction.failedPages() == 0 && extraction.collidedPdfs().isEmpty();
        } else {
            return 2;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return ok ? 0 : 1;
}
