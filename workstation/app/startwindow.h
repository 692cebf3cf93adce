#pragma once

#include <QMainWindow>

// The workstation's window until the full main window exists: it loads the settings, applies the
// application style sheet and shows an empty work area, so start-up runs its whole course.
class StartWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit StartWindow(QWidget *parent = nullptr);
};
