#include "barcodesymbol.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextCodec>

#include <zint.h>

#include <cmath>
#include <memory>

namespace Tabulon {

namespace {

struct SymbolDeleter
{
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};

void copyColour(char (&target)[10], const QColor &colour)
{
    const QByteArray hex = QStringLiteral("%1%2%3%4")
                               .arg(colour.red(), 2, 16, QLatin1Char('0'))
                               .arg(colour.green(), 2, 16, QLatin1Char('0'))
                               .arg(colour.blue(), 2, 16, QLatin1Char('0'))
                               .arg(colour.alpha(), 2, 16, QLatin1Char('0'))
                               .toLatin1();
    qstrncpy(target, hex.constData(), sizeof target);
}

// A regular hexagon (MaxiCode module) around its centre, with a vertex up at rotation 0.
QPolygonF hexagon(QPointF centre, qreal diameter, int rotation)
{
    QPolygonF points;
    const qreal radius = diameter / 2;
    for (int i = 0; i < 6; ++i) {
        const qreal angle = (60.0 * i + 90.0 + rotation) * M_PI / 180.0;
        points << centre + QPointF(radius * std::cos(angle), -radius * std::sin(angle));
    }
    return points;
}

} // namespace

QByteArray BarcodeSymbol::encodedText() const
{
    if (m_inputMode == KanjiInput || m_inputMode == SjisInput) {
        if (QTextCodec *codec = QTextCodec::codecForName("Shift-JIS"))
            return codec->fromUnicode(m_text);
    }
    return m_text.toUtf8();
}

void BarcodeSymbol::configure(zint_symbol *symbol) const
{
    symbol->symbology = m_symbology;
    switch (m_inputMode) {
    case UnicodeInput:
        symbol->input_mode = UNICODE_MODE;
        break;
    case Gs1Input:
        symbol->input_mode = GS1_MODE;
        break;
    default:
        symbol->input_mode = DATA_MODE;
        break;
    }
    symbol->whitespace_width = m_whitespace;
    symbol->whitespace_height = m_vWhitespace;
    copyColour(symbol->fgcolour, m_foreground);
    copyColour(symbol->bgcolour, m_background);
    symbol->option_1 = m_securityLevel;
    symbol->option_2 = m_width;
    symbol->option_3 = m_option3;
    symbol->show_hrt = m_hideText ? 0 : 1;
    if (m_borderType == Bind)
        symbol->output_options |= BARCODE_BIND;
    else if (m_borderType == Box)
        symbol->output_options |= BARCODE_BOX;
    symbol->border_width = m_borderWidth;
}

bool BarcodeSymbol::render(QPainter *painter, const QRectF &target)
{
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        m_error = QCoreApplication::translate("Tabulon::BarcodeItem", "Out of memory");
        return false;
    }
    configure(symbol.get());
    const QByteArray data = encodedText();
    int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                 data.size());
    if (result < ZINT_ERROR)
        result = ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (result >= ZINT_ERROR || !symbol->vector) {
        m_error = QString::fromUtf8(symbol->errtxt);
        painter->save();
        painter->setPen(m_foreground);
        painter->drawText(target, Qt::AlignCenter | Qt::TextWordWrap, m_error);
        painter->restore();
        return false;
    }
    m_error.clear();
    paintVector(painter, symbol.get(), target);
    return true;
}

void BarcodeSymbol::paintVector(QPainter *painter, const zint_symbol *symbol, const QRectF &target) const
{
    const zint_vector *vector = symbol->vector;
    if (vector->width <= 0 || vector->height <= 0)
        return;
    const qreal factor = std::min(target.width() / vector->width, target.height() / vector->height);
    painter->save();
    painter->translate(target.x() + (target.width() - vector->width * factor) / 2,
                       target.y() + (target.height() - vector->height * factor) / 2);
    painter->scale(factor, factor);
    painter->setPen(Qt::NoPen);
    painter->fillRect(QRectF(0, 0, vector->width, vector->height), m_background);
    for (const zint_vector_rect *rect = vector->rectangles; rect; rect = rect->next)
        painter->fillRect(QRectF(rect->x, rect->y, rect->width, rect->height), m_foreground);
    painter->setBrush(m_foreground);
    for (const zint_vector_hexagon *hex = vector->hexagons; hex; hex = hex->next)
        painter->drawPolygon(hexagon(QPointF(hex->x, hex->y), hex->diameter, hex->rotation));
    for (const zint_vector_circle *circle = vector->circles; circle; circle = circle->next) {
        const QColor colour = circle->colour ? m_background : m_foreground;
        const qreal radius = circle->diameter / 2;
        if (circle->width > 0) {
            painter->setPen(QPen(colour, circle->width));
            painter->setBrush(Qt::NoBrush);
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour);
        }
        painter->drawEllipse(QPointF(circle->x, circle->y), radius, radius);
    }
    painter->setPen(m_foreground);
    for (const zint_vector_string *string = vector->strings; string; string = string->next) {
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(string->text), string->length);
        QFont font(QStringLiteral("Helvetica"));
        font.setPixelSize(std::max(1, int(string->fsize)));
        painter->setFont(font);
        const qreal width = QFontMetricsF(font).horizontalAdvance(text);
        painter->save();
        painter->translate(string->x, string->y);
        painter->rotate(string->rotation);
        const qreal start = string->halign == 1 ? 0 : string->halign == 2 ? -width : -width / 2;
        painter->drawText(QPointF(start, 0), text);
        painter->restore();
    }
    painter->restore();
}

} // namespace Tabulon
