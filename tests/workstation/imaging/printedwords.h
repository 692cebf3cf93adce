#pragma once

// A page the OCR layer tests read: lines of words drawn on a white A4 page at 300 dpi, with where
// each word's ink lies, so that a text layer can be compared with the words it stands for.
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace PrintedWords {

// A white A4 page at 300 dpi.
inline QImage whitePage()
{
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    return page;
}

// The painter set to print in black in the family at the size given (pixels); the font it prints in.
inline QFont printingFont(QPainter &painter, const QString &family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    painter.setFont(font);
    painter.setPen(Qt::black);
    return font;
}

struct Word
{
    QString text;
    QRectF ink; // in the page's pixels
    double baseline = 0;
};

// Saves the page as PNG at path; empty when it could not be saved.
inline QList<Word> print(const QString &path)
{
    QImage page = whitePage();
    QPainter painter(&page);
    const QFont font = printingFont(painter, QStringLiteral("Noto Sans CJK SC"), 60);
    const QFontMetricsF metrics(font);
    QList<Word> words;
    const struct { int x; int y; const char *line; } lines[] = {
        {300, 500, "Records 2023 Archive"}, {900, 1400, "Ledger 1987 Folio"}, {200, 2600, "Catalogue 42 Boxes"}};
    for (const auto &line : lines) {
        const QString text = QString::fromLatin1(line.line);
        painter.drawText(QPoint(line.x, line.y), text);
        int from = 0;
        for (const QString &word : text.split(' ')) {
            const QPointF start(line.x + metrics.horizontalAdvance(text.left(from)), line.y);
            words.append({word, metrics.tightBoundingRect(word).translated(start), double(line.y)});
            from += word.size() + 1;
        }
    }
    painter.end();
    return page.save(path, "PNG") ? words : QList<Word>();
}

} // namespace PrintedWords

namespace PrintedCharacters {

// One printed character: where the page printed it, in the page's pixels. Across, the cell its
// font gave it (from where the pen stood to where it moved on); down, the ink of its line.
struct Character
{
    QChar text;
    QRectF cell;
};

struct Line
{
    QString text;
    QList<Character> characters;
};

// Lines of a Chinese archive page (text and full-width punctuation) drawn on a white A4
// page at 300 dpi at the size of typed documents; saved as PNG at path. Empty when it could not be
// saved.
inline QList<Line> print(const QString &path)
{
    QImage page = PrintedWords::whitePage();
    QPainter painter(&page);
    const QFont font = PrintedWords::printingFont(painter, QStringLiteral("Noto Serif CJK SC"), 67);
    const QFontMetricsF metrics(font);
    const struct { int x; int y; const char *line; } lines[] = {
        {300, 400, "关于做好档案数字化工作的通知"},
        {200, 700, "各单位：现将有关事项通知如下。"},
        {300, 1000, "一、扫描图像应当清晰完整，"},
        {300, 1300, "二、目录数据应与原件一致；"},
        {500, 1900, "特此通知。"},
        {1500, 2400, "档案管理办公室"},
    };
    QList<Line> printed;
    for (const auto &line : lines) {
        const QString text = QString::fromUtf8(line.line);
        painter.drawText(QPoint(line.x, line.y), text);
        const QRectF ink = metrics.tightBoundingRect(text).translated(line.x, line.y);
        Line out{text, {}};
        for (int i = 0; i < text.size(); ++i) {
            const double left = line.x + metrics.horizontalAdvance(text.left(i));
            const double right = line.x + metrics.horizontalAdvance(text.left(i + 1));
            out.characters.append({text.at(i), QRectF(QPointF(left, ink.top()), QPointF(right, ink.bottom()))});
        }
        printed.append(out);
    }
    painter.end();
    return page.save(path, "PNG") ? printed : QList<Line>();
}

// A character of a text layer as a reader found it, in the page's pixels.
struct Found
{
    QChar text;
    QRectF box;
};

// How far each printed character lies from the character of the layer that stands for it: the
// layer's characters go to the printed line whose ink holds their middle, then in order across
// (the recogniser may read a character as another, never one for two). A line with more or fewer
// characters than printed counts every printed character of it as far. Returns one text for each
// character further than limit (pixels) across (either side of its cell) or down (the middle of
// its line's ink); counts into near and far.
inline QStringList farCharacters(const QList<Line> &printed, const QList<Found> &found, double limit, double mmPerPixel,
                                 int *near, int *far)
{
    QStringList out;
    *near = 0;
    *far = 0;
    for (const Line &line : printed) {
        const QRectF ink = line.characters.first().cell.united(line.characters.last().cell);
        QList<Found> mine;
        for (const Found &f : found)
            if (f.box.center().y() >= ink.top() && f.box.center().y() <= ink.bottom() && !f.text.isSpace())
                mine.append(f);
        std::sort(mine.begin(), mine.end(), [](const Found &a, const Found &b) { return a.box.left() < b.box.left(); });
        if (mine.size() != line.characters.size()) {
            QString read;
            for (const Found &f : mine)
                read += f.text;
            out << QStringLiteral("%1: %2 characters read (%3)").arg(line.text).arg(mine.size()).arg(read);
            *far += line.characters.size();
            continue;
        }
        for (int i = 0; i < mine.size(); ++i) {
            const QRectF cell = line.characters.at(i).cell;
            const QRectF box = mine.at(i).box;
            const double left = box.left() - cell.left();
            const double right = box.right() - cell.right();
            const double middle = box.center().y() - cell.center().y();
            if (qAbs(left) <= limit && qAbs(right) <= limit && qAbs(middle) <= limit) {
                ++*near;
                continue;
            }
            ++*far;
            out << QStringLiteral("%1 (%2 of %3, read %4): left %5 mm, right %6 mm, middle %7 mm")
                       .arg(line.characters.at(i).text).arg(i + 1).arg(line.text).arg(mine.at(i).text)
                       .arg(left * mmPerPixel, 0, 'f', 2).arg(right * mmPerPixel, 0, 'f', 2).arg(middle * mmPerPixel, 0, 'f', 2);
        }
    }
    return out;
}

} // namespace PrintedCharacters
