// Temporary work of the programs lies in folders of the user's own (platform/core/usertempdirs),
// and what one run builds there lies in a folder of that run's own (RunFolder), so that two runs at
// once, in one program or in two, never build in one place. This test reads the sources and fails
// on a fixed temporary name: a named folder of the user's temporary root, a path in the system's
// temporary folder, or a fixed folder emptied, unless the place is one of the few listed below with
// the reason it may.
#include "sourcecode.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

using SourceCode::codeOf;
using SourceCode::root;

// The layer itself.
const QStringList layerFiles = {"platform/core/usertempdirs.cpp", "platform/core/usertempdirs.h"};

// Literals are read whole here: a path is a literal.
constexpr int wholeLiterals = 1 << 20;

using SourceCode::Rule;

// (A quote in a pattern is written \x22: moc reads raw strings as plain ones.)
const QList<Rule> &rules()
{
    static const QList<Rule> all = {
        {"named temporary folder", QRegularExpression(R"(\buserTempDir\s*\()")},
        {"temporary root", QRegularExpression(R"(\buserTempRoot\s*\()")},
        {"system temporary folder",
         QRegularExpression(R"(\bQDir::temp(?:Path)?\s*\(|\bTempLocation\b|\x22TMPDIR\x22|\btmpnam\s*\(|\btmpfile\s*\()")},
        {"path in the system temporary folder", QRegularExpression(R"(\x22(?:/var)?/tmp(?:/|\x22)|\x22/dev/shm(?:/|\x22))")},
        {"folder emptied", QRegularExpression(R"(\b(?:clearOwnDirectory|clearDir)\s*\()")},
    };
    return all;
}

using SourceCode::Allowed;
using SourceCode::Found;

const QList<Allowed> allowed = {
    {"workstation/mainwindow/mainwindow.cpp", "temporary root", 1,
     "the workstation's \"vorn\" work folder, emptied at start; nothing is built in it"},
    {"workstation/mainwindow/mainwindow.cpp", "named temporary folder", 1,
     "the workstation's \"vorn\" work folder, made when missing"},
    {"workstation/mainwindow/mainwindow.cpp", "folder emptied", 1,
     "the workstation's \"vorn\" work folder, emptied at start; nothing is built in it"},
    {"workstation/app/utils.h", "folder emptied", 1, "the frame library's emptying of a folder of the user's"},
    {"workstation/app/utils.cpp", "folder emptied", 1, "the frame library's emptying of a folder of the user's"},
    {"workstation/workspace/mainwindow_workspace.cpp", "named temporary folder", 1,
     "\"vorn_img\", the one scan server's scan folder, which the workstation reads as the server fills it"},
    {"scanserver/twain_scan_window.cpp", "named temporary folder", 1,
     "\"vorn_img\", the scan folder of the scan server, of which one runs per user (its lock) and whose "
     "jobs run one at a time"},
    {"scanserver/scanjob.cpp", "folder emptied", 2,
     "the scan server's own scan folder, emptied before a job once its pages are filed or kept"},
    {"scanserver/scanauth.cpp", "temporary root", 1,
     "the key the scan server and the workstation share, where no private configuration folder is"},
    {"workstation/imaging/imagemagickhelper.cpp", "named temporary folder", 1,
     "ImageMagick's disk cache: the library names each file of its own, and only files no process "
     "holds open are removed"},
    {"workstation/ofd/ofdfile.cpp", "named temporary folder", 1,
     "the parent of the viewer's run folders, from which only folders no reader holds are removed"},
    {"reporttool/report/engine/storedpages.cpp", "named temporary folder", 1,
     "prepared pages spooled to a temporary file of a name of its own"},
    {"workstation/imaging/pdfwriters.cpp", "named temporary folder", 1,
     "a text-layer PDF's pictures spooled to a temporary file of a name of its own"},
    {"platform/core/settingsfile.cpp", "named temporary folder", 1,
     "the private copy of a settings file, a temporary file of a name of its own"},
};

