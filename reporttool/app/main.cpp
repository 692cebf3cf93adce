// kalvit: the report tool. It is started by the workstation with "-ipc" and does nothing otherwise.
#include "fontsubstitutions.h"
#include "kalvittranslation.h"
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
    QTranslator qtTexts;
    Kalvit::installTranslation(translator, qtTexts, vorn::programDir());
    Widget window;
    window.show();
    return app.exec();
}
