// The inspector panel over a text item of a page: filter, editors opened by click and Return,
// and a rebuild while an editor is open.
#include "objectinspectorwidget.h"
#include "objectpropitem.h"
#include "pagedesignintf.h"
#include "propertyeditors.h"
#include "qobjectpropertymodel.h"
#include "textitem.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

using namespace Tabulon;

namespace {

// Reads the names from column 0 in row order, without descending into sub-rows. It takes the
// filter model as well as the property model.
QStringList topLevelNames(const QAbstractItemModel *model)
{
    QStringList names;
    for (int r = 0; r < model->rowCount(); ++r)
        names.append(model->index(r, 0).data().toString());
    return names;
}

// Finds a top-level row by its exact name and returns its cell in column 1, or an invalid index
// when there is none. With grouping on, the top level holds the groups, so property names aren't
// found.
QModelIndex valueCell(const QAbstractItemModel *model, const QString &name)
{
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == name)
            return model->index(r, 1);
    return QModelIndex();
}

} // namespace

class ObjectInspectorWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theFilterKeepsMatchingTopLevelRowsWithoutCase();
    void aClickOnAValueCellOrReturnOpensItsEditor();
    void aRebuildWhileEditingLeavesNoDanglingEditor();
    void groupsAreColouredAndSpanTheRow();
    void theTranslateToggleShowsRawNames();
    void propertyNamesAreNeverCut();

private:
    // Created anew in init for each test and deleted in cleanup, so no edit or filter carries over
    // to the next test.
    PageDesignIntf *m_scene = nullptr;
    TextItem *m_text = nullptr;
    ObjectInspectorWidget *m_widget = nullptr;
};

void ObjectInspectorWidgetTest::init()
{
    m_scene = new PageDesignIntf;
    m_text = qobject_cast<TextItem *>(m_scene->createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50)));
    m_widget = new ObjectInspectorWidget;
    // Puts the property rows at the top level, where topLevelNames and valueCell look for them.
    m_widget->setGroupByClass(false);
    m_widget->resize(400, 800);
    m_widget->show();
    // The clicks and cell rectangles used later need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
    m_widget->setObject(m_text);
}

void ObjectInspectorWidgetTest::cleanup()
{
    // The widget goes first, because it still shows an item that belongs to the scene.
    delete m_widget;
    delete m_scene;
}

void ObjectInspectorWidgetTest::theFilterKeepsMatchingTopLevelRowsWithoutCase()
{
    m_widget->filterEdit()->setText(QStringLiteral("GEO"));
    QCOMPARE(topLevelNames(m_widget->filterModel()), (QStringList{"geometry", "geometryLocked"}));
    // The filter text is a pattern: the caret ties the match to the start of the name.
    m_widget->filterEdit()->setText(QStringLiteral("^auto"));
    QCOMPARE(topLevelNames(m_widget->filterModel()), (QStringList{"autoHeight", "autoWidth"}));
    // Sub-rows of a kept row stay.
    m_widget->filterEdit()->setText(QStringLiteral("borders"));
    QVERIFY(topLevelNames(m_widget->filterModel()).contains(QStringLiteral("borders")));
    const QModelIndex borders = valueCell(m_widget->filterModel(), QStringLiteral("borders"));
    // The five sub-rows are the four lines and AllLines. None of them contains the filter text, so
    // they stay because of their parent. Children hang on column 0, hence the step from the value
    // cell to its sibling.
    QCOMPARE(m_widget->filterModel()->rowCount(borders.sibling(borders.row(), 0)), 5);
    m_widget->filterEdit()->clear();
    QCOMPARE(m_widget->filterModel()->rowCount(), m_widget->propertyModel()->rowCount());
}

void ObjectInspectorWidgetTest::aClickOnAValueCellOrReturnOpensItsEditor()
{
    ObjectInspectorTreeView *view = m_widget->view();
    view->setFocus();
    const QModelIndex indent = valueCell(view->model(), QStringLiteral("textIndent"));
    // The name cell is made current on purpose: Return has to open the editor in the value column
    // of that row.
    view->setCurrentIndex(indent.sibling(indent.row(), 0));
    QTest::keyClick(view, Qt::Key_Return);
    QWidget *indentEditor = view->indexWidget(indent);
    QVERIFY(indentEditor);
    // Return while an editor is open does nothing in the view.
    const QModelIndex margin = valueCell(view->model(), QStringLiteral("margin"));
    view->setCurrentIndex(margin.sibling(margin.row(), 0));
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(!view->indexWidget(margin));
    // Closes the editor through the delegate's signal. The widget is deleted later by an event,
    // and the next line delivers that event at once, since the test doesn't return to an event
    // loop here.
    emit view->propertyDelegate()->closeEditor(indentEditor);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!view->propertyDelegate()->isEditing());

    // A single click on the value is enough, with no double click or earlier selection.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(margin).center());
    QVERIFY(view->propertyDelegate()->isEditing());
    QVERIFY(qobject_cast<SpinBoxEditor *>(view->indexWidget(margin)));
    view->indexWidget(margin)->findChild<QSpinBox *>()->setValue(23);
    // Writes the open editor's value to the item while the editor stays open; it is closed
    // separately below.
    m_widget->commitCurrentEdit();
    QCOMPARE(m_text->margin(), 23);
    emit view->propertyDelegate()->closeEditor(view->indexWidget(margin));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A read-only row only becomes current.
    const QModelIndex geometry = valueCell(view->model(), QStringLiteral("geometry"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(geometry).center());
    QVERIFY(!view->indexWidget(geometry));
    QCOMPARE(view->currentIndex(), geometry);
}

