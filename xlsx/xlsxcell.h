#pragma once

#include <QString>
#include <QVariant>

namespace Xlsx {

// One cell of a worksheet as stored in the workbook. A cell can exist without a value (a styled
// empty cell); callers tell that apart from an absent cell, which the worksheet gives as null.
class Cell
{
public:
    enum class Type : quint8 { Empty, Number, String, Boolean, Error };

    Cell() = default;

    int column() const { return m_column; }
    Type type() const { return m_type; }
    bool hasValue() const { return m_type != Type::Empty; }

    // The stored value: numbers (dates included, as their serial number) as double, strings and
    // error codes as QString, booleans as bool; a formula cell gives its cached result. An empty
    // cell gives an invalid QVariant.
    QVariant value() const;

    // The value as a reader of the sheet sees it: like value(), except that a number shown with a
    // date or time format becomes QDate (whole days), QTime (below one day) or QDateTime.
    QVariant readValue() const;

    // Text of the stored value ("3" for the number 3, "true" for a boolean, "" when empty).
    QString text() const;

    // An integer: a number with an integral value, or a text whose trimmed form is a base-10
    // integer. *ok (when given) says whether the cell held one; 0 otherwise.
    int toInt(bool* ok = nullptr) const;

    bool hasFormula() const { return !m_formula.isEmpty(); }

    // The style index into the workbook's cell formats (0: the default format).
    int styleIndex() const { return m_style; }

private:
    friend class Worksheet;
    friend class SheetXml;

    QString m_text;
    QString m_formula; // the formula element as written in the sheet, kept for saving
    double m_number = 0;
    int m_column = 0;
    int m_style = 0;
    int m_sharedString = -1; // index of an unchanged shared string, to write it back as it was
    Type m_type = Type::Empty;
    bool m_date = false;
    bool m_date1904 = false;
};

} // namespace Xlsx
