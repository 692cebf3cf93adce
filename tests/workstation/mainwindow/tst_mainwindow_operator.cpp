// The main window as an operator first meets it on a real X display with a window manager: the
// splash, the image toolbar's captions and menu indicators, its overflow menu, the shortcut dock.
#include "mainwindowfixture.h"
#include "../../longwait.h"

#include "imagetoolbar.h"
#include "loading.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "uihelper.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

QList<QToolButton *> barButtons(QToolBar *bar)
{
    QList<QToolButton *> buttons;
    for (QAction *action : bar->actions()) {
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
            buttons.append(button);
    }
    return buttons;
}

// The pixels in which two pictures of one size differ.
QRegion differing(const QImage &a, const QImage &b)
{
    QRegion region;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                region += QRect(x, y, 1, 1);
    return region;
}

QImage picture(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The style's option of a tool button (initStyleOption is protected).
class ButtonOption : public QToolButton
{
public:
    static QStyleOptionToolButton of(QToolButton *button)
    {
        QStyleOptionToolButton option;
        static_cast<ButtonOption *>(button)->initStyleOption(&option);
        return option;
    }
};

QRect subControl(QToolButton *button, QStyle::SubControl part)
{
    const QStyleOptionToolButton option = ButtonOption::of(button);
    return button->style()->subControlRect(QStyle::CC_ToolButton, &option, part, button);
}

// Where the caption and icon go: the whole button but for the menu part of a split button.
QRect labelRect(QToolButton *button)
{
    return subControl(button, QStyle::SC_ToolButton);
}

QRect menuRect(QToolButton *button)
{
    return subControl(button, QStyle::SC_ToolButtonMenu);
}

bool hasMenu(QToolButton *button)
{
    return button->menu() || (button->defaultAction() && button->defaultAction()->menu());
}

} // namespace

class TestMainWindowOperator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void splashPaintedFromFirstFrame();
    void dockHiddenAtStart();
    void toolbarCaptionsFitTheirButtons();
    void indicatorsCoverNoTextOrIcon();
    void overflowMenuHoldsEveryHiddenButton();

private:
    ProgramFolder m_folder;
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
};

void TestMainWindowOperator::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"), "needs an X display");
    m_prompter = std::make_unique<UiHelper::TestPrompter>();
}

// The window is built on the same thread right after the splash is shown, so whatever the screen
// holds once showPainted returns is what the operator sees until the window is ready.
void TestMainWindowOperator::splashPaintedFromFirstFrame()
{
    Loading splash(QStringLiteral(":/images/welcome.jpg"));
    splash.move(100, 100);
    // The program gives the display two seconds to show the splash; a busy test machine may take longer.
    splash.showPainted(LongWait::limitMs);
    QVERIFY(splash.windowHandle()->isExposed());
    const QImage onScreen = QGuiApplication::primaryScreen()
                                ->grabWindow(0, splash.x(), splash.y(), splash.width(), splash.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    const QImage wanted = QImage(QStringLiteral(":/images/welcome.jpg")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(onScreen.size(), wanted.size());
    int far = 0;
    for (int y = 0; y < wanted.height(); ++y) {
        for (int x = 0; x < wanted.width(); ++x) {
            const QRgb a = onScreen.pixel(x, y);
            const QRgb b = wanted.pixel(x, y);
            if (qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) > 30)
                ++far;
        }
    }
    QCOMPARE(far, 0);
}

void TestMainWindowOperator::dockHiddenAtStart()
{
    MainWindow window;
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window, LongWait::limitMs));
    QVERIFY(window.ui->dockWidget->isHidden());
    QVERIFY(!window.ui->action_view_shortcut->isChecked());
    window.ui->action_view_shortcut->trigger();
    QVERIFY(window.ui->dockWidget->isVisible());
    QVERIFY(window.ui->action_view_shortcut->isChecked());
}

void TestMainWindowOperator::toolbarCaptionsFitTheirButtons()
{
    MainWindow window;
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window, LongWait::limitMs));
    QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), LongWait::limitMs);
    const QList<QToolButton *> buttons = barButtons(window.imageToolBar);
    QVERIFY(buttons.size() > 20);
    for (QToolButton *button : buttons) {
        if (button->isHidden()) // in the overflow menu; laid out as it would be on the bar
            button->resize(button->sizeHint());
        const int label = labelRect(button).width();
        const int advance = button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY2(advance <= label, qPrintable(QStringLiteral("%1: %2 > %3").arg(button->text()).arg(advance).arg(label)));
    }
}

