// Group functions as the renderer drives them: one value collected each time a band is rendered,
// values moved when a band is rendered again into a new object, and the five calculations over
// the whole report or over the bands of one page.
#include "databands.h"
#include "datasourcemanager.h"
#include "groupfunctions.h"
#include "pageitemdesignintf.h"
#include "textitem.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace Tabulon;

namespace {

// A manager with the CSV source "vals" (column "v") and a band rendered once per row.
struct Rendering
{
    // Builds the CSV text from the header "v" and one line for each value, so {"1", "2.5"} becomes
    // "v\n1\n2.5".
    explicit Rendering(const QStringList &values)
    {
        manager.addCSV(QStringLiteral("vals"), QStringLiteral("v\n") + values.join(QLatin1Char('\n')),
                       QStringLiteral(","), true);
        source = manager.dataSource(QStringLiteral("vals"));
        // The row count comes from the list and not from the parsed source, so an empty string in
        // the list still counts as a row to render.
        rows = values.size();
    }
    // Every function gets the same two band names. The first one, "footer", is also the key by
    // which invalidStaysInvalid clears the collected values.
    GroupFunction *function(const QString &name, const QString &expression)
    {
        return manager.addGroupFunction(name, expression, QStringLiteral("footer"), QStringLiteral("data"));
    }
    // Renders the band once per row into band objects of its own, as the renderer does.
    void renderRows(const QList<GroupFunction *> &functions)
    {
        // Rewinding lets a test call this twice. The second pass reads the same rows again, but
        // appends new bands instead of reusing the earlier ones.
        source->first();
        for (int row = 0; row < rows; ++row) {
            // Each row needs a band object of its own because page totals and moved values are
            // looked up by band. The vector keeps the bands alive until a test releases them to a
            // page.
            bands.push_back(std::make_unique<DataBand>());
            for (GroupFunction *function : functions)
                function->slotBandRendered(bands.back().get());
            source->next();
        }
    }

    // Members are destroyed in reverse order, so the bands still held here go before the manager
    // with its functions and source.
    DataSourceManager manager;
    IDataSource *source = nullptr;
    int rows = 0;
    std::vector<std::unique_ptr<DataBand>> bands;
};

} // namespace

class TestGroupFunctions : public QObject
{
    Q_OBJECT

private slots:
    void overCollectedValues_data();
    void overCollectedValues();
    void extremesKeepTheFirstWithItsType();
    void expressionKinds_data();
    void expressionKinds();
    void itemsInTheBand();
    void perPage();
    void reRenderedBandsMoveTheirValue();
    void invalidStaysInvalid();
};

void TestGroupFunctions::overCollectedValues_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QVariant>("result");
    const QStringList mixed({"1", "2.5", "abc"});
    // 1 + 2.5 + 0 for "abc" gives 3.5. The AVG row below divides the same sum by 3, not by the 2
    // numeric values.
    QTest::newRow("SUM counts text as 0") << mixed << "SUM" << QVariant(3.5);
    QTest::newRow("AVG counts text too") << mixed << "AVG" << QVariant(3.5 / 3);
    QTest::newRow("COUNT") << mixed << "COUNT" << QVariant(3);
    QTest::newRow("COUNT counts empty values") << QStringList({"", "", "1"}) << "COUNT" << QVariant(3);
    // An invalid QVariant stands for "no result". Without values SUM, AVG, MIN and MAX all give
    // that, while COUNT gives a real 0.
    QTest::newRow("SUM of no rows") << QStringList() << "SUM" << QVariant();
    QTest::newRow("AVG of no rows") << QStringList() << "AVG" << QVariant();
    QTest::newRow("MIN of no rows") << QStringList() << "MIN" << QVariant();
    QTest::newRow("MAX of no rows") << QStringList() << "MAX" << QVariant();
    QTest::newRow("COUNT of no rows") << QStringList() << "COUNT" << QVariant(0);
}

void TestGroupFunctions::overCollectedValues()
{
    QFETCH(QStringList, values);
    QFETCH(QString, function);
    QFETCH(QVariant, result);
    Rendering rendering(values);
    if (values.isEmpty())
        rendering.rows = 0;
    GroupFunction *calculated = rendering.function(function, QStringLiteral("$D{vals.v}"));
    // The kind is known from the expression alone, before any band has been rendered.
    QCOMPARE(calculated->dataType(), GroupFunction::Field);
    rendering.renderRows({calculated});
    // This also holds for the data rows without values: a function that never collected anything
    // has no error.
    QVERIFY(calculated->isValid());
    const QVariant actual = calculated->calculate();
    // Validity is compared first, as the branches below check a value only when one is expected.
    QCOMPARE(actual.isValid(), result.isValid());
    // A double result is compared with a tolerance because 3.5 / 3 has no exact binary form. Its
    // type is checked too, so SUM and AVG must not return text or an int.
    if (result.type() == QVariant::Double) {
        QCOMPARE(actual.type(), QVariant::Double);
        QVERIFY(qAbs(actual.toDouble() - result.toDouble()) < 1e-9);
    } else if (result.isValid()) {
        QCOMPARE(actual, result);
    }
}

