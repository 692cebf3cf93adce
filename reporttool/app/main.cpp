// kalvit: the report tool. It is started by the workstation with "-ipc" and does nothing otherwise.
#include "fontsubstitutions.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    bool ipc = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-ipc") == 0)
            ipc = true;
    }
    if (!ipc)
        return 0;

    QApplication app(argc, argv);
    installFontSubstitutions();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("报表工具"));
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
