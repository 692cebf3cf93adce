// The commands above the image view as the builder lays them out.
#include "imagetoolbar.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// Gives the label a control is known by in the expected lists: the tooltip of a tool button, the
// text of a push button. A widget of any other class comes out as the same "|" as a stretch, so
// the two can't be told apart in a result.
QString controlText(QWidget *widget)
{
    if (auto *button = qobject_cast<QToolButton *>(widget))
        return button->toolTip();
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return button->text();
    return QStringLiteral("|"); // a stretch
}

// Walks the layout by index, so the result follows layout order rather than the order the children
// were created in. The container must already have a layout, because the pointer is used
// unchecked.
QStringList rowTexts(QWidget *container)
{
    QStringList texts;
    QLayout *layout = container->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // A layout item without a widget, such as a stretch, still takes a place in the list, so
        // its position is checked too.
        texts << (item->widget() ? controlText(item->widget()) : QStringLiteral("|"));
    }
    return texts;
}

// A null menu gives an empty list, so a control without a menu fails the comparison with its
// expected entries instead of crashing.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    if (menu) {
        for (QAction *entry : menu->actions())
            texts << entry->text();
    }
    return texts;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for each row of a
// data-driven one, so every check starts from newly built bars and no checked state carries over.
class ImageToolbarTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void topBarHoldsTheFileAndViewCommandsInOrder();
    void toolBarHoldsTheEditingCommandsInOrder();
    void dropDownsOfferTheirEntries_data();
    void dropDownsOfferTheirEntries();
    void startStates();
    void regionPanelHoldsCancelThenConfirm();

private:
    QToolButton *toolBarButton(const QString &text) const;

    std::unique_ptr<QFrame> m_topBar;
    std::unique_ptr<QToolBar> m_toolBar;
    std::unique_ptr<QFrame> m_panel;
    std::unique_ptr<ImageToolbar> m_controls;
};

void ImageToolbarTest::init()
{
    m_topBar = std::make_unique<QFrame>();
    // Constructed with the frame as parent, the layout installs itself there and is owned by it.
    // rowTexts() later reads the row back through this layout.
    new QHBoxLayout(m_topBar.get());
    m_toolBar = std::make_unique<QToolBar>();
    m_panel = std::make_unique<QFrame>();
    new QHBoxLayout(m_panel.get());
    m_controls = std::make_unique<ImageToolbar>(m_topBar.get(), m_toolBar.get(), m_panel.get());
}

void ImageToolbarTest::cleanup()
{
    // The controls go first, while the bars they were built with still exist.
    m_controls.reset();
    m_toolBar.reset();
    m_topBar.reset();
    m_panel.reset();
}

// Looks through the tool bar by button text first, then the top bar by tooltip, and returns the
// first exact match or null. Spaces count: " 旋转 " is found only with its blanks, while "显示页边距"
// comes from the second search.
QToolButton *ImageToolbarTest::toolBarButton(const QString &text) const
{
    for (QAction *action : m_toolBar->actions()) {
        if (auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(action))) {
            if (button->text() == text)
                return button;
        }
    }
    for (QToolButton *button : m_topBar->findChildren<QToolButton *>()) {
        if (button->toolTip() == text)
            return button;
    }
    return nullptr;
}

void ImageToolbarTest::topBarHoldsTheFileAndViewCommandsInOrder()
{
    const QStringList expected = {
        "保存", "OCR框选识别", "|", "撤销", "回退", "跳转到首页", "上一页", "下一页", "跳转到最后页",
        "原始尺寸", "自适应屏幕", "自适应宽度", "自适应高度", "修改画布颜色", "显示页边距", "|",
        "上一目录", "下一目录"};
    QCOMPARE(rowTexts(m_topBar.get()), expected);
    QVERIFY(m_controls->previousFolderButton->isHidden());
    QVERIFY(m_controls->nextFolderButton->isHidden());
    // The row comparison read this button's tooltip, so its text needs a check of its own.
    QVERIFY(m_controls->previousFolderButton->text().isEmpty());
    QCOMPARE(m_controls->saveButton->iconSize(), QSize(28, 28));
    QCOMPARE(m_controls->firstPageButton->iconSize(), QSize(18, 18));
    QCOMPARE(m_controls->originalSizeButton->text(), QStringLiteral("1:1"));
    QVERIFY(m_controls->ocrButton->isCheckable());
    QVERIFY(m_controls->marginButton->isCheckable());
}

void ImageToolbarTest::toolBarHoldsTheEditingCommandsInOrder()
{
    QStringList texts;
    for (QAction *action : m_toolBar->actions()) {
        if (action->isSeparator())
            texts << QStringLiteral("-");
        else if (auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(action)))
            texts << (button->defaultAction() ? button->defaultAction()->text() : button->text());
    }
    const QStringList expected = {
        "去除框内", "去除框外", "区域清除", " 旋转 ", " 纠斜 ", " 翻转 ", " 校正 ", "去背景色", "去黑边",
        "文本加深", "印章加深", "图像调整", "黑白", "底色修改", "签注页码", "添加水印", "图像裁剪",
        "DPI调整", "幅面调整", "-", "框选复制", "粘贴", "-", "拼接", "分割"};
    QCOMPARE(texts, expected);
    // The batch page-number command is a source of the batch list only.
    QVERIFY(!m_toolBar->actions().contains(m_controls->batchPageNumberAction));
    QCOMPARE(m_controls->batchPageNumberAction->text(), QStringLiteral("批量添加页码"));
}

