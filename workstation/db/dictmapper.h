#pragma once

#include "basemapper.h"

#include <QList>
#include <QString>

class QSqlQuery;

// One dictionary item: a row of t_dict, fields in table order.
struct stDictInfo
{
    int id = 0;
    QString typeName;
    QString name;  // the text shown to the operator
    QString value; // the item's code
    int blockUp = 0; // 1 disabled, 0 enabled
    int order = 0;
    int created = 0;
    int creator = 0;
    int modified = 0;
    int modifier = 0;
    int status = 0;
    QString memo;
};

// Store of the controlled vocabularies (retention period, security classification, ...) that
// catalogue fields take their values from. GUI thread only.
class DictMapper : public BaseMapper
{
    Q_OBJECT
public:
    static DictMapper *instance();

    // Creates and seeds t_dict when it is missing; whether it exists afterwards.
    bool initTable();
    bool initData();

    // Live items of one dictionary (or of every dictionary with allTypes), by order then id,
    // disabled ones included.
    QList<stDictInfo> getDictInfoList(const QString &typeName, bool allTypes = false);
    QStringList getTypeNames();
    bool getDictInfo(int id, stDictInfo &record);
    bool isNameExist(const QString &typeName, const QString &name, int excludedId);
    bool isValueExist(const QString &typeName, const QString &value, int excludedId);
    bool insertDict(const stDictInfo &record);
    bool updateDict(const stDictInfo &record);
    bool setBlockUp(int id, bool disabled);
    bool deleteDict(int id);
    bool readRecord(const QSqlQuery *query, stDictInfo &record);

    static const QString tableName;

private:
    DictMapper();
    bool isTextExist(const char *column, const QString &typeName, const QString &text, int excludedId);
};
