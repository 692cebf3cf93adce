#pragma once
// A data source of typed rows for the scripting tests: each column name with its values, row by
// row, kept as the exact QVariants given (a null QVariant stays null).

#include "datasourcemanager.h"

#include <QStandardItemModel>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

class RowsSource
{
public:
    RowsSource(const QStringList &columns, const std::vector<QVariantList> &rows)
    {
        m_model.setColumnCount(columns.size());
        m_model.setHorizontalHeaderLabels(columns);
        for (const QVariantList &row : rows) {
            QList<QStandardItem *> items;
            for (const QVariant &value : row) {
                auto *item = new QStandardItem;
                item->setData(value, Qt::DisplayRole);
                items.append(item);
            }
            m_model.appendRow(items);
        }
    }
    void attach(Tabulon::DataSourceManager &manager, const QString &name) { manager.addModel(name, &m_model, false); }

private:
    QStandardItemModel m_model;
};
