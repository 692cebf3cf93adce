/*
 * Declares the property rows for a font, its family, its point size, its style flags and a page
 * margin, with two editor widgets for fonts. A row gives its text in displayValue, builds a widget
 * in createEditor, fills it in setEditorData and hands the edited value over in setModelData. The
 * rows derived from the int and bool items keep the inherited editor and text and replace only
 * that last step.
 */
#pragma once

#include "basicpropitems.h"

#include <QFont>
#include <QWidget>

class QFontComboBox;
class QToolButton;

namespace Tabulon {

// The font as one button text; the button opens the font dialog.
class FontEditor : public QWidget
{
    Q_OBJECT

public:
    explicit FontEditor(QWidget *parent = nullptr);
    void setFontValue(const QFont &font);
    // Returns a copy, so changing the returned font leaves the editor as it is until setFontValue
    // is called.
    QFont fontValue() const { return m_font; }
    QString buttonText() const;

signals:
    void editingFinished();

public slots:
    void slotButtonCliked();

private:
    QToolButton *m_button;
    QFont m_font;
};

class FontFamilyEditor : public QWidget
{
    Q_OBJECT

public:
    explicit FontFamilyEditor(QWidget *parent = nullptr);
    // Hands out the inner box itself: this class has no setter or getter for the family, so
    // callers read and set it on the box.
    QFontComboBox *comboBox() const { return m_comboBox; }

signals:
    void editingFinished();

private:
    QFontComboBox *m_comboBox;
};

class FontPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    FontPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                 const QString &displayName, const QVariant &value, ObjectPropItem *parent,
                 bool readOnly);
    QString displayValue() const override;
    void setValue(const QVariant &value) override;
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;
};

class FontFamilyPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    using ObjectPropItem::ObjectPropItem;
    // The row's value is read as a whole QFont, not as a family string, and only its family name
    // is shown. A value that cannot be converted shows the family of a default QFont.
    QString displayValue() const override { return value().value<QFont>().family(); }
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;
};

class FontPointSizePropItem : public IntPropItem
{
    Q_OBJECT

public:
    using IntPropItem::IntPropItem;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;
};

// Bold, italic or underline of the parent row's font.
class FontAttribPropItem : public BoolPropItem
{
    Q_OBJECT

public:
    using BoolPropItem::BoolPropItem;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;
};

// A page margin, kept in millimetres and shown in the page's unit.
class MarginPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    using ObjectPropItem::ObjectPropItem;
    QString displayValue() const override;
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;
};

// "b" for a weight above medium and "i" for a slanted style, joined by ",".
QString fontStyleLetters(const QFont &font);

} // namespace Tabulon
