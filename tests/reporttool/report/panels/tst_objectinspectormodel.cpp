// The inspector's rows on real report objects of a page: which row kind a property gets, how an
// edit travels into the objects of the selection, and what the rows show.
#include "axisdata.h"
#include "inspectorfixtures.h"
#include "basicpropitems.h"
#include "choicepropitems.h"
#include "fontpropitems.h"
#include "imagepropitems.h"
#include "itemdesignintf.h"
#include "pagedesignintf.h"
#include "propertyeditors.h"
#include "propertyitemsfactory.h"
#include "qobjectpropertymodel.h"
#include "testprompter.h"
#include "textitem.h"
#include "validatorintf.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QtTest>

using namespace Tabulon;

namespace {

// A property of a type no row kind is registered for.
class Unusual : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QSizeF extent READ extent)

public:
    QSizeF extent() const { return QSizeF(3, 4); }
};

// Refuses every value it is asked about and always gives the same message, so a test can tell that
// the text in the warning came from the validator.
class RefusingValidator : public ValidatorIntf
{
public:
    bool validate(const QString &, const QVariant &, QObject *, QString &message) override
    {
        message = QStringLiteral("Name is taken");
        return false;
    }
};

// Opens the row's editor, lets the test change it and commits it, as the view does.
template <class Editor, class Change>
void edit(QObjectPropertyModel &model, ObjectPropItem *item, Change change)
{
    // Lives for this one call. An editor opened here is meant to be used and dropped inside the
    // helper, so a test that needs to look between the choice and the commit opens its editor
    // itself.
    QWidget parent;
    QWidget *editor = item->createEditor(&parent);
    // A failed check in here returns from the helper and not from the test that called it; the
    // test is marked as failed but still runs on to its own comparisons.
    QVERIFY(editor);
    // The editor is filled before the change, because filling it afterwards would overwrite what
    // the test put in.
    item->setEditorData(editor, item->modelIndex());
    // The cast gives null when the row opened another kind of editor, so each call also checks
    // which editor the row uses.
    auto *typed = qobject_cast<Editor *>(editor);
    QVERIFY(typed);
    change(typed);
    // The index is asked from the item again at commit time. Each test that calls this helper runs
    // touchIndexes on its model first.
    item->setModelData(editor, &model, item->modelIndex());
}

} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, which then runs
// once per row of that table.
class ObjectInspectorModelTest : public QObject
{
    Q_OBJECT

private slots:
    void firstRegistrationWins();
    void rowKindsFollowTheLookupOrder_data();
    void rowKindsFollowTheLookupOrder();
    void groupsAreSortedAndColouredMostDerivedFirst();
    void editingWritesThroughThePropertyAsOneUndoStep();
    void aRefusedValueShowsWarningAndKeepsTheValue();
    void anEnumChoiceAppliesBeforeTheEditorCloses();
    void flagsShowTheirKeysAndCombinedKeysOnlyWhenComplete();
    void untickingACombinedFlagRemovesAllItsBits();
    void aFlagEditOfASelectionChangesOnlyThatBitOnEachObject();
    void alignmentShowsBothAxes_data();
    void alignmentShowsBothAxes();
    void colourEditsGoThroughThePrompterToTheSelection();
    void choosingPageMovesTheItemAtOnce();
    void geometryShowsTheObjectsUnit_data();
    void geometryShowsTheObjectsUnit();
    void geometryPartsEditAndFollowTheItem();
    void bandsAndThePageEditOnlyTheirSizes();
    void fontRowsShowTheFontAndEditOneAttribute();
    void marginsShowThePagesUnit_data();
    void marginsShowThePagesUnit();
    void anImageEditReachesTheInspectedObjectOnly();
    void selectionEditsReachTheObjectsTheirKindSays();
    void aSelectionWithoutTheInspectedObjectShowsItsFirstEntry();
    void deletingTheInspectedItemEmptiesTheModel();
    void anEditOnThePageRefreshesTheRow();
};

void ObjectInspectorModelTest::firstRegistrationWins()
{
    // The factory is one shared instance, so whatever is registered here stays for the tests that
    // follow. If the second creator won, the int row expected by rowKindsFollowTheLookupOrder
    // would turn into a bool row.
    PropertyItemsFactory &factory = PropertyItemsFactory::instance();
    const PropertyItemCreator intCreator = factory.findCreator({QStringLiteral("int"), QString()});
    QVERIFY(intCreator);
    // The call reports success although the key is already taken. Its result therefore doesn't
    // tell whether the new creator is in use, and the lookups below have to show that the old
    // creator and the old display name are still there.
    QVERIFY(factory.addCreator({QStringLiteral("int"), QString()}, createPropItem<BoolPropItem>,
                               QStringLiteral("other")));
    QVERIFY(factory.findCreator({QStringLiteral("int"), QString()}) == intCreator);
    QCOMPARE(factory.displayName({QStringLiteral("int"), QString()}), QStringLiteral("int"));
    // The key with a class name finds nothing although plain int is registered. findCreator
    // matches the whole key and doesn't fall back from the class to the type.
    QVERIFY(!factory.findCreator({QStringLiteral("int"), QStringLiteral("Tabulon::TextItem")}));
}

