/*
 * Manages archive templates: a tree on the left, the chosen template's columns on the right, and
 * changes made through a context menu filled anew for each right-click. getAllTemlateDatas is the
 * hub: it reads the template list and rebuilds the tree, and successful template changes come back
 * to it. Tree nodes point straight at elements of templates, so the list and the model must be
 * replaced together, the model being deleted first. A click passes the hidden id column to
 * showTemplateColumns; ColumnListEditor then does the column work, including that of the column
 * buttons.
 */
#include "archivetempdialog.h"

#include "cataloguesupport.h"
#include "columnlisteditor.h"
#include "templateoptdialog.h"
#include "templatetreemodel.h"
#include "uihelper.h"

#include <QCursor>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

using CatalogueSupport::toastFailure;

namespace {

// The line has no parent yet; the layout it is added to gives it one, and with it an owner.
QFrame *verticalLine(const char *objectName)
{
    auto *line = new QFrame;
    line->setObjectName(QString::fromLatin1(objectName));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The row of template buttons the form carries; none of them has an action yet.
QFrame *buildTemplateButtons()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("frame_template_set"));
    frame->setMaximumHeight(38);
    auto *row = new QHBoxLayout(frame);
    // Only the top and bottom margins are fixed at 2; left and right keep the values the layout
    // starts with.
    row->setContentsMargins(row->contentsMargins().left(), 2, row->contentsMargins().right(), 2);
    using CatalogueSupport::addButton;
    addButton(row, "btn_temp_add_2", QStringLiteral("新增"));
    addButton(row, "btn_temp_edit_2", QStringLiteral("修改"));
    addButton(row, "btn_temp_del_2", QStringLiteral("删除"));
    row->addWidget(verticalLine("line_3"));
    addButton(row, "btn_file_number", QStringLiteral("档号规则"))->hide();
    addButton(row, "btn_serial_number", QStringLiteral("流水规则"))->hide();
    QFrame *ruleLine = verticalLine("line_rule");
    // Hidden together with the two rule buttons before it, otherwise two separators would stand
    // side by side.
    ruleLine->hide();
    row->addWidget(ruleLine);
    addButton(row, "btn_import", QStringLiteral("导入"));
    addButton(row, "btn_export", QStringLiteral("导出"));
    row->addWidget(verticalLine("line_6"));
    addButton(row, "btn_report_manage", QStringLiteral("报表管理"))->hide();
    addButton(row, "btn_releated", QStringLiteral("关联设置"))->hide();
    row->addStretch();
    return frame;
}

} // namespace

ArchiveTempDialog::ArchiveTempDialog(QWidget *parent)
    : QDialog(parent)
{
    // Has to come first, since the steps below use the tree view, the column editor and the menu
    // it creates.
    buildForm();
    setWindowTitle(QStringLiteral("档案模板管理"));
    CatalogueSupport::setPageFlags(this, parent, Qt::WindowMinMaxButtonsHint);

    getAllTemlateDatas();
    tv_template_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tv_template_list, &QWidget::customContextMenuRequested, this,
            &ArchiveTempDialog::do_tv_tree_menu_requested);
    // Connected to the view and not to its selection model, which setModel replaces at each
    // reload; this connection therefore outlives reloads.
    connect(tv_template_list, &QAbstractItemView::clicked, this, &ArchiveTempDialog::onTemplateClicked);
    if (m_treeModel->rowCount() > 0) {
        // Setting the current index does not emit clicked, so the handler is called by hand to
        // fill the column pane for the first template.
        const QModelIndex first = m_treeModel->index(0, 0);
        tv_template_list->setCurrentIndex(first);
        onTemplateClicked(first);
    }
    // Binds the on_<object name>_<signal> slots to child widgets by name, so it can only run once
    // the form is built.
    QMetaObject::connectSlotsByName(this);
}

ArchiveTempDialog::~ArchiveTempDialog()
{
    // The tree's nodes point into the template list: the model goes first.
    delete m_treeModel;
}

