/*
 * Fills three containers given by the caller with the image commands: a row of icon buttons, a
 * tool bar with menus, and a cancel/confirm panel. The buttons and actions are kept in members,
 * and nothing here carries out a command; connecting them is left to the users of those members.
 * The tool bar can be too narrow for its commands, so an event filter on it looks for Qt's
 * overflow menu and hooks its opening. Each time that menu is about to show, it is emptied and
 * rebuilt from the commands the bar has hidden, with entries that act on the original buttons and
 * actions.
 */
#include "imagetoolbar.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString regionButtonStyle = QStringLiteral(
    "QPushButton {font-size: 18px;font-weight: 400;height: 40px;padding-left: 8px;padding-right: 8px;"
    "background: rgb(245, 249, 255);color: black;border-radius: 4px;border: 1px solid rgb(137, 150, 171);}");

// Uses the container's box layout if it has one, otherwise gives it a horizontal one. The
// container must not have another kind of layout, because a new layout does not replace one
// already set.
QBoxLayout *rowLayout(QWidget *container)
{
    if (auto *layout = qobject_cast<QBoxLayout *>(container->layout()))
        return layout;
    return new QHBoxLayout(container);
}

// An empty widget that takes up spare width. The top bar has two of them, which share the spare
// room and so hold the page and zoom buttons between the left group and the right end.
void addStretch(QWidget *bar)
{
    auto *spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    rowLayout(bar)->addWidget(spacer);
}

// Appends an icon-only button, so the order of calls is the order on screen. The tip is what tells
// the operator the command's name.
QToolButton *topBarButton(QWidget *bar, const QString &tip, const QString &icon, int iconSize,
                          const QString &text = QString())
{
    auto *button = new QToolButton(bar);
    button->setToolTip(tip);
    button->setText(text);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    rowLayout(bar)->addWidget(button);
    return button;
}

// Adds a button the caller owns the look of, rather than one the bar makes for an action. Icon
// size and style are read from the bar at this moment, so they must be set on the bar first. The
// button has no default action, which is how fillOverflowMenu tells it from the bar's own buttons.
QToolButton *toolBarButton(QToolBar *bar, const QString &text, const QString &icon)
{
    auto *button = new QToolButton(bar);
    button->setText(text);
    button->setToolTip(text);
    button->setIcon(QIcon(icon));
    button->setIconSize(bar->iconSize());
    button->setToolButtonStyle(bar->toolButtonStyle());
    bar->addWidget(button);
    return button;
}

QToolButton *checkableButton(QToolBar *bar, const QString &text, const QString &icon)
{
    QToolButton *button = toolBarButton(bar, text, icon);
    button->setCheckable(true);
    return button;
}

// Instant: the button only opens its menu. Split: the button runs its own command and its
// arrow opens the menu.
QMenu *attachMenu(QToolButton *button, QToolButton::ToolButtonPopupMode mode)
{
    // The menu is a child of the button because setMenu does not take ownership.
    auto *menu = new QMenu(button);
    button->setMenu(menu);
    button->setPopupMode(mode);
    return menu;
}

QAction *menuEntry(QMenu *menu, const QString &text, const QString &icon = QString())
{
    return menu->addAction(QIcon(icon), text);
}

// The bar makes the button for this action itself, so enabling, checking and triggering go through
// the action.
QAction *toolBarAction(QToolBar *bar, const QString &text, const QString &icon)
{
    return bar->addAction(QIcon(icon), text);
}

// Gives an action already on the bar a menu behind an arrow. The action must have been added
// before, since the popup mode belongs to the button the bar made for it.
QMenu *attachSplitMenu(QToolBar *bar, QAction *action)
{
    // Owned by the bar, as QAction::setMenu leaves ownership with the caller.
    auto *menu = new QMenu(bar);
    action->setMenu(menu);
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    return menu;
}

} // namespace

// The widgets made here are children of the three containers, so the member pointers hold only as
// long as those containers live.
ImageToolbar::ImageToolbar(QFrame *topBar, QToolBar *toolBar, QFrame *regionPanel, QObject *parent)
    : QObject(parent)
{
    buildTopBar(topBar);
    buildToolBar(toolBar);
    buildRegionPanel(regionPanel);
}

