#pragma once

#include <QObject>

class QAction;
class QActionGroup;
class QFrame;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;

// The commands above the image view: the top bar of file and view commands, the image toolbar of
// editing commands, and the two buttons of the region tool panel. It builds the controls into the
// three containers the main window made and keeps pointers to them for the main window's wiring.
// The widgets and actions belong to their containers (Qt parents); this object owns none of them.
class ImageToolbar : public QObject
{
    Q_OBJECT

public:
    ImageToolbar(QFrame *topBar, QToolBar *toolBar, QFrame *regionPanel, QObject *parent = nullptr);

    // Top bar, left to right.
    QToolButton *saveButton = nullptr;
    QToolButton *ocrButton = nullptr;
    QToolButton *undoButton = nullptr;
    QToolButton *redoButton = nullptr;
    QToolButton *firstPageButton = nullptr;
    QToolButton *previousPageButton = nullptr;
    QToolButton *nextPageButton = nullptr;
    QToolButton *lastPageButton = nullptr;
    QToolButton *originalSizeButton = nullptr;
    QToolButton *fitScreenButton = nullptr;
    QToolButton *fitWidthButton = nullptr;
    QToolButton *fitHeightButton = nullptr;
    QToolButton *canvasColourButton = nullptr;
    QToolButton *marginButton = nullptr;       // "显示页边距", checkable
    QAction *marginPreviewAction = nullptr;    // its menu entry "页边距设置"
    // Hidden: only their window shortcuts act; they stand in the shortcut guide.
    QToolButton *previousFolderButton = nullptr;
    QToolButton *nextFolderButton = nullptr;

    // Image toolbar, left to right.
    QToolButton *clearInsideButton = nullptr;
    QToolButton *clearOutsideButton = nullptr;
    QActionGroup *alignGroup = nullptr;        // 无, 垂直居中, 水平居中, 全部居中 with property "align"
    QToolButton *regionClearButton = nullptr;
    QAction *regionMarginsAction = nullptr;    // its menu entry "页边距设置"
    QToolButton *rotateButton = nullptr;
    QAction *rotateLeftAction = nullptr;
    QAction *rotateRightAction = nullptr;
    QAction *rotate180Action = nullptr;
    QToolButton *deskewButton = nullptr;
    QAction *autoDeskewAction = nullptr;
    QAction *lineDeskewAction = nullptr;
    QAction *deskewLeftAction = nullptr;
    QAction *deskewRightAction = nullptr;
    QAction *cropAfterDeskewAction = nullptr;
    QToolButton *flipButton = nullptr;
    QAction *flipHorizontalAction = nullptr;
    QAction *flipVerticalAction = nullptr;
    QToolButton *correctButton = nullptr;
    QAction *autoCorrectAction = nullptr;
    QAction *fourPointAction = nullptr;
    QAction *clearBackgroundAction = nullptr;
    QAction *backgroundSettingsAction = nullptr;
    QAction *blackBorderAction = nullptr;
    QToolButton *textDeepenButton = nullptr;
    QAction *contentLighterAction = nullptr;
    QAction *contentDeeperAction = nullptr;
    QToolButton *sealButton = nullptr;
    QAction *redSealAction = nullptr;
    QAction *blueSealAction = nullptr;
    QToolButton *colourAdjustButton = nullptr;
    QAction *colourSettingsAction = nullptr;
    QToolButton *binaryButton = nullptr;
    QToolButton *backgroundColourButton = nullptr;
    QAction *pageNumberAction = nullptr;
    QToolButton *watermarkButton = nullptr;
    QAction *watermarkSettingsAction = nullptr;
    QAction *cropAction = nullptr;
    QAction *dpiAction = nullptr;
    QAction *pageSizeAction = nullptr;
    QAction *copyRegionAction = nullptr;
    QAction *pasteAction = nullptr;
    QAction *mergeAction = nullptr;
    QAction *splitAction = nullptr;
    // Placed on no bar: the source of the batch page-number row.
    QAction *batchPageNumberAction = nullptr;

    // Region tool panel.
    QPushButton *cancelRegionButton = nullptr;
    QPushButton *confirmRegionButton = nullptr;

    // The menu of the toolbar's overflow button ("››"), once the bar has made it.
    QMenu *overflowMenu() const;
    // Lists every command the bar has no room for: a plain button or action as one entry, a
    // button that only opens a menu as that submenu, and a button with a command of its own and a
    // menu as the command followed by the menu's entries. The bar's own filling leaves out the
    // buttons placed as widgets, and an action with a menu would offer only its menu. Runs each
    // time the menu is about to show.
    void fillOverflowMenu();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchOverflowMenu();
    QToolBar *m_toolBar = nullptr;

    void buildTopBar(QFrame *topBar);
    void buildToolBar(QToolBar *toolBar);
    void buildEditButtons(QToolBar *toolBar);
    void buildGeometryMenus(QToolBar *toolBar);
    void buildTonalCommands(QToolBar *toolBar);
    void buildPageCommands(QToolBar *toolBar);
    void buildRegionPanel(QFrame *regionPanel);
};
