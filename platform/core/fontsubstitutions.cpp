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
    // The CJK faces are TrueType ones: a PDF written with the CFF-outline Noto CJK faces reads back
    // with radicals for some characters and without the digits beside them, so those come last,
    // for characters the others lack.
    const QString hei = QStringLiteral("WenQuanYi Micro Hei");
    const QString ming = QStringLiteral("AR PL UMing CN");
    const QString kai = QStringLiteral("AR PL UKai CN");
    const QString notoSans = QStringLiteral("Noto Sans CJK SC");
    const QString notoSerif = QStringLiteral("Noto Serif CJK SC");

    const Substitution table[] = {
        {{QStringLiteral("Microsoft YaHei"), QStringLiteral("Microsoft YaHei UI"),
          QStringLiteral("黑体"), QStringLiteral("SimHei")},
         {hei, notoSans}},
        {{QStringLiteral("宋体"), QStringLiteral("SimSun")}, {ming, hei, notoSerif}},
        {{QStringLiteral("仿宋"), QStringLiteral("FangSong")}, {ming, hei, notoSerif}},
        {{QStringLiteral("楷体"), QStringLiteral("KaiTi")}, {kai, ming, notoSerif}},
        // Latin faces; Chinese text in them takes the Hei face.
        {{QStringLiteral("Arial")}, {QStringLiteral("Liberation Sans"), hei}},
        {{QStringLiteral("Courier New")}, {QStringLiteral("Liberation Mono"), hei}},
    };
    for (const Substitution &s : table) {
        for (const QString &family : s.families)
            QFont::insertSubstitutions(family, s.replacements);
    }
}