void ImageToolbar::buildTopBar(QFrame *topBar)
{
    saveButton = topBarButton(topBar, QStringLiteral("保存"), QStringLiteral(":/images/save.png"), 28);
    ocrButton = topBarButton(topBar, QStringLiteral("OCR框选识别"), QStringLiteral(":/images/image_ocr.png"), 28);
    ocrButton->setCheckable(true);
    addStretch(topBar);
    undoButton = topBarButton(topBar, QStringLiteral("撤销"), QStringLiteral(":/images/undo.png"), 24);
    redoButton = topBarButton(topBar, QStringLiteral("回退"), QStringLiteral(":/images/redo.png"), 24);
    firstPageButton = topBarButton(topBar, QStringLiteral("跳转到首页"), QStringLiteral(":/images/page_first.png"), 18);
    previousPageButton = topBarButton(topBar, QStringLiteral("上一页"), QStringLiteral(":/images/page_pre.ico"), 24);
    nextPageButton = topBarButton(topBar, QStringLiteral("下一页"), QStringLiteral(":/images/page_next.ico"), 24);
    lastPageButton = topBarButton(topBar, QStringLiteral("跳转到最后页"), QStringLiteral(":/images/page_last.png"), 18);
    // Set as the text of the four zoom buttons, which show only their icons; their tips tell them
    // apart.
    const QString oneToOne = QStringLiteral("1:1");
    originalSizeButton = topBarButton(topBar, QStringLiteral("原始尺寸"), QStringLiteral(":/images/img_adapt_none.png"), 28, oneToOne);
    fitScreenButton = topBarButton(topBar, QStringLiteral("自适应屏幕"), QStringLiteral(":/images/img_adapt_screen.png"), 28, oneToOne);
    fitWidthButton = topBarButton(topBar, QStringLiteral("自适应宽度"), QStringLiteral(":/images/img_adapt_width.png"), 28, oneToOne);
    fitHeightButton = topBarButton(topBar, QStringLiteral("自适应高度"), QStringLiteral(":/images/img_adapt_height.png"), 28, oneToOne);
    canvasColourButton = topBarButton(topBar, QStringLiteral("修改画布颜色"), QStringLiteral(":/images/img_bg_board.png"), 28);
    marginButton = topBarButton(topBar, QStringLiteral("显示页边距"), QStringLiteral(":/images/page_margin.png"), 28);
    marginButton->setCheckable(true);
    marginPreviewAction = menuEntry(attachMenu(marginButton, QToolButton::MenuButtonPopup), QStringLiteral("页边距设置"));
    addStretch(topBar);

    previousFolderButton = topBarButton(topBar, QStringLiteral("上一目录"), QString(), 24);
    // An explicit hide, so the button stays out of sight when the bar is shown, until something
    // shows it by name.
    previousFolderButton->hide();
    nextFolderButton = topBarButton(topBar, QStringLiteral("下一目录"), QString(), 24);
    nextFolderButton->hide();
}

void ImageToolbar::buildToolBar(QToolBar *toolBar)
{
    toolBar->setMovable(true);
    toolBar->setFloatable(true);
    toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    toolBar->setOrientation(Qt::Horizontal);
    // Icon size and button style come before the build calls below, because toolBarButton copies
    // both from the bar.
    toolBar->setIconSize(QSize(24, 24));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QFont font = toolBar->font();
    font.setPixelSize(10);
    toolBar->setFont(font);
    toolBar->setMouseTracking(true);
    // Disabling the bar disables the buttons on it too, so no command here can be clicked until
    // the bar is enabled.
    toolBar->setEnabled(false);
    // Set before the filter is installed, since eventFilter recognises the bar by this pointer.
    m_toolBar = toolBar;
    toolBar->installEventFilter(this);

    buildEditButtons(toolBar);
    buildGeometryMenus(toolBar);
    buildTonalCommands(toolBar);
    buildPageCommands(toolBar);

    // Not placed on the bar, which only owns it: it can be reached through the member alone.
    batchPageNumberAction = new QAction(QStringLiteral("批量添加页码"), toolBar);
}

void ImageToolbar::buildEditButtons(QToolBar *toolBar)
{
    clearInsideButton = checkableButton(toolBar, QStringLiteral("去除框内"), QStringLiteral(":/images/area_in.png"));
    clearOutsideButton = checkableButton(toolBar, QStringLiteral("去除框外"), QStringLiteral(":/images/area_out.png"));
    QMenu *alignMenu = attachMenu(clearOutsideButton, QToolButton::MenuButtonPopup);
    alignGroup = new QActionGroup(alignMenu);
    alignGroup->setExclusive(true);
    // The position in this list is the value stored in the "align" property: 0 none, 1 centred
    // vertically, 2 centred horizontally, 3 both. Reordering the texts changes what readers of the
    // property get.
    const QStringList alignTexts = {QStringLiteral("无"), QStringLiteral("垂直居中"), QStringLiteral("水平居中"),
                                    QStringLiteral("全部居中")};
    for (int align = 0; align < alignTexts.size(); ++align) {
        QAction *entry = menuEntry(alignMenu, alignTexts.at(align));
        entry->setCheckable(true);
        // Starts with 0 chosen; the exclusive group then keeps one entry checked at a time.
        entry->setChecked(align == 0);
        entry->setProperty("align", align);
        alignGroup->addAction(entry);
    }

    regionClearButton = toolBarButton(toolBar, QStringLiteral("区域清除"), QStringLiteral(":/images/area_out.png"));
    regionMarginsAction = menuEntry(attachMenu(regionClearButton, QToolButton::MenuButtonPopup), QStringLiteral("页边距设置"));
}