// A pixel probe per button: the pixels that the caption, the icon and the menu indicator paint,
// each found by painting the button once without it; the indicator may share none with the others.
void TestMainWindowOperator::indicatorsCoverNoTextOrIcon()
{
    MainWindow window;
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window, LongWait::limitMs));
    window.imageToolBar->setEnabled(true);
    int probed = 0;
    for (QToolButton *button : barButtons(window.imageToolBar)) {
        if (!hasMenu(button))
            continue;
        if (button->isHidden())
            button->resize(button->sizeHint());
        button->setFixedSize(button->size());
        const QImage whole = picture(button);
        const QString text = button->text();
        button->setText(QString(text.size(), QLatin1Char(' ')));
        const QRegion caption = differing(whole, picture(button));
        button->setText(text);
        const QIcon icon = button->icon();
        QPixmap blank(button->iconSize());
        blank.fill(Qt::transparent);
        button->setIcon(QIcon(blank));
        const QRegion iconPixels = differing(whole, picture(button));
        button->setIcon(icon);
        QVERIFY2(!caption.isEmpty() && !iconPixels.isEmpty(), qPrintable(text));

        QRegion indicator;
        if (button->popupMode() == QToolButton::MenuButtonPopup) {
            indicator = menuRect(button);
        } else {
            QMenu *menu = button->menu();
            button->setMenu(nullptr);
            indicator = differing(whole, picture(button));
            button->setMenu(menu);
        }
        QVERIFY2(!indicator.isEmpty(), qPrintable(text));
        QVERIFY2(!indicator.intersects(caption), qPrintable(text + " : the indicator covers the caption"));
        QVERIFY2(!indicator.intersects(iconPixels), qPrintable(text + " : the indicator covers the icon"));
        ++probed;
    }
    QCOMPARE(probed, 11);
}

// Too narrow a bar hides what does not fit; its overflow menu then offers every hidden command:
// plain buttons and actions as entries, menu-only buttons as their submenus, split buttons as
// their command followed by their menu's entries.
void TestMainWindowOperator::overflowMenuHoldsEveryHiddenButton()
{
    MainWindow window;
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window, LongWait::limitMs));
    window.imageToolBar->setEnabled(true);
    window.imageToolBar->setMaximumWidth(300);
    QTRY_VERIFY_WITH_TIMEOUT(window.imageToolbar->binaryButton->isHidden(), LongWait::limitMs);
    QMenu *menu = window.imageToolbar->overflowMenu();
    QVERIFY(menu);
    QVERIFY(QMetaObject::invokeMethod(menu, "aboutToShow"));

    QStringList entries;
    QHash<QString, QMenu *> submenus;
    for (QAction *entry : menu->actions()) {
        if (entry->isSeparator())
            continue;
        entries << entry->text();
        if (entry->menu())
            submenus.insert(entry->text(), entry->menu());
    }
    int hidden = 0;
    for (QAction *action : window.imageToolBar->actions()) {
        QWidget *control = window.imageToolBar->widgetForAction(action);
        if (action->isSeparator() || !control || !control->isHidden())
            continue;
        ++hidden;
        auto *button = qobject_cast<QToolButton *>(control);
        const QString caption = button ? button->text().trimmed() : action->text();
        QVERIFY2(entries.contains(caption), qPrintable(caption + " is not in the overflow menu"));
    }
    QVERIFY(hidden >= 20);
    for (const char *name : {"图像调整", "黑白", "底色修改", "添加水印", "签注页码", "图像裁剪", "分割"})
        QVERIFY2(entries.contains(QString::fromUtf8(name)), name);
    // A split button's menu entries follow its command; a menu-only button is its submenu.
    QVERIFY(entries.indexOf(QStringLiteral("色彩参数设置")) == entries.indexOf(QStringLiteral("图像调整")) + 1);
    QVERIFY(entries.contains(QStringLiteral("水印参数设置")));
    QVERIFY(submenus.contains(QStringLiteral("印章加深")));
    QCOMPARE(submenus.value(QStringLiteral("印章加深"))->actions().size(), 2);

    // An entry does what the hidden button does.
    QSignalSpy clicked(window.imageToolbar->binaryButton, &QToolButton::clicked);
    for (QAction *entry : menu->actions())
        if (entry->text() == QStringLiteral("黑白"))
            entry->trigger();
    QCOMPARE(clicked.count(), 1);

    // Shown again, the menu is the same, not doubled.
    const int count = menu->actions().size();
    QVERIFY(QMetaObject::invokeMethod(menu, "aboutToShow"));
    QCOMPARE(menu->actions().size(), count);
}

QTEST_MAIN(TestMainWindowOperator)
#include "tst_mainwindow_operator.moc"
