#pragma once

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// Page fixtures of the thumbnail tests, written as JPEG into a test's folder: plain colours, the
// kinds of blank page the blank-page test has to accept (white, white with light noise, a dark
// border inside the part it crops away) and typed pages it has to refuse.
namespace ThumbnailPages {

enum Kind { White, LightNoise, DarkBorder, Text };

inline QImage pageOf(Kind kind, QSize size = QSize(620, 877), int seed = 1)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (kind == LightNoise) {
        QRandomGenerator random{quint32(seed)};
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int v = 246 + int(random.bounded(7)) - 3;
                line[x] = qRgb(v, v, v);
            }
        }
    } else if (kind == DarkBorder) {
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 10));
        p.drawRect(image.rect().adjusted(5, 5, -6, -6));
    } else if (kind == Text) {
        QPainter p(&image);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(size.height() / 30);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        for (int line = 0; line < 22; ++line)
            p.drawText(QPoint(size.width() / 10, size.height() / 10 + line * size.height() / 28),
                       QStringLiteral("档案目录 Archive page %1 line %2").arg(seed).arg(line));
    }
    return image;
}

inline QString save(const QString &folder, const QString &name, const QImage &image)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    image.save(path, "JPG", 90);
    return path;
}

// count small pages named 0001.jpg, 0002.jpg, ...; returns their paths in name order.
inline QStringList numberedPages(const QString &folder, int count, QSize size = QSize(60, 80))
{
    QStringList paths;
    for (int i = 1; i <= count; ++i) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
        paths << save(folder, QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0')), image);
    }
    return paths;
}

} // namespace ThumbnailPages
