/*
 * Fills a panel with two trees, one of script functions under their categories and one of dialogs
 * with their controls and properties. setDesignWidget supplies the source of both and connects the
 * signals that clear or refill them; until it has run, the script context is null and the button
 * slots return early. The trees are never edited row by row but rebuilt from the script manager
 * and context. Adding a dialog leaves the refill to the dialogAdded signal, while deleting one
 * refills the tree directly.
 */
#include "scriptbrowser.h"

#include "reportdesignwidget.h"
#include "scriptenginecontext.h"
#include "scriptenginemanager.h"
#include "tabulondialogs.h"

#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMap>
#include <QMetaProperty>
#include <QSpacerItem>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Tabulon {

// Holds plain pointers to widgets that belong to their Qt parents, so destroying this struct
// deletes none of them. The object names given here are part of the behaviour, because the click
// slots are connected through them.
struct ScriptBrowser::Ui
{
    QVBoxLayout *verticalLayout;
    QTabWidget *tabWidget;
    QTreeWidget *twFunctions;
    QToolButton *tbAddDialog;
    QToolButton *tbRunDialog;
    QToolButton *tbDeleteDialog;
    QTreeWidget *twDialogs;

    explicit Ui(ScriptBrowser *form)
    {
        form->setObjectName(QStringLiteral("Tabulon__ScriptBrowser"));
        form->resize(400, 300);
        form->setWindowTitle(ScriptBrowser::tr("Form"));
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(1);
        verticalLayout->setContentsMargins(1, 1, 1, 2);
        tabWidget = new QTabWidget(form);
        tabWidget->setObjectName(QStringLiteral("tabWidget"));
        tabWidget->setTabPosition(QTabWidget::South);
        verticalLayout->addWidget(tabWidget);

        // Created without a parent; addTab below hands it to the tab widget, which then owns it.
        auto *functions = new QWidget;
        functions->setObjectName(QStringLiteral("tpFunctions"));
        auto *functionsLayout = tabLayout(functions, QStringLiteral("verticalLayout_2"));
        twFunctions = new QTreeWidget(functions);
        twFunctions->setObjectName(QStringLiteral("twFunctions"));
        twFunctions->setColumnCount(1);
        twFunctions->headerItem()->setText(0, QStringLiteral("1"));
        twFunctions->setHeaderHidden(true);
        functionsLayout->addWidget(twFunctions);
        tabWidget->addTab(functions, ScriptBrowser::tr("Functions"));

        auto *dialogs = new QWidget;
        dialogs->setObjectName(QStringLiteral("tpDialogs"));
        auto *dialogsLayout = tabLayout(dialogs, QStringLiteral("verticalLayout_3"));
        auto *buttons = new QHBoxLayout;
        buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
        buttons->setSpacing(2);
        // The name has to match the middle part of on_tbAddDialog_clicked, and the same holds for
        // the other two buttons and their slots.
        tbAddDialog = toolButton(dialogs, buttons, QStringLiteral("tbAddDialog"), QStringLiteral("dialog_add"),
                                 ScriptBrowser::tr("Add dialog"));
        tbRunDialog = toolButton(dialogs, buttons, QStringLiteral("tbRunDialog"), QStringLiteral("dialog_run"),
                                 ScriptBrowser::tr("Run dialog"));
        tbDeleteDialog =
            toolButton(dialogs, buttons, QStringLiteral("tbDeleteDialog"), QStringLiteral("dialog_delete"),
                       ScriptBrowser::tr("Delete dialog"));
        // The expanding spacer takes up the spare width and so keeps the buttons together at the
        // left.
        buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        dialogsLayout->addLayout(buttons);
        twDialogs = new QTreeWidget(dialogs);
        twDialogs->setObjectName(QStringLiteral("twDialogs"));
        twDialogs->setColumnCount(2);
        // The headings fit the control rows (class, object name) and the property rows (type,
        // property name). A dialog row fills column 0 alone, with its name.
        twDialogs->setHeaderLabels({ScriptBrowser::tr("Type"), ScriptBrowser::tr("Name")});
        twDialogs->header()->setMinimumSectionSize(100);
        twDialogs->header()->setDefaultSectionSize(131);
        dialogsLayout->addWidget(twDialogs);
        tabWidget->addTab(dialogs, ScriptBrowser::tr("Dialogs"));
        tabWidget->setCurrentIndex(0);
    }