void ObjectInspectorWidgetTest::aRebuildWhileEditingLeavesNoDanglingEditor()
{
    ObjectInspectorTreeView *view = m_widget->view();
    const QModelIndex margin = valueCell(view->model(), QStringLiteral("margin"));
    view->edit(margin);
    QVERIFY(view->propertyDelegate()->editingItem());
    BaseDesignIntf *other = m_scene->createItemAt("TextItem", QPointF(100, 300), QSizeF(200, 50));
    // Setting another object replaces the rows while the margin editor is still open.
    m_widget->setObject(other);
    // The delegate has to forget the row at once, as it is gone with the old object. The editor
    // widget may live until its deferred deletion, so isEditing is checked after that.
    QVERIFY(!view->propertyDelegate()->editingItem());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!view->propertyDelegate()->isEditing());
    // With no row being edited, this has to be harmless and leave the new object shown.
    m_widget->commitCurrentEdit();
    QCOMPARE(m_widget->object(), other);
}

void ObjectInspectorWidgetTest::groupsAreColouredAndSpanTheRow()
{
    m_widget->setGroupByClass(true);
    ObjectInspectorTreeView *view = m_widget->view();
    QVERIFY(view->isFirstColumnSpanned(0, QModelIndex()));
    QCOMPARE(view->groupColor(0), QColor(255, 230, 191));
    // The colours repeat after six groups: index 6 gives the colour of index 0, and 5 is the last
    // one before the repeat.
    QCOMPARE(view->groupColor(6), QColor(255, 230, 191));
    QCOMPARE(view->groupColor(5), QColor(255, 191, 239));
    QCOMPARE(view->palette().color(QPalette::AlternateBase), QColor(229, 255, 214));
    // Opens the groups, so rendering paints property rows as well as group headers.
    m_widget->expandToDepth(0);
    QImage image(m_widget->size(), QImage::Format_ARGB32);
    m_widget->render(&image);
    QVERIFY(!image.isNull());
}

void ObjectInspectorWidgetTest::theTranslateToggleShowsRawNames()
{
    const QStringList before = topLevelNames(m_widget->filterModel());
    m_widget->slotTranslatePropertiesChecked(false);
    QVERIFY(!m_widget->translateProperties());
    // No name differs from its raw form in this run, so switching translation off has to leave the
    // list as it was.
    QCOMPARE(topLevelNames(m_widget->filterModel()), before);
}

// The name column is as wide as its longest name, for one object and for the next one shown.
void ObjectInspectorWidgetTest::propertyNamesAreNeverCut()
{
    ObjectInspectorTreeView *view = m_widget->view();
    const auto check = [view](const char *what) {
        const QAbstractItemModel *model = view->model();
        const QFontMetrics metrics(view->font());
        QString longest;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString name = model->index(r, 0).data().toString();
            if (metrics.horizontalAdvance(name) > metrics.horizontalAdvance(longest))
                longest = name;
        }
        // The comparison is strict, because the cell needs some room beyond the bare text. The
        // message names the label and the width, so a failure shows which object it was.
        QVERIFY2(metrics.horizontalAdvance(longest) < view->columnWidth(0),
                 qPrintable(QStringLiteral("%1: \"%2\" in %3 pixels").arg(QLatin1String(what), longest)
                                .arg(view->columnWidth(0))));
    };
    check("text item");
    BaseDesignIntf *band = m_scene->createItemAt("Data", QPointF(0, 0), QSizeF(800, 100));
    QVERIFY(band);
    // The band has other property names, so the column has to be measured again when the object
    // changes.
    m_widget->setObject(band);
    check("data band");
}

QTEST_MAIN(ObjectInspectorWidgetTest)
#include "tst_objectinspectorwidget.moc"
