// Damaged and hostile workbooks: each gets a clear failure, none a crash.
#include "workbookfixtures.h"
#include "xlsxdocument.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using Xlsx::Document;

namespace {

using Parts = QMap<QString, QByteArray>;

// Every sheet's cells read, as a caller would.
void readEverything(Document& document)
{
    for (const QString& name : document.sheetNames()) {
        if (Xlsx::Worksheet* sheet = document.sheet(name)) {
            const Xlsx::CellRange range = sheet->dimension();
            for (int row = range.firstRow; row <= range.lastRow; ++row) {
                for (int column = range.firstColumn; column <= range.lastColumn; ++column)
                    sheet->read(row, column);
            }
        }
    }
}

const QByteArray externalEntity = "<?xml version=\"1.0\"?>\n<!DOCTYPE workbook [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n";
const QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n";

} // namespace

class UntrustedWorkbooks : public QObject
{
    Q_OBJECT

private slots:
    void refusedWhenOpened_data();
    void refusedWhenOpened();
    void refusedWhenSheetIsRead_data();
    void refusedWhenSheetIsRead();
    void corruptedBytesNeverCrash();

private:
    QString write(const QByteArray& bytes);
    QTemporaryDir m_dir;
    int m_files = 0;
};

QString UntrustedWorkbooks::write(const QByteArray& bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("case%1.xlsx").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void UntrustedWorkbooks::refusedWhenOpened_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    QFile source(fixture("lo_csv.xlsx"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray original = source.readAll();
    const Parts parts = partsOf(fixture("lo_csv.xlsx"));
    QVERIFY(parts.contains("xl/worksheets/sheet1.xml"));

    QTest::newRow("empty file") << QByteArray() << "zip";
    QTest::newRow("text file") << QByteArray("编号,名称\n1,甲\n") << "zip";
    QTest::newRow("truncated") << original.left(original.size() / 2) << "zip";
    QTest::newRow("end cut off") << original.left(original.size() - 10) << "zip";
    QTest::newRow("zip without workbook") << zipOf({{"readme.txt", "hello"}}) << "xlsx";

    Parts bomb = parts;
    bomb.insert("xl/media/padding.bin", QByteArray(64 << 20, ' '));
    QTest::newRow("zip bomb") << zipOf(bomb) << "压缩炸弹";

    Parts missing = parts;
    missing.remove("xl/worksheets/sheet1.xml");
    QTest::newRow("missing sheet part") << zipOf(missing) << "lo_csv";

    Parts entity = parts;
    entity["xl/workbook.xml"] = externalEntity + parts.value("xl/workbook.xml").mid(parts.value("xl/workbook.xml").indexOf("<workbook"))
                                    .replace("name=\"lo_csv\"", "name=\"&x;\"");
    QTest::newRow("external entity") << zipOf(entity) << "DTD";

    Parts noRels = parts;
    noRels["_rels/.rels"] = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";
    QTest::newRow("no workbook relationship") << zipOf(noRels) << "xlsx";
}

void UntrustedWorkbooks::refusedWhenOpened()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const QString path = write(bytes);
    QVERIFY(!path.isEmpty());
    Document document(path);
    QVERIFY(!document.isLoaded());
    QVERIFY2(document.errorString().contains(error), qPrintable(document.errorString()));
    QVERIFY(document.sheetNames().isEmpty());
    QVERIFY(!document.currentWorksheet());
    QVERIFY(!document.read(1, 1).isValid());

    Document missing(m_dir.filePath(QStringLiteral("no such file.xlsx")));
    QVERIFY(!missing.isLoaded());
    QVERIFY(!missing.errorString().isEmpty());
}

void UntrustedWorkbooks::refusedWhenSheetIsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    const Parts parts = partsOf(fixture("lo_csv.xlsx"));
    const QByteArray sheet = parts.value("xl/worksheets/sheet1.xml");
    const QByteArray body = sheet.mid(sheet.indexOf("<worksheet"));

    Parts laughing = parts;
    laughing["xl/worksheets/sheet1.xml"] = laughs + QByteArray(body).replace("<v>1</v>", "<v>&c;</v>");
    QTest::newRow("entity expansion") << zipOf(laughing) << "DTD";

    Parts badIndex = parts;
    badIndex["xl/worksheets/sheet1.xml"] = QByteArray(sheet).replace("t=\"s\"><v>0</v>", "t=\"s\"><v>999</v>");
    QTest::newRow("shared string out of range") << zipOf(badIndex) << "999";

    Parts broken = parts;
    broken["xl/worksheets/sheet1.xml"] = sheet.left(sheet.size() - 40);
    QTest::newRow("sheet cut short") << zipOf(broken) << "lo_csv";

    Parts badReference = parts;
    badReference["xl/worksheets/sheet1.xml"] = QByteArray(sheet).replace("r=\"B2\"", "r=\"B0\"");
    QTest::newRow("bad cell reference") << zipOf(badReference) << "B0";

    // The sheet's declared size is made smaller than its data: inflating must stop, not grow.
    QFile source(fixture("lo_csv.xlsx"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray lying = source.readAll();
    const int directory = lying.indexOf(QByteArray("PK\x01\x02", 4));
    const int name = lying.indexOf("xl/worksheets/sheet1.xml", directory);
    QVERIFY(directory > 0 && name > directory);
    const int entry = name - 46;
    lying[entry + 24] = 10;
    lying[entry + 25] = lying[entry + 26] = lying[entry + 27] = 0;
    QTest::newRow("declared size too small") << lying << "lo_csv";
}

void UntrustedWorkbooks::refusedWhenSheetIsRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    Document document(write(bytes));
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    QVERIFY(!document.currentWorksheet());
    QVERIFY(!document.sheet(QStringLiteral("lo_csv")));
    QVERIFY2(document.errorString().contains(error) || document.errorString().contains("损坏"), qPrintable(document.errorString()));
}

void UntrustedWorkbooks::corruptedBytesNeverCrash()
{
    const Parts parts = partsOf(fixture("lo_ods.xlsx"));
    QRandomGenerator random(20240102);
    for (int round = 0; round < 300; ++round) {
        Parts damaged = parts;
        for (const char* name : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/workbook.xml", "xl/styles.xml"}) {
            QByteArray& data = damaged[name];
            for (int i = 0; i < 3; ++i)
                data[random.bounded(data.size())] = char(random.bounded(256));
        }
        Document document(write(zipOf(damaged)));
        readEverything(document);
        QVERIFY(document.isLoaded() || !document.errorString().isEmpty());
    }
}

QTEST_GUILESS_MAIN(UntrustedWorkbooks)
#include "tst_untrusted_workbooks.moc"
