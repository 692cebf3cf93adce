#pragma once

#include <QString>

namespace Xlsx {
namespace detail {

// A cell's formula element as the readers keep it for saving: the element's attributes as
// written (` t="shared" si="0"`), this separator, then the formula text.
constexpr QChar formulaSeparator(0);

struct FormulaElement
{
    QString attributes;
    QString text;

    static FormulaElement of(const QString& stored);
    QString stored() const { return attributes + formulaSeparator + text; }
    // One attribute's value, empty when absent.
    QString attribute(const QString& name) const;
    void removeAttribute(const QString& name);
    // The first cell of a shared formula: the one that carries its text and the group's range.
    bool isSharedMaster() const;
    bool isSharedMemberOf(const QString& group) const;
};

// The formula text as written in a cell rows down and columns right of the one it was written
// for: relative references move, $-anchored parts stay, and a reference moved off the sheet
// becomes #REF!. Text in quotes, quoted sheet names, bracketed parts and function names are left
// as they are.
QString shiftedFormula(const QString& formula, int rows, int columns);

} // namespace detail
} // namespace Xlsx
