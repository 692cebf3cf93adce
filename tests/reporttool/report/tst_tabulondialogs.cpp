// The report library's dialogs are answered by the program's prompter: the library and the program
// load one shared prompter, while a private copy of it (as a static link would give) does not see
// the installed one.
#include "tabulondialogs.h"
#include "testprompter.h"

#include <QFile>
#include <QPrinter>
#include <QSet>
#include <QtTest>

#include <dlfcn.h>

using vorn::PromptKind;
using vorn::TestPrompter;

class TabulonDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void boxesOfTheLibraryAreAnsweredByTheProgramsPrompter();
    void colourFontPrintAndProgressAreAnswered();
    void theProcessHoldsOnePrompter();
    void aPrivateCopyHoldsAPrompterOfItsOwn();
};

void TabulonDialogsTest::boxesOfTheLibraryAreAnsweredByTheProgramsPrompter()
{
    TestPrompter prompter;
    prompter.answerQuestion(QMessageBox::Yes);
    prompter.answerPath(QStringLiteral("/tmp/report.tbxml"));
    QCOMPARE(Tabulon::Dialogs::question(nullptr, QStringLiteral("Attention"),
                                        QStringLiteral("Save changes?")),
             QMessageBox::Yes);
    QCOMPARE(Tabulon::Dialogs::getSaveFileName(nullptr, QStringLiteral("Save"), QString(),
                                               QStringLiteral("Report (*.tbxml)")),
             QStringLiteral("/tmp/report.tbxml"));
    Tabulon::Dialogs::information(nullptr, QStringLiteral("Info"), QStringLiteral("Done"));

    QCOMPARE(prompter.prompts().size(), 3);
    QCOMPARE(prompter.prompts().at(0).text, QStringLiteral("Save changes?"));
    QCOMPARE(prompter.prompts().at(1).options, QStringList{QStringLiteral("Report (*.tbxml)")});
    QCOMPARE(prompter.prompts().at(2).kind, PromptKind::Info);
    QCOMPARE(prompter.unanswered(), 0);

    // Nothing queued: the caller gets the cancel answer.
    QCOMPARE(Tabulon::Dialogs::question(nullptr, QStringLiteral("Attention"), QStringLiteral("Again?")),
             QMessageBox::No);
    QCOMPARE(prompter.unanswered(), 1);
}

void TabulonDialogsTest::colourFontPrintAndProgressAreAnswered()
{
    TestPrompter prompter;
    prompter.answerColour(QColor(Qt::darkCyan));
    prompter.answerFont(QFont(QStringLiteral("Courier New"), 14));
    prompter.answerPrint(true);
    prompter.answerProgress(true);

    QCOMPARE(Tabulon::Dialogs::getColour(Qt::white), QColor(Qt::darkCyan));
    bool ok = false;
    const QFont font = Tabulon::Dialogs::getFont(&ok, QFont(QStringLiteral("Arial"), 10));
    QVERIFY(ok);
    QCOMPARE(font.family(), QStringLiteral("Courier New"));
    QPrinter printer;
    QVERIFY(Tabulon::Dialogs::print(&printer));
    Tabulon::Dialogs::Progress progress(QStringLiteral("Printing"), QStringLiteral("Page 1"), 10);
    progress.setValue(1);
    QVERIFY(progress.wasCanceled());
    QCOMPARE(prompter.unanswered(), 0);

    // Cancelled forms of each: no colour, the initial font, no printing, not cancelled.
    QVERIFY(!Tabulon::Dialogs::getColour(Qt::white).isValid());
    const QFont initial(QStringLiteral("Arial"), 10);
    QCOMPARE(Tabulon::Dialogs::getFont(&ok, initial), initial);
    QVERIFY(!ok);
    QVERIFY(!Tabulon::Dialogs::print(&printer));
    QVERIFY(!Tabulon::Dialogs::Progress(QStringLiteral("p"), QStringLiteral("l"), 1).wasCanceled());
    QCOMPARE(prompter.unanswered(), 4);
    const QList<PromptKind> kinds = {PromptKind::Colour, PromptKind::Font, PromptKind::Print,
                                     PromptKind::Progress};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(prompter.prompts().at(4 + i).kind, kinds.at(i));

    // Printing to a file, as chosen in the dialog: the printer writes that PDF.
    prompter.answerPrintToFile(QStringLiteral("/tmp/chosen.pdf"));
    QVERIFY(Tabulon::Dialogs::print(&printer));
    QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(printer.outputFileName(), QStringLiteral("/tmp/chosen.pdf"));
}

// The prompter's code is mapped from one file, and the library's and the program's references to
// it resolve to that one object.
void TabulonDialogsTest::theProcessHoldsOnePrompter()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QSet<QString> files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (line.contains("libvorn_prompter"))
            files.insert(QString::fromLocal8Bit(line.mid(line.indexOf('/'))));
    }
    QCOMPARE(files.size(), 1);

    void *active = dlsym(RTLD_DEFAULT, "_ZN4vorn12TestPrompter6activeEv");
    QVERIFY(active);
    Dl_info info{};
    QVERIFY(dladdr(active, &info));
    QVERIFY(QByteArray(info.dli_fname).endsWith("libvorn_prompter.so"));
    void *tabulon = dlopen("libtabulon.so", RTLD_NOW | RTLD_NOLOAD);
    QVERIFY(tabulon);
    dlclose(tabulon);
}

void TabulonDialogsTest::aPrivateCopyHoldsAPrompterOfItsOwn()
{
    void *module = dlopen(STATIC_COPY_MODULE, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(module, dlerror());
    auto *seesPrompter = reinterpret_cast<bool (*)()>(dlsym(module, "staticCopySeesAPrompter"));
    QVERIFY(seesPrompter);
    TestPrompter prompter;
    QVERIFY(!seesPrompter());
    prompter.answerQuestion(QMessageBox::Yes);
    QCOMPARE(Tabulon::Dialogs::question(nullptr, QStringLiteral("t"), QStringLiteral("q")),
             QMessageBox::Yes);
    dlclose(module);
}

QTEST_MAIN(TabulonDialogsTest)
#include "tst_tabulondialogs.moc"
