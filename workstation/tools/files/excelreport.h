#pragma once

#include "xlsxformat.h"

// The look the tools' Excel reports share: their header row is bold white 12-point text without
// border on a solid fill of RGB (0, 176, 80), vertically centred.
namespace ExcelReport {

Xlsx::Format headerFormat();

} // namespace ExcelReport
