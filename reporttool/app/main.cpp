// kalvit: the report tool. It is started by the workstation with "-ipc" and does nothing otherwise.
#include "fontsubstitutions.h"
#include "programpaths.h"
#include "widget.h"

#include <QApplication>
#include <QTranslator>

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
    QTranslator translator;
    if (translator.load(vorn::programDir() + QStringLiteral("/tabulon_zh.qm")))
        app.installTranslator(&translator);
    Widget window;
    window.show();
    return app.exec();
}
