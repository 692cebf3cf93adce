#include "fontsubstitutions.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QVector>

namespace {

struct Substitution
{
    QStringList families;    // the names as stored files and style sheets write them
    QStringList replacements; // installed families, best first
};

const QVector<Substitution> &substitutions()
{
    // The Windows faces are replaced by TrueType ones of the same style; the Noto CJK faces come
    // last, for characters the others lack.
    const QString hei = QStringLiteral("WenQuanYi Micro Hei");
    const QString ming = QStringLiteral("AR PL UMing CN");
    const QString kai = QStringLiteral("AR PL UKai CN");
    const QString notoSans = QStringLiteral("Noto Sans CJK SC");
    const QString notoSerif = QStringLiteral("Noto Serif CJK SC");

    // Each Windows face under its Chinese and its English name; the GB2312 faces of official
    // documents are the Kai and FangSong faces under older names. No FangSong face is packaged for
    // simplified Chinese, so FangSong takes the Song (Ming) face.
    static const QVector<Substitution> table = {
        {{QStringLiteral("Microsoft YaHei"), QStringLiteral("Microsoft YaHei UI"), QStringLiteral("微软雅黑"),
          QStringLiteral("黑体"), QStringLiteral("SimHei")},
         {hei, notoSans}},
        {{QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("新宋体"), QStringLiteral("NSimSun")},
         {ming, hei, notoSerif}},
        {{QStringLiteral("仿宋"), QStringLiteral("FangSong"), QStringLiteral("仿宋_GB2312"),
          QStringLiteral("FangSong_GB2312")},
         {ming, hei, notoSerif}},
        {{QStringLiteral("楷体"), QStringLiteral("KaiTi"), QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi_GB2312")},
         {kai, ming, notoSerif}},
        // Latin faces; Chinese text in them takes the Hei face.
        {{QStringLiteral("Arial")}, {QStringLiteral("Liberation Sans"), hei}},
        {{QStringLiteral("Courier New")}, {QStringLiteral("Liberation Mono"), hei}},
    };
    return table;
}

} // namespace

void installFontSubstitutions()
{
    for (const Substitution &s : substitutions()) {
        for (const QString &family : s.families)
            QFont::insertSubstitutions(family, s.replacements);
    }
}

QStringList substitutedFontFamilies()
{
    QStringList families;
    for (const Substitution &s : substitutions())
        families += s.families;
    return families;
}
