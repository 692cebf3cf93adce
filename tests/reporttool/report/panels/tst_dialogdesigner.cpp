// The dialog designer over the real embedded form editor: its tool windows, editor pages made from
// the new-dialog template, the round trip of the .ui text (read back by the form editor and by
// QUiLoader, as report scripts load it), rename and change tracking, the grips of the form host
// and the editing-mode plugins. Only Qt's standard widgets are used: which Designer plugins a
// machine has differs.
#define QT_STATICPLUGIN

#include "dialogdesigner.h"
#include "dialogdesignermanager.h"
#include "formeditordialogs.h"
#include "formhost.h"
#include "testprompter.h"

#include <QtDesigner/QDesignerActionEditorInterface>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormEditorPluginInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerFormWindowManagerInterface>
#include <QtDesigner/QDesignerObjectInspectorInterface>
#include <QtDesigner/QDesignerPropertyEditorInterface>
#include <QtDesigner/QDesignerWidgetBoxInterface>
#include <QtUiTools/QUiLoader>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

#include <memory>

using namespace Tabulon;

// An editing mode of our own beside the form editor's built-in ones: its action has a name no
// icon is known for. Like those, it belongs to the core that initialised it.
class TestModePlugin : public QObject, public QDesignerFormEditorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.Designer.QDesignerFormEditorPluginInterface")
    Q_INTERFACES(QDesignerFormEditorPluginInterface)

public:
    // Counts the initialize() calls of all instances in the process, so a test sets it to 0 before
    // it creates its manager.
    static int initializations;

    // The core is set once and never cleared, so an instance serves a single core for its whole
    // life.
    bool isInitialized() const override { return m_core != nullptr; }
    void initialize(QDesignerFormEditorInterface *core) override
    {
        ++initializations;
        m_core = core;
        // The action is a child of the plugin. The tests rely on this to get from a tool bar
        // action back to the plugin through parent().
        m_action = new QAction(QStringLiteral("Test mode"), this);
        m_action->setObjectName(QStringLiteral("test_mode_action"));
        // The core now deletes this plugin with its other children. Qt keeps a static plugin's
        // instance in a guarded pointer and creates a new one when it is asked for after the
        // deletion, so a later core starts with an uninitialised plugin.
        setParent(core);
    }
    QAction *action() const override { return m_action; }
    QDesignerFormEditorInterface *core() const override { return m_core; }

private:
    QDesignerFormEditorInterface *m_core = nullptr;
    QAction *m_action = nullptr;
};

int TestModePlugin::initializations = 0;

// Registers the plugin that is compiled into this very executable. Without it the class would
// exist, but it would not be among the static plugins that Qt offers to the form editor.
Q_IMPORT_PLUGIN(TestModePlugin)

namespace {

// The new-dialog form of the report library, as the design widget fills it in.
QString templateForm(const QString &name)
{
    // The template is read from the compiled-in resources. If it can't be opened the result is a
    // null string, which then goes to the editor as a form without content.
    QFile file(QStringLiteral(":/templates/templates/Dialog.ui"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Every occurrence of the placeholder is replaced, so one name serves as object name and
    // window title alike; the round trip test checks both.
    return QString::fromUtf8(file.readAll()).replace(QStringLiteral("$ClassName$"), name);
}

// A form whose main container may not grow beyond 300 × 200 nor shrink below 120 × 80.
QString boundedForm()
{
    // The starting size of 250 × 150 lies strictly between the two limits, so a drag can run into
    // either of them.
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>Bounded</class>"
        "<widget class=\"QDialog\" name=\"Bounded\">"
        "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>250</width><height>150</height></rect></property>"
        "<property name=\"minimumSize\"><size><width>120</width><height>80</height></size></property>"
        "<property name=\"maximumSize\"><size><width>300</width><height>200</height></size></property>"
        "</widget><resources/><connections/></ui>");
}

// A form whose main container is laid out as a whole, holding one label.
QString laidOutForm()
{
    // The layout sits on the dialog itself, which leaves no free place for a pasted widget. The
    // paste test depends on that.
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>Laid</class>"
        "<widget class=\"QDialog\" name=\"Laid\">"
        "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>300</width><height>200</height></rect></property>"
        "<layout class=\"QVBoxLayout\" name=\"verticalLayout\"><item>"
        "<widget class=\"QLabel\" name=\"label\"><property name=\"text\"><string>Period</string></property></widget>"
        "</item></layout></widget><resources/><connections/></ui>");
}

// What the form editor puts on the clipboard for one copied push button.
QString copiedButton()
{
    // The outer widget only wraps the copied ones and is not itself pasted as a button. The object
    // name okButton is what the tests search for in the saved text.
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><widget name=\"__qt_fake_top\">"
        "<widget class=\"QPushButton\" name=\"okButton\">"
        "<property name=\"geometry\"><rect><x>20</x><y>30</y><width>90</width><height>28</height></rect></property>"
        "<property name=\"text\"><string>OK</string></property>"
        "</widget></widget></ui>");
}

