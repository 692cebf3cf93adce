// The SVG item: stored bytes against field, path and variable, the path loaded at once in the
// designer, variables holding paths, bytes or SVG text, silent data settings, broken input that
// paints only borders, and the design placeholders. Paintings are probed pixel by pixel.
#include "datasourcemanager.h"
#include "itempainting.h"
#include "processortime.h"
#include "scriptenginemanager.h"
#include "pictureitems.h"
#include "svgitem.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Tabulon::SVGItem;

namespace {

// The rectangle covers the whole view box, so a probe inside the drawn picture has one known
// colour. Equal arguments give equal bytes, which lets tests compare item->image() with a second
// call. The colour is pasted in unescaped and must be valid attribute text.
QByteArray squareSvg(const char *colour)
{
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
                      "<rect width=\"10\" height=\"10\" fill=\"") + colour + "\"/></svg>";
}

std::unique_ptr<SVGItem> makeItem(Tabulon::ItemMode mode = Tabulon::PreviewMode)
{
    auto item = std::make_unique<SVGItem>();
    item->setItemMode(mode);
    // The size is tied to centre(), which probes (20, 10), the middle of 40 by 20. A test that
    // resizes its item needs probes of its own.
    item->setSize(QSizeF(40, 20));
    return item;
}

QColor centre(SVGItem *item) { return Fixtures::renderItem(item).pixelColor(20, 10); }

// One row with the columns "name" and "svg", handed to a manager as an outside model.
class SvgSource
{
public:
    SvgSource(const QString &name, const QVariant &svg)
    {
        m_model.setHorizontalHeaderLabels({QStringLiteral("name"), QStringLiteral("svg")});
        auto *svgCell = new QStandardItem;
        // Setting the value through setData keeps the type of the variant, so bytes stay a
        // QByteArray. The text constructor used for the name column would turn them into a string.
        svgCell->setData(svg, Qt::DisplayRole);
        m_model.appendRow({new QStandardItem(name), svgCell});
    }
    // The manager receives a pointer to the member model, so this object must stay alive for as
    // long as the manager reads the data.
    void attach(Tabulon::DataSourceManager &manager) { manager.addModel(QStringLiteral("rows"), &m_model, false); }

private:
    QStandardItemModel m_model;
};

} // namespace

class SvgItemTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storedBytesWin();
    void fieldAndExpandedPath();
    void resourcePathLoadsAtOnce();
    void variables();
    void dataSettingsAreSilent();
    void brokenInputPaintsOnlyBorders_data();
    void brokenInputPaintsOnlyBorders();
    void hostileSvgIsRefusedNamingTheLimit_data();
    void hostileSvgIsRefusedNamingTheLimit();
    void designPlaceholders();

private:
    QString write(const QString &name, const QByteArray &data);
    QTemporaryDir m_dir;
};

void SvgItemTest::initTestCase()
{
    // Qt Test runs this slot before the others and skips them if it fails, so no test goes on
    // without a directory to write to.
    QVERIFY(m_dir.isValid());
}

QString SvgItemTest::write(const QString &name, const QByteArray &data)
{
    QFile file(m_dir.filePath(name));
    // A short write counts as a failure too. The empty string then stands for no file, which
    // callers can check before they use the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    // Leaving the function destroys the QFile, which flushes and closes it, so the caller finds
    // the complete file under the returned path.
    return file.fileName();
}

void SvgItemTest::storedBytesWin()
{
    const QString blue = write(QStringLiteral("blue.svg"), squareSvg("#0000ff"));
    QVERIFY(!blue.isEmpty());
    Tabulon::DataSourceManager manager;
    // The field, the path and the variable all lead to blue, and only the stored bytes are red.
    // The colour in the middle therefore shows which source was used.
    SvgSource source(QStringLiteral("blue"), squareSvg("#0000ff"));
    source.attach(manager);
    manager.addVariable(QStringLiteral("path"), blue);
    auto item = makeItem();
    // The path is set before the bytes because setting a path to a readable file replaces them at
    // once, as resourcePathLoadsAtOnce shows. Here it is still a reference that names no file.
    item->setResourcePath(QStringLiteral("$V{path}"));
    item->setImage(squareSvg("#ff0000"));
    item->setDatasource(QStringLiteral("rows"));
    item->setField(QStringLiteral("svg"));
    item->setVariable(QStringLiteral("path"));
    // An item with stored bytes reports that it needs no update. The update is called all the
    // same, to show that it neither replaces the bytes nor expands the reference in the path.
    QVERIFY(!item->isNeedUpdateSize(Tabulon::FirstPass));
    item->updateItemSize(&manager, Tabulon::FirstPass);
    QCOMPARE(item->image(), squareSvg("#ff0000"));
    QCOMPARE(item->resourcePath(), QStringLiteral("$V{path}"));
    QCOMPARE(centre(item.get()), QColor(Qt::red));
}