void ObjectInspectorModelTest::rowKindsFollowTheLookupOrder_data()
{
    // Each row names a property of a text item, the class of the row it must get and whether that
    // row as a whole refuses edits. The "class key" rows have a type with a row kind of its own,
    // and the more specific kind has to win: borders gets the general flags row, alignment its
    // own.
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("QString") << "objectName" << "Tabulon::StringPropItem" << false;
    QTest::newRow("class key before QString") << "content" << "Tabulon::ContentPropItem" << false;
    QTest::newRow("int") << "margin" << "Tabulon::IntPropItem" << false;
    QTest::newRow("qreal") << "textIndent" << "Tabulon::QRealPropItem" << false;
    QTest::newRow("bool") << "autoHeight" << "Tabulon::BoolPropItem" << false;
    QTest::newRow("enum") << "autoWidth" << "Tabulon::EnumPropItem" << false;
    QTest::newRow("flags") << "borders" << "Tabulon::FlagsPropItem" << false;
    QTest::newRow("class key before flags") << "alignment" << "Tabulon::AlignmentPropItem" << false;
    QTest::newRow("class key before enum") << "itemLocation" << "Tabulon::ItemLocationPropItem" << false;
    QTest::newRow("QColor") << "fontColor" << "Tabulon::ColorPropItem" << false;
    // No creator for the type: a read-only text row that belongs to no object.
    QTest::newRow("QFont") << "font" << "Tabulon::FontPropItem" << false;
    // The geometry row is read-only as a whole, while its parts x, y, width and height can be
    // edited; bandsAndThePageEditOnlyTheirSizes covers the parts.
    QTest::newRow("class key before type") << "geometry" << "Tabulon::RectUnitPropItem" << true;
}

void ObjectInspectorModelTest::rowKindsFollowTheLookupOrder()
{
    QFETCH(QString, property);
    QFETCH(QString, kind);
    QFETCH(bool, readOnly);
    PageDesignIntf scene;
    BaseDesignIntf *text = scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50));
    QVERIFY(text);
    BaseDesignPropertyModel model;
    model.setObject(text);
    ObjectPropItem *item = row(model, property);
    QVERIFY(item);
    // The meta-object gives the class name with its namespace, which is why the table spells out
    // the Tabulon prefix.
    QCOMPARE(QString::fromLatin1(item->metaObject()->className()), kind);
    QCOMPARE(item->isReadOnly(), readOnly);
    QCOMPARE(item->object(), kind == QLatin1String("Tabulon::ObjectPropItem") ? nullptr : text);
}

void ObjectInspectorModelTest::groupsAreSortedAndColouredMostDerivedFirst()
{
    // No creator for the type: a read-only text row that belongs to no object.
    Unusual unusual;
    QObjectPropertyModel plain;
    plain.setObject(&unusual);
    ObjectPropItem *extent = row(plain, QStringLiteral("extent"));
    QCOMPARE(QString::fromLatin1(extent->metaObject()->className()), QStringLiteral("Tabulon::ObjectPropItem"));
    QVERIFY(extent->isReadOnly());
    QCOMPARE(extent->object(), nullptr);

    // double and qreal both give a number row.
    AxisData axis(AxisData::XAxis);
    QObjectPropertyModel model;
    model.setObject(&axis);
    QCOMPARE(QString::fromLatin1(row(model, QStringLiteral("manualStep"))->metaObject()->className()),
             QStringLiteral("Tabulon::QRealPropItem"));

    // This scene is declared after the model and so is destroyed before it, while the model still
    // shows the text item. The model has to survive the loss of its object here.
    PageDesignIntf scene;
    BaseDesignIntf *text = scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50));
    model.setObject(text);
    ObjectPropItem *root = model.rootItem();
    QStringList groups;
    // Remembers the colour index under the group's name, because the groups come in name order
    // while the colour follows the class hierarchy.
    QMap<QString, int> colours;
    for (ObjectPropItem *group : root->children()) {
        QVERIFY(group->isClass());
        groups.append(group->name());
        colours.insert(group->name(), group->colorIndex());
        QStringList names;
        for (ObjectPropItem *item : group->children()) {
            // A property row takes the colour index of its group, so a whole group is painted in
            // one colour.
            QCOMPARE(item->colorIndex(), group->colorIndex());
            names.append(item->displayName());
        }
        // Sorting a copy and comparing it checks the order without listing the properties, so a
        // new property doesn't break the test. QString's own comparison goes by character code, so
        // upper case comes before lower case.
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
    }
    QStringList sortedGroups = groups;
    std::sort(sortedGroups.begin(), sortedGroups.end());
    QCOMPARE(groups, sortedGroups);
    // The index counts from the object's own class towards its bases: TextItem gets 0, and
    // QObject, the root of the hierarchy, a higher index than BaseDesignIntf.
    QCOMPARE(colours.value(QStringLiteral("Tabulon::TextItem")), 0);
    // The comparison is strict, so a missing QObject group, for which value() returns 0, would
    // fail it.
    QVERIFY(colours.value(QStringLiteral("QObject")) > colours.value(QStringLiteral("Tabulon::BaseDesignIntf")));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Property Name"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Property value"));

    // Without grouping the property rows sit at the top.
    model.setGroupByClass(false);
    // The root is asked for again after the regrouping, and the pointer and the names collected
    // above are no longer used.
    QVERIFY(!model.rootItem()->findChild(QStringLiteral("Tabulon::TextItem")));
    QVERIFY(model.rootItem()->findChild(QStringLiteral("margin")));
}

