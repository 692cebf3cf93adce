#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Entry lists of the split tests, written by openpyxl through make_workbook.py.
namespace SplitTest {

struct Sheet
{
    QString name;
    QList<QVariantList> rows; // an invalid QVariant leaves the cell out
    int styledBlankRows = 0;
};

// Writes the workbook at path; false when openpyxl failed.
inline bool writeWorkbook(const QString &path, const QList<Sheet> &sheets)
{
    QJsonArray list;
    for (const Sheet &sheet : sheets) {
        QJsonArray rows;
        for (const QVariantList &row : sheet.rows) {
            QJsonArray cells;
            for (const QVariant &cell : row)
                cells.append(cell.isValid() ? QJsonValue::fromVariant(cell) : QJsonValue(QJsonValue::Null));
            rows.append(cells);
        }
        list.append(QJsonObject{{"name", sheet.name}, {"rows", rows}, {"styled_blank_rows", sheet.styledBlankRows}});
    }
    const QString description = QString::fromUtf8(QJsonDocument(QJsonObject{{"sheets", list}}).toJson(QJsonDocument::Compact));
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral(SPLIT_TEST_SCRIPT_DIR "/make_workbook.py"), path, description})
           == 0;
}

inline QVariantList header()
{
    return {QStringLiteral("案卷档号"), QStringLiteral("档号"), QStringLiteral("页号"), QStringLiteral("页数")};
}

} // namespace SplitTest