    static QVBoxLayout *tabLayout(QWidget *tab, const QString &name)
    {
        auto *layout = new QVBoxLayout(tab);
        layout->setObjectName(name);
        layout->setSpacing(2);
        layout->setContentsMargins(2, 2, 2, 2);
        return layout;
    }

    static QToolButton *toolButton(QWidget *tab, QHBoxLayout *row, const QString &name, const QString &icon,
                                   const QString &toolTip)
    {
        auto *button = new QToolButton(tab);
        button->setObjectName(name);
        button->setText(QStringLiteral("..."));
        button->setIcon(QIcon(QStringLiteral(":/scriptbrowser/images/") + icon));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(toolTip);
        button->setAutoRaise(true);
        row->addWidget(button);
        return button;
    }
};

ScriptBrowser::ScriptBrowser(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui>(this))
{
    // Looks up child widgets by object name and connects on_<name>_<signal> slots to them, so the
    // widgets must exist by now; the initializer list has seen to that. Renaming a widget without
    // its slot still compiles but leaves the button dead.
    QMetaObject::connectSlotsByName(this);
    // Replaces the narrower margins that Ui has just set.
    ui->verticalLayout->setContentsMargins(4, 4, 4, 4);
}

// Defined here and not in the header because unique_ptr needs the complete Ui type to delete it.
ScriptBrowser::~ScriptBrowser() = default;

// The widget must not be null, since its signals are connected straight away. Only the functions
// are listed at this point; the dialogs follow when loadFinished reaches slotUpdate.
void ScriptBrowser::setDesignWidget(ReportDesignWidget *widget)
{
    designWidget = widget;
    connect(widget, &ReportDesignWidget::cleared, this, &ScriptBrowser::slotClear);
    connect(widget, &ReportDesignWidget::loadFinished, this, &ScriptBrowser::slotUpdate);
    if (ScriptEngineContext *context = scriptContext())
        connect(context, &ScriptEngineContext::dialogAdded, this, &ScriptBrowser::slotDialogAdded);
    fillFunctionsTree();
}

// Asked for anew on each use and not cached, so callers get whatever context the design widget has
// at that moment, or null.
ScriptEngineContext *ScriptBrowser::scriptContext() const
{
    return designWidget ? designWidget->scriptContext() : nullptr;
}

void ScriptBrowser::fillFunctionsTree()
{
    // Clearing comes before the manager check, so a missing manager leaves an empty tree and not a
    // stale one.
    ui->twFunctions->clear();
    ScriptEngineManager *manager = designWidget ? designWidget->scriptManager() : nullptr;
    if (!manager)
        return;
    // The function table has no order of its own: list by category, then by name.
    QVector<QPair<QString, QString>> functions;
    for (const ScriptFunctionRecord &record : manager->functions())
        functions.append({record.category.isEmpty() ? tr("NO CATEGORY") : record.category, record.name});
    // Pairs compare by first and then by second: (Math, b), (Date, z), (Math, a) becomes (Date,
    // z), (Math, a), (Math, b). Rows are appended in this order, which is what orders the tree.
    std::sort(functions.begin(), functions.end());
    QMap<QString, QTreeWidgetItem *> categories;
    for (const auto &function : functions) {
        // The reference points into the map, where a new key starts with a null pointer. Assigning
        // through it stores the category row, so the next function of that category finds it and
        // adds no second folder.
        QTreeWidgetItem *&category = categories[function.first];
        if (!category) {
            category = new QTreeWidgetItem(ui->twFunctions, QStringList(function.first));
            category->setIcon(0, QIcon(QStringLiteral(":/report/images/folder")));
        }
        auto *row = new QTreeWidgetItem(category, QStringList(function.second));
        row->setIcon(0, QIcon(QStringLiteral(":/report/images/function")));
    }
}

