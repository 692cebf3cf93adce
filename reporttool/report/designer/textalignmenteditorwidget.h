#pragma once

#include "itemeditorwidget.h"

class QAction;

namespace Tabulon {

class PageDesignIntf;

// The text alignment bar: one of four horizontal and one of three vertical alignments of the
// followed item. A click on one axis asks for that axis alone; the item keeps the other.
class TextAlignmentEditorWidget : public ItemEditorWidget
{
    Q_OBJECT

public:
    explicit TextAlignmentEditorWidget(const QString &title, QWidget *parent = nullptr);

    QAction *alignLeftAction() const { return m_alignLeftAction; }
    QAction *alignRightAction() const { return m_alignRightAction; }
    QAction *alignHCenterAction() const { return m_alignHCenterAction; }
    QAction *alignJustifyAction() const { return m_alignJustifyAction; }
    QAction *alignTopAction() const { return m_alignTopAction; }
    QAction *alignBottomAction() const { return m_alignBottomAction; }
    QAction *alignVCenterAction() const { return m_alignVCenterAction; }
    // The alignment bit of the action last chosen.
    int alignment() const { return m_alignment; }

public slots:
    void slotPropertyChanged(QString objectName, QString property, QVariant oldValue, QVariant newValue);

protected slots:
    virtual void slotTextHAttribsChanged(bool);
    virtual void slotTextVAttribsChanged(bool);

protected:
    void onItemAttached(QObject *item) override;
    bool ignoreSlots() const { return m_ignoreSlots; }

private:
    struct Choice
    {
        QAction *action;
        int bit;
    };
    QList<Choice> horizontalChoices() const;
    QList<Choice> verticalChoices() const;
    void showAlignment(int alignment);
    // Checks the sending action alone among choices and takes its bit.
    void choose(const QList<Choice> &choices);

    bool m_ignoreSlots = false;
    QAction *m_alignLeftAction = nullptr;
    QAction *m_alignRightAction = nullptr;
    QAction *m_alignHCenterAction = nullptr;
    QAction *m_alignJustifyAction = nullptr;
    QAction *m_alignTopAction = nullptr;
    QAction *m_alignBottomAction = nullptr;
    QAction *m_alignVCenterAction = nullptr;
    int m_alignment = 0;
};

// The text alignment bar of one page scene: changes go to the page's selection.
class TextAlignmentEditorWidgetForPage : public TextAlignmentEditorWidget
{
    Q_OBJECT

public:
    TextAlignmentEditorWidgetForPage(PageDesignIntf *page, const QString &title,
                                     QWidget *parent = nullptr);

protected slots:
    void slotTextHAttribsChanged(bool value) override;
    void slotTextVAttribsChanged(bool value) override;

private:
    PageDesignIntf *m_page;
};

} // namespace Tabulon
