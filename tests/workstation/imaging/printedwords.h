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

namespace PrintedWords {

struct Word
{
    QString text;
    QRectF ink; // in the page's pixels
    double baseline = 0;
};

// Saves the page as PNG at path; empty when it could not be saved.
inline QList<Word> print(const QString &path)
{
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    QPainter painter(&page);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(60);
    painter.setFont(font);
    painter.setPen(Qt::black);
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
