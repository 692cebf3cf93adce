#pragma once

// Reading the sources of the programs and their libraries, for tests that search them for code
// that goes around a layer.
#include <QDir>
#include <QDirIterator>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace SourceCode {

inline const QString root = QStringLiteral(VORN_TEST_SOURCE_DIR "/../../..");

// The source trees of the programs and libraries; tests and benchmarks make fixtures as they like.
inline const QStringList trees = {"platform", "workstation", "scanserver", "reporttool", "xlsx"};

// The source with comments and the text of string literals taken out (the quotes stay, and a
// literal's text stays where a rule reads it: literals of at most keptLiteral characters, such as
// the mode of fopen and TIFFOpen).
inline QString codeOf(const QString &source, int keptLiteral = 4)
{
    QString code;
    code.reserve(source.size());
    QString literal;
    enum { Code, Line, Block, String, Char } state = Code;
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < source.size() ? source.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == '/' && next == '/') {
                state = Line;
            } else if (c == '/' && next == '*') {
                state = Block;
                ++i;
            } else {
                if (c == '"')
                    state = String;
                else if (c == '\'')
                    state = Char;
                code += c;
            }
            break;
        case Line:
            if (c == '\n') {
                state = Code;
                code += c;
            }
            break;
        case Block:
            if (c == '*' && next == '/') {
                state = Code;
                ++i;
            } else if (c == '\n') {
                code += c;
            }
            break;
        case String:
        case Char:
            if (c == '\\') {
                ++i;
                literal += ' ';
            } else if ((state == String && c == '"') || (state == Char && c == '\'')) {
                // Longer texts than the rules read would only mislead them.
                code += literal.size() <= keptLiteral ? literal : QString(literal.size(), QChar(' '));
                literal.clear();
                state = Code;
                code += c;
            } else {
                literal += c == '\n' ? QChar(' ') : c;
            }
            break;
        }
    }
    return code;
}

// Every source file of the trees, relative to root, sorted.
inline QStringList sources()
{
    QStringList files;
    for (const QString &tree : trees) {
        QDirIterator it(root + '/' + tree, {"*.cpp", "*.h", "*.c"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(root).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

// The line of a position in code.
inline int lineAt(const QString &code, int position)
{
    return code.leftRef(position).count(QLatin1Char('\n')) + 1;
}

// What a search looks for, by name.
struct Rule
{
    const char *name;
    QRegularExpression pattern;
};

// A place a rule found: file, rule and line.
struct Found
{
    QString file;
    QString rule;
    int line = 0;
};

// A place that may do what a rule finds, with its reason: a file, a rule, and how many times.
struct Allowed
{
    const char *file;
    const char *rule;
    int count;
    const char *reason;
};

// The places found that no entry of allowed lists, as "file:line: rule".
inline QStringList unexplained(const QList<Found> &found, const QList<Allowed> &allowed)
{
    QStringList lines;
    for (const Found &f : found) {
        bool listed = false;
        for (const Allowed &a : allowed)
            listed = listed || (f.file == QLatin1String(a.file) && f.rule == QLatin1String(a.rule));
        if (!listed)
            lines << QStringLiteral("%1:%2: %3").arg(f.file).arg(f.line).arg(f.rule);
    }
    return lines;
}

// The entries of allowed whose count is not what was found, so that the list never outlives its
// reasons.
inline QStringList stale(const QList<Found> &found, const QList<Allowed> &allowed)
{
    QMap<QPair<QString, QString>, int> counted;
    for (const Found &f : found)
        ++counted[{f.file, f.rule}];
    QStringList lines;
    for (const Allowed &a : allowed) {
        const int n = counted.value({QString::fromLatin1(a.file), QString::fromLatin1(a.rule)});
        if (n != a.count)
            lines << QStringLiteral("%1 %2: %3 found, %4 listed").arg(a.file, a.rule).arg(n).arg(a.count);
    }
    return lines;
}

} // namespace SourceCode
