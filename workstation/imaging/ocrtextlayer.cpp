#include "ocrtextlayer.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <memory>
#include <numeric>

namespace OcrTextLayer {

namespace {

constexpr int measuredPixels = 100;

bool isChinese(QChar c)
{
    const ushort u = c.unicode();
    return c.script() == QChar::Script_Han || (u >= 0x3000 && u <= 0x303F)
        || (u >= 0xFF00 && u <= 0xFFEF);
}

bool isAsciiPunctuation(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

// The character as it was printed: ASCII punctuation beside Chinese in its full-width form.
QChar printed(const QString &text, int i)
{
    const QChar c = text.at(i);
    if (!isAsciiPunctuation(c))
        return c;
    const bool chineseBeside = (i > 0 && isChinese(text.at(i - 1))) || (i + 1 < text.size() && isChinese(text.at(i + 1)));
    return chineseBeside ? QChar(ushort(c.unicode() + 0xFEE0)) : c;
}

// The default font's metrics, or none without a GUI.
std::unique_ptr<QFontMetricsF> defaultMetrics()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    QFont font = QGuiApplication::font();
    font.setPixelSize(measuredPixels);
    return std::make_unique<QFontMetricsF>(font);
}

QVector<double> sharesIn(const QString &text, const QFontMetricsF *metrics)
{
    QVector<double> out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i)
        out.append(metrics ? metrics->horizontalAdvance(QString(printed(text, i))) : 1.0);
    return out;
}

} // namespace

double Cells::width() const
{
    return std::accumulate(widths.cbegin(), widths.cend(), 0.0);
}

QVector<double> shares(const QString &text)
{
    const std::unique_ptr<QFontMetricsF> metrics = defaultMetrics();
    return sharesIn(text, metrics.get());
}

Cells cells(const QString &text, double inkLeft, double inkWidth)
{
    Cells out;
    out.left = inkLeft;
    if (text.isEmpty())
        return out;
    const std::unique_ptr<QFontMetricsF> metrics = defaultMetrics();
    const QVector<double> advance = sharesIn(text, metrics.get());
    const double total = std::accumulate(advance.cbegin(), advance.cend(), 0.0);
    // Where the ink of the first character starts in its cell, and how much of the last cell
    // lies after the ink of the last character.
    double before = 0;
    double after = 0;
    if (metrics) {
        const QRectF first = metrics->boundingRect(printed(text, 0));
        const QRectF last = metrics->boundingRect(printed(text, text.size() - 1));
        before = qBound(0.0, first.left(), advance.first());
        after = qBound(0.0, advance.last() - last.right(), advance.last());
    }
    double ink = total - before - after;
    if (ink <= total / 4) { // marks without ink or bearings beyond reason: the box holds the cells
        ink = total;
        before = 0;
    }
    const double scale = total > 0 ? inkWidth / ink : 0;
    out.left = inkLeft - before * scale;
    out.widths.reserve(advance.size());
    for (const double a : advance)
        out.widths.append(a * scale);
    return out;
}

} // namespace OcrTextLayer
