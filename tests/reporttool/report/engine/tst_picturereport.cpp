// A report with a picture and a barcode on every row, exported to PDF. Rows naming the same few
// picture files hold each picture once, not once a row; the library's own writer draws the pages
// and lets each go once it is written, the file holding each picture once. The export, measured as
// its peak in a child process of its own, stays within a bound, and its file is whole.
#include "processlist.h"
#include "shapefixture.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using ShapeFixture::Shape;

namespace {

int exportInChild(const QString &folder, const QString &pdf, int rows)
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

// The export of the rows in a child process: its peak in MiB, or a negative value when it failed.
double exportedPeak(const QString &folder, const QString &pdf, int rows)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--export"), folder, pdf, QString::number(rows)});
    if (!child.waitForFinished(240000) || child.exitCode() != 0)
        return -1;
    const QJsonObject report = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    qInfo() << report;
    return report.value(QStringLiteral("written")).toBool() ? report.value(QStringLiteral("peakMiB")).toDouble() : -1;
}

} // namespace

class TestPictureReport : public QObject
{
    Q_OBJECT

private slots:
    void picturesOfEveryRowAreNotHeldOnceEach();
    void pagesOfPicturesAreNotKeptUntilTheEnd();

private:
    QTemporaryDir m_dir;
};

// 3,000 rows of the same few pictures: about 95 MiB at the peak; a decoded picture of every row's
// own, held while the pages were, took 175.
void TestPictureReport::picturesOfEveryRowAreNotHeldOnceEach()
{
    QVERIFY(m_dir.isValid());
    const QString pdf = m_dir.filePath(QStringLiteral("pictures.pdf"));
    const double peak = exportedPeak(m_dir.path(), pdf, 3000);
    QVERIFY2(peak > 0 && peak < 130, qPrintable(QString::number(peak)));

    QVERIFY(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).contains(QLatin1String("No syntax or stream encoding errors")));
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+188\\b"))), qPrintable(info));
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.contains(QLatin1String("A001-000001")));
    QVERIFY(text.contains(QLatin1String("A001-003000")));
}

// 20,000 rows: about 87 MiB at the peak, every page let go once written, each of the 16 pictures
// written once; printed by Qt's printer from pages kept until the end, the export took 178.
void TestPictureReport::pagesOfPicturesAreNotKeptUntilTheEnd()
{
    QVERIFY(m_dir.isValid());
    const QString pdf = m_dir.filePath(QStringLiteral("many.pdf"));
    const double peak = exportedPeak(m_dir.path(), pdf, 20000);
    QVERIFY2(peak > 0 && peak < 125, qPrintable(QString::number(peak)));

    QVERIFY(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).contains(QLatin1String("No syntax or stream encoding errors")));
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1250\\b"))), qPrintable(info));
    const QString last = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1250"), pdf, QStringLiteral("-")});
    QVERIFY(last.contains(QLatin1String("A001-020000")));
    // Every row's picture is drawn, from one image object for each of the 16 files: the first 20
    // pages' 320 rows use all of them.
    const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), QStringLiteral("-l"), QStringLiteral("20"), pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                   .mid(2);
    QCOMPARE(images.size(), 320);
    QSet<QString> objects;
    for (const QString &line : images)
        objects.insert(line.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(10));
    QCOMPARE(objects.size(), 16);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count("/Subtype /Image"), 16);
}

int main(int argc, char *argv[])
{
    if (argc == 5 && qstrcmp(argv[1], "--export") == 0) {
        QApplication app(argc, argv);
        return exportInChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString(argv[4]).toInt());
    }
    QApplication app(argc, argv);
    TestPictureReport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_picturereport.moc"