void ObjectInspectorModelTest::editingWritesThroughThePropertyAsOneUndoStep()
{
    PageDesignIntf scene;
    auto *text = qobject_cast<TextItem *>(scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50)));
    BaseDesignPropertyModel model;
    model.setObject(text);
    touchIndexes(model);
    // The margin is read from the item, so the check after the undo doesn't depend on what the
    // default margin happens to be.
    const int before = text->margin();
    edit<SpinBoxEditor>(model, row(model, QStringLiteral("margin")), [](SpinBoxEditor *e) { e->setValue(17); });
    QCOMPARE(text->margin(), 17);
    // Reads through the model's display role, which is what a view shows, and not from the item
    // the edit has just written to.
    QCOMPARE(model.data(row(model, QStringLiteral("margin"))->modelIndex()).toString(), QStringLiteral("17"));
    QVERIFY(scene.canUndo());
    // One step: the edit is undone and the item, whose insertion is the step before, stays.
    scene.undo();
    // If the edit had been merged with the insertion, the undo would take the text item off the
    // page. If it had made two steps, one undo would not bring the old margin back.
    QCOMPARE(text->margin(), before);
    QCOMPARE(text->scene(), &scene);
    // The row has to follow the undo by itself, since the object isn't set on the model again.
    QCOMPARE(row(model, QStringLiteral("margin"))->value().toInt(), before);
}

void ObjectInspectorModelTest::aRefusedValueShowsWarningAndKeepsTheValue()
{
    // Has to exist before the edit, because it records the warning that the refused commit raises,
    // and the test reads it back from prompts().
    vorn::TestPrompter prompter;
    PageDesignIntf scene;
    BaseDesignIntf *text = scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50));
    const QString name = text->objectName();
    // Declared before the model and so destroyed after it; the model holds a pointer to it from
    // setValidator on.
    RefusingValidator validator;
    BaseDesignPropertyModel model;
    model.setValidator(&validator);
    model.setObject(text);
    touchIndexes(model);
    edit<ButtonLineEditor>(model, row(model, QStringLiteral("objectName")),
                           [](ButtonLineEditor *e) { e->setText(QStringLiteral("other")); });
    QCOMPARE(text->objectName(), name);
    // The row is checked as well as the object, so the refused text can't stay visible in the
    // inspector.
    QCOMPARE(row(model, QStringLiteral("objectName"))->value().toString(), name);
    // One commit gives exactly one warning.
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(prompter.prompts().at(0).title, QStringLiteral("Warning"));
    QCOMPARE(prompter.prompts().at(0).text, QStringLiteral("Name is taken"));
}

void ObjectInspectorModelTest::anEnumChoiceAppliesBeforeTheEditorCloses()
{
    PageDesignIntf scene;
    auto *text = qobject_cast<TextItem *>(scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50)));
    BaseDesignPropertyModel model;
    model.setObject(text);
    touchIndexes(model);
    ObjectPropItem *item = row(model, QStringLiteral("autoWidth"));
    QCOMPARE(item->displayValue(), QStringLiteral("NoneAutoWidth"));
    // The editor is opened by hand and not through edit(), because the test has to look at the
    // object after the choice and before setModelData.
    QWidget parent;
    auto *editor = qobject_cast<ComboBoxEditor *>(item->createEditor(&parent));
    item->setEditorData(editor, item->modelIndex());
    QCOMPARE(editor->text(), QStringLiteral("NoneAutoWidth"));
    QVERIFY(editor->entries().contains(QStringLiteral("MaxWordLength")));
    // Nothing is committed here. Picking the entry has to write to the text item at once, and the
    // two comparisons below run before setModelData.
    editor->comboBox()->setCurrentText(QStringLiteral("MaxWordLength"));
    QCOMPARE(text->autoWidth(), TextItem::MaxWordLength);
    QCOMPARE(item->displayValue(), QStringLiteral("MaxWordLength"));
    // The later commit, as the view makes it on closing the editor, has to leave the applied
    // choice as it is.
    item->setModelData(editor, &model, item->modelIndex());
    QCOMPARE(text->autoWidth(), TextItem::MaxWordLength);
}

