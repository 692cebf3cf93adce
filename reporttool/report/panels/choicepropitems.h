/*
 * Declares the colour widgets and the property rows for colours, item locations and alignments.
 * ColorEditor combines a ColorIndicator with a button and serves as the cell editor of
 * ColorPropItem. The location and alignment rows map translated labels to numbers, so what is
 * stored does not depend on the language. AlignmentPropItem owns no editor of its own here; its
 * two AlignmentItemEditor children do the editing and pass the result back to it.
 */
#pragma once

#include "objectpropitem.h"

#include <QColor>
#include <QMap>
#include <QWidget>

class QToolButton;

namespace Tabulon {

// A square of the colour, outlined when the colour is light.
class ColorIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit ColorIndicator(QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    // A fixed preferred size; the square inside takes its side from the style.
    QSize sizeHint() const override { return QSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // White until setColor() is called.
    QColor m_color = Qt::white;
};

// Draws the colour square of a value cell or an indicator.
void paintColorSwatch(QPainter *painter, const QRect &rect, int side, const QColor &color);

// Holds the chosen colour until the row reads it through color(); it never touches the edited
// object itself.
class ColorEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ColorEditor(QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }

signals:
    // Also sent when no colour was picked, in which case color() still returns the old one.
    void editingFinished();

public slots:
    void slotClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Children of this widget, deleted by Qt along with it.
    ColorIndicator *m_indicator;
    QToolButton *m_button;
    QColor m_color;
    // True from the first click on; it keeps loss of focus from ending the edit while the dialog
    // is open.
    bool m_buttonPressed = false;
};

// Shows its value as a colour square in place of text.
class ColorPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    using ObjectPropItem::ObjectPropItem;
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;
    bool paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;
};

// "Band" or "Page"; a pick moves the item at once.
class ItemLocationPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    ItemLocationPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                         const QString &displayName, const QVariant &value, ObjectPropItem *parent,
                         bool readOnly);
    // A number missing from the map gives an empty text.
    QString displayValue() const override { return m_locations.key(value().toInt()); }
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;

private slots:
    void slotLocationChanged(const QString &text);

private:
    QMap<QString, int> m_locations;
};

// One axis of a text alignment: the horizontal or the vertical flags.
class AlignmentItemEditor : public ObjectPropItem
{
    Q_OBJECT

public:
    AlignmentItemEditor(QObject *object, QList<QObject *> *objects, const QString &name,
                        const QString &displayName, const QVariant &value, ObjectPropItem *parent,
                        bool readOnly, const QMap<QString, int> &flags);
    void setValue(const QVariant &value) override;
    QString displayValue() const override { return m_flags.key(ObjectPropItem::value().toInt()); }
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;

private:
    // Returns 0 when the alignment has no flag from m_flags.
    int firstFlagIn(int alignment) const;

    // Label to flag, for this axis alone; it also defines which bits an edit may replace.
    QMap<QString, int> m_flags;
};

// The parent row of an alignment, holding the full value of both axes.
class AlignmentPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    AlignmentPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                      const QString &displayName, const QVariant &value, ObjectPropItem *parent,
                      bool readOnly);
    QString displayValue() const override;
    void setValue(const QVariant &value) override;

private:
    // Kept apart from the vertical map because "Center" is a label in both, with a different flag
    // in each.
    QMap<QString, int> m_horizontal;
    QMap<QString, int> m_vertical;
};

} // namespace Tabulon
