/*
 * Builds the format from scratch and returns it by value, so a caller may adjust its own copy
 * without touching other reports.
 */
#include "excelreport.h"

namespace ExcelReport {

Xlsx::Format headerFormat()
{
    Xlsx::Format format;
    format.setFontBold(true);
    format.setFontColor(Qt::white);
    format.setFontSize(12);
    format.setBorder(Xlsx::Format::Border::None);
    format.setFillColor(QColor(0, 176, 80));
    format.setVerticalAlignment(Xlsx::Format::VerticalAlignment::Center);
    return format;
}

} // namespace ExcelReport
