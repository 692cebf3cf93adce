#pragma once

#include <QListWidget>
#include <QStringList>

// The in-cell editor of a link composition: left to right, a field chooser per field and a
// one-character joiner between fields, then the buttons "添加" and "删除".
class LinkWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit LinkWidget(QWidget *parent = nullptr);

    void setFields(const QStringList &fields);
    // Rebuilds the items from a stored list: fields at even positions, joiners at odd ones.
    void setLinkList(const QStringList &list);
    QStringList linkList() const;

public slots:
    void appendField();
    void delField();

private:
    void insertElement(int row, bool field, const QString &text);
    void removeElement(int row);
    int elementCount() const { return count() - 2; }

    QStringList m_fields;
};
