#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// One batch image action: a row of the batch action table and an entry of the list handed to the
// batch worker. Made from a registered control's dynamic properties; copied by value.
struct stActionData
{
    QString actionName;           // name shown in the batch list and the log
    QString actionType;           // "QAction", "QPushButton" or "QToolButton"
    int actionCmd = 0;            // the image operation code
    QObject *source = nullptr;    // the control the row was made from (not owned)
    bool checked = false;         // ticked for a batch run
    int reserved = 0;             // kept in the record; nothing reads it

    static stActionData fromObject(QObject *object)
    {
        stActionData data;
        data.actionName = object->property("actionName").toString();
        data.actionType = object->property("actionType").toString();
        data.actionCmd = object->property("actionCmd").toInt();
        data.source = object;
        return data;
    }
};
