#pragma once

namespace Tabulon {

// The report-wide settings record of a report engine. The engine owns the one record; its data
// sources, pages and every design object keep a pointer to it, so its address stays put.
struct ReportSettings
{
    bool suppressFieldAndVarError = false;
    int baseItemPadding = 0;
};

} // namespace Tabulon