void ObjectInspectorModelTest::flagsShowTheirKeysAndCombinedKeysOnlyWhenComplete()
{
    PageDesignIntf scene;
    BaseDesignIntf *text = scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50));
    // The value with no bits set still has a key of its own, so the row shows NoLine and not an
    // empty text.
    text->setBorderLinesFlags(BaseDesignIntf::NoLine);
    BaseDesignPropertyModel model;
    model.setObject(text);
    ObjectPropItem *borders = row(model, QStringLiteral("borders"));
    QCOMPARE(borders->displayValue(), QStringLiteral("NoLine"));
    // Sub-rows: one per key with bits, in key order.
    QStringList keys;
    for (ObjectPropItem *flag : borders->children())
        keys.append(flag->name());
    // NoLine is absent because it has no bits to tick. AllLines is a combination of the four
    // others and still gets its own sub-row.
    QCOMPARE(keys, (QStringList{"TopLine", "BottomLine", "LeftLine", "RightLine", "AllLines"}));

    // The flags are changed on the object itself, and the rows fetched before have to show the new
    // value. With two of four lines set, AllLines is incomplete, so it is neither listed nor
    // ticked.
    text->setBorderLinesFlags(BaseDesignIntf::TopLine | BaseDesignIntf::LeftLine);
    QCOMPARE(borders->displayValue(), QStringLiteral("TopLine | LeftLine"));
    QVERIFY(borders->findChild(QStringLiteral("TopLine"))->value().toBool());
    QVERIFY(!borders->findChild(QStringLiteral("AllLines"))->value().toBool());
    text->setBorderLinesFlags(BaseDesignIntf::AllLines);
    // Once all four lines are set, the combined key is listed after the single ones and doesn't
    // replace them.
    QCOMPARE(borders->displayValue(), QStringLiteral("TopLine | BottomLine | LeftLine | RightLine | AllLines"));
    QVERIFY(borders->findChild(QStringLiteral("AllLines"))->value().toBool());
}

void ObjectInspectorModelTest::untickingACombinedFlagRemovesAllItsBits()
{
    PageDesignIntf scene;
    BaseDesignIntf *text = scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50));
    // Starts from a partial value, so the test shows what ticking adds to it and what unticking
    // takes away.
    text->setBorderLinesFlags(BaseDesignIntf::TopLine | BaseDesignIntf::RightLine);
    BaseDesignPropertyModel model;
    model.setObject(text);
    touchIndexes(model);
    ObjectPropItem *all = row(model, QStringLiteral("borders"))->findChild(QStringLiteral("AllLines"));
    // Ticked then unticked: all four lines, then none.
    edit<CheckBoxEditor>(model, all, [](CheckBoxEditor *e) { e->setChecked(true); });
    QCOMPARE(text->borderLines(), BaseDesignIntf::BorderLines(BaseDesignIntf::AllLines));
    text->setBorderLinesFlags(BaseDesignIntf::TopLine | BaseDesignIntf::RightLine);
    // The partial value shows AllLines as unticked, so the box doesn't change here and the commit
    // alone has to do the work. Clearing all bits of the key leaves nothing of TopLine and
    // RightLine.
    edit<CheckBoxEditor>(model, all, [](CheckBoxEditor *e) { e->setChecked(false); });
    QCOMPARE(text->borderLines(), BaseDesignIntf::BorderLines(BaseDesignIntf::NoLine));
    QCOMPARE(row(model, QStringLiteral("borders"))->displayValue(), QStringLiteral("NoLine"));
}

void ObjectInspectorModelTest::aFlagEditOfASelectionChangesOnlyThatBitOnEachObject()
{
    PageDesignIntf scene;
    QList<BaseDesignIntf *> items;
    // The three values differ, so writing the first object's whole value to the others would be
    // noticed.
    const QList<BaseDesignIntf::BorderLines> lines{BaseDesignIntf::LeftLine, BaseDesignIntf::RightLine,
                                                   BaseDesignIntf::BottomLine | BaseDesignIntf::LeftLine};
    for (int i = 0; i < lines.size(); ++i) {
        // The items sit at y 100, 160 and 220 with a height of 50, so they don't overlap.
        items.append(scene.createItemAt("TextItem", QPointF(100, 100 + 60 * i), QSizeF(200, 50)));
        items.last()->setBorderLinesFlags(lines.at(i));
    }
    BaseDesignPropertyModel model;
    model.setObject(items.first());
    QList<QObject *> selection{items.at(0), items.at(1), items.at(2)};
    // The list is passed by address because the model changes it: the inspected object is taken
    // out. The checks below therefore go through items, which keeps all three.
    model.setObjects(&selection);
    touchIndexes(model);
    edit<CheckBoxEditor>(model, row(model, QStringLiteral("borders"))->findChild(QStringLiteral("TopLine")),
                         [](CheckBoxEditor *e) { e->setChecked(true); });
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(items.at(i)->borderLines(), lines.at(i) | BaseDesignIntf::TopLine);

    // Vertical centre on three items keeps each one's horizontal alignment.
    const QList<Qt::Alignment> horizontal{Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    // The items get different horizontal values and the same vertical one, so a write of the whole
    // alignment would show up on the second and third item.
    for (int i = 0; i < horizontal.size(); ++i)
        qobject_cast<TextItem *>(items.at(i))->setAlignment(horizontal.at(i) | Qt::AlignTop);
    // Child 0 is the horizontal part and child 1 the vertical one.
    ObjectPropItem *vertical = row(model, QStringLiteral("alignment"))->child(1);
    QCOMPARE(vertical->displayName(), QStringLiteral("vertical"));
    edit<ComboBoxEditor>(model, vertical, [](ComboBoxEditor *e) { e->comboBox()->setCurrentText(QStringLiteral("Center")); });
    // The right-aligned item, for instance, has to end with AlignRight and AlignVCenter; only the
    // vertical half may be replaced.
    for (int i = 0; i < horizontal.size(); ++i)
        QCOMPARE(qobject_cast<TextItem *>(items.at(i))->alignment(), horizontal.at(i) | Qt::AlignVCenter);
    // The row shows the inspected object, which is left-aligned, whatever the rest of the
    // selection holds.
    QCOMPARE(row(model, QStringLiteral("alignment"))->displayValue(), QStringLiteral("Left | Center"));
    QCOMPARE(vertical->displayValue(), QStringLiteral("Center"));
}

void ObjectInspectorModelTest::alignmentShowsBothAxes_data()
{
    // The alignment travels through the table as an int and is turned back into flags in the test.
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("horizontal");
    QTest::addColumn<QString>("vertical");
    QTest::newRow("right bottom") << int(Qt::AlignRight | Qt::AlignBottom) << "Right | Botom" << "Right" << "Botom";
    QTest::newRow("left top") << int(Qt::AlignLeft | Qt::AlignTop) << "Left | Top" << "Left" << "Top";
    // With no horizontal flag the first half is empty but the separator stays, so the text starts
    // with a space.
    QTest::newRow("no horizontal") << int(Qt::AlignTop) << " | Top" << "" << "Top";
}

void ObjectInspectorModelTest::alignmentShowsBothAxes()
{
    QFETCH(int, alignment);
    QFETCH(QString, shown);
    QFETCH(QString, horizontal);
    QFETCH(QString, vertical);
    PageDesignIntf scene;
    auto *text = qobject_cast<TextItem *>(scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50)));
    text->setAlignment(Qt::Alignment(alignment));
    BaseDesignPropertyModel model;
    model.setObject(text);
    ObjectPropItem *item = row(model, QStringLiteral("alignment"));
    QCOMPARE(item->displayValue(), shown);
    QCOMPARE(item->child(0)->displayValue(), horizontal);
    QCOMPARE(item->child(1)->displayValue(), vertical);
}

