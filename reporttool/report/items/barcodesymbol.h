#pragma once

#include <QColor>
#include <QFont>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;
struct zint_symbol;

namespace Tabulon {

// One barcode symbol over the zint library: the settings the barcode item hands on, encoded and
// painted with QPainter from zint's vector output, fitted uniformly into a rectangle and centred.
// When the text cannot be encoded, zint's error text is drawn in its place.
class BarcodeSymbol
{
public:
    enum BorderType { NoBorder = 0, Bind = 1, Box = 2 };
    // How the text is read: as bytes, as Unicode, as GS1 data, or as Kanji / Shift JIS text.
    enum InputMode { DataInput = 0, UnicodeInput = 1, Gs1Input = 2, KanjiInput = 3, SjisInput = 4 };

    void setText(const QString &text) { m_text = text; }
    void setInputMode(int mode) { m_inputMode = mode; }
    void setSymbology(int symbology) { m_symbology = symbology; }
    void setWhitespace(int width) { m_whitespace = width; }
    void setVWhitespace(int height) { m_vWhitespace = height; }
    void setForeground(const QColor &colour) { m_foreground = colour; }
    void setBackground(const QColor &colour) { m_background = colour; }
    void setWidth(int width) { m_width = width; }
    void setSecurityLevel(int level) { m_securityLevel = level; }
    // zint decides the code words of PDF417 itself: the count is accepted and not used.
    void setPdf417CodeWords(int) {}
    void setHideText(bool hide) { m_hideText = hide; }
    void setOption3(int option) { m_option3 = option; }
    void setBorderType(int type) { m_borderType = type; }
    // Widths above 16 count as no border.
    void setBorderWidth(int width) { m_borderWidth = width > 16 ? 0 : width; }

    // What an encoded symbol is painted of, in the symbol's own units: its background, then the
    // bars, hexagons and dots in the foreground (a dot of the background where it says so), then
    // the human-readable texts. The symbol's units go onto the target by scale, then offset.
    struct Drawing
    {
        struct Circle
        {
            QPointF centre;
            qreal radius = 0;
            // An outline of this width, or filled when 0.
            qreal width = 0;
            bool background = false;
        };
        struct Text
        {
            QString text;
            QFont font;
            // Translated to origin and rotated there, the text's baseline starts at (start, 0).
            QPointF origin;
            qreal rotation = 0;
            qreal start = 0;
        };
        QPointF offset;
        qreal scale = 1;
        // Nothing is painted when it is empty.
        QSizeF size;
        QVector<QRectF> bars;
        QVector<QPolygonF> hexagons;
        QVector<Circle> circles;
        QVector<Text> texts;
    };

    // Encodes the text and paints the symbol (or the error text) into the rectangle; false when
    // the encoding failed.
    bool render(QPainter *painter, const QRectF &target);
    // Encodes the text and gives what render() paints into the rectangle: false when the
    // encoding failed (render paints the error text then).
    bool draw(const QRectF &target, Drawing *drawing);
    QString lastError() const { return m_error; }
    QColor foreground() const { return m_foreground; }
    QColor background() const { return m_background; }

private:
    void configure(zint_symbol *symbol) const;
    QByteArray encodedText() const;
    void paintDrawing(QPainter *painter, const Drawing &drawing) const;

    QString m_text;
    int m_inputMode = UnicodeInput;
    int m_symbology = 20;
    int m_whitespace = 0;
    int m_vWhitespace = 0;
    QColor m_foreground = Qt::black;
    QColor m_background = Qt::white;
    int m_width = 0;
    int m_securityLevel = 0;
    bool m_hideText = false;
    int m_option3 = 0;
    int m_borderType = NoBorder;
    int m_borderWidth = 0;
    QString m_error;
};

} // namespace Tabulon