void ImageToolbar::buildGeometryMenus(QToolBar *toolBar)
{
    // The spaces around the short texts widen the buttons; the overflow menu trims them off.
    rotateButton = toolBarButton(toolBar, QStringLiteral(" 旋转 "), QStringLiteral(":/images/image_rotate.png"));
    // The button has no command of its own, as a direction must be chosen first. InstantPopup also
    // makes fillOverflowMenu turn it into a submenu.
    QMenu *rotateMenu = attachMenu(rotateButton, QToolButton::InstantPopup);
    rotateLeftAction = menuEntry(rotateMenu, QStringLiteral("向左旋转"), QStringLiteral(":/images/left90.ico"));
    rotateRightAction = menuEntry(rotateMenu, QStringLiteral("向右旋转"), QStringLiteral(":/images/right90.ico"));
    rotate180Action = menuEntry(rotateMenu, QStringLiteral("旋转180°"), QStringLiteral(":/images/angle180.ico"));

    deskewButton = toolBarButton(toolBar, QStringLiteral(" 纠斜 "), QStringLiteral(":/images/image_slope.png"));
    QMenu *deskewMenu = attachMenu(deskewButton, QToolButton::InstantPopup);
    autoDeskewAction = menuEntry(deskewMenu, QStringLiteral("自动纠斜"), QStringLiteral(":/images/slop_auto.ico"));
    lineDeskewAction = menuEntry(deskewMenu, QStringLiteral("拉线纠斜"), QStringLiteral(":/images/slop_line.ico"));
    deskewLeftAction = menuEntry(deskewMenu, QStringLiteral("左纠斜1°"), QStringLiteral(":/images/slop_left.png"));
    deskewRightAction = menuEntry(deskewMenu, QStringLiteral("右纠斜1°"), QStringLiteral(":/images/slop_right.png"));
    // A setting rather than a command: its check mark is the state, and the overflow menu shows
    // this same action, so both places agree.
    cropAfterDeskewAction = menuEntry(deskewMenu, QStringLiteral("纠斜后自动裁剪"));
    cropAfterDeskewAction->setCheckable(true);

    flipButton = toolBarButton(toolBar, QStringLiteral(" 翻转 "), QStringLiteral(":/images/image_flip.png"));
    QMenu *flipMenu = attachMenu(flipButton, QToolButton::InstantPopup);
    flipHorizontalAction = menuEntry(flipMenu, QStringLiteral("水平翻转"), QStringLiteral(":/images/image_ver.png"));
    flipVerticalAction = menuEntry(flipMenu, QStringLiteral("垂直翻转"), QStringLiteral(":/images/image_hor.png"));

    correctButton = toolBarButton(toolBar, QStringLiteral(" 校正 "), QStringLiteral(":/images/image_correct.png"));
    QMenu *correctMenu = attachMenu(correctButton, QToolButton::InstantPopup);
    autoCorrectAction = menuEntry(correctMenu, QStringLiteral("自动校正"), QStringLiteral(":/images/correct_auto.png"));
    fourPointAction = menuEntry(correctMenu, QStringLiteral("四点校正"), QStringLiteral(":/images/correct_dot.png"));
}

