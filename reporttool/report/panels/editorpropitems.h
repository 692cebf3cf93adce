#pragma once

#include "basicpropitems.h"
#include "propertyeditors.h"

#include <QPointer>

namespace Tabulon {

class ChartItem;

// The text of a row with a "..." button that opens the report object's own editor window.
class ContentEditor : public ButtonLineEditor
{
    Q_OBJECT

public:
    ContentEditor(QObject *object, const QString &propertyName, const QString &title,
                  QWidget *parent = nullptr);

public slots:
    void editButtonClicked() override;

private:
    QPointer<QObject> m_object;
    QString m_propertyName;
};

// A text item's content: typed in the cell, or written in the item's editor window.
class ContentPropItem : public StringPropItem
{
    Q_OBJECT

public:
    using StringPropItem::StringPropItem;
    QWidget *createEditor(QWidget *parent) const override;
};

// A "..." button that opens one of a chart's editor windows; the window changes the chart itself.
class ChartButtonEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ChartButtonEditor(ChartItem *chart, QWidget *parent = nullptr);

signals:
    void editingFinished();

public slots:
    void slotButtonClicked();

protected:
    ChartItem *chart() const { return m_chart; }

private:
    virtual void openEditor() = 0;

    QPointer<ChartItem> m_chart;
};

class SeriesPropEditor : public ChartButtonEditor
{
    Q_OBJECT

public:
    using ChartButtonEditor::ChartButtonEditor;

private:
    void openEditor() override;
};

class AxisPropEditor : public ChartButtonEditor
{
    Q_OBJECT

public:
    AxisPropEditor(ChartItem *chart, bool isXAxis, QWidget *parent = nullptr);
    bool isXAxis() const { return m_isXAxis; }

private:
    void openEditor() override;

    bool m_isXAxis;
};

// The rows of a chart's series and axes show a fixed text and write no value, so they are never
// read-only: their button is the way to the chart's editors.
class SeriesPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    SeriesPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                   const QString &displayName, const QVariant &value, ObjectPropItem *parent, bool);
    QString displayValue() const override { return QObject::tr("Series"); }
    QWidget *createEditor(QWidget *parent) const override;
};

class AxisPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    AxisPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                 const QString &displayName, const QVariant &value, ObjectPropItem *parent, bool,
                 bool isXAxis);
    QString displayValue() const override { return QObject::tr("Axis"); }
    QWidget *createEditor(QWidget *parent) const override;
    bool isXAxis() const { return m_isXAxis; }

private:
    bool m_isXAxis;
};

} // namespace Tabulon
