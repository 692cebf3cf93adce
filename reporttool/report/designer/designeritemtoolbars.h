/*
 * Declares toolbars that hold no report data themselves and work through a ReportDesignWidget
 * pointer given at construction. ItemsBordersEditorWidget knows how to show and read the four
 * sides but applies nothing; its ForDesigner subclass overrides the click slots to send the result
 * on. The font and text-alignment subclasses extend their base bars in the same way.
 */
#pragma once
// The formatting bars of the design window: z order, alignment and sizes of the selection, the
// borders bar, and the font and text-alignment bars whose changes go to the design widget (all
// selected items of the active page).

#include "basedesignintf.h"
#include "fonteditorwidget.h"
#include "itemeditorwidget.h"
#include "textalignmenteditorwidget.h"

#include <QToolBar>

class QAction;

namespace Tabulon {

class ReportDesignWidget;

// A bar of one-shot commands; it follows no item and keeps no state besides the design widget
// pointer.
class ItemsAlignmentEditorWidget : public QToolBar
{
    Q_OBJECT

public:
    ItemsAlignmentEditorWidget(ReportDesignWidget *reportEditor, const QString &title,
                               QWidget *parent = nullptr);

private slots:
    void slotBringToFront();
    void slotSendToBack();
    void slotAlignToLeft();
    void slotAlignToRight();
    void slotAlignToVCenter();
    void slotAlignToTop();
    void slotAlignToBottom();
    void slotAlignToHCenter();
    void slotSameHeight();
    void slotSameWidth();

private:
    // Not owned, and used without a null check, so it must be valid for as long as the bar can be
    // clicked.
    ReportDesignWidget *m_reportEditor;
};

// The borders bar: the four sides of the followed item, none, all, and the border dialog.
class ItemsBordersEditorWidget : public ItemEditorWidget
{
    Q_OBJECT

public:
    explicit ItemsBordersEditorWidget(const QString &title, QWidget *parent = nullptr);

    QAction *noLinesAction() const { return m_noLinesAction; }
    QAction *leftLineAction() const { return m_leftLineAction; }
    QAction *rightLineAction() const { return m_rightLineAction; }
    QAction *topLineAction() const { return m_topLineAction; }
    QAction *bottomLineAction() const { return m_bottomLineAction; }
    QAction *allLinesAction() const { return m_allLinesAction; }
    QAction *editBorderAction() const { return m_editBorderAction; }
    BaseDesignIntf *borderItem() const { return m_borderItem; }

protected slots:
    // These four slots are the extension points: the constructor connects the actions to them, and
    // virtual dispatch picks the override.
    virtual void noBordesClicked();
    virtual void allBordesClicked();
    virtual void buttonClicked(bool);
    virtual void editBorderClicked();

protected:
    void onItemAttached(QObject *item) override;
    void onItemPropertyChanged(QString property, QVariant oldValue, QVariant newValue) override;
    // Sets the side buttons from BorderLines bits without triggering a write to the report.
    void showBorders(int borders);
    void checkSides(bool checked);
    BaseDesignIntf::BorderLines checkedSides() const;
    // True while showBorders() is changing the buttons; a buttonClicked() override must check it
    // before applying anything.
    bool ignoreSlots() const { return m_ignoreSlots; }

private:
    // Not owned. It is null before the first item is attached, and when the attached object isn't
    // a BaseDesignIntf.
    BaseDesignIntf *m_borderItem = nullptr;
    QAction *m_noLinesAction;
    QAction *m_leftLineAction;
    QAction *m_rightLineAction;
    QAction *m_topLineAction;
    QAction *m_bottomLineAction;
    QAction *m_allLinesAction;
    QAction *m_editBorderAction;
    bool m_ignoreSlots = false;
};

// Applies border changes through the design widget, while the inherited part keeps the buttons
// matching the followed item.
class ItemsBordersEditorWidgetForDesigner : public ItemsBordersEditorWidget
{
    Q_OBJECT

public:
    ItemsBordersEditorWidgetForDesigner(ReportDesignWidget *reportEditor, const QString &title,
                                        QWidget *parent = nullptr);

protected slots:
    void noBordesClicked() override;
    void allBordesClicked() override;
    void buttonClicked(bool) override;
    void editBorderClicked() override;

private:
    ReportDesignWidget *m_reportEditor;
};

// Sends a complete QFont on each change, even when only the size or one attribute was edited.
class FontEditorWidgetForDesigner : public FontEditorWidget
{
    Q_OBJECT

public:
    FontEditorWidgetForDesigner(ReportDesignWidget *reportEditor, const QString &title,
                                QWidget *parent = nullptr);

protected slots:
    void slotFontChanged(const QFont &font) override;
    void slotFontSizeChanged(const QString &value) override;
    void slotFontAttribsChanged(bool value) override;

private:
    ReportDesignWidget *m_reportEditor;
};

class TextAlignmentEditorWidgetForDesigner : public TextAlignmentEditorWidget
{
    Q_OBJECT

public:
    TextAlignmentEditorWidgetForDesigner(ReportDesignWidget *reportEditor, const QString &title,
                                         QWidget *parent = nullptr);

protected slots:
    // The two axes have separate slots, so changing one sends no value for the other.
    void slotTextHAttribsChanged(bool value) override;
    void slotTextVAttribsChanged(bool value) override;

private:
    ReportDesignWidget *m_reportEditor;
};

} // namespace Tabulon