void ImageToolbarTest::dropDownsOfferTheirEntries_data()
{
    // The control is the exact text toolBarButton() searches for, so it keeps the blanks that the
    // row name drops. The entries are compared in menu order.
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("instant");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("去除框外") << "去除框外" << false << QStringList{"无", "垂直居中", "水平居中", "全部居中"};
    QTest::newRow("区域清除") << "区域清除" << false << QStringList{"页边距设置"};
    QTest::newRow("旋转") << " 旋转 " << true << QStringList{"向左旋转", "向右旋转", "旋转180°"};
    QTest::newRow("纠斜") << " 纠斜 " << true
                        << QStringList{"自动纠斜", "拉线纠斜", "左纠斜1°", "右纠斜1°", "纠斜后自动裁剪"};
    QTest::newRow("翻转") << " 翻转 " << true << QStringList{"水平翻转", "垂直翻转"};
    QTest::newRow("校正") << " 校正 " << true << QStringList{"自动校正", "四点校正"};
    QTest::newRow("去背景色") << "去背景色" << false << QStringList{"背景色设置"};
    QTest::newRow("文本加深") << "文本加深" << false << QStringList{"内容变浅", "内容加深"};
    QTest::newRow("印章加深") << "印章加深" << true << QStringList{"红章加深", "蓝章加深"};
    QTest::newRow("图像调整") << "图像调整" << false << QStringList{"色彩参数设置"};
    QTest::newRow("添加水印") << "添加水印" << false << QStringList{"水印参数设置"};
    QTest::newRow("显示页边距") << "显示页边距" << false << QStringList{"页边距设置"};
}

void ImageToolbarTest::dropDownsOfferTheirEntries()
{
    QFETCH(QString, control);
    QFETCH(bool, instant);
    QFETCH(QStringList, entries);
    QToolButton *button = toolBarButton(control);
    // Ends the row here when no button matched, before the pointer is used.
    QVERIFY(button);
    // A menu may hang on the button's default action or on the button itself; the action's menu
    // wins when both exist.
    QMenu *menu = button->defaultAction() && button->defaultAction()->menu() ? button->defaultAction()->menu()
                                                                               : button->menu();
    QCOMPARE(menuTexts(menu), entries);
    // With InstantPopup a press anywhere opens the menu; with MenuButtonPopup only the arrow does,
    // leaving the button its own command.
    QCOMPARE(button->popupMode(), instant ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
}

void ImageToolbarTest::startStates()
{
    QVERIFY(!m_toolBar->isEnabled());
    QVERIFY(m_toolBar->isMovable());
    QVERIFY(m_toolBar->isFloatable());
    QCOMPARE(m_toolBar->allowedAreas(), Qt::AllToolBarAreas);
    QCOMPARE(m_toolBar->iconSize(), QSize(24, 24));
    QCOMPARE(m_toolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // pixelSize() is -1 for a font sized in points, so this also requires the size to be set in
    // pixels.
    QCOMPARE(m_toolBar->font().pixelSize(), 10);

    for (QToolButton *button : {m_controls->clearInsideButton, m_controls->clearOutsideButton}) {
        QVERIFY(button->isCheckable());
        QVERIFY(!button->isChecked());
    }
    QVERIFY(m_controls->cropAction->isCheckable());
    // A missing property would read as 0, so 1 shows that it was set.
    QCOMPARE(m_controls->cropAction->property("optId").toInt(), 1);
    QVERIFY(m_controls->cropAfterDeskewAction->isCheckable());

    QVERIFY(m_controls->alignGroup->isExclusive());
    const QList<QAction *> aligns = m_controls->alignGroup->actions();
    QCOMPARE(aligns.size(), 4);
    for (int i = 0; i < aligns.size(); ++i) {
        // The stored value must equal the action's place in the group, 0 to 3, and only the first
        // starts checked: the action at index 2 holds 2 and is unchecked.
        QCOMPARE(aligns.at(i)->property("align").toInt(), i);
        QCOMPARE(aligns.at(i)->isChecked(), i == 0);
    }
}

void ImageToolbarTest::regionPanelHoldsCancelThenConfirm()
{
    // Compares the items at index 1 and 2 only; what stands before or after them is left open. The
    // parentheses keep the macro from splitting the list at its comma.
    QCOMPARE(rowTexts(m_panel.get()).mid(1, 2), (QStringList{" 取消", " 确认"}));
    QVERIFY(m_controls->confirmRegionButton->styleSheet().contains(QStringLiteral("font-size: 18px")));
}

// Creates the application object before the test object runs, which the widgets built in init()
// need.
QTEST_MAIN(ImageToolbarTest)
#include "tst_imagetoolbar.moc"
