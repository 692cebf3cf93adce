/*
 * Builds padded codes, checks text against the characters a name may not hold, and splits names at
 * their last dot.
 */
#include "numberednames.h"

namespace NumberedNames {

QString codeText(qint64 code, int length, bool zeroFill)
{
    // Without zeroFill, length has no effect: 7 at length 3 gives "7", not "007".
    return zeroFill ? QStringLiteral("%1").arg(code, length, 10, QLatin1Char('0')) : QString::number(code);
}

bool isNamePart(const QString &text)
{
    static const QString refused = QStringLiteral("<>:\"|?*\\/");
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || refused.contains(c))
            return false;
    }
    return true;
}

bool isEntryName(const QString &text)
{
    return !text.isEmpty() && text != QLatin1String(".") && text != QLatin1String("..") && isNamePart(text);
}

QString baseOf(const QString &name)
{
    // The last dot decides: "a.b.tif" gives "a.b" here and "tif" in suffixOf, and ".tif" gives an
    // empty base.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString suffixOf(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace NumberedNames