void TestGroupFunctions::extremesKeepTheFirstWithItsType()
{
    // The values are compared as numbers: as text, "9" would be the largest. "10" and "10.0" are
    // equal, so MAX returning "10" shows that a later equal value does not replace the first.
    Rendering rendering({"10", "9", "10.0"});
    GroupFunction *max = rendering.function(QStringLiteral("MAX"), QStringLiteral("$D{vals.v}"));
    GroupFunction *min = rendering.function(QStringLiteral("MIN"), QStringLiteral("$D{vals.v}"));
    rendering.renderRows({max, min});
    QCOMPARE(max->calculate().type(), QVariant::String);
    QCOMPARE(max->calculate().toString(), QStringLiteral("10"));
    QCOMPARE(min->calculate().toString(), QStringLiteral("9"));
}

void TestGroupFunctions::expressionKinds_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("kind");
    // An empty error marks the rows that must calculate. Any other text is compared in full, and
    // the function must then be invalid.
    QTest::addColumn<QString>("error");
    QTest::newRow("variable") << "$V{year}" << int(GroupFunction::Variable) << QString();
    QTest::newRow("variable with a modifier") << "$V{year,f}" << int(GroupFunction::Variable)
                                              << "Variable \"$V{year,f}\" not found";
    QTest::newRow("missing variable") << "$V{month}" << int(GroupFunction::Variable)
                                      << "Variable \"$V{month}\" not found";
    QTest::newRow("missing field") << "$D{vals.w}" << int(GroupFunction::Field) << "Field \"$D{vals.w}\" not found";
    QTest::newRow("missing source") << "$D{other.v}" << int(GroupFunction::Field)
                                    << "Field \"$D{other.v}\" not found";
    // A script sees the row's field (quoted text) and the variable; its result is the value.
    QTest::newRow("script before field") << "$S{$D{vals.v} * 0 + $V{year}}" << int(GroupFunction::Script)
                                         << QString();
    QTest::newRow("failing script") << "$S{$D{vals.v} *}" << int(GroupFunction::Script)
                                    << "Wrong script syntax \"$S{$D{vals.v} *}\" ";
    QTest::newRow("plain word") << "total" << int(GroupFunction::ContentItem) << "Item \"total\" not found";
}

void TestGroupFunctions::expressionKinds()
{
    QFETCH(QString, expression);
    QFETCH(int, kind);
    QFETCH(QString, error);
    Rendering rendering({"1", "2"});
    rendering.manager.addVariable(QStringLiteral("year"), 2024, UserVariable);
    GroupFunction *sum = rendering.function(QStringLiteral("SUM"), expression);
    // The kind is settled even where the variable, field or item does not exist. What is missing
    // shows up only as the error text.
    QCOMPARE(int(sum->dataType()), kind);
    rendering.renderRows({sum});
    QCOMPARE(sum->error(), error);
    QCOMPARE(sum->isValid(), error.isEmpty());
    // Two rows with 2024 each give 4048. In the script the field is multiplied by 0, so both rows
    // yield 2024 whatever they hold.
    if (error.isEmpty())
        QCOMPARE(sum->calculate().toInt(), 4048);
}

void TestGroupFunctions::itemsInTheBand()
{
    DataSourceManager manager;
    DataBand band;
    // The band is the parent of the item and deletes it, so the test must not.
    auto *text = new TextItem(&band, &band);
    text->setObjectName(QStringLiteral("Total"));
    text->setContent(QStringLiteral("12.5"));
    // The name is found although it is quoted here and the item is called "Total": quotes and
    // letter case do not matter.
    GroupFunction *sum = manager.addGroupFunction(QStringLiteral("SUM"), QStringLiteral("\"total\""),
                                                  QStringLiteral("footer"), QStringLiteral("data"));
    // No item is called "rows", yet COUNT stays valid. SUM with an unknown item name fails, as the
    // "plain word" row of expressionKinds shows.
    GroupFunction *count = manager.addGroupFunction(QStringLiteral("COUNT"), QStringLiteral("rows"),
                                                    QStringLiteral("footer"), QStringLiteral("data"));
    // Rendering the same band object again adds a value instead of replacing the earlier one,
    // hence 3 * 12.5 = 37.5 and a count of 3.
    for (int render = 0; render < 3; ++render) {
        sum->slotBandRendered(&band);
        count->slotBandRendered(&band);
    }
    QVERIFY(sum->isValid());
    QCOMPARE(sum->values().first().type(), QVariant::String);
    QCOMPARE(sum->calculate().toDouble(), 37.5);
    QVERIFY(count->isValid());
    QCOMPARE(count->calculate().toInt(), 3);
}