void ArchiveTempDialog::buildForm()
{
    resize(1095, 737);
    QFrame *templateButtons = buildTemplateButtons();
    tv_template_list = new QTreeView;
    tv_template_list->setObjectName(QStringLiteral("tv_template_list"));
    tv_template_list->setMaximumWidth(380);
    QWidget *columnPane = ColumnListEditor::buildColumnPane();
    // The string must match the object name of the pane's table; otherwise findChild returns null,
    // and that null goes on into ColumnListEditor.
    tb_columns_list = columnPane->findChild<QTableView *>(QStringLiteral("tb_columns_list"));
    m_columns = new ColumnListEditor(0, tb_columns_list, this);

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setHandleWidth(0);
    splitter->addWidget(tv_template_list);
    splitter->addWidget(columnPane);
    // Stretch is shared 3 to 7 until the tree reaches its maximum of 380 px; beyond that the
    // column pane takes the extra width.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 7);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(templateButtons);
    layout->addWidget(splitter);
    templateButtons->hide();

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("templateTreeMenu"));
}

// The result points into templates and holds only until the next reload replaces that list. An
// unknown id gives null, which callers have to check.
const stArchiveTemplateInfo *ArchiveTempDialog::findTemplate(int id) const
{
    for (const stArchiveTemplateInfo &templ : templates) {
        if (templ.id == id)
            return &templ;
    }
    return nullptr;
}

void ArchiveTempDialog::emptyMenu()
{
    // An entry may be the one being triggered right now: it goes once its signal has returned.
    for (QAction *action : m_menu->actions()) {
        // actions() returns a list of its own, so removing entries does not disturb the loop.
        m_menu->removeAction(action);
        action->deleteLater();
    }
}

void ArchiveTempDialog::getAllTemlateDatas()
{
    emptyMenu();
    // The assignment to templates further down frees the records the old nodes point at, so the
    // old model has to be gone by then.
    delete m_treeModel;
    m_treeModel = nullptr;

    tv_template_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    tv_template_list->setSelectionMode(QAbstractItemView::SingleSelection);
    tv_template_list->setFocusPolicy(Qt::NoFocus);
    tv_template_list->header()->setStretchLastSection(true);
    tv_template_list->setContextMenuPolicy(Qt::CustomContextMenu);

    templates = TemplateMapper::instance()->getTemplateInfoList();
    qDebug() << "getAllTemlateDatas: " << templates.size();
    m_treeModel = new TemplateTreeModel({QStringLiteral("档案库模板"), QStringLiteral("归档类型"), QStringLiteral("ID")},
                                        tv_template_list);
    TreeItem *root = m_treeModel->rootItem();
    // Takes the record by reference because the node stores its address; a copy would leave the
    // payload dangling. For the same reason nothing may add to, remove from or detach the list
    // while the model lives.
    const auto appendNode = [](TreeItem *parent, stArchiveTemplateInfo &templ) {
        auto *node = new TreeItem(parent);
        node->kind = templ.type;
        node->payload = &templ;
        parent->appendChild(node);
        return node;
    };
    // Ids of the type 1 templates already placed under a type 0 one; the second pass uses them to
    // find the rest.
    QSet<int> linked;
    for (stArchiveTemplateInfo &templ : templates) {
        qDebug() << "data:" << templ.id << templ.name << templ.type;
        if (templ.type == 1)
            continue;
        TreeItem *node = appendNode(root, templ);
        if (templ.type != 0 || templ.linkTableId <= 0)
            continue;
        // The link is kept on the type 0 record: if template 1 has linkTableId 5 and template 5 is
        // of type 1, 5 becomes a child of 1. A template that two others link to appears under
        // both. An id that matches no type 1 record adds no child.
        for (stArchiveTemplateInfo &inVolume : templates) {
            if (inVolume.id == templ.linkTableId && inVolume.type == 1) {
                appendNode(node, inVolume);
                linked.insert(inVolume.id);
                break;
            }
        }
    }
    // Type 1 templates nobody links to would otherwise be missing from the tree; they follow at
    // the top level, after the others.
    for (stArchiveTemplateInfo &templ : templates) {
        if (templ.type == 1 && !linked.contains(templ.id))
            appendNode(root, templ);
    }

    tv_template_list->setModel(m_treeModel);
    tv_template_list->expandAll();
    QHeaderView *header = tv_template_list->header();
    header->setHighlightSections(false);
    header->setDefaultSectionSize(80);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Widths and hidden state belong to header sections, which come from the model, so they are
    // applied after setModel at each rebuild.
    tv_template_list->setColumnWidth(0, 230);
    tv_template_list->setColumnWidth(1, 100);
    // The id column is hidden but needed: the click and menu handlers read it through sibling(row,
    // 2), so its position must not change.
    tv_template_list->setColumnHidden(2, true);
}