QDesignerFormEditorInterface *coreOf(DialogDesigner *page)
{
    // The core is reached through the form window, so this may be called only while the page still
    // has its form.
    return page->formWindow()->core();
}

DialogDesigner *pageOf(QWidget *editor)
{
    return qobject_cast<DialogDesigner *>(editor);
}

// The operator changes a property of the selection in the property editor.
void editProperty(DialogDesignerManager &manager, const QString &name, const QVariant &value)
{
    // Emitting the editor's own signal takes the same path as typing a value. The change goes to
    // the current selection of the active form, so a test has to see to the selection first where
    // it matters.
    auto *editor = qobject_cast<QDesignerPropertyEditorInterface *>(manager.propertyEditor());
    emit editor->propertyChanged(name, value);
}

QStringList repeated(int count, const QString &text)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << text;
    return texts;
}

QImage picture(const QIcon &icon)
{
    // Icons have no equality of their own, so they are compared by the pixels they give at the
    // tool bar's size of 16 × 16.
    return icon.pixmap(16, 16).toImage();
}

void sendMouse(QWidget *grip, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The local position is worked out anew for every event, because the grip may have moved with
    // the frame since the last one. The global position is the fixed reference.
    QMouseEvent event(type, grip->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    // sendEvent delivers at once, so the effect of a drag can be checked as soon as it returns.
    QApplication::sendEvent(grip, &event);
}

// Drags a grip with the left button by offset and lets it go.
void drag(FormSizeGrip *grip, const QPoint &offset)
{
    // The start is taken once, in global coordinates, before the press. Move and release both add
    // the offset to it, so a grip that moves on the way does not distort the distance.
    const QPoint start = grip->mapToGlobal(grip->rect().center());
    sendMouse(grip, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // A move event names no button as its cause; the held left button shows only in the set of
    // pressed buttons. For the release below it is the other way round.
    sendMouse(grip, QEvent::MouseMove, start + offset, Qt::NoButton, Qt::LeftButton);
    sendMouse(grip, QEvent::MouseButtonRelease, start + offset, Qt::LeftButton, Qt::NoButton);
}

FormSizeGrip *gripOf(FormResizeFrame *frame, int direction)
{
    // Gives null if the frame has no grip for the direction.
    for (FormSizeGrip *grip : frame->grips()) {
        if (grip->direction() == direction)
            return grip;
    }
    return nullptr;
}

} // namespace

// Each test gets a manager from manager(), asks it for editor pages and works on them through the
// form editor's own interfaces, then checks the page, the saved text or the recorded signals. The
// pages belong to the test function, not to the manager, and as locals they are destroyed before
// cleanup() drops the manager, except where a test resets it earlier on purpose.
class DialogDesignerTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DialogDesignerManager> m_manager;
    // Holds the signals in the order they came, as "changed NAME" or "renamed OLD -> NEW", so that
    // a test can check order and number alike.
    QStringList m_signals;

    // A fresh manager whose signals are written to m_signals.
    DialogDesignerManager &manager()
    {
        // The new manager is built before the assignment destroys a previous one. A test that
        // needs the old one gone first has to reset m_manager itself.
        m_manager = std::make_unique<DialogDesignerManager>();
        // Cleared after the old manager is gone, so the record starts empty for the new one.
        m_signals.clear();
        connect(m_manager.get(), &DialogDesignerManager::dialogChanged, this,
                [this](const QString &name) { m_signals << QStringLiteral("changed ") + name; });
        connect(m_manager.get(), &DialogDesignerManager::dialogNameChanged, this,
                [this](const QString &oldName, const QString &newName) {
                    m_signals << QStringLiteral("renamed %1 -> %2").arg(oldName, newName);
                });
        return *m_manager;
    }

    // A shown editor page, so that layouts and resizes take effect as on screen.
    std::unique_ptr<DialogDesigner> shownPage(DialogDesignerManager &manager, const QString &form)
    {
        // The caller owns the page. It must let go of it through the returned pointer, as the
        // manager hands out editors without keeping them alive.
        std::unique_ptr<DialogDesigner> page(pageOf(manager.createDialogEditor(form)));
        page->resize(900, 700);
        page->show();
        // A window that isn't shown in time gives null, which is why callers check the page before
        // they use it.
        if (!QTest::qWaitForWindowExposed(page.get()))
            return nullptr;
        // Layout and resize events still waiting are handled here, so the sizes a test reads next
        // are the final ones.
        QApplication::processEvents();
        return page;
    }

private slots:
    // Runs after every test, also after a failed one, so no form editor core is carried over into
    // the next test.
    void cleanup() { m_manager.reset(); }

    void toolWindowsAreNamedAndRegisteredWithTheCore()
    {
        DialogDesignerManager &designer = manager();
        const QVector<QWidget *> tools = {designer.widgetBox(),        designer.objectInspector(),
                                          designer.propertyEditor(),   designer.signalSlotEditor(),
                                          designer.resourcesEditor(),  designer.actionEditor()};
        const QStringList titles = {"Widget Box",           "Object Inspector", "Property Editor",
                                    "Signals & Slots Editor", "Resource Editor",  "Action Editor"};
        const QStringList names = {"WidgetBox",             "ObjectInspector", "PropertyEditor",
                                   "SignalsAndSlotsEditor", "ResourceEditor",  "ActionEditor"};
        for (int i = 0; i < tools.size(); ++i) {
            QVERIFY(tools[i]);
            // The tool windows have no parent, so that the design widget can place them where it
            // likes.
            QVERIFY(!tools[i]->parent());
            // The ampersand is taken out of both sides, so a title matches whether its ampersand
            // is written once, doubled or used as a shortcut mark. "Signals & Slots Editor" is the
            // case that needs it.
            QCOMPARE(tools[i]->windowTitle().remove('&'), QString(titles[i]).remove('&'));
            QCOMPARE(tools[i]->objectName(), names[i]);
        }
        // With an empty name this finds the first action that is a direct child of the manager.
        // Before there is a form it is checked but disabled.
        auto *editWidgets = designer.findChild<QAction *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(editWidgets->text(), QStringLiteral("Edit Widgets"));
        QVERIFY(!editWidgets->isEnabled());
        QVERIFY(editWidgets->isChecked());

        // A page is created only now because the core is reached through a form window; the checks
        // above need none.
        std::unique_ptr<QWidget> editor(designer.createDialogEditor(templateForm("Dialog1")));
        QDesignerFormEditorInterface *core = coreOf(pageOf(editor.get()));
        QCOMPARE(static_cast<QWidget *>(core->widgetBox()), designer.widgetBox());
        // The widget box also serves as the top level window of the core.
        QCOMPARE(core->topLevel(), designer.widgetBox());
        QCOMPARE(static_cast<QWidget *>(core->objectInspector()), designer.objectInspector());
        QCOMPARE(static_cast<QWidget *>(core->propertyEditor()), designer.propertyEditor());
        QCOMPARE(static_cast<QWidget *>(core->actionEditor()), designer.actionEditor());
        QVERIFY(core->integration());
        // The first active form enables the mode and leaves it on.
        QVERIFY(editWidgets->isEnabled());
        QVERIFY(editWidgets->isChecked());
    }

    void destroyedToolWindowReadsNullWhileTheOthersStay_data()
    {
        QTest::addColumn<int>("tool");
        const char *names[] = {"widget box",        "object inspector", "property editor",
                               "signal/slot editor", "resource editor", "action editor"};
        // The row number is the index into the list that the test builds, so the names above have
        // to keep the order of that list.
        for (int i = 0; i < 6; ++i)
            QTest::newRow(names[i]) << i;
    }

    void destroyedToolWindowReadsNullWhileTheOthersStay()
    {
        QFETCH(int, tool);
        DialogDesignerManager &designer = manager();
        // A function rather than a list, because each comparison has to ask the manager again for
        // what it holds now.
        auto tools = [&designer] {
            return QVector<QWidget *>{designer.widgetBox(),       designer.objectInspector(),
                                      designer.propertyEditor(),  designer.signalSlotEditor(),
                                      designer.resourcesEditor(), designer.actionEditor()};
        };
        QVector<QWidget *> before = tools();
        // Deleted directly, without telling the manager, as happens when a parent window destroys
        // its children. Only this entry may turn null; the other five must stay the same pointers.
        delete before[tool];
        before[tool] = nullptr;
        QCOMPARE(tools(), before);
        // Editing goes on without the window, and the manager does not delete it twice.
        std::unique_ptr<QWidget> editor(designer.createDialogEditor(templateForm("Dialog1")));
        QCOMPARE(pageOf(editor.get())->dialogName(), QStringLiteral("Dialog1"));
        QCOMPARE(tools(), before);
        // The manager goes while the page is still alive. The page must then read its form as null
        // instead of keeping a dangling pointer.
        m_manager.reset();
        QVERIFY(!pageOf(editor.get())->formWindow());
    }

    // A dialog made from the template, edited by a paste and a property change, comes back as
    // .ui text that loads again to the same form, and that a report script's loader reads too.
    void editedDialogLoadsBackToTheSameForm()
    {
        DialogDesignerManager &designer = manager();
        std::unique_ptr<DialogDesigner> page = shownPage(designer, templateForm("Dialog1"));
        QVERIFY(page);
        QDesignerFormWindowInterface *form = page->formWindow();
        QCOMPARE(page->dialogName(), QStringLiteral("Dialog1"));
        QVERIFY(form->mainContainer()->inherits("QDialog"));
        // This is the size given in the template. The geometry change further down has to differ
        // from it to prove anything.
        QCOMPARE(form->mainContainer()->size(), QSize(400, 300));

        // The paste action reads the clipboard as the form editor's own XML, so plain text is
        // enough to stand in for a real copy.
        QApplication::clipboard()->setText(copiedButton());
        coreOf(page.get())->formWindowManager()->actionPaste()->trigger();
        form->clearSelection(false);
        // The geometry goes to whatever is selected, so the dialog has to replace the pasted
        // button in the selection. Otherwise the button could be the one resized.
        form->selectWidget(form->mainContainer(), true);
        editProperty(designer, QStringLiteral("geometry"), QRect(0, 0, 520, 340));
        const QByteArray contents = designer.dialogContents(page.get());
        QVERIFY(contents.contains("okButton"));

        std::unique_ptr<QWidget> again(designer.createDialogEditor(QString::fromUtf8(contents)));
        // The text is compared whole: saving the reloaded form must give the same bytes, so
        // nothing is lost or added on a second pass.
        QCOMPARE(designer.dialogContents(again.get()), contents);
        QCOMPARE(pageOf(again.get())->dialogName(), QStringLiteral("Dialog1"));

        QUiLoader loader;
        QBuffer buffer;
        buffer.setData(contents);
        // QUiLoader builds real widgets without the form editor, so this shows that the text does
        // not depend on the editor's core.
        std::unique_ptr<QWidget> dialog(loader.load(&buffer));
        QVERIFY(qobject_cast<QDialog *>(dialog.get()));
        QCOMPARE(dialog->objectName(), QStringLiteral("Dialog1"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Dialog1"));
        // The size comes from the edit above, not from the template's 400 × 300, so the change did
        // reach the saved text.
        QCOMPARE(dialog->size(), QSize(520, 340));
        auto *button = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("OK"));
    }

    void renamingTheMainContainerSignalsTheRenameThenTheChange()
    {
        DialogDesignerManager &designer = manager();
        std::unique_ptr<DialogDesigner> page(pageOf(designer.createDialogEditor(templateForm("Dialog1"))));
        // Loading a form must not count as a change, or merely opening a dialog would mark the
        // report as modified.
        QVERIFY(m_signals.isEmpty());

        editProperty(designer, QStringLiteral("objectName"), QStringLiteral("PeriodDialog"));
        // One edit may cause several change signals, so their number is left open: only a rename
        // and at least one change are required.
        QVERIFY(m_signals.size() >= 2);
        QCOMPARE(m_signals.at(0), QStringLiteral("renamed Dialog1 -> PeriodDialog"));
        QCOMPARE(m_signals.filter(QStringLiteral("renamed")).size(), 1);
        // Everything after the rename must carry the new name. With three signals in all, for
        // example, the last two have to be "changed PeriodDialog". A listener can thus move its
        // entry to the new name before it hears of a change.
        QCOMPARE(m_signals.mid(1), repeated(m_signals.size() - 1, QStringLiteral("changed PeriodDialog")));
        QCOMPARE(page->dialogName(), QStringLiteral("PeriodDialog"));
        // The page clears the form's dirty mark after reporting, so that the next edit is noticed
        // as a new change.
        QVERIFY(!page->formWindow()->isDirty());

        m_signals.clear();
        editProperty(designer, QStringLiteral("geometry"), QRect(0, 0, 300, 200));
        QVERIFY(!m_signals.isEmpty());
        QCOMPARE(m_signals, repeated(m_signals.size(), QStringLiteral("changed PeriodDialog")));

        // Undo through the page goes back over the rename and tells it.
        m_signals.clear();
        // Two steps are on the undo stack. This one takes back the geometry and leaves the name
        // alone; the second takes back the rename.
        page->undo();
        QCOMPARE(page->dialogName(), QStringLiteral("PeriodDialog"));
        page->undo();
        QCOMPARE(page->dialogName(), QStringLiteral("Dialog1"));
        QCOMPARE(m_signals.filter(QStringLiteral("renamed")), QStringList{"renamed PeriodDialog -> Dialog1"});
        // One redo is enough to bring the name back, since the rename was the first of the two
        // steps.
        page->redo();
        QCOMPARE(page->dialogName(), QStringLiteral("PeriodDialog"));
    }

    void gripsResizeAsTheirPlaceAllows_data()
    {
        QTest::addColumn<int>("direction");
        // For example, (2, 1) is the right edge at half the height, and (0, 2) is the bottom left
        // corner.
        QTest::addColumn<QPoint>("place"); // in halves of the frame's width and height
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QSize>("change"); // of a drag by (40, 30)
        // The form's top left corner stays fixed, so grips that could only move the top or left
        // edge do nothing and keep the plain arrow.
        QTest::newRow("top left") << int(FormSizeGrip::TopLeft) << QPoint(0, 0) << int(Qt::ArrowCursor) << QSize(0, 0);
        QTest::newRow("top") << int(FormSizeGrip::Top) << QPoint(1, 0) << int(Qt::ArrowCursor) << QSize(0, 0);
        // Only the right edge can move here, so of the drag by (40, 30) the width takes 40 and the
        // height nothing. The bottom left grip is the mirror case and takes only the 30.
        QTest::newRow("top right") << int(FormSizeGrip::TopRight) << QPoint(2, 0) << int(Qt::SizeHorCursor)
                                   << QSize(40, 0);
        QTest::newRow("right") << int(FormSizeGrip::Right) << QPoint(2, 1) << int(Qt::SizeHorCursor) << QSize(40, 0);
        QTest::newRow("bottom right") << int(FormSizeGrip::BottomRight) << QPoint(2, 2)
                                      << int(Qt::SizeFDiagCursor) << QSize(40, 30);
        QTest::newRow("bottom") << int(FormSizeGrip::Bottom) << QPoint(1, 2) << int(Qt::SizeVerCursor) << QSize(0, 30);
        QTest::newRow("bottom left") << int(FormSizeGrip::BottomLeft) << QPoint(0, 2) << int(Qt::SizeVerCursor)
                                     << QSize(0, 30);
        QTest::newRow("left") << int(FormSizeGrip::Left) << QPoint(0, 1) << int(Qt::ArrowCursor) << QSize(0, 0);
    }

    void gripsResizeAsTheirPlaceAllows()
    {
        QFETCH(int, direction);
        QFETCH(QPoint, place);
        QFETCH(int, cursor);
        QFETCH(QSize, change);
        DialogDesignerManager &designer = manager();
        std::unique_ptr<DialogDesigner> page = shownPage(designer, templateForm("Dialog1"));
        QVERIFY(page);
        FormResizeFrame *frame = page->host()->resizeFrame();
        QWidget *mainContainer = page->formWindow()->mainContainer();
        // The frame is larger than the form by the decoration around it. The tests below convert
        // between the two sizes with this same difference.
        QCOMPARE(frame->size(), mainContainer->size() + frame->decorationSize());
        QCOMPARE(frame->grips().size(), 8);

        FormSizeGrip *grip = gripOf(frame, direction);
        QVERIFY(grip->isVisible());
        QCOMPARE(grip->state(), int(FormSizeGrip::Active));
        QCOMPARE(grip->size(), QSize(6, 6));
        QCOMPARE(int(grip->cursor().shape()), cursor);
        const QRect edges = frame->frame()->geometry();
        // The far edge uses the whole length and not twice the half, because the half is rounded
        // down: a length of 401 gives 200 for the middle and 401 for the end, where doubling would
        // give 400.
        auto along = [](int length, int halves) { return halves == 2 ? length : halves * (length / 2); };
        // A grip is 6 pixels wide and high, so taking off 3 centres it on its point of the frame.
        QCOMPARE(grip->pos(), QPoint(edges.x() + along(edges.width(), place.x()) - 3,
                                     edges.y() + along(edges.height(), place.y()) - 3));

        // Both spies have to exist before the drag, since the events are delivered while drag()
        // runs.
        QSignalSpy released(grip, &FormSizeGrip::mouseButtonReleased);
        QSignalSpy hostSize(page->host(), &FormHost::formWindowSizeChanged);
        const QSize before = frame->size();
        drag(grip, QPoint(40, 30));
        QCOMPARE(frame->size(), before + change);
        // isNull() is true only if width and height are both 0, so a change of (40, 0) still
        // counts as a resize.
        const bool changed = !change.isNull();
        QCOMPARE(released.count(), changed ? 1 : 0);
        QCOMPARE(hostSize.count(), changed ? 1 : 0);
        if (changed) {
            // The form follows at once, so the host tells its new size.
            QCOMPARE(mainContainer->size(), frame->size() - frame->decorationSize());
            // The host reports the size of the form, without the decoration that the frame adds.
            QCOMPARE(hostSize.at(0).at(0).toInt(), mainContainer->width());
            QCOMPARE(hostSize.at(0).at(1).toInt(), mainContainer->height());
            // The grips follow the frame.
            const QRect moved = frame->frame()->geometry();
            QCOMPARE(grip->pos(), QPoint(moved.x() + along(moved.width(), place.x()) - 3,
                                         moved.y() + along(moved.height(), place.y()) - 3));
        }
    }

    void limitsOfTheMainContainerBoundTheDrag()
    {
        DialogDesignerManager &designer = manager();
        std::unique_ptr<DialogDesigner> page = shownPage(designer, boundedForm());
        QVERIFY(page);
        FormResizeFrame *frame = page->host()->resizeFrame();
        const QSize decoration = frame->decorationSize();
        // The form's maximum is passed on to the frame with the decoration added, so that the form
        // inside can still reach its full 300 × 200.
        QCOMPARE(frame->maximumSize(), QSize(300, 200) + decoration);
        FormSizeGrip *corner = gripOf(frame, FormSizeGrip::BottomRight);

        // From 250 × 150 this drag asks for 650 × 550, and the frame must stop at the maximum.
        drag(corner, QPoint(400, 400));
        QCOMPARE(frame->size(), QSize(300, 200) + decoration);
        QCOMPARE(page->formWindow()->mainContainer()->size(), QSize(300, 200));
        // Starts from the maximum that the last drag reached and asks for a negative size, so only
        // the minimum can stop it.
        drag(corner, QPoint(-1000, -1000));
        // The form's minimum reaches the frame through the layouts around the form window.
        QCOMPARE(frame->size(), QSize(120, 80) + decoration);
        QCOMPARE(page->formWindow()->mainContainer()->size(), QSize(120, 80));

        // A drag back to where it started changes nothing and is not reported.
        QSignalSpy released(corner, &FormSizeGrip::mouseButtonReleased);
        // Press and release fall on the same point. The release is reported only when the size has
        // changed, so the count stays 0.
        drag(corner, QPoint(0, 0));
        QCOMPARE(released.count(), 0);

        // A form without limits leaves the frame unlimited.
        std::unique_ptr<QWidget> free(designer.createDialogEditor(templateForm("Free")));
        // QWIDGETSIZE_MAX is Qt's value for no maximum. Adding the decoration to it would turn it
        // into a real limit, so it has to come through unchanged.
        QCOMPARE(pageOf(free.get())->host()->resizeFrame()->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }

    void theShownDialogIsTheActiveForm()
    {
        DialogDesignerManager &designer = manager();
        std::unique_ptr<QWidget> first(designer.createDialogEditor(templateForm("First")));
        std::unique_ptr<QWidget> second(designer.createDialogEditor(templateForm("Second")));
        // Both pages share the manager's core, so the window manager taken from the first page
        // also knows the form of the second.
        QDesignerFormWindowManagerInterface *windows = coreOf(pageOf(first.get()))->formWindowManager();
        // The page created last is active without being asked for.
        QCOMPARE(windows->activeFormWindow(), pageOf(second.get())->formWindow());
        designer.activateEditor(first.get());
        QCOMPARE(windows->activeFormWindow(), pageOf(first.get())->formWindow());
        // A widget inside a page is accepted as well as the page itself; here the form host leads
        // to its page.
        designer.activateEditor(pageOf(second.get())->host());
        QCOMPARE(windows->activeFormWindow(), pageOf(second.get())->formWindow());
        QWidget other;
        // A widget that belongs to no page, and null, must leave the active form as it was.
        designer.activateEditor(&other);
        designer.activateEditor(nullptr);
        QCOMPARE(windows->activeFormWindow(), pageOf(second.get())->formWindow());
    }

    void toolBarHoldsTheFormActionsWithTheirIcons()
    {
        // The counter is shared by the whole process, so calls from earlier tests have to be
        // cleared before the manager is made.
        TestModePlugin::initializations = 0;
        DialogDesignerManager &designer = manager();
        // The modes are initialised as the manager is built, before there is a page or a tool bar,
        // and each of them once.
        QCOMPARE(TestModePlugin::initializations, 1);
        std::unique_ptr<QWidget> editor(designer.createDialogEditor(templateForm("Dialog1")));
        QDesignerFormWindowManagerInterface *windows = coreOf(pageOf(editor.get()))->formWindowManager();
        QToolBar bar;
        designer.fillToolBar(&bar);
        QCOMPARE(bar.iconSize(), QSize(16, 16));

        const QList<QAction *> actions = bar.actions();
        const QList<QAction *> first = {windows->actionCopy(), windows->actionPaste(), windows->actionCut(),
                                        windows->actionUndo(), windows->actionRedo()};
        const QList<QAction *> last = {windows->actionHorizontalLayout(), windows->actionVerticalLayout(),
                                       windows->actionSplitHorizontal(),  windows->actionSplitVertical(),
                                       windows->actionGridLayout(),       windows->actionFormLayout(),
                                       windows->actionBreakLayout(),      windows->actionAdjustSize()};
        QCOMPARE(actions.mid(0, 5), first);
        // The layout actions are counted from the end, because the number of modes before them
        // depends on the plugins of the machine.
        QCOMPARE(actions.mid(actions.size() - last.size()), last);
        QCOMPARE(actions.at(5)->text(), QStringLiteral("Edit Widgets"));
        QCOMPARE(picture(windows->actionUndo()->icon()), picture(QIcon(":/report/images/undo")));
        QCOMPARE(picture(windows->actionFormLayout()->icon()), picture(QIcon(":/images/images/editform.png")));

        // The modes between them: one exclusive group, each plugin's action once.
        const QList<QAction *> modes = actions.mid(5, actions.size() - 5 - last.size());
        QHash<QString, QAction *> byName;
        for (QAction *mode : modes) {
            QVERIFY(mode->isCheckable());
            QCOMPARE(mode->actionGroup(), modes.first()->actionGroup());
            byName.insert(mode->objectName(), mode);
        }
        // The hash keeps one entry for each name, so it would be smaller than the list if an
        // action had been added twice or two modes had the same name.
        QCOMPARE(byName.size(), modes.size());
        QVERIFY(modes.first()->actionGroup()->isExclusive());
        // The keys are the object names that the form editor gives its built-in modes. They are
        // matched exactly: the tab order name begins with one underscore, the other two with two.
        const QHash<QString, QString> icons = {{"__qt_edit_signals_slots_action", ":/images/images/signalslottool.png"},
                                               {"__qt_edit_buddies_action", ":/images/images/buddytool.png"},
                                               {"_qt_edit_tab_order_action", ":/images/images/tabordertool.png"}};
        for (auto it = icons.cbegin(); it != icons.cend(); ++it) {
            QVERIFY2(byName.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(picture(byName.value(it.key())->icon()), picture(QIcon(it.value())));
        }
        QVERIFY(byName.value("test_mode_action"));
        // A mode with an unknown name is still added to the bar, just without a picture.
        QVERIFY(byName.value("test_mode_action")->icon().isNull());

        // Choosing a mode leaves Edit Widgets; a form becoming active switches back to it.
        byName.value("_qt_edit_tab_order_action")->trigger();
        QVERIFY(!actions.at(5)->isChecked());
        // Creating a page makes its form active, and that is what switches the mode back here.
        std::unique_ptr<QWidget> other(designer.createDialogEditor(templateForm("Other")));
        QVERIFY(actions.at(5)->isChecked());
    }

    // The modes belong to the core that initialised them: the next manager gets its own.
    void aLaterManagerInitialisesTheModesAgain()
    {
        TestModePlugin::initializations = 0;
        manager();
        // The first manager has to be gone before the second is made. manager() alone would build
        // the new one while the old core still held its plugins.
        m_manager.reset();
        DialogDesignerManager &designer = manager();
        // One call for each manager. A count of 1 would mean that the second had been left without
        // this mode.
        QCOMPARE(TestModePlugin::initializations, 2);
        std::unique_ptr<QWidget> editor(designer.createDialogEditor(templateForm("Dialog1")));
        QToolBar bar;
        designer.fillToolBar(&bar);
        QDesignerFormEditorInterface *core = coreOf(pageOf(editor.get()));
        int modes = 0;
        for (QAction *action : bar.actions()) {
            // The actions that belong to a mode plugin are recognised by their parent. Copy,
            // paste, the layout actions and Edit Widgets have other parents and are passed over.
            if (auto *plugin = qobject_cast<QDesignerFormEditorPluginInterface *>(action->parent())) {
                QCOMPARE(plugin->core(), core);
                ++modes;
            }
        }
        // The four are signals and slots, buddies, tab order and the test mode. A machine may add
        // plugins of its own, so this is a lower bound.
        QVERIFY(modes >= 4);
    }

    // The form editor's own boxes reach the prompter: pasting into a form laid out as a whole
    // cannot place the pasted widget and says so.
    void theFormEditorsOwnBoxesReachThePrompter()
    {
        // Declared first so that it is destroyed last: it is there for as long as the page and its
        // form can ask something.
        vorn::TestPrompter prompter;
        DialogDesignerManager &designer = manager();
        std::unique_ptr<DialogDesigner> page = shownPage(designer, laidOutForm());
        QVERIFY(page);
        QDesignerFormWindowInterface *form = page->formWindow();
        form->clearSelection(false);
        // The paste goes into the selected container, so the dialog with the layout has to be the
        // selection.
        form->selectWidget(form->mainContainer(), true);
        QApplication::clipboard()->setText(copiedButton());
        coreOf(page.get())->formWindowManager()->actionPaste()->trigger();
        // Exactly one box: the message must neither be lost nor be shown a second time by the form
        // editor itself.
        QCOMPARE(prompter.prompts().size(), 1);
        const vorn::PromptRecord box = prompter.prompts().first();
        QCOMPARE(int(box.kind), int(vorn::PromptKind::Info));
        QCOMPARE(box.title, QStringLiteral("Paste error"));
        QVERIFY(box.text.startsWith(QStringLiteral("Cannot paste widgets.")));
        QVERIFY(box.text.contains(QStringLiteral("\n\nBreak the layout")));
        // The failed paste must leave the form as it was, with no trace of the button in the saved
        // text.
        QVERIFY(!designer.dialogContents(page.get()).contains("okButton"));
    }

    void boxesOfSeveralButtonsAskAndOthersTell_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        // An invalid QVariant stands for no answer, which differs from an answer with the value 0.
        QTest::addColumn<QVariant>("answer"); // queued for a question; none for a box that tells
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("result");
        QTest::newRow("warning") << int(QMessageBox::Warning) << int(QMessageBox::Ok) << QVariant()
                                 << int(vorn::PromptKind::Info) << int(QMessageBox::Ok);
        // A box without any button has nothing to choose, so it only tells, and Ok is returned as
        // if it had been pressed.
        QTest::newRow("no button") << int(QMessageBox::Information) << int(QMessageBox::NoButton) << QVariant()
                                   << int(vorn::PromptKind::Info) << int(QMessageBox::Ok);
        QTest::newRow("yes") << int(QMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No)
                             << QVariant(int(QMessageBox::Yes)) << int(vorn::PromptKind::Question)
                             << int(QMessageBox::Yes);
        // A question left without an answer must not agree to anything, so it comes back as No.
        QTest::newRow("unanswered yes/no") << int(QMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No)
                                           << QVariant() << int(vorn::PromptKind::Question) << int(QMessageBox::No);
        // Where there is a Cancel button it is the result of an unanswered question, and neither
        // Save nor Discard is chosen.
        QTest::newRow("unanswered with cancel")
            << int(QMessageBox::Warning) << int(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel)
            << QVariant() << int(vorn::PromptKind::Question) << int(QMessageBox::Cancel);
    }

    void boxesOfSeveralButtonsAskAndOthersTell()
    {
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(QVariant, answer);
        QFETCH(int, kind);
        QFETCH(int, result);
        vorn::TestPrompter prompter;
        if (answer.isValid())
            prompter.answerQuestion(answer.toInt());
        // The dialogs are used directly here; they need neither a manager nor a form.
        FormEditorDialogs dialogs;
        // The prompter warns about a question that has no answer queued. The expected message is
        // also a check, as QtTest fails the test if it doesn't appear.
        if (kind == int(vorn::PromptKind::Question) && !answer.isValid())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("TestPrompter: no answer.*"));
        const int pressed = dialogs.message(nullptr, QDesignerDialogGuiInterface::OtherMessage,
                                            QMessageBox::Icon(icon), QStringLiteral("Title"), QStringLiteral("Text"),
                                            QStringLiteral("More"), QMessageBox::StandardButtons(buttons));
        QCOMPARE(pressed, result);
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(int(prompter.prompts().first().kind), kind);
        // The text and the further information become one text with an empty line between them.
        QCOMPARE(prompter.prompts().first().text, QStringLiteral("Text\n\nMore"));

        // Paths are queued apart from the answers to questions. The name is only passed through,
        // so no such file has to exist.
        prompter.answerPath(QStringLiteral("/tmp/picture.png"));
        QCOMPARE(dialogs.getOpenImageFileName(nullptr, QStringLiteral("Choose")), QStringLiteral("/tmp/picture.png"));
    }

    // Forms that did not load or are gone give empty text, and nothing asks the operator.
    void unreadableAndGoneFormsGiveNothing()
    {
        vorn::TestPrompter prompter;
        DialogDesignerManager &designer = manager();
        // The form editor writes the failure to the debug output, twice.
        for (int i = 0; i < 2; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Designer: An error has occurred while reading the UI file.*"));
        // The page is still created for text that is no form. It has a form window, but one
        // without a main container, so its name is empty.
        std::unique_ptr<QWidget> broken(designer.createDialogEditor(QStringLiteral("no form here")));
        QCOMPARE(pageOf(broken.get())->dialogName(), QString());
        QVERIFY(!pageOf(broken.get())->formWindow()->mainContainer());
        QVERIFY(!designer.dialogContents(broken.get()).contains("<widget"));

        QWidget plain;
        // A widget that is no editor page gives empty text, and so does null.
        QVERIFY(designer.dialogContents(&plain).isEmpty());
        QVERIFY(designer.dialogContents(nullptr).isEmpty());

        std::unique_ptr<QWidget> kept(designer.createDialogEditor(templateForm("Kept")));
        std::unique_ptr<QWidget> gone(designer.createDialogEditor(templateForm("Gone")));
        // The form is destroyed behind the page's back, as the core may do. The page has to notice
        // this by itself.
        delete pageOf(gone.get())->formWindow();
        QVERIFY(!pageOf(gone.get())->formWindow());
        QVERIFY(designer.dialogContents(gone.get()).isEmpty());
        // There is nothing to check afterwards: the call only has to get by without a form.
        designer.activateEditor(gone.get());

        // A form marked dirty reports a change, and its page clears the mark again; pages whose
        // form is gone, or that are gone themselves, are passed over.
        m_signals.clear();
        designer.setDirty(true);
        // The first entry comes from the broken page, whose name is empty, and the second from
        // Kept. Gone has no form any more and adds nothing.
        QCOMPARE(m_signals, QStringList({"changed ", "changed Kept"}));
        QVERIFY(!pageOf(kept.get())->formWindow()->isDirty());
        // This page is destroyed altogether, where Gone only lost its form. The manager must not
        // reach for either of them.
        broken.reset();
        m_signals.clear();
        designer.setDirty(true);
        // Clearing the mark is no change, so the one entry expected below comes from the call
        // before it.
        designer.setDirty(false);
        QCOMPARE(m_signals, QStringList{"changed Kept"});
        QVERIFY(prompter.prompts().isEmpty());

        // Pages outlive the manager in the design widget's tabs; their forms go with it.
        m_manager.reset();
        QVERIFY(!pageOf(kept.get())->formWindow());
        // Undo on a page that has lost its form must do nothing. The test passes if the call
        // simply returns.
        pageOf(kept.get())->undo();
    }
};

// Starts the tests with a QApplication, which the form editor's widgets and the clipboard need.
QTEST_MAIN(DialogDesignerTest)
#include "tst_dialogdesigner.moc"
