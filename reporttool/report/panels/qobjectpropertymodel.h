/*
 * Declares a two-column Qt item model that shows the properties of an inspected object as
 * ObjectPropItem rows under m_root, and a designer variant of it. setObject and setObjects choose
 * what is shown, and a view then works through the usual index, data and setData calls. The change
 * signal carries a property's name with its old and new value, and the slots take in changes
 * reported from outside. Grouping, translation and the validator are settings that can change at
 * run time.
 */
#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QMetaProperty>
#include <QPointer>

namespace Tabulon {

class ObjectPropItem;
class ValidatorIntf;

// The inspector's two columns over the designable properties of the inspected object; the
// other selected objects are kept beside it, and rows edit them too where their kind says so.
class QObjectPropertyModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit QObjectPropertyModel(QObject *parent = nullptr);
    ~QObjectPropertyModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The parent is ignored, so each level of the tree has the same two columns.
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 2; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    virtual void setObject(QObject *object);
    virtual void setObjects(QList<QObject *> *objects);
    QObject *object() const { return m_object; }
    // This refers to the model's own list, so a caller that loops while the selection may change
    // should copy it first.
    const QList<QObject *> &objects() const { return m_objects; }
    // The pointer is kept as given and starts out null, so users of validator() have to allow for
    // null.
    void setValidator(ValidatorIntf *validator) { m_validator = validator; }
    ValidatorIntf *validator() const { return m_validator; }
    bool groupByClass() const { return m_groupByClass; }
    void setGroupByClass(bool value);
    bool translateProperties() const { return m_translateProperties; }
    void setTranslateProperties(bool value);
    void refreshProperty(const QString &propertyName);
    ObjectPropItem *rootItem() const { return m_root; }
    ObjectPropItem *itemAt(const QModelIndex &index) const;
    // The row of an item tells its view to repaint it.
    void itemDataChanged(const QModelIndex &index);

signals:
    void objectPropetyChanged(const QString &name, const QVariant &oldValue, const QVariant &newValue);

public slots:
    void slotObjectDestroyed(QObject *object);
    void slotPropertyChanged(const QString &name, const QVariant &oldValue, const QVariant &newValue);
    void slotPropertyObjectNameChanged(const QString &oldName, const QString &newName);

protected:
    void updateProperties();
    bool isLocked() const { return m_locked; }

private:
    void addObjectProperties(const QMetaObject *meta, QObject *object, QList<QObject *> *objects,
                             int colorIndex);
    ObjectPropItem *createPropItem(const QMetaProperty &property, QObject *object,
                                   QList<QObject *> *objects, ObjectPropItem *parent);

    ObjectPropItem *m_root = nullptr;
    // Turns null by itself when the object is deleted; the plain pointers in m_objects do not.
    QPointer<QObject> m_object;
    QList<QObject *> m_objects;
    bool m_locked = false;
    bool m_groupByClass = true;
    ValidatorIntf *m_validator = nullptr;
    bool m_translateProperties = true;
};

// The model the designer uses: a report object's own change signal refreshes its row.
class BaseDesignPropertyModel : public QObjectPropertyModel
{
    Q_OBJECT

public:
    using QObjectPropertyModel::QObjectPropertyModel;
    // Overrides a virtual of the base, so a call through a QObjectPropertyModel pointer ends here
    // too.
    void setObject(QObject *object) override;
};

} // namespace Tabulon
