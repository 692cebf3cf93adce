#pragma once

#include <QString>

// Numbered names as the file tools write them: a prefix, a running code and a suffix. GUI-free.
namespace NumberedNames {

// The code in decimal, left-filled with "0" to length when zeroFill is set; a number with more
// digits is used whole, never cut (1000 at length 3 stays 1000).
QString codeText(qint64 code, int length, bool zeroFill = true);

// What the numbering fields of a form say: prefix + code + suffix for each code from start.
struct Series
{
    QString prefix;
    qint64 start = 1;
    int length = 3;
    bool zeroFill = true;
    QString suffix;

    QString name(qint64 code) const { return prefix + codeText(code, length, zeroFill) + suffix; }
};

// True when text holds none of the characters a name cannot hold: < > : " | ? * \ / and the
// control characters U+0000 to U+001F. Empty text passes.
bool isNamePart(const QString &text);

// A whole name of a file or folder: not empty, not "." or "..", and a name part.
bool isEntryName(const QString &text);

// The name in front of its last "." and the text after it ("" when there is no ".").
QString baseOf(const QString &name);
QString suffixOf(const QString &name);

} // namespace NumberedNames
