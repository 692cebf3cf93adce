#pragma once

#include "uihelper.h"

#include <QDir>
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

// Writes workbooks list1.xlsx, list2.xlsx, ... into a folder; a test that cannot have one stops.
class Workbooks
{
public:
    explicit Workbooks(QString folder) : m_folder(std::move(folder)) {}
    QString make(const QList<Sheet> &sheets)
    {
        const QString path = QDir(m_folder).filePath(QStringLiteral("list%1.xlsx").arg(++m_made));
        if (!writeWorkbook(path, sheets))
            qFatal("openpyxl could not write %s", qPrintable(path));
        return path;
    }

private:
    QString m_folder;
    int m_made = 0;
};

// The information boxes a prompter answered, as "title: text".
inline QStringList boxesShown(const UiHelper::TestPrompter &prompter)
{
    QStringList shown;
    for (const UiHelper::PromptRecord &record : prompter.prompts()) {
        if (record.kind == UiHelper::PromptKind::Info)
            shown.append(record.title + QStringLiteral(": ") + record.text);
    }
    return shown;
}

// 0001.jpg, 0002.jpg, ...
inline QStringList numbered(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    return names;
}

inline QVariantList header()
{
    return {QStringLiteral("案卷档号"), QStringLiteral("档号"), QStringLiteral("页号"), QStringLiteral("页数")};
}

} // namespace SplitTest
