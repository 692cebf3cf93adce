#pragma once

// The typed archive pages the benchmarks work on: A4 at 300 dpi, a title and 24 lines of Chinese and
// Latin text in a real font, in turn a colour page (tinted paper, a red seal), a grey and a bilevel one.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace BenchPages {

enum Kind { Colour, Grey, Bilevel };

inline Kind kindOf(int index)
{
    return Kind(index % 3);
}

inline QString pageLine(int page, int line)
{
    static const QStringList chinese = {"关于加强档案数字化工作的通知", "本单位二〇二四年度文书档案目录",
                                        "会议纪要第十二期", "人事档案整理与移交清单", "基建项目竣工验收材料"};
    static const QStringList latin = {"Archive digitisation report", "Volume 12, item 0815, 37 pages",
                                      "Quality check of scanned originals", "Catalogue entries and page counts"};
    if (line % 2 == 0)
        return chinese[(page + line) % chinese.size()] + QString("（%1-%2）").arg(page + 1).arg(line + 1);
    return latin[(page + line) % latin.size()] + QString(" %1/%2").arg(page + 1).arg(line + 1);
}

// The page in full colour (RGB32), whatever its kind.
inline QImage typedPage(int index)
{
    QImage image(2480, 3508, QImage::Format_RGB32);
    image.fill(kindOf(index) == Colour ? QColor(250, 244, 228) : QColor(Qt::white));
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    QPainter p(&image);
    p.setPen(QColor(25, 25, 30));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(75);
    p.setFont(font);
    p.drawText(QPoint(250, 330), QString("第%1页 档案目录").arg(index + 1));
    font.setPixelSize(50);
    p.setFont(font);
    for (int line = 0; line < 24; ++line)
        p.drawText(QPoint(250, 500 + line * 120), pageLine(index, line));
    if (kindOf(index) == Colour) {
        p.setPen(QPen(QColor(200, 30, 30), 12));
        p.drawEllipse(QPoint(1900, 3150), 200, 200);
    }
    return image;
}

// The picture as a page of the kind is stored: colour, eight-bit grey or one-bit.
inline QImage asKind(const QImage &page, Kind kind)
{
    QImage stored = page;
    if (kind == Grey)
        stored = page.convertToFormat(QImage::Format_Grayscale8);
    else if (kind == Bilevel)
        stored = page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    stored.setDotsPerMeterX(11811);
    stored.setDotsPerMeterY(11811);
    return stored;
}

} // namespace BenchPages
