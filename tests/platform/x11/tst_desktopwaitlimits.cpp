// The tests that run on an X display wait for other clients, the X server and the window manager
// as long as LongWait allows: none waits with Qt's own short default (5 s) or a limit of its own
// written as a number, which a machine busy with other builds and tests outlasts. The tests are
// found by their CMake entry (a display of their own: X11 or WM), and their sources read with the
// test headers they include.
#include "../core/sourcecode.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtTest>

using SourceCode::codeOf;
using SourceCode::Found;
using SourceCode::root;
using SourceCode::Rule;

namespace {

const QList<Rule> &rules()
{
    static const QList<Rule> all = {
        {"wait with the default limit",
         QRegularExpression(R"(\bQTRY_(?:VERIFY|VERIFY2|COMPARE)\s*\(|\.wait\s*\(\s*\)|)"
                            R"(\bqWaitForWindow(?:Exposed|Active)\s*\((?:[^,()]|\([^()]*\))*\))")},
        {"wait with a limit of its own",
         QRegularExpression(R"(\b(?:QTRY_\w+_WITH_TIMEOUT|qWaitFor\w*|until)\s*\([^;]*?,\s*\d+\s*\)\s*;|)"
                            R"(\.wait\s*\(\s*\d+\s*\))")},
    };
    return all;
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const QStringList keywords = {"SOURCES", "LIBS", "LOCKS", "LABELS", "TIMEOUT", "X11", "WM", "NETNS", "FAILSYNC"};

// The source files (relative to root) of the test programs whose CMake entry gives them a display.
QStringList desktopTestSources(QStringList *programs)
{
    QStringList files;
    QDirIterator lists(root + QStringLiteral("/tests"), {"CMakeLists.txt"}, QDir::Files, QDirIterator::Subdirectories);
    const QRegularExpression entry(R"(\bvorn_add_test\s*\(([^)]*)\))");
    while (lists.hasNext()) {
        const QString list = lists.next();
        const QDir folder = QFileInfo(list).dir();
        QString text = readAll(list);
        text.remove(QRegularExpression(QStringLiteral("#[^\n]*")));
        for (auto it = entry.globalMatch(text); it.hasNext();) {
            const QStringList words = it.next().captured(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            if (words.isEmpty() || !(words.contains(QStringLiteral("X11")) || words.contains(QStringLiteral("WM"))))
                continue;
            *programs << words.first();
            bool inSources = false;
            for (const QString &word : words) {
                if (keywords.contains(word))
                    inSources = word == QLatin1String("SOURCES");
                else if (inSources)
                    files << QDir(root).relativeFilePath(QDir::cleanPath(folder.filePath(word)));
            }
        }
    }
    return files;
}

// The files and the test headers they include (by a path from their own folder), each once.
QStringList withIncludedHeaders(QStringList files)
{
    // (A quote in a pattern is written \x22: moc reads raw strings as plain ones.)
    const QRegularExpression include(R"(^\s*#\s*include\s*\x22([^\x22]+)\x22)", QRegularExpression::MultilineOption);
    QSet<QString> seen(files.begin(), files.end());
    for (int i = 0; i < files.size(); ++i) {
        const QDir folder = QFileInfo(root + '/' + files.at(i)).dir();
        for (auto it = include.globalMatch(readAll(root + '/' + files.at(i))); it.hasNext();) {
            const QString header = QDir(root).relativeFilePath(QDir::cleanPath(folder.filePath(it.next().captured(1))));
            if (header.startsWith(QLatin1String("tests/")) && QFileInfo::exists(root + '/' + header) && !seen.contains(header)) {
                seen.insert(header);
                files << header;
            }
        }
    }
    files.sort();
    files.removeDuplicates();
    return files;
}

} // namespace

class TestDesktopWaitLimits : public QObject
{
    Q_OBJECT

private slots:
    void desktopTestsWaitAsLongAsTheOthers()
    {
        QStringList programs;
        const QStringList files = withIncludedHeaders(desktopTestSources(&programs));
        for (const char *program : {"tst_mainwindow_desktop", "tst_x11desktop_wm", "tst_mainwindow_screenocr"})
            QVERIFY2(programs.contains(QLatin1String(program)), program);
        QVERIFY(files.contains(QStringLiteral("tests/workstation/mainwindow/keyholder.h")));

        QList<Found> found;
        for (const QString &file : files) {
            const QString code = codeOf(readAll(root + '/' + file));
            for (const Rule &rule : rules()) {
                for (auto it = rule.pattern.globalMatch(code); it.hasNext();)
                    found.append({file, QString::fromLatin1(rule.name), SourceCode::lineAt(code, int(it.next().capturedStart()))});
            }
        }
        const QStringList unexplained = SourceCode::unexplained(found, {});
        QVERIFY2(unexplained.isEmpty(), qPrintable(unexplained.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestDesktopWaitLimits)
#include "tst_desktopwaitlimits.moc"
