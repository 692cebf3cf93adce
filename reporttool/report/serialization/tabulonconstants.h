#pragma once

#include <Qt>

// The texts the whole report library shares: the expressions by which report texts refer to
// fields, variables, scripts and group functions, a few names, and the type keys of the design
// elements. They are constant-initialised, so every registration made before main already sees
// them, whatever the order in which the library's units start.
namespace Tabulon {

// A field reference $D{source.field}; group 1 is the text between the braces.
inline constexpr char fieldReferencePattern[] = R"x(\$D\s*\{\s*([^{}]*)\s*\})x";
// A variable reference $V{name} (group 1) or $V{name, modifier} (groups 2 and 3).
inline constexpr char variableReferencePattern[] =
    R"x(\$V\s*\{\s*(?:([^\{\},]*)|(?:([^\{\}]*)\s*,\s*([^\{\}]*)))\s*\})x";
// A reference to the one variable that replaces both %1.
inline constexpr char namedVariablePattern[] =
    R"x(\$V\s*\{\s*(?:(%1)|(?:(%1)\s*,\s*([^\{\}]*)))\s*\})x";
// A script block $S{...}; group 1 is its text.
inline constexpr char scriptReferencePattern[] = R"x(\$S\s*\{(.*)\})x";
// A call of the group function that replaces %1, its argument text in group 1.
inline constexpr char groupFunctionNamePattern[] = R"x(%1\s*\((.*[^\)])\))x";

#define TABULON_GROUP_FUNCTION_PARAMS                                                              \
    R"x(\(\s*((?:(?:\")|(?:))(?:(?:\$(?:(?:D\{\s*\w*..*\})|(?:V\{\s*\w*\s*\})|(?:S\{.+\})))|(?:\w*))(?:(?:\")|(?:)))(?:(?:\s*,\s*(?:\"(\w*)\"))|(?:))(?:(?:\s*,\s*(?:(\w*)))|(?:))\))x"
// The argument list of a group-function call: a field, variable or script reference or a word,
// maybe quoted (group 1); maybe a quoted band name (group 2); maybe a word (group 3).
inline constexpr char groupFunctionParamsPattern[] = TABULON_GROUP_FUNCTION_PARAMS;
// A whole call of the group function that replaces %1.
inline constexpr char groupFunctionPattern[] = "(%1\\s*" TABULON_GROUP_FUNCTION_PARAMS ")";
#undef TABULON_GROUP_FUNCTION_PARAMS

// The characters that end a word for the script editor's completion.
inline constexpr char endOfWordChars[] = R"x(~!@#$%^&*()+{}|:"<>?,/;'[]\-=)x";

// The global name of the library's script functions, and the organisation of its settings.
inline constexpr char libraryName[] = "Tabulon";
inline constexpr char datasourceFunctionsObjectName[] = "DatasourceFunctions";
// The group tag of every band and of both layouts among the design elements.
inline constexpr char bandTag[] = "band";
// The marker colour of the sub-detail bands.
inline constexpr Qt::GlobalColor subDetailBandColor = Qt::red;

// The type keys of the design elements: the key a class registers under, hands to its base and
// is written under in templates.
namespace TypeKey {
inline constexpr char PageHeader[] = "PageHeader";
inline constexpr char PageFooter[] = "PageFooter";
inline constexpr char ReportHeader[] = "ReportHeader";
inline constexpr char ReportFooter[] = "ReportFooter";
inline constexpr char Data[] = "Data";
inline constexpr char DataFooter[] = "DataFooter";
inline constexpr char DataHeader[] = "DataHeader";
inline constexpr char GroupFooter[] = "GroupFooter";
inline constexpr char GroupHeader[] = "GroupHeader";
inline constexpr char SubDetail[] = "SubDetail";
inline constexpr char SubDetailFooter[] = "SubDetailFooter";
inline constexpr char SubDetailHeader[] = "SubDetailHeader";
inline constexpr char TearOffBand[] = "TearOffBand";
inline constexpr char HLayout[] = "HLayout";
inline constexpr char VLayout[] = "VLayout";
inline constexpr char ImageItem[] = "ImageItem";
inline constexpr char ShapeItem[] = "ShapeItem";
inline constexpr char ChartItem[] = "ChartItem";
inline constexpr char BarcodeItem[] = "BarcodeItem";
inline constexpr char SVGItem[] = "SVGItem";
inline constexpr char TextItem[] = "TextItem";
} // namespace TypeKey

} // namespace Tabulon
