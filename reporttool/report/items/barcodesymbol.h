#pragma once

#include <QColor>
#include <QString>

class QPainter;
class QRectF;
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

    // Encodes the text and paints the symbol (or the error text) into the rectangle; false when
    // the encoding failed.
    bool render(QPainter *painter, const QRectF &target);
    QString lastError() const { return m_error; }

private:
    void configure(zint_symbol *symbol) const;
    QByteArray encodedText() const;
    void paintVector(QPainter *painter, const zint_symbol *symbol, const QRectF &target) const;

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
