/*
 * Keeps the inspector's settings and its selection, which is set either as one object or as a
 * list. Both setters write both selection fields, so the single object and the list never describe
 * different selections.
 */
#pragma once
// Stands in for the object inspector until the panels land: it only remembers what the design
// window hands it.

#include "validatorintf.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace Tabulon {

class ObjectInspectorWidget : public QWidget
{
public:
    explicit ObjectInspectorWidget(QWidget *parent = nullptr) : QWidget(parent) {}
    void setValidator(ValidatorIntf *validator) { m_validator = validator; }
    ValidatorIntf *validator() const { return m_validator; }
    void setGroupByClass(bool value) { m_groupByClass = value; }
    bool groupByClass() const { return m_groupByClass; }
    void slotTranslatePropertiesChecked(bool value) { m_translate = value; }
    bool translateProperties() const { return m_translate; }
    void setAlternatingRowColors(bool) {}
    void setRootIsDecorated(bool) {}
    void commitCurrentEdit() {}
    void setObject(QObject *object)
    {
        // Selecting a single object empties the list; objects() has content only after
        // setObjects() with a list that is not empty.
        m_object = object;
        m_objects.clear();
    }
    QObject *object() const { return m_object; }
    void setObjects(const QList<QObject *> &objects)
    {
        m_objects = objects;
        // The first object stands for the whole selection, and an empty list leaves no current
        // object.
        m_object = objects.isEmpty() ? nullptr : objects.first();
    }
    const QList<QObject *> &objects() const { return m_objects; }
    void clearObjects() { setObject(nullptr); }
    void expandToDepth(int) {}
    void refreshProperty(const QString &) {}
    // The column number is ignored: a width set for one column is answered for every column.
    int columnWidth(int) const { return m_firstColumnWidth; }
    void setColumnWidth(int, int width) { m_firstColumnWidth = width; }

private:
    ValidatorIntf *m_validator = nullptr;
    bool m_groupByClass = false;
    bool m_translate = false;
    // Turns null by itself when the object is destroyed.
    QPointer<QObject> m_object;
    QList<QObject *> m_objects;
    int m_firstColumnWidth = 100;
};

} // namespace Tabulon