// Per page the sum is taken over the page's bands but divided by every value collected.
void TestGroupFunctions::perPage()
{
    Rendering rendering({"1", "1", "1", "1", "1", "1", "2", "4"});
    GroupFunction *avg = rendering.function(QStringLiteral("AVG"), QStringLiteral("$D{vals.v}"));
    GroupFunction *count = rendering.function(QStringLiteral("COUNT"), QStringLiteral("$D{vals.v}"));
    GroupFunction *max = rendering.function(QStringLiteral("MAX"), QStringLiteral("$D{vals.v}"));
    rendering.renderRows({avg, count, max});
    PageItemDesignIntf::Ptr page = PageItemDesignIntf::createShared(nullptr);
    // This band never went through slotBandRendered, so it has no value. It must add nothing to
    // the page's count or sum.
    auto *empty = new DataBand;
    // release() takes the bands with the values 2 and 4 out of the fixture, which then no longer
    // deletes them. The casts give the list one element type.
    for (BandDesignIntf *band : {static_cast<BandDesignIntf *>(rendering.bands[6].release()),
                                 static_cast<BandDesignIntf *>(empty),
                                 static_cast<BandDesignIntf *>(rendering.bands[7].release())})
        page->registerBand(band);
    // The page's bands give 2 + 4 = 6, divided by the 8 values of the whole report: 0.75. The
    // report's own average is 12 / 8 = 1.5.
    QCOMPARE(avg->calculate(page.get()).toDouble(), 0.75);
    QCOMPARE(count->calculate(page.get()).toInt(), 2);
    QCOMPARE(max->calculate(page.get()).toString(), QStringLiteral("4"));
    QCOMPARE(avg->calculate().toDouble(), 12.0 / 8);
    PageItemDesignIntf::Ptr blank = PageItemDesignIntf::createShared(nullptr);
    // A page without bands behaves like a report without rows: AVG has no result and COUNT is 0.
    QVERIFY(!avg->calculate(blank.get()).isValid());
    QCOMPARE(count->calculate(blank.get()).toInt(), 0);
}

void TestGroupFunctions::reRenderedBandsMoveTheirValue()
{
    Rendering rendering({"3", "5"});
    GroupFunction *sum = rendering.function(QStringLiteral("SUM"), QStringLiteral("$D{vals.v}"));
    rendering.renderRows({sum});
    PageItemDesignIntf::Ptr first = PageItemDesignIntf::createShared(nullptr);
    PageItemDesignIntf::Ptr second = PageItemDesignIntf::createShared(nullptr);
    // The pointer is kept because release() leaves a null slot in the vector, and both the page
    // and the later move need the old band.
    DataBand *old = rendering.bands[1].release();
    first->registerBand(static_cast<BandDesignIntf *>(rendering.bands[0].release()));
    first->registerBand(old);
    auto *moved = new DataBand;
    second->registerBand(moved);
    QCOMPARE(sum->calculate(first.get()).toInt(), 8);
    // The value 5 now belongs to the new band, so the first page drops from 8 to 3 and the second
    // page gets 5. The number of values stays 2, as it is moved and not copied.
    sum->slotBandReRendered(old, moved);
    QCOMPARE(sum->calculate(first.get()).toInt(), 3);
    QCOMPARE(sum->calculate(second.get()).toInt(), 5);
    QCOMPARE(sum->values().size(), 2);
    sum->slotBandReRendered(old, moved); // nothing left to move
    QCOMPARE(sum->calculate(second.get()).toInt(), 5);
}

void TestGroupFunctions::invalidStaysInvalid()
{
    Rendering rendering({"1", "2"});
    GroupFunction *sum = rendering.function(QStringLiteral("SUM"), QStringLiteral("$V{later}"));
    rendering.renderRows({sum});
    QVERIFY(!sum->isValid());
    // The variable appears only after the first pass has failed, so the second pass can read it
    // for both rows.
    rendering.manager.addVariable(QStringLiteral("later"), 5, UserVariable);
    rendering.renderRows({sum});
    QVERIFY(!sum->isValid()); // it goes on collecting, but keeps its text
    QCOMPARE(sum->error(), QStringLiteral("Variable \"$V{later}\" not found"));
    QCOMPARE(sum->values().size(), 2);
    rendering.manager.clearGroupFunctionValues(QStringLiteral("footer"));
    QVERIFY(sum->values().isEmpty());
}

// Q_OBJECT in a .cpp file needs the generated .moc included at the end, or the test slots are not
// linked in.
QTEST_MAIN(TestGroupFunctions)
#include "tst_groupfunctions.moc"
