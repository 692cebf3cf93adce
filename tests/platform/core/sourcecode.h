#pragma once

// Reading the sources of the programs and their libraries, for tests that search them for code
// that goes around a layer.
#include <QDir>
#include <QDirIterator>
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

} // namespace SourceCode
