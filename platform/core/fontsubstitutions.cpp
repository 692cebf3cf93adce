#include "fontsubstitutions.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace {

struct Substitution
{
    QStringList families;    // the names as stored files and style sheets write them
    QStringList replacements; // installed families, best first
};

} // namespace

void installFontSubstitutions()
{
    const QStringList sans = {QStringLiteral("Noto Sans CJK SC"),
                              QStringLiteral("WenQuanYi Micro Hei")};
    const QStringList serif = {QStringLiteral("Noto Serif CJK SC"),
                               QStringLiteral("Noto Sans CJK SC")};
    // A brush-style Kai face where one is installed, else the serif CJK face.
    const QStringList kai = {QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC")};

    const Substitution table[] = {
        {{QStringLiteral("Microsoft YaHei"), QStringLiteral("Microsoft YaHei UI"),
          QStringLiteral("黑体")},
         sans},
        {{QStringLiteral("宋体"), QStringLiteral("SimSun")}, serif},
        {{QStringLiteral("楷体")}, kai},
        {{QStringLiteral("Arial")}, {QStringLiteral("Liberation Sans")}},
        {{QStringLiteral("Courier New")}, {QStringLiteral("Liberation Mono")}},
    };
    for (const Substitution &s : table) {
        for (const QString &family : s.families)
            QFont::insertSubstitutions(family, s.replacements);
    }
}