void ImageToolbar::buildTonalCommands(QToolBar *toolBar)
{
    clearBackgroundAction = toolBarAction(toolBar, QStringLiteral("去背景色"), QStringLiteral(":/images/image_clear_bg.png"));
    // This command is an action, so its settings menu hangs on the action and not on a button;
    // fillOverflowMenu has to look in both places.
    backgroundSettingsAction = menuEntry(attachSplitMenu(toolBar, clearBackgroundAction), QStringLiteral("背景色设置"),
                                         QStringLiteral(":/images/colour_set.png"));
    blackBorderAction = toolBarAction(toolBar, QStringLiteral("去黑边"), QStringLiteral(":/images/image_cut.png"));

    textDeepenButton = toolBarButton(toolBar, QStringLiteral("文本加深"), QStringLiteral(":/images/image_font.png"));
    // A click on the button runs its own command, while the two entries behind the arrow are
    // separate commands.
    QMenu *textMenu = attachMenu(textDeepenButton, QToolButton::MenuButtonPopup);
    contentLighterAction = menuEntry(textMenu, QStringLiteral("内容变浅"), QStringLiteral(":/images/context_light.ico"));
    contentDeeperAction = menuEntry(textMenu, QStringLiteral("内容加深"), QStringLiteral(":/images/context_deep.ico"));

    sealButton = toolBarButton(toolBar, QStringLiteral("印章加深"), QStringLiteral(":/images/image_signet.png"));
    // No command on the button itself: the colour of the seal is chosen from the menu.
    QMenu *sealMenu = attachMenu(sealButton, QToolButton::InstantPopup);
    redSealAction = menuEntry(sealMenu, QStringLiteral("红章加深"), QStringLiteral(":/images/signet_red.png"));
    blueSealAction = menuEntry(sealMenu, QStringLiteral("蓝章加深"), QStringLiteral(":/images/signet_blue.png"));

    colourAdjustButton = toolBarButton(toolBar, QStringLiteral("图像调整"), QStringLiteral(":/images/image_color.png"));
    colourSettingsAction = menuEntry(attachMenu(colourAdjustButton, QToolButton::MenuButtonPopup),
                                     QStringLiteral("色彩参数设置"), QStringLiteral(":/images/colour_set.png"));
    binaryButton = toolBarButton(toolBar, QStringLiteral("黑白"), QStringLiteral(":/images/image_binary.png"));
    backgroundColourButton = toolBarButton(toolBar, QStringLiteral("底色修改"), QStringLiteral(":/images/image_bg_color.png"));
}

void ImageToolbar::buildPageCommands(QToolBar *toolBar)
{
    pageNumberAction = toolBarAction(toolBar, QStringLiteral("签注页码"), QStringLiteral(":/images/image_sign_code.png"));
    pageNumberAction->setToolTip(QStringLiteral("签注页码"));
    watermarkButton = toolBarButton(toolBar, QStringLiteral("添加水印"), QStringLiteral(":/images/image_color.png"));
    watermarkSettingsAction = menuEntry(attachMenu(watermarkButton, QToolButton::MenuButtonPopup),
                                        QStringLiteral("水印参数设置"), QStringLiteral(":/images/colour_set.png"));
    cropAction = toolBarAction(toolBar, QStringLiteral("图像裁剪"), QStringLiteral(":/images/image_cut.png"));
    cropAction->setToolTip(QStringLiteral("图像裁剪"));
    // Stays pressed after a click, so the checked state shows whether cropping is switched on.
    cropAction->setCheckable(true);
    cropAction->setProperty("optId", 1);
    dpiAction = toolBarAction(toolBar, QStringLiteral("DPI调整"), QStringLiteral(":/images/image_dpi.png"));
    pageSizeAction = toolBarAction(toolBar, QStringLiteral("幅面调整"), QStringLiteral(":/images/image_pagesize.png"));
    // Separators count as actions of the bar, and the overflow menu repeats those that are hidden.
    toolBar->addSeparator();
    copyRegionAction = toolBarAction(toolBar, QStringLiteral("框选复制"), QStringLiteral(":/images/image_copy.png"));
    pasteAction = toolBarAction(toolBar, QStringLiteral("粘贴"), QStringLiteral(":/images/image_paste.png"));
    toolBar->addSeparator();
    mergeAction = toolBarAction(toolBar, QStringLiteral("拼接"), QStringLiteral(":/images/image_merge.png"));
    splitAction = toolBarAction(toolBar, QStringLiteral("分割"), QStringLiteral(":/images/image_split.png"));
}

void ImageToolbar::buildRegionPanel(QFrame *regionPanel)
{
    QBoxLayout *layout = rowLayout(regionPanel);
    // The stretch comes first and pushes both buttons to the far end; the spacing added last keeps
    // them 30 pixels off the edge.
    layout->addStretch();
    cancelRegionButton = new QPushButton(QIcon(QStringLiteral(":/images/ico_cancel.png")), QStringLiteral(" 取消"), regionPanel);
    confirmRegionButton = new QPushButton(QIcon(QStringLiteral(":/images/ico_ok.png")), QStringLiteral(" 确认"), regionPanel);
    for (QPushButton *button : {cancelRegionButton, confirmRegionButton}) {
        button->setIconSize(QSize(24, 24));
        button->setStyleSheet(regionButtonStyle);
        layout->addWidget(button);
    }
    layout->addSpacing(30);
}

// ---------------------------------------------------------------- overflow menu

