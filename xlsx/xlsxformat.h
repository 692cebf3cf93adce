#pragma once

#include <QColor>
#include <QString>

namespace Xlsx {

// How a written cell looks: font, fill, border and alignment. A default-constructed format sets
// nothing; writing with it keeps the cell's present look (the workbook default for a new cell).
class Format
{
public:
    enum class Border { None, Thin };
    enum class HorizontalAlignment { General, Left, Center, Right };
    enum class VerticalAlignment { Bottom, Center, Top };

    void setFontBold(bool bold) { m_bold = bold; m_set |= FontSet; }
    void setFontColor(const QColor& color) { m_fontColor = color; m_set |= FontSet; }
    void setFontSize(double points) { m_fontSize = points; m_set |= FontSet; }
    void setFontName(const QString& name) { m_fontName = name; m_set |= FontSet; }
    // A solid fill in this colour.
    void setFillColor(const QColor& color) { m_fillColor = color; m_set |= FillSet; }
    // The same border on all four sides.
    void setBorder(Border border) { m_border = border; m_set |= BorderSet; }
    void setHorizontalAlignment(HorizontalAlignment a) { m_horizontal = a; m_set |= AlignSet; }
    void setVerticalAlignment(VerticalAlignment a) { m_vertical = a; m_set |= AlignSet; }

    // The header row of the workstation's exports: bold 12-point text in fontColor, no borders,
    // a solid fill.
    static Format header(const QColor& fontColor, const QColor& fill)
    {
        Format format;
        format.setFontBold(true);
        format.setFontColor(fontColor);
        format.setFontSize(12);
        format.setBorder(Border::None);
        format.setFillColor(fill);
        return format;
    }
    // The green header row of the workstation's reports: white header() text on RGB (0, 176, 80),
    // vertically centred.
    static Format reportHeader()
    {
        Format format = header(Qt::white, QColor(0, 176, 80));
        format.setVerticalAlignment(VerticalAlignment::Center);
        return format;
    }

    bool isEmpty() const { return m_set == 0; }
    bool fontBold() const { return m_bold; }
    QColor fontColor() const { return m_fontColor; }
    double fontSize() const { return m_fontSize; }
    QString fontName() const { return m_fontName; }
    QColor fillColor() const { return m_fillColor; }
    Border border() const { return m_border; }
    HorizontalAlignment horizontalAlignment() const { return m_horizontal; }
    VerticalAlignment verticalAlignment() const { return m_vertical; }

    bool hasFont() const { return m_set & FontSet; }
    bool hasFill() const { return (m_set & FillSet) && m_fillColor.isValid(); }
    bool hasBorder() const { return m_set & BorderSet; }
    bool hasAlignment() const { return m_set & AlignSet; }

private:
    enum : int { FontSet = 1, FillSet = 2, BorderSet = 4, AlignSet = 8 };

    QString m_fontName;
    QColor m_fontColor;
    QColor m_fillColor;
    double m_fontSize = 0;
    Border m_border = Border::None;
    HorizontalAlignment m_horizontal = HorizontalAlignment::General;
    VerticalAlignment m_vertical = VerticalAlignment::Bottom;
    bool m_bold = false;
    int m_set = 0;
};

} // namespace Xlsx