void ArchiveTempDialog::onTemplateClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const int id = index.sibling(index.row(), 2).data().toInt();
    // Another click on the same template, in whichever cell of its row, does not reload the
    // columns.
    if (id == currentTemplateId)
        return;
    currentTemplateId = id;
    showTemplateColumns(id);
}

void ArchiveTempDialog::showTemplateColumns(int templateId)
{
    const stArchiveTemplateInfo *templ = findTemplate(templateId);
    // When the id is no longer in the list the pointer is null and the flag falls back to false.
    m_columns->showColumns(templateId, templ && templ->type == 1);
    tb_columns_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tb_columns_list, &QAbstractItemView::doubleClicked, this, &ArchiveTempDialog::do_tb_doubleClicked);
}

void ArchiveTempDialog::reloadColumns()
{
    m_columns->reloadColumns();
}

void ArchiveTempDialog::do_tv_tree_menu_requested(const QPoint &pos)
{
    qDebug() << "ArchiveTempDialog::do_tv_tree_menu_requested" << pos;
    // Old entries go first, so the popup offers only what fits the spot clicked. Outside the rows
    // that is just adding and refreshing.
    emptyMenu();
    const QModelIndex index = tv_template_list->indexAt(pos);
    if (index.isValid()) {
        const stArchiveTemplateInfo *templ = findTemplate(index.sibling(index.row(), 2).data().toInt());
        if (!templ)
            return;
        // The node is passed along with the record because one template can sit in several places
        // of the tree, and the record alone does not tell which was clicked.
        fillMenuForTemplate(*templ, static_cast<const TreeItem *>(index.internalPointer()));
    } else {
        connect(m_menu->addAction(QStringLiteral("新增")), &QAction::triggered, this, &ArchiveTempDialog::addTemplate);
        connect(m_menu->addAction(QStringLiteral("刷新")), &QAction::triggered, this,
                &ArchiveTempDialog::getAllTemlateDatas);
    }
    // Not exec(): the menu's entries run from the event loop, as they would from a click.
    m_menu->popup(QCursor::pos());
}

void ArchiveTempDialog::fillMenuForTemplate(const stArchiveTemplateInfo &templ, const TreeItem *node)
{
    const int id = templ.id;
    // Copied, since the entry is triggered later from the event loop, when a reload may have
    // replaced the list templ refers to. The lambdas capture the id by value for the same reason.
    const stArchiveTemplateInfo record = templ;
    connect(m_menu->addAction(QStringLiteral("新增")), &QAction::triggered, this, &ArchiveTempDialog::addTemplate);
    connect(m_menu->addAction(QStringLiteral("修改")), &QAction::triggered, this, [this, id] {
        qDebug() << "修改";
        runTemplateDialog(id, 1);
    });
    connect(m_menu->addAction(QStringLiteral("复制")), &QAction::triggered, this, [this, id] { runTemplateDialog(id, 2); });
    connect(m_menu->addAction(QStringLiteral("删除")), &QAction::triggered, this,
            [this, record] { deleteTemplate(record); });
    const TreeItem *parentNode = node->parentItem;
    // The root item is given no payload when the tree is built, so a parent with a payload is
    // itself a template.
    const bool underVolume = parentNode && parentNode->payload;
    if (templ.type == 1 && underVolume) {
        // Unlinking changes the parent's record, not the clicked one. Taking the id from the
        // parent node picks the right volume when several link to the same template.
        const int volumeId = static_cast<const stArchiveTemplateInfo *>(parentNode->payload)->id;
        connect(m_menu->addAction(QStringLiteral("取消关联")), &QAction::triggered, this,
                [this, volumeId] { unlinkVolumeTemplate(volumeId); });
    } else if (templ.type == 1) {
        connect(m_menu->addAction(QStringLiteral("关联案卷")), &QAction::triggered, this,
                [this, id] { linkVolumeTemplate(id); });
    }
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("刷新")), &QAction::triggered, this, [this] {
        qDebug() << "刷新";
        getAllTemlateDatas();
    });
}

