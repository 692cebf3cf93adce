#include "ocrtext.h"

#include "ocrengine.h"
#include "pagefile.h"
#include "pagereads.h"

#include <QDebug>

#include <memory>
#include <vector>

namespace OcrText {

bool imagesToTextFile(const QStringList &images, const QString &txtPath, QString *failure)
{
    qDebug() << "ocr2txt" << images.size() << txtPath;
    // The pages of the images in order, each file listed when its first page comes.
    struct PageOf
    {
        int file = 0;
        int page = 0;
    };
    std::vector<PageOf> pages;
    std::vector<std::unique_ptr<PageFile>> files;
    for (int i = 0; i < images.size(); ++i) {
        files.push_back(std::make_unique<PageFile>(images.at(i)));
        const int count = files.back()->isOpen() ? files.back()->pageCount() : 1;
        for (int page = 0; page < count; ++page)
            pages.push_back(PageOf{i, page});
        // A file of one page is read again when its page comes: its bytes are not held meanwhile.
        if (count == 1 && files.back()->isOpen())
            files.back().reset();
    }
    const auto result = [&](int index, QString *json) {
        const PageOf &at = pages[size_t(index)];
        std::unique_ptr<PageFile> &listed = files[size_t(at.file)];
        PageFile file = listed ? PageFile(*listed) : PageFile(images.at(at.file));
        QImage decoded;
        if (!file.isOpen() || at.page >= file.pageCount() || !file.read(at.page, decoded)) {
            const QString message = PageFile::unreadablePage(index + 1, images.at(at.file), file.reason());
            qWarning() << "text file not written:" << message;
            if (failure)
                *failure = message;
            return false;
        }
        // Recognised as shown.
        if (file.facts(at.page).orientation > 1)
            decoded = PageFile::upright(decoded, file.facts(at.page).orientation);
        *json = ocrMatResult(PageReads::toMat(decoded, PageReads::MatForm::Bgr));
        return true;
    };
    return ocrTextFile(int(pages.size()), result, txtPath);
}

} // namespace OcrText