void ObjectInspectorModelTest::colourEditsGoThroughThePrompterToTheSelection()
{
    vorn::TestPrompter prompter;
    PageDesignIntf scene;
    auto *first = qobject_cast<TextItem *>(scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50)));
    auto *second = qobject_cast<TextItem *>(scene.createItemAt("TextItem", QPointF(100, 200), QSizeF(200, 50)));
    // Two different colours, so that the later comparison proves a write to each item.
    first->setFontColor(Qt::black);
    second->setFontColor(Qt::blue);
    BaseDesignPropertyModel model;
    model.setObject(first);
    QList<QObject *> selection{first, second};
    model.setObjects(&selection);
    touchIndexes(model);
    ObjectPropItem *colour = row(model, QStringLiteral("fontColor"));
    // The answer has to be in place before the click, since the editor asks for a colour while
    // slotClicked runs.
    prompter.answerColour(QColor(Qt::red));
    edit<ColorEditor>(model, colour, [](ColorEditor *e) { e->slotClicked(); });
    QCOMPARE(first->fontColor(), QColor(Qt::red));
    QCOMPARE(second->fontColor(), QColor(Qt::red));
    // A cancelled dialog commits the colour unchanged.
    prompter.answerColour(QColor());
    // The invalid colour stands for a cancelled dialog. The helper commits anyway, so the editor
    // must still hold red and not the invalid colour.
    edit<ColorEditor>(model, colour, [](ColorEditor *e) { e->slotClicked(); });
    QCOMPARE(first->fontColor(), QColor(Qt::red));
    // The cancelled dialog counts too: each click asked once.
    QCOMPARE(prompter.prompts().size(), 2);
    QCOMPARE(prompter.prompts().at(0).kind, vorn::PromptKind::Colour);
}

void ObjectInspectorModelTest::choosingPageMovesTheItemAtOnce()
{
    PageDesignIntf scene;
    scene.createItemByKey("Data");
    // The point lies on the band, so the new item becomes part of it, as the next line confirms.
    // Without that there would be no move to test.
    auto *inBand = qobject_cast<ItemDesignIntf *>(scene.createItemAt("TextItem", QPointF(300, 90), QSizeF(95, 33)));
    QCOMPARE(inBand->itemLocation(), ItemDesignIntf::Band);
    // Taken before the move. Changing the parent changes what the item's own position is relative
    // to, so only the position on the scene can be compared.
    const QPointF onScene = inBand->scenePos();
    BaseDesignPropertyModel model;
    model.setObject(inBand);
    touchIndexes(model);
    ObjectPropItem *item = row(model, QStringLiteral("itemLocation"));
    QCOMPARE(item->displayValue(), QStringLiteral("Band"));
    QWidget parent;
    auto *editor = qobject_cast<ComboBoxEditor *>(item->createEditor(&parent));
    item->setEditorData(editor, item->modelIndex());
    QCOMPARE(editor->entries(), (QStringList{"Band", "Page"}));
    // As with autoWidth, the choice applies before any commit: the item already belongs to the
    // page when the next lines look at it.
    editor->comboBox()->setCurrentText(QStringLiteral("Page"));
    QCOMPARE(inBand->itemLocation(), ItemDesignIntf::Page);
    QCOMPARE(inBand->parentItem(), scene.pageItem());
    QCOMPARE(inBand->scenePos(), onScene);
    // Committing the same choice again must neither move the item back nor change its location.
    item->setModelData(editor, &model, item->modelIndex());
    QCOMPARE(item->displayValue(), QStringLiteral("Page"));
    QCOMPARE(inBand->itemLocation(), ItemDesignIntf::Page);
}

