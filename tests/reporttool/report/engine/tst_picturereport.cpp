// A report with a picture and a barcode on every row, exported to PDF: the library's own writer
// does not draw it, so it goes through Qt's PDF printer, its pages kept compact meanwhile. Rows
// naming the same few picture files hold each picture once, not once a row: the export of a few
// thousand rows, measured as its peak in a child process of its own, stays within a bound, and
// its file is whole.
#include "processlist.h"
#include "shapefixture.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using ShapeFixture::Shape;

namespace {

constexpr int rows = 3000;

int exportInChild(const QString &folder, const QString &pdf)
{
    QTemporaryDir dir(folder + QStringLiteral("/shape-XXXXXX"));
    Shape shape(QStringLiteral("pictures"), rows, dir);
    if (!shape.ready())
        return 1;
    const bool written = shape.written(pdf);
    const QJsonObject report{{QStringLiteral("written"), written}, {QStringLiteral("peakMiB"), vorn::peakMemoryMiB()}};
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput())
                                                                      : QString();
}

} // namespace

class TestPictureReport : public QObject
{
    Q_OBJECT

private slots:
    void picturesOfEveryRowAreNotHeldOnceEach();

private:
    QTemporaryDir m_dir;
};

// 3,000 rows of the same few pictures: about 95 MiB at the peak; a decoded picture of every row's
// own, held while the pages were, took 175.
void TestPictureReport::picturesOfEveryRowAreNotHeldOnceEach()
{
    QVERIFY(m_dir.isValid());
    const QString pdf = m_dir.filePath(QStringLiteral("pictures.pdf"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--export"), m_dir.path(), pdf});
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitCode(), 0);
    const QJsonObject report = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    qInfo() << report;
    QVERIFY(report.value(QStringLiteral("written")).toBool());
    const double peak = report.value(QStringLiteral("peakMiB")).toDouble();
    QVERIFY2(peak > 0 && peak < 130, qPrintable(QString::number(peak)));

    QVERIFY(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).contains(QLatin1String("No syntax or stream encoding errors")));
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+188\\b"))), qPrintable(info));
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.contains(QLatin1String("A001-000001")));
    QVERIFY(text.contains(QLatin1String("A001-003000")));
}

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--export") == 0) {
        QApplication app(argc, argv);
        return exportInChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    TestPictureReport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_picturereport.moc"
