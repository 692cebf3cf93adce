#pragma once

#include "basemapper.h"

#include <QList>
#include <QString>

class QSqlQuery;

// One archive template: a row of t_archive_template, fields in table order.
struct stArchiveTemplateInfo
{
    int id = 0;
    QString name;
    int type = 0; // 0 volume catalogue, 1 in-volume catalogue, 2 single-item catalogue
    int mode = 0;
    int linkTableId = 0; // a volume template's in-volume template, 0 when none
    QString archiveRule;
    QString orderRule;
    int order = 0;
    int created = 0;
    int creator = 0;
    int modified = 0;
    int modifier = 0;
    int status = 0;
    QString memo;
};

// Store of the archive templates, the catalogue layouts entry libraries are made from. Their
// columns live in the template column store. GUI thread only.
class TemplateMapper : public BaseMapper
{
    Q_OBJECT
public:
    static TemplateMapper *instance();

    // Creates the table when missing and seeds it when it holds no row; whether that worked.
    bool initTable();
    bool readRecord(const QSqlQuery *query, stArchiveTemplateInfo &record);
    // Active templates by order, then id.
    QList<stArchiveTemplateInfo> getTemplateInfoList();
    bool getTemplateInfo(int id, stArchiveTemplateInfo &record);
    bool isNameExist(const QString &name);
    bool isOtherNameExist(const QString &name, int id);
    // The new template's id, or -1.
    int insertTemplate(const stArchiveTemplateInfo &record);
    // Copies the template whose id the record holds, under the record's other values, together
    // with all its columns: the copy and its columns are stored together or not at all.
    bool createTemplate(const stArchiveTemplateInfo &record);
    bool updateTemplate(const stArchiveTemplateInfo &record);
    bool updateLinkTableId(int id, int linkTableId);
    // Removes the template and its columns; the result is the template row's removal.
    bool deleteTemplate(int id);

    static const QString tableName;

private:
    TemplateMapper();
};