void ObjectInspectorModelTest::geometryShowsTheObjectsUnit_data()
{
    // Geometry is kept in tenths of a millimetre: 100 shows as 10.00 mm. In inches the same value
    // is 100 / 254 = 0.39, and the width of 1000 gives 3.94. Both rows use one rectangle, so only
    // the display may differ.
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("width");
    QTest::newRow("mm") << int(BaseDesignIntf::Millimeters) << "[10.00,20.00] 100.00x50.00 mm" << "100.00 mm";
    QTest::newRow("inches") << int(BaseDesignIntf::Inches) << "[0.39,0.79] 3.94x1.97 ''" << "3.94 ''";
}

void ObjectInspectorModelTest::geometryShowsTheObjectsUnit()
{
    QFETCH(int, unit);
    QFETCH(QString, shown);
    QFETCH(QString, width);
    PageDesignIntf scene;
    BaseDesignIntf *text = scene.createItemAt("TextItem", QPointF(100, 200), QSizeF(1000, 500));
    // Sets the rectangle explicitly, so the expected numbers don't depend on where createItemAt
    // puts the item.
    text->setGeometry(QRectF(100, 200, 1000, 500));
    text->setUnitType(BaseDesignIntf::UnitType(unit));
    BaseDesignPropertyModel model;
    model.setObject(text);
    ObjectPropItem *geometry = row(model, QStringLiteral("geometry"));
    QCOMPARE(geometry->displayValue(), shown);
    QCOMPARE(geometry->findChild(QStringLiteral("width"))->displayValue(), width);
}

void ObjectInspectorModelTest::geometryPartsEditAndFollowTheItem()
{
    PageDesignIntf scene;
    BaseDesignIntf *text = scene.createItemAt("TextItem", QPointF(100, 200), QSizeF(1000, 500));
    text->setGeometry(QRectF(100, 200, 1000, 500));
    BaseDesignPropertyModel model;
    model.setObject(text);
    touchIndexes(model);
    ObjectPropItem *geometry = row(model, QStringLiteral("geometry"));
    // The value is typed in the shown unit and converted on the way in: 12.5 mm becomes 125.
    edit<QDoubleSpinBox>(model, geometry->findChild(QStringLiteral("width")), [](QDoubleSpinBox *e) { e->setValue(12.5); });
    // The whole rectangle is compared, because editing one part has to keep the other three.
    QCOMPARE(text->geometry(), QRect(100, 200, 125, 500));
    // The second edit builds on the first: x goes from 100 to 300 and the width stays at 125.
    edit<QDoubleSpinBox>(model, geometry->findChild(QStringLiteral("x")), [](QDoubleSpinBox *e) { e->setValue(30); });
    QCOMPARE(text->geometry(), QRect(300, 200, 125, 500));
    // Moving the item on the page updates the rows.
    text->setItemPos(QPointF(400, 250));
    // value() of a part gives the stored number, 400, while the text of the row below shows it as
    // 40.00 mm.
    QCOMPARE(geometry->findChild(QStringLiteral("x"))->value().toReal(), 400.0);
    QCOMPARE(geometry->findChild(QStringLiteral("y"))->value().toReal(), 250.0);
    QCOMPARE(geometry->displayValue(), QStringLiteral("[40.00,25.00] 12.50x50.00 mm"));
}

void ObjectInspectorModelTest::bandsAndThePageEditOnlyTheirSizes()
{
    PageDesignIntf scene;
    BaseDesignIntf *band = scene.createItemByKey("Data");
    BaseDesignPropertyModel model;
    // Shows the object in the shared model and lists the parts of its geometry that accept edits,
    // in the order of the rows.
    const auto editable = [&model](BaseDesignIntf *object) {
        model.setObject(object);
        QStringList names;
        for (ObjectPropItem *part : row(model, QStringLiteral("geometry"))->children())
            if (!part->isReadOnly())
                names.append(part->name());
        return names;
    };
    // A band can change its height alone, the page its width and height. The text item at the end
    // is the counterpart for which all four parts are open.
    QCOMPARE(editable(band), QStringList{QStringLiteral("height")});
    QCOMPARE(editable(scene.pageItem()), (QStringList{"width", "height"}));
    QCOMPARE(editable(scene.createItemAt("TextItem", QPointF(100, 900), QSizeF(100, 50))),
             (QStringList{"x", "y", "width", "height"}));
}