void ScriptBrowser::fillDialogsTree()
{
    ui->twDialogs->clear();
    ScriptEngineContext *context = scriptContext();
    if (!context)
        return;
    for (const DialogDescriber::Ptr &describer : context->dialogDescribers()) {
        auto *dialogRow = new QTreeWidgetItem(ui->twDialogs, QStringList(describer->name()));
        dialogRow->setIcon(0, QIcon(QStringLiteral(":/scriptbrowser/images/dialog")));
        // The form is built just to be read and is destroyed at the end of this pass; the rows
        // keep copies of its strings and no pointers to its controls.
        const std::unique_ptr<QWidget> form = loadDialogForm(describer->description());
        auto *dialog = qobject_cast<QDialog *>(form.get());
        // A description that yields no QDialog keeps its dialog row, without children, so it can
        // still be selected and deleted.
        if (!dialog)
            continue;
        // These are the direct children only: a named layout is listed, but a button inside a
        // group box is not.
        for (QObject *control : dialog->children()) {
            if (control->objectName().isEmpty())
                continue;
            auto *controlRow = new QTreeWidgetItem(
                dialogRow, {QString::fromLatin1(control->metaObject()->className()), control->objectName()});
            controlRow->setIcon(0, QIcon(QStringLiteral(":/scriptbrowser/images/item")));
            const QMetaObject *meta = control->metaObject();
            // Counting from 0 takes in the inherited properties too, beginning with objectName
            // from QObject.
            for (int i = 0; i < meta->propertyCount(); ++i)
                new QTreeWidgetItem(controlRow, {QString::fromLatin1(meta->property(i).typeName()),
                                                 QString::fromLatin1(meta->property(i).name())});
        }
    }
}

void ScriptBrowser::slotClear()
{
    ui->twDialogs->clear();
    ui->twFunctions->clear();
}

void ScriptBrowser::slotUpdate()
{
    fillDialogsTree();
    fillFunctionsTree();
}

// The name is not needed because the whole tree is rebuilt.
void ScriptBrowser::slotDialogAdded(const QString &) { fillDialogsTree(); }

void ScriptBrowser::on_tbAddDialog_clicked()
{
    const QStringList fileNames = Dialogs::getOpenFileNames(this, QString());
    if (fileNames.isEmpty() || !scriptContext())
        return;
    // Files are handled one after another, so the name check for a later file runs after the
    // earlier ones have been added.
    for (const QString &fileName : fileNames)
        addDialogFile(fileName);
}

// Checks the file by building its form, then stores the raw bytes and not the form. The dialog is
// registered under the object name of its root widget, whatever the file is called. A file that
// cannot be opened is passed over without a message.
void ScriptBrowser::addDialogFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    QString refused;
    const std::unique_ptr<QWidget> form = loadDialogForm(content, &refused);
    auto *dialog = qobject_cast<QDialog *>(form.get());
    // Tested first so that the specific reason is shown in place of the general format message
    // when there is no form either.
    if (!refused.isEmpty()) {
        Dialogs::critical(this, tr("Error"), refused);
    } else if (!form) {
        Dialogs::critical(this, tr("Error"), tr("wrong file format"));
    } else if (!dialog) {
        Dialogs::critical(this, tr("Error"), tr("ui file must cointain QDialog instead QWidget or QMainWindow"));
    } else if (scriptContext()->hasDialog(dialog->objectName())) {
        Dialogs::critical(this, tr("Error"), tr("Dialog with name: %1 already exists").arg(dialog->objectName()));
    } else {
        scriptContext()->addDialog(dialog->objectName(), content);
    }
}

QString ScriptBrowser::currentDialogName() const
{
    const QTreeWidgetItem *row = ui->twDialogs->currentItem();
    // A dialog row is known by having no parent row. Column 0 of the rows below holds a class or
    // type name, which must not be taken for a dialog name.
    return row && !row->parent() ? row->text(0) : QString();
}

void ScriptBrowser::on_tbRunDialog_clicked()
{
    const QString name = currentDialogName();
    if (!name.isEmpty() && scriptContext())
        scriptContext()->buildDialogByName(name);
}

void ScriptBrowser::on_tbDeleteDialog_clicked()
{
    const QString name = currentDialogName();
    if (name.isEmpty() || !scriptContext())
        return;
    scriptContext()->deleteDialog(name);
    // No signal for deletion is connected in this class, so the tree has to be refilled here.
    fillDialogsTree();
}

} // namespace Tabulon