// A cancelled dialog skips the reload, so the tree keeps its selection and expansion.
void ArchiveTempDialog::addTemplate()
{
    TemplateOptDialog dialog(nullptr);
    if (dialog.exec() == QDialog::Accepted)
        getAllTemlateDatas();
}

// The menu passes mode 1 for modifying the template and mode 2 for copying it.
void ArchiveTempDialog::runTemplateDialog(int templateId, int mode)
{
    TemplateOptDialog dialog(templateId, mode, nullptr);
    if (dialog.exec() == QDialog::Accepted)
        getAllTemlateDatas();
}

// templ refers to the copy held by the menu entry's lambda, not to an element of templates.
// emptyMenu deletes that entry with deleteLater, so the lambda is still alive while the reload
// runs inside it.
void ArchiveTempDialog::deleteTemplate(const stArchiveTemplateInfo &templ)
{
    if (UiHelper::showQuestionBox(QStringLiteral("删除模板"),
                                  QStringLiteral("是否确认删除：") + templ.name + QStringLiteral("?"))
        != QMessageBox::Ok)
        return;
    if (TemplateMapper::instance()->deleteTemplate(templ.id))
        getAllTemlateDatas();
    else
        toastFailure(QStringLiteral("删除失败"));
}

void ArchiveTempDialog::unlinkVolumeTemplate(int volumeId)
{
    // 0 means no link, as the tree build ignores a linkTableId that is not above 0. After the
    // reload the former child moves to the top level unless another template links to it.
    if (!TemplateMapper::instance()->updateLinkTableId(volumeId, 0)) {
        toastFailure(QStringLiteral("取消关联失败"));
        return;
    }
    qInfo() << "已取消关联：" << volumeId;
    getAllTemlateDatas();
}

void ArchiveTempDialog::linkVolumeTemplate(int inVolumeId)
{
    QMap<QString, QVariant> choices;
    for (const stArchiveTemplateInfo &templ : qAsConst(templates)) {
        if (templ.type == 0)
            choices.insert(templ.name, templ.id);
    }
    // The map shows names and carries ids, so the chosen value is the id of a type 0 template. An
    // invalid variant means nothing was chosen, and no link is written.
    const QVariant chosen = UiHelper::getComboData(QStringLiteral("关联案卷"), choices);
    if (!chosen.isValid())
        return;
    // The volume's id comes first, the in-volume template's second: choosing volume 3 for template
    // 8 stores 8 in record 3. A volume has a single link field, so a new link takes the place of
    // the former one.
    if (!TemplateMapper::instance()->updateLinkTableId(chosen.toInt(), inVolumeId)) {
        toastFailure(QStringLiteral("关联失败"));
        return;
    }
    qInfo() << "已关联：" << chosen.toInt() << inVolumeId;
    getAllTemlateDatas();
}

void ArchiveTempDialog::do_tb_doubleClicked(const QModelIndex &index)
{
    m_columns->toggleOrEdit(index);
}

// This slot and the four below are bound by name at run time; renaming one, or its button, breaks
// the connection without a compile error.
void ArchiveTempDialog::on_btn_col_add_clicked()
{
    m_columns->addColumn();
}

void ArchiveTempDialog::on_btn_col_edit_clicked()
{
    m_columns->editColumn();
}

void ArchiveTempDialog::on_btn_col_del_clicked()
{
    m_columns->deleteColumn();
}

void ArchiveTempDialog::on_btn_col_up_clicked()
{
    // true moves the column up, false moves it down.
    m_columns->moveColumn(true);
}

void ArchiveTempDialog::on_btn_col_down_clicked()
{
    m_columns->moveColumn(false);
}

// QDialog would close on Escape and press the default button on Return or the keypad's Enter.
// Accepting these keys here stops both, so a key that reaches the dialog from the table or tree
// cannot end it by accident.
void ArchiveTempDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
