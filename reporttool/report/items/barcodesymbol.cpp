/*
 * Encodes a text with zint and paints the result through QPainter. render() calls draw(), which
 * configures a zint symbol, encodes the text and copies zint's vector shapes into a Drawing;
 * paintDrawing() then paints that Drawing scaled and centred in the target. The copy is needed
 * because the vector belongs to the zint symbol, which is freed when draw() returns. If encoding
 * fails, the message left in m_error is painted in place of the symbol.
 */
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

// Lets a unique_ptr free the zint symbol, with the vector it owns, on every way out of draw().
struct SymbolDeleter
{
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};

// Writes the colour as RRGGBBAA in hex: opaque QColor(255, 128, 0) becomes "ff8000ff". That is 8
// characters and a terminator, within the 10 bytes. Taking the array by reference keeps sizeof at
// 10; a pointer would give the pointer's size.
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
        // The sine is negated below because y grows downwards. With diameter 10 and rotation 0 the
        // first angle is 90 degrees, giving the top vertex (0, -5); the next, at 150 degrees, is
        // about (-4.33, -2.5).
        const qreal angle = (60.0 * i + 90.0 + rotation) * M_PI / 180.0;
        points << centre + QPointF(radius * std::cos(angle), -radius * std::sin(angle));
    }
    return points;
}

} // namespace

QByteArray BarcodeSymbol::encodedText() const
{
    if (m_inputMode == KanjiInput || m_inputMode == SjisInput) {
        // Without a Shift-JIS codec the text falls through to UTF-8.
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
    // Kanji and SJIS land here as well, because encodedText() has already turned their text into
    // bytes that zint should not read as UTF-8.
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
    // The flag is added with |= so that other output options already in the symbol stay set. The
    // default border adds none.
    if (m_borderType == Bind)
        symbol->output_options |= BARCODE_BIND;
    else if (m_borderType == Box)
        symbol->output_options |= BARCODE_BOX;
    symbol->border_width = m_borderWidth;
}

// Returns false with m_error set when there is nothing to show but a message. True can still come
// with an empty Drawing, if zint reports a symbol without extent.
bool BarcodeSymbol::draw(const QRectF &target, Drawing *drawing)
{
    *drawing = Drawing();
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        m_error = QCoreApplication::translate("Tabulon::BarcodeItem", "Out of memory");
        return false;
    }
    configure(symbol.get());
    const QByteArray data = encodedText();
    int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                 data.size());
    // Codes below ZINT_ERROR are success or warnings, so a symbol with a warning is still drawn.
    // The 0 asks for no rotation, as the item turns the painter itself.
    if (result < ZINT_ERROR)
        result = ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (result >= ZINT_ERROR || !symbol->vector) {
        m_error = QString::fromUtf8(symbol->errtxt);
        return false;
    }
    m_error.clear();
    const zint_vector *vector = symbol->vector;
    // Guards the divisions below against a zero extent.
    if (vector->width <= 0 || vector->height <= 0)
        return true;
    // The smaller ratio keeps the proportions. A 100 by 50 vector in a 200 by 50 target gives
    // min(2, 1) = 1, and the spare width puts the offset at x = 50.
    const qreal factor = std::min(target.width() / vector->width, target.height() / vector->height);
    drawing->offset = QPointF(target.x() + (target.width() - vector->width * factor) / 2,
                              target.y() + (target.height() - vector->height * factor) / 2);
    drawing->scale = factor;
    drawing->size = QSizeF(vector->width, vector->height);
    for (const zint_vector_rect *rect = vector->rectangles; rect; rect = rect->next)
        drawing->bars.append(QRectF(rect->x, rect->y, rect->width, rect->height));
    for (const zint_vector_hexagon *hex = vector->hexagons; hex; hex = hex->next)
        drawing->hexagons.append(hexagon(QPointF(hex->x, hex->y), hex->diameter, hex->rotation));
    for (const zint_vector_circle *circle = vector->circles; circle; circle = circle->next)
        drawing->circles.append({QPointF(circle->x, circle->y), circle->diameter / 2, circle->width, circle->colour != 0});
    for (const zint_vector_string *string = vector->strings; string; string = string->next) {
        Drawing::Text text;
        text.text = QString::fromUtf8(reinterpret_cast<const char *>(string->text), string->length);
        text.font = QFont(QStringLiteral("Helvetica"));
        // The size is in vector units, since the painter's scale enlarges it later. Fractions are
        // cut off, and the lower bound of 1 is there because Qt requires a pixel size above 0.
        text.font.setPixelSize(std::max(1, int(string->fsize)));
        const qreal width = QFontMetricsF(text.font).horizontalAdvance(text.text);
        text.origin = QPointF(string->x, string->y);
        text.rotation = string->rotation;
        // The start is measured along the baseline from the origin: for a width of 40 it is 0 when
        // left-aligned, -40 when right-aligned and -20 when centred.
        text.start = string->halign == 1 ? 0 : string->halign == 2 ? -width : -width / 2;
        drawing->texts.append(text);
    }
    return true;
}

bool BarcodeSymbol::render(QPainter *painter, const QRectF &target)
{
    Drawing drawing;
    if (!draw(target, &drawing)) {
        painter->save();
        painter->setPen(m_foreground);
        painter->drawText(target, Qt::AlignCenter | Qt::TextWordWrap, m_error);
        painter->restore();
        return false;
    }
    paintDrawing(painter, drawing);
    return true;
}

void BarcodeSymbol::paintDrawing(QPainter *painter, const Drawing &drawing) const
{
    // A default Drawing has an invalid size, which counts as empty, so nothing is painted for it.
    if (drawing.size.isEmpty())
        return;
    painter->save();
    painter->translate(drawing.offset);
    painter->scale(drawing.scale, drawing.scale);
    // Without this the hexagons would get an outline and come out too large.
    painter->setPen(Qt::NoPen);
    painter->fillRect(QRectF(QPointF(0, 0), drawing.size), m_background);
    for (const QRectF &bar : drawing.bars)
        painter->fillRect(bar, m_foreground);
    painter->setBrush(m_foreground);
    for (const QPolygonF &hexagon : drawing.hexagons)
        painter->drawPolygon(hexagon);
    // List order matters: a background disc painted over a larger foreground disc leaves a ring.
    for (const Drawing::Circle &circle : drawing.circles) {
        const QColor colour = circle.background ? m_background : m_foreground;
        if (circle.width > 0) {
            painter->setPen(QPen(colour, circle.width));
            painter->setBrush(Qt::NoBrush);
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour);
        }
        painter->drawEllipse(circle.centre, circle.radius, circle.radius);
    }
    // The circles may have left no pen or the background colour, so the text needs its pen set
    // again.
    painter->setPen(m_foreground);
    for (const Drawing::Text &text : drawing.texts) {
        painter->setFont(text.font);
        painter->save();
        // Moving before rotating makes the text turn around its own anchor point.
        painter->translate(text.origin);
        painter->rotate(text.rotation);
        painter->drawText(QPointF(text.start, 0), text.text);
        painter->restore();
    }
    painter->restore();
}

} // namespace Tabulon