void SvgItemTest::fieldAndExpandedPath()
{
    const QString green = write(QStringLiteral("A001.svg"), squareSvg("#00ff00"));
    QVERIFY(!green.isEmpty());
    Tabulon::DataSourceManager manager;
    // The script engine is a shared instance and needs the manager to resolve $V and $D
    // references. It is reset at the end of the test because this manager is local and is
    // destroyed on return.
    Tabulon::ScriptEngineManager::instance().setDataManager(&manager);
    // The row is blue while the file named after it is green, so the field case and the path case
    // cannot pass for each other.
    SvgSource source(QStringLiteral("A001"), squareSvg("#0000ff"));
    source.attach(manager);
    manager.addVariable(QStringLiteral("folder"), m_dir.path());

    auto fromField = makeItem();
    // In contrast to storedBytesWin, an item without bytes asks for the update.
    QVERIFY(fromField->isNeedUpdateSize(Tabulon::FirstPass));
    fromField->setDatasource(QStringLiteral("rows"));
    fromField->setField(QStringLiteral("svg"));
    fromField->updateItemSize(&manager, Tabulon::FirstPass);
    QCOMPARE(centre(fromField.get()), QColor(Qt::blue));

    auto fromPath = makeItem();
    // With the variable "folder" and the row name "A001" this expands to the temporary directory
    // followed by "/A001.svg", the very path that write() returned. The update stores the expanded
    // text in resourcePath.
    fromPath->setResourcePath(QStringLiteral("$V{folder}/$D{rows.name}.svg"));
    fromPath->updateItemSize(&manager, Tabulon::FirstPass);
    QCOMPARE(fromPath->resourcePath(), green);
    QCOMPARE(centre(fromPath.get()), QColor(Qt::green));
    Tabulon::ScriptEngineManager::instance().setDataManager(nullptr);
}

void SvgItemTest::resourcePathLoadsAtOnce()
{
    const QString green = write(QStringLiteral("green.svg"), squareSvg("#00ff00"));
    auto item = makeItem();
    // The item starts with red bytes, so the test shows that a new path replaces a picture already
    // there. The spy is created afterwards and does not count this call.
    item->setImage(squareSvg("#ff0000"));
    QSignalSpy spy(item.get(), &Tabulon::BaseDesignIntf::propertyChanged);
    item->setResourcePath(green);
    QCOMPARE(item->image(), squareSvg("#00ff00"));
    // Loading the file changes the bytes as well, but only the path is announced.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("resourcePath"));
    QCOMPARE(centre(item.get()), QColor(Qt::green));

    // A file that cannot be read leaves the previous picture in place, while the new path is kept.
    // Path and bytes may therefore disagree after this call.
    item->setResourcePath(m_dir.filePath(QStringLiteral("missing.svg")));
    QCOMPARE(item->image(), squareSvg("#00ff00"));
    QCOMPARE(item->resourcePath(), m_dir.filePath(QStringLiteral("missing.svg")));
}

