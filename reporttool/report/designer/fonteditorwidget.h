#pragma once

#include "itemeditorwidget.h"

#include <QFont>

class QAction;
class QComboBox;
class QFontComboBox;
class QStringListModel;

namespace Tabulon {

class PageDesignIntf;

// The font bar: family, size, bold, italic and underline of the followed item. The base shows the
// item's font and builds the font a change asks for; its variants send that font on.
class FontEditorWidget : public ItemEditorWidget
{
    Q_OBJECT

public:
    explicit FontEditorWidget(const QString &title, QWidget *parent = nullptr);

    QFontComboBox *fontFamilyBox() const { return m_fontFamilyBox; }
    QComboBox *fontSizeBox() const { return m_fontSizeBox; }
    QAction *boldAction() const { return m_boldAction; }
    QAction *italicAction() const { return m_italicAction; }
    QAction *underlineAction() const { return m_underlineAction; }
    QFont resultFont() const { return m_resultFont; }

public slots:
    // Shows the item's font again when the named object's "font" changed elsewhere.
    void slotPropertyChanged(QString objectName, QString property, QVariant oldValue, QVariant newValue);

protected slots:
    virtual void slotFontChanged(const QFont &font);
    virtual void slotFontSizeChanged(const QString &value);
    virtual void slotFontAttribsChanged(bool);

protected:
    void onItemAttached(QObject *item) override;
    bool ignoreSlots() const { return m_ignoreSlots; }

private:
    void showFont(const QFont &font);
    void showItemFont();
    QFont fontWithSize() const;

    QFontComboBox *m_fontFamilyBox = nullptr;
    QComboBox *m_fontSizeBox = nullptr;
    QStringListModel *m_fontSizeModel = nullptr;
    QAction *m_boldAction = nullptr;
    QAction *m_italicAction = nullptr;
    QAction *m_underlineAction = nullptr;
    bool m_ignoreSlots = false;
    QFont m_resultFont;
};

// The font bar of one page scene: changes go to the page's selection, recorded in its history.
class FontEditorWidgetForPage : public FontEditorWidget
{
    Q_OBJECT

public:
    FontEditorWidgetForPage(PageDesignIntf *page, const QString &title, QWidget *parent = nullptr);

protected slots:
    void slotFontChanged(const QFont &font) override;
    void slotFontSizeChanged(const QString &value) override;
    void slotFontAttribsChanged(bool value) override;

private:
    PageDesignIntf *m_page;
};

} // namespace Tabulon