void ObjectInspectorModelTest::fontRowsShowTheFontAndEditOneAttribute()
{
    vorn::TestPrompter prompter;
    PageDesignIntf scene;
    auto *first = qobject_cast<TextItem *>(scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50)));
    auto *second = qobject_cast<TextItem *>(scene.createItemAt("TextItem", QPointF(100, 200), QSizeF(200, 50)));
    QFont medium(QStringLiteral("Liberation Sans"), 10);
    // The two weights lie on either side of the point where a font counts as bold: 57 shows no
    // mark, 63 shows [b].
    medium.setWeight(57);
    first->setProperty("font", medium);
    QFont italic(QStringLiteral("Liberation Serif"), 14);
    italic.setItalic(true);
    second->setProperty("font", italic);
    BaseDesignPropertyModel model;
    model.setObject(first);
    QList<QObject *> selection{first, second};
    model.setObjects(&selection);
    touchIndexes(model);
    ObjectPropItem *font = row(model, QStringLiteral("font"));
    // The text ends with a space because the list of attributes after the size is empty.
    QCOMPARE(font->displayValue(), QStringLiteral("\"Liberation Sans\" 10 "));
    QVERIFY(!font->findChild(QStringLiteral("bold"))->value().toBool());
    QFont heavier = medium;
    heavier.setWeight(63);
    first->setProperty("font", heavier);
    // The row follows the property without setting the object again, and so does its bold sub-row.
    QCOMPARE(font->displayValue(), QStringLiteral("\"Liberation Sans\" 10 [b]"));
    QVERIFY(font->findChild(QStringLiteral("bold"))->value().toBool());

    // The editor names the family the font resolves to.
    QWidget parent;
    FontEditor editor(&parent);
    QFont bolditalic(QStringLiteral("Arial"), 12, QFont::Bold, true);
    editor.setFontValue(bolditalic);
    // The expected family is asked from QFontInfo, because Arial may not be installed and another
    // family is then used in its place.
    QCOMPARE(editor.buttonText(), QFontInfo(bolditalic).family() + QStringLiteral(" 12 [b,i]"));

    // Underline on both keeps each one's own family, size and style.
    edit<CheckBoxEditor>(model, font->findChild(QStringLiteral("underline")), [](CheckBoxEditor *e) { e->setChecked(true); });
    QCOMPARE(first->property("font").value<QFont>().family(), QStringLiteral("Liberation Sans"));
    QVERIFY(first->property("font").value<QFont>().underline());
    const QFont secondFont = second->property("font").value<QFont>();
    QCOMPARE(secondFont.family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(secondFont.pointSize(), 14);
    QVERIFY(secondFont.italic());
    QVERIFY(secondFont.underline());

    // The whole font through the prompter's font dialog.
    prompter.answerFont(QFont(QStringLiteral("Liberation Mono"), 16));
    edit<FontEditor>(model, font, [](FontEditor *e) { e->slotButtonCliked(); });
    QCOMPARE(first->property("font").value<QFont>().family(), QStringLiteral("Liberation Mono"));
    QCOMPARE(first->property("font").value<QFont>().pointSize(), 16);
    // After the whole font is replaced, the sub-rows have to show the parts of the new one.
    QCOMPARE(font->findChild(QStringLiteral("pointSize"))->value().toInt(), 16);
}

void ObjectInspectorModelTest::marginsShowThePagesUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("stored");
    // Margins are kept in whole millimetres, unlike geometry: 127 shows as 127.00 mm or, divided
    // by 25.4, as 5.00 inches. One inch typed in is 25.4 mm and is stored as 25.
    QTest::newRow("mm") << int(BaseDesignIntf::Millimeters) << "127.00 mm" << 12.0 << 12.0;
    QTest::newRow("inches") << int(BaseDesignIntf::Inches) << "5.00 ''" << 1.0 << 25.0;
}

void ObjectInspectorModelTest::marginsShowThePagesUnit()
{
    QFETCH(int, unit);
    QFETCH(QString, shown);
    QFETCH(double, typed);
    QFETCH(double, stored);
    PageDesignIntf scene;
    BaseDesignIntf *page = scene.pageItem();
    // The margin row takes its unit from the page, so the unit is set on the page before the model
    // shows it.
    page->setUnitType(BaseDesignIntf::UnitType(unit));
    page->setProperty("topMargin", 127);
    BaseDesignPropertyModel model;
    model.setObject(page);
    touchIndexes(model);
    ObjectPropItem *margin = row(model, QStringLiteral("topMargin"));
    QCOMPARE(QString::fromLatin1(margin->metaObject()->className()), QStringLiteral("Tabulon::MarginPropItem"));
    QCOMPARE(margin->displayValue(), shown);
    // The typed number is in the page's unit, and the comparison below is in the stored one.
    edit<QDoubleSpinBox>(model, margin, [typed](QDoubleSpinBox *e) { e->setValue(typed); });
    QCOMPARE(page->property("topMargin").toDouble(), stored);
}

void ObjectInspectorModelTest::anImageEditReachesTheInspectedObjectOnly()
{
    // Removes the folder with the picture when the test ends, so it has to outlive the edit that
    // loads the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stamp.png"));
    // The unusual size of 8 by 6 identifies the loaded picture later on.
    QImage stamp(8, 6, QImage::Format_RGB32);
    stamp.fill(Qt::darkRed);
    QVERIFY(stamp.save(path));
    vorn::TestPrompter prompter;
    // The prompter hands out a path and no picture, so the image has to be a real file that the
    // editor can read.
    prompter.answerPath(path);
    PageDesignIntf scene;
    BaseDesignIntf *first = scene.createItemAt("ImageItem", QPointF(100, 100), QSizeF(200, 200));
    BaseDesignIntf *second = scene.createItemAt("ImageItem", QPointF(100, 400), QSizeF(200, 200));
    BaseDesignPropertyModel model;
    model.setObject(first);
    QList<QObject *> selection{first, second};
    model.setObjects(&selection);
    touchIndexes(model);
    ObjectPropItem *image = row(model, QStringLiteral("image"));
    QCOMPARE(image->displayValue(), QString());
    edit<ImageEditor>(model, image, [](ImageEditor *e) { e->slotButtonClicked(); });
    QCOMPARE(first->property("image").value<QImage>().size(), QSize(8, 6));
    // Unlike colours and flags, an image isn't passed on to the rest of the selection; the second
    // item stays empty.
    QVERIFY(second->property("image").value<QImage>().isNull());
    // The row shows a fixed word when there is a picture and nothing when there is none.
    QCOMPARE(image->displayValue(), QStringLiteral("image"));
    edit<ImageEditor>(model, image, [](ImageEditor *e) { e->slotClearButtonClicked(); });
    QVERIFY(first->property("image").value<QImage>().isNull());
}