void SvgItemTest::variables()
{
    const QString blue = write(QStringLiteral("v.svg"), squareSvg("#0000ff"));
    Tabulon::DataSourceManager manager;
    manager.addVariable(QStringLiteral("path"), blue);
    manager.addVariable(QStringLiteral("bytes"), squareSvg("#ff0000"));
    // The same SVG as in "bytes", but as a string. A string is taken as a path, so SVG text finds
    // no file and leaves the item empty, just as the number does.
    manager.addVariable(QStringLiteral("text"), QString::fromLatin1(squareSvg("#ff0000")));
    manager.addVariable(QStringLiteral("number"), 7);
    const QList<std::pair<QString, QByteArray>> cases = {{QStringLiteral("path"), squareSvg("#0000ff")},
                                                         {QStringLiteral("bytes"), squareSvg("#ff0000")},
                                                         {QStringLiteral("text"), QByteArray()},
                                                         {QStringLiteral("number"), QByteArray()}};
    for (const auto &[variable, bytes] : cases) {
        auto item = makeItem();
        item->setVariable(variable);
        item->updateItemSize(&manager, Tabulon::FirstPass);
        // The variable name goes into the message because a failure inside the loop would not
        // otherwise tell which case broke.
        QVERIFY2(item->image() == bytes, qPrintable(variable));
        // Without bytes nothing is painted in preview mode; the placeholder text belongs to design
        // mode, see designPlaceholders.
        if (bytes.isEmpty())
            QVERIFY2(Fixtures::isAllWhite(Fixtures::renderItem(item.get())), qPrintable(variable));
    }
}

void SvgItemTest::dataSettingsAreSilent()
{
    auto item = makeItem();
    QSignalSpy spy(item.get(), &Tabulon::BaseDesignIntf::propertyChanged);
    item->setDatasource(QStringLiteral("rows"));
    item->setField(QStringLiteral("svg"));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(item->datasource(), QStringLiteral("rows"));
    QCOMPARE(item->field(), QStringLiteral("svg"));
    item->setVariable(QStringLiteral("v"));
    // The variable is announced, unlike the data source and the field, so the count moves from 0
    // to 1 on this call.
    QCOMPARE(spy.count(), 1);
    // qobject_cast reaches an interface only if the class declares it to the meta-object system,
    // so this also guards that declaration.
    auto *editable = qobject_cast<Tabulon::IEditableImageItem *>(item.get());
    QVERIFY(editable);
    QCOMPARE(editable->fileFilter(), QStringLiteral("SVG (*.svg)"));
    editable->setImageAsByteArray(squareSvg("#ff0000"));
    QCOMPARE(editable->imageAsByteArray(), squareSvg("#ff0000"));
}

void SvgItemTest::brokenInputPaintsOnlyBorders_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("no SVG") << QVariant(QByteArray("this is no SVG at all"));
    // The first 40 bytes end just after the namespace attribute, so the root tag is never closed.
    QTest::newRow("cut SVG") << QVariant(squareSvg("#ff0000").left(40));
    // The length is given explicitly because the data ends in zero bytes, at which a plain C
    // string would stop.
    QTest::newRow("binary") << QVariant(QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
}

void SvgItemTest::brokenInputPaintsOnlyBorders()
{
    QFETCH(QVariant, value);
    Tabulon::DataSourceManager manager;
    SvgSource source(QStringLiteral("x"), value);
    source.attach(manager);
    auto item = makeItem();
    item->setDatasource(QStringLiteral("rows"));
    item->setField(QStringLiteral("svg"));
    // The borders prove that painting took place: an item that gave up altogether would leave a
    // white image, which could not be told from a picture left out.
    item->setBorderLinesFlags(Tabulon::BaseDesignIntf::AllLines);
    item->setBorderColor(Qt::black);
    item->updateItemSize(&manager, Tabulon::FirstPass);
    QVERIFY(Fixtures::showsOnlyBlackBorders(Fixtures::renderItem(item.get())));
}