QList<Found> search(const QString &file, const QString &code)
{
    QList<Found> found;
    for (const Rule &rule : rules()) {
        for (auto it = rule.pattern.globalMatch(code); it.hasNext();)
            found.append({file, QString::fromLatin1(rule.name), SourceCode::lineAt(code, it.next().capturedStart())});
    }
    return found;
}

} // namespace

class TestTempFolders : public QObject
{
    Q_OBJECT

private slots:
    void noFixedTemporaryNames()
    {
        const QStringList files = SourceCode::sources();
        QVERIFY2(files.size() > 500, qPrintable(root));
        QList<Found> found;
        for (const QString &file : files) {
            if (layerFiles.contains(file))
                continue;
            QFile source(root + '/' + file);
            QVERIFY(source.open(QIODevice::ReadOnly));
            found += search(file, codeOf(QString::fromUtf8(source.readAll()), wholeLiterals));
        }
        const QStringList unexplained = SourceCode::unexplained(found, allowed);
        QVERIFY2(unexplained.isEmpty(),
                 qPrintable("a fixed temporary name, not a folder of its run's own (vorn::RunFolder):\n"
                            + unexplained.join('\n')));
        const QStringList stale = SourceCode::stale(found, allowed);
        QVERIFY2(stale.isEmpty(), qPrintable(stale.join('\n')));
    }

    // The rules find what they are meant to find, and leave a run's own folder and comments alone.
    void theRulesCatchEachFixedName_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("rule");
        QTest::newRow("merge folder") << "const QString temp = vorn::userTempDir(QStringLiteral(\"ofd_temp1\"));"
                                      << "named temporary folder";
        QTest::newRow("root and a name") << "const QString f = vorn::userTempRoot() + \"/work\";" << "temporary root";
        QTest::newRow("system temp") << "QString f = QDir::tempPath() + \"/x\";" << "system temporary folder";
        QTest::newRow("system temp dir") << "QDir t = QDir::temp();" << "system temporary folder";
        QTest::newRow("standard paths")
            << "QStandardPaths::writableLocation(QStandardPaths::TempLocation);" << "system temporary folder";
        QTest::newRow("environment") << "qgetenv(\"TMPDIR\");" << "system temporary folder";
        QTest::newRow("fixed path") << "QFile f(QStringLiteral(\"/tmp/vorn_merge.ofd\"));"
                                    << "path in the system temporary folder";
        QTest::newRow("fixed folder") << "QDir(\"/var/tmp\").mkpath(\"x\");" << "path in the system temporary folder";
        QTest::newRow("shared memory") << "open(\"/dev/shm/vorn\", O_RDONLY);" << "path in the system temporary folder";
        QTest::newRow("emptied") << "vorn::clearOwnDirectory(folder);" << "folder emptied";
        QTest::newRow("emptied by the frame") << "Utils::clearDir(folder);" << "folder emptied";
    }
    void theRulesCatchEachFixedName()
    {
        QFETCH(QString, code);
        QFETCH(QString, rule);
        bool caught = false;
        for (const Found &f : search("x.cpp", codeOf(code, wholeLiterals)))
            caught = caught || f.rule == rule;
        QVERIFY2(caught, qPrintable(code));
        const QString innocent = "const vorn::RunFolder run(QStringLiteral(\"ofd_temp1\"), QStringLiteral(\"merge-\"));\n"
                                 "// userTempDir(\"ofd_temp1\") in a comment\n/* QDir::tempPath() */\n"
                                 "qDebug() << \"see /tmp/x for the log\";\nQTemporaryDir dir;\n"
                                 "const QString tmpPath = folder;\n";
        QCOMPARE(search("x.cpp", codeOf(innocent, wholeLiterals)).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTempFolders)
#include "tst_tempfolders.moc"
