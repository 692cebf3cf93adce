#pragma once

#include "mainwindow.h"
#include "uihelper.h"

#include <QtTest>

#include <memory>

// The window as the tests drive it: every dialog answered by the prompter, the window shown at
// a fixed size on the offscreen screen. Call with QVERIFY's rules (from a test function).
inline void showTestWindow(std::unique_ptr<UiHelper::TestPrompter> &prompter, std::unique_ptr<MainWindow> &window)
{
    prompter = std::make_unique<UiHelper::TestPrompter>();
    window = std::make_unique<MainWindow>();
    window->resize(1400, 1000);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}