// SVG past a bound of XML from outside, in a field, a file or the template: refused at once, the
// bound named in the report's errors where it came with the row, and nothing of it painted. Qt's
// SVG reader takes the square of an element's attributes, so these took minutes on every paint.
void SvgItemTest::hostileSvgIsRefusedNamingTheLimit_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("from");
    // Each attribute gets a name of its own, a0 to a199999, since a repeated name would make the
    // XML invalid for another reason than the limit.
    QByteArray attributes;
    for (int i = 0; i < 200000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    const QByteArray many = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" "
                            "height=\"10\" fill=\"#ff0000\"" + attributes + "/></svg>";
    const QString tooMany = QStringLiteral("XML元素的属性过多（一个元素超过 256 个）");
    QTest::newRow("200,000 attributes of one element, in a field") << many << tooMany << "field";
    QTest::newRow("200,000 attributes of one element, in a file") << many << tooMany << "file";
    QTest::newRow("200,000 attributes of one element, in the template") << many << tooMany << "template";
    // The 100,000 groups are all closed again and the red square sits in the innermost one. The
    // document is well formed, so only its depth, far above the 1024 levels named in the message,
    // can get it refused.
    QByteArray deep = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">";
    for (int i = 0; i < 100000; ++i)
        deep += "<g>";
    deep += "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/>";
    for (int i = 0; i < 100000; ++i)
        deep += "</g>";
    QTest::newRow("100,000 levels, in a field") << deep + "</svg>" << "XML嵌套过深（超过 1024 层）" << "field";
}

void SvgItemTest::hostileSvgIsRefusedNamingTheLimit()
{
    QFETCH(QByteArray, svg);
    QFETCH(QString, limit);
    QFETCH(QString, from);
    // The clock starts before the item is filled, so the bound checked at the end covers loading,
    // updating, painting and the direct calls to svgRefusal and svgRenderer.
    const ProcessorClock timer;
    Tabulon::DataSourceManager manager;
    SvgSource source(QStringLiteral("x"), svg);
    source.attach(manager);
    auto item = makeItem();
    if (from == QLatin1String("field")) {
        item->setDatasource(QStringLiteral("rows"));
        item->setField(QStringLiteral("svg"));
    } else if (from == QLatin1String("file")) {
        item->setResourcePath(write(QStringLiteral("hostile.svg"), svg));
    } else {
        item->setImage(svg);
    }
    // The name must be set before the update, because the error message quotes it.
    item->setObjectName(QStringLiteral("Seal"));
    item->setBorderLinesFlags(Tabulon::BaseDesignIntf::AllLines);
    item->setBorderColor(Qt::black);
    item->updateItemSize(&manager, Tabulon::FirstPass);
    // Refusal concerns drawing only: the bytes stay in the item unchanged.
    QCOMPARE(item->image(), svg);
    QVERIFY(Fixtures::showsOnlyBlackBorders(Fixtures::renderItem(item.get())));
    // The list is read after painting and must hold exactly one entry, so painting does not report
    // the same picture again.
    QCOMPARE(manager.errorsList(),
             QStringList{QStringLiteral("The SVG picture of \"Seal\" is not drawn: ") + limit});
    // The helper functions are asked directly as well: the reason must be the text that the item
    // reported, and no renderer may be handed out for these bytes.
    QCOMPARE(Tabulon::svgRefusal(svg), limit);
    QVERIFY(!Tabulon::svgRenderer(svg));
    QVERIFY2(timer.within(10000), qPrintable(timer.describe()));
}

void SvgItemTest::designPlaceholders()
{
    // The field is set in both cases, so the data source alone decides between "rows.svg", built
    // from source and field, and the general text.
    const QList<std::pair<QString, QString>> cases = {{QStringLiteral("rows"), QStringLiteral("rows.svg")},
                                                      {QString(), QStringLiteral("SVG Image")}};
    for (const auto &[datasource, text] : cases) {
        auto item = makeItem(Tabulon::DesignMode);
        item->setSize(QSizeF(120, 40));
        item->setDatasource(datasource);
        item->setField(QStringLiteral("svg"));
        const QImage image = Fixtures::renderItem(item.get());
        const QImage expected = Fixtures::placeholderImage(image.size(), text);
        // The compared area leaves out three pixels on each side of the 120 by 40 item, so
        // whatever is drawn along its edge does not count.
        const QRect inside(3, 3, 114, 34);
        // This check comes first because two blank images would also be equal.
        QVERIFY(!Fixtures::isAllWhite(image.copy(inside)));
        QVERIFY2(image.copy(inside) == expected.copy(inside), qPrintable(text));
    }
}

int main(int argc, char **argv)
{
    // Rendering text and pictures needs the full QApplication before any item exists.
    QApplication app(argc, argv);
    SvgItemTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_svgitem.moc"
