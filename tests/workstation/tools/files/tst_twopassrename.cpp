// The two-pass rename killed with SIGKILL while it exchanges the names of 2,000 files in a child
// process: no file is lost, and each keeps its old, its new or its temporary name and its content.
#include "filetoolstestsupport.h"

#include "batchrename.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include <signal.h>

namespace {

constexpr int fileCount = 2000;

QString nameOf(int i)
{
    return QStringLiteral("page%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
}

// Every name exchanged: page i takes the name of page fileCount + 1 - i.
QList<BatchRename::Row> exchangeRows()
{
    QList<BatchRename::Row> rows;
    for (int i = 1; i <= fileCount; ++i)
        rows.append({nameOf(i), nameOf(fileCount + 1 - i)});
    return rows;
}

// The child: says it starts, then renames.
int runChild(const QString &folder)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    std::fputs("start\n", stdout);
    std::fflush(stdout);
    const BatchRename::Report report = BatchRename::renameTwoPass(folder, exchangeRows(), BatchRename::Files);
    return report.failures.isEmpty() && report.leftTemporary.isEmpty() ? 0 : 1;
}

} // namespace

class TestTwoPassRename : public QObject
{
    Q_OBJECT

    // Content "page i" must sit under page i's old name, new name, or new name with a tag.
    void checkNothingLost(const QString &folder, int *temporaries, int *moved)
    {
        const QStringList names = FileToolsTest::entries(folder);
        QCOMPARE(names.size(), fileCount);
        QSet<int> seen;
        const QRegularExpression shape(QStringLiteral("^page(\\d{4})(-[0-9A-Za-z]{8})?\\.jpg$"));
        for (const QString &name : names) {
            QFile f(folder + "/" + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const int page = f.readAll().mid(5).toInt();
            const QRegularExpressionMatch m = shape.match(name);
            QVERIFY2(m.hasMatch(), qPrintable(name));
            const int number = m.captured(1).toInt();
            const bool tagged = !m.captured(2).isEmpty();
            QVERIFY2(seen.contains(page) == false, qPrintable(name));
            seen.insert(page);
            if (tagged) {
                QCOMPARE(number, fileCount + 1 - page);
                ++*temporaries;
            } else {
                QVERIFY2(number == page || number == fileCount + 1 - page, qPrintable(name));
                if (number != page)
                    ++*moved;
            }
        }
        QCOMPARE(seen.size(), fileCount);
    }

    // Runs the child on a fresh folder and kills it once the folder shows what stop wants.
    void killWhen(const std::function<bool(const QString &)> &stop, int *temporaries, int *moved)
    {
        QTemporaryDir dir;
        for (int i = 1; i <= fileCount; ++i) {
            QFile f(dir.filePath(nameOf(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("page " + QByteArray::number(i));
        }
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--rename-child"), dir.path()});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(30000));
        // A child that ends before the moment is not killed; its folder is checked all the same.
        while (!child.waitForFinished(0) && !stop(dir.path())) {
        }
        if (child.state() == QProcess::Running)
            ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        checkNothingLost(dir.path(), temporaries, moved);
    }

private slots:
    void killedDuringTheFirstPassLosesNothing()
    {
        int temporaries = 0, moved = 0;
        killWhen([](const QString &folder) {
            return QDir(folder).entryList({QStringLiteral("*-*")}, QDir::Files).size() >= 100;
        }, &temporaries, &moved);
        qInfo() << "killed with" << temporaries << "temporary names," << moved << "files under their new names";
    }

    void killedDuringTheSecondPassLosesNothing()
    {
        int temporaries = 0, moved = 0;
        int most = 0;
        killWhen([&most](const QString &folder) {
            const int tagged = QDir(folder).entryList({QStringLiteral("*-*")}, QDir::Files).size();
            most = qMax(most, tagged);
            return most > 0 && tagged < most;
        }, &temporaries, &moved);
        qInfo() << "killed with" << temporaries << "temporary names," << moved << "files under their new names";
    }

    void aWholeRunExchangesEveryName()
    {
        QTemporaryDir dir;
        for (int i = 1; i <= fileCount; ++i) {
            QFile f(dir.filePath(nameOf(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("page " + QByteArray::number(i));
        }
        QCOMPARE(runChild(dir.path()), 0);
        int temporaries = 0, moved = 0;
        checkNothingLost(dir.path(), &temporaries, &moved);
        QCOMPARE(temporaries, 0);
        QCOMPARE(moved, fileCount);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--rename-child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestTwoPassRename test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twopassrename.moc"
