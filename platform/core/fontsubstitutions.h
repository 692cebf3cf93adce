#pragma once

#include <QStringList>

// Stored settings, style sheets and report files name Windows font families ("Microsoft YaHei",
// "宋体", "黑体", "楷体", "仿宋_GB2312", "Arial", "Courier New", ...). This maps each to installed
// families (WenQuanYi, AR PL, Liberation, then Noto CJK) so text renders as intended and a PDF's text
// reads back as drawn. Call once at start, after the application object exists.
void installFontSubstitutions();

// Every family name the substitution above replaces.
QStringList substitutedFontFamilies();
