#pragma once
// The text of the ReportError a call throws, empty when it throws none.

#include "reporthelpers.h"

#include <QString>

template <typename Call>
QString thrown(Call call)
{
    try {
        call();
    } catch (const Tabulon::ReportError &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}