void ObjectInspectorModelTest::selectionEditsReachTheObjectsTheirKindSays()
{
    PageDesignIntf scene;
    auto *first = qobject_cast<TextItem *>(scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50)));
    auto *second = qobject_cast<TextItem *>(scene.createItemAt("TextItem", QPointF(100, 200), QSizeF(200, 50)));
    first->setContent(QStringLiteral("one"));
    second->setContent(QStringLiteral("two"));
    BaseDesignPropertyModel model;
    model.setObject(first);
    QList<QObject *> selection{first, second};
    model.setObjects(&selection);
    // setObjects takes the inspected object out of the list it is given. What remains are the
    // other objects that an edit may have to reach.
    QCOMPARE(selection, QList<QObject *>{second});
    touchIndexes(model);
    // A bool edit goes to the inspected object and to the rest of the selection.
    edit<CheckBoxEditor>(model, row(model, QStringLiteral("autoHeight")), [](CheckBoxEditor *e) { e->setChecked(true); });
    QVERIFY(first->autoHeight());
    QVERIFY(second->autoHeight());
    // Content goes to the inspected object alone, so the second item keeps its own text.
    edit<ButtonLineEditor>(model, row(model, QStringLiteral("content")),
                           [](ButtonLineEditor *e) { e->setText(QStringLiteral("  new \n text ")); });
    QCOMPARE(first->content(), QStringLiteral("  new \n text "));
    // The object keeps the text exactly as typed, while the row shows it on one line: outer blanks
    // go, and the blanks around the line break become one.
    QCOMPARE(row(model, QStringLiteral("content"))->displayValue(), QStringLiteral("new text"));
    QCOMPARE(second->content(), QStringLiteral("two"));
}

void ObjectInspectorModelTest::aSelectionWithoutTheInspectedObjectShowsItsFirstEntry()
{
    PageDesignIntf scene;
    BaseDesignIntf *first = scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50));
    BaseDesignIntf *second = scene.createItemAt("TextItem", QPointF(100, 200), QSizeF(200, 50));
    BaseDesignIntf *third = scene.createItemAt("TextItem", QPointF(100, 300), QSizeF(200, 50));
    BaseDesignPropertyModel model;
    model.setObject(first);
    // The inspected object isn't in this list, so the model has to switch: second becomes the
    // inspected object and leaves the list, and third remains.
    QList<QObject *> selection{second, third};
    model.setObjects(&selection);
    QCOMPARE(model.object(), second);
    QCOMPARE(model.objects(), QList<QObject *>{third});
    // The rows have to be those of the new object and not of the one set before.
    QCOMPARE(row(model, QStringLiteral("objectName"))->value().toString(), second->objectName());
    // An object that is merely selected can be deleted as well, and the model has to drop it from
    // its list so that a later edit doesn't write to it.
    delete third;
    QVERIFY(model.objects().isEmpty());
}

void ObjectInspectorModelTest::deletingTheInspectedItemEmptiesTheModel()
{
    PageDesignIntf scene;
    BaseDesignIntf *text = scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50));
    BaseDesignPropertyModel model;
    model.setObject(text);
    // Makes sure there were rows to lose; otherwise the count of 0 below would prove nothing.
    QVERIFY(model.rowCount() > 0);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    delete text;
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.object(), nullptr);
    // One reset and no more, so an attached view rebuilds once.
    QCOMPARE(reset.count(), 1);
}

void ObjectInspectorModelTest::anEditOnThePageRefreshesTheRow()
{
    PageDesignIntf scene;
    auto *text = qobject_cast<TextItem *>(scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50)));
    BaseDesignPropertyModel model;
    model.setObject(text);
    touchIndexes(model);
    // Created after the model is filled, so the signals it counts come from the changes below.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    text->setMargin(9);
    QCOMPARE(row(model, QStringLiteral("margin"))->value().toInt(), 9);
    // The new value alone isn't enough: without dataChanged an open view would keep painting the
    // old one.
    QVERIFY(!changed.isEmpty());
    const QString old = text->objectName();
    text->setObjectName(QStringLiteral("Renamed"));
    // The change is announced by hand with the old and the new name, which is why the old one is
    // saved before the renaming. The row refreshes on this announcement.
    text->emitObjectNamePropertyChanged(old, text->objectName());
    QCOMPARE(row(model, QStringLiteral("objectName"))->value().toString(), QStringLiteral("Renamed"));
}

// Provides the application object that the editors need as widgets. The moc file is included after
// it because the classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(ObjectInspectorModelTest)
#include "tst_objectinspectormodel.moc"