namespace {

// The object name Qt gives its overflow button inside a QToolBar. If a Qt release used another
// name, overflowMenu() would return null and Qt's own menu would stay as it is.
const char overflowButtonName[] = "qt_toolbar_ext_button";

// An entry of the overflow menu that does what a click on the hidden button does.
QAction *clickEntry(QMenu *menu, QToolButton *button)
{
    // The menu owns this entry, so the clear() at the next opening deletes it. Its states are a
    // snapshot of the button, good enough because the menu is rebuilt each time it opens.
    QAction *entry = menu->addAction(button->icon(), button->text().trimmed());
    entry->setToolTip(button->toolTip());
    entry->setEnabled(button->isEnabled());
    entry->setCheckable(button->isCheckable());
    entry->setChecked(button->isChecked());
    // Goes through click() so that a checkable button toggles and sends its usual signals. With
    // the button as context, the connection ends when the button is destroyed.
    QObject::connect(entry, &QAction::triggered, button, [button] { button->click(); });
    return entry;
}

void addMenuEntries(QMenu *target, QMenu *source)
{
    // Adds the same QAction objects, not copies, so check marks, enabled states and connections
    // carry over. They still belong to the source menu, and clearing the target does not delete
    // them.
    for (QAction *entry : source->actions())
        target->addAction(entry);
}

} // namespace

// Null while the bar has not yet made its overflow button or that button has no menu; callers must
// check.
QMenu *ImageToolbar::overflowMenu() const
{
    auto *overflow = m_toolBar ? m_toolBar->findChild<QToolButton *>(QString::fromLatin1(overflowButtonName)) : nullptr;
    return overflow ? overflow->menu() : nullptr;
}

// Only watches: the base class returns false, so the bar still handles the event itself.
bool ImageToolbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolBar && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize
                                 || event->type() == QEvent::Show))
        watchOverflowMenu();
    return QObject::eventFilter(watched, event);
}

// The bar makes its overflow menu when it is first laid out, so it is looked for again then.
void ImageToolbar::watchOverflowMenu()
{
    // Layout and resize events come many times for the same menu. UniqueConnection keeps a single
    // connection, without which one opening would run the fill once per event; it needs a member
    // function here, as it does not work with a lambda.
    if (QMenu *menu = overflowMenu())
        connect(menu, &QMenu::aboutToShow, this, &ImageToolbar::fillOverflowMenu, Qt::UniqueConnection);
}

// Replaces whatever the menu holds with the commands the bar has no room for, in the bar's order.
// A hidden text-deepening button becomes its click entry, its two menu entries and a separator; a
// hidden rotate button becomes one submenu with three entries.
void ImageToolbar::fillOverflowMenu()
{
    QMenu *menu = overflowMenu();
    if (!menu)
        return;
    // Submenus from the last opening are children of the menu, and clear() removes their entries
    // without deleting them, so they would pile up. The name set below picks out only those made
    // here.
    for (QMenu *earlier : menu->findChildren<QMenu *>(QStringLiteral("overflowSubmenu"), Qt::FindDirectChildrenOnly))
        delete earlier;
    menu->clear();
    for (QAction *action : m_toolBar->actions()) {
        QWidget *shown = m_toolBar->widgetForAction(action);
        // Skips actions switched off on purpose and those still on the bar. isHidden() is asked
        // rather than !isVisible(), which would also be true for widgets whose window is not
        // showing.
        if (!action->isVisible() || !shown || !shown->isHidden())
            continue;
        if (action->isSeparator()) {
            menu->addSeparator();
            continue;
        }
        auto *button = qobject_cast<QToolButton *>(shown);
        if (!button) {
            menu->addAction(action);
            continue;
        }
        // toolBarButton buttons carry their menu themselves, while attachSplitMenu puts it on the
        // action.
        QMenu *own = button->menu() ? button->menu() : action->menu();
        if (!own && button->defaultAction()) {
            menu->addAction(button->defaultAction());
        } else if (!own) {
            clickEntry(menu, button);
        } else if (button->popupMode() == QToolButton::InstantPopup) {
            // Such a button has only its menu to offer, so it gets no click entry of its own.
            QMenu *sub = menu->addMenu(button->icon(), button->text().trimmed());
            sub->setObjectName(QStringLiteral("overflowSubmenu"));
            sub->setEnabled(button->isEnabled());
            addMenuEntries(sub, own);
        } else {
            // A split button has a command and a menu: first the command, then the menu's entries
            // straight below it, closed off by a separator.
            clickEntry(menu, button);
            addMenuEntries(menu, own);
            menu->addSeparator();
        }
    }
}
