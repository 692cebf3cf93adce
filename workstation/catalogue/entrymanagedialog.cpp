/*
 * Runs the window that lists the entry libraries and shows the data of the one clicked last. The
 * list is filled from EntryMapper with one item per library, whose entryIdRole carries the key
 * that clicks, renames and deletes work with. Create and rename go through a modal EntryOptDialog,
 * while a delete runs its SQL here in one transaction. Once one of them succeeds, loadEntryList()
 * builds a new model instead of patching the old one, so indexes taken before that no longer refer
 * to the shown list.
 */
#include "entrymanagedialog.h"

#include "cataloguesupport.h"
#include "entrydatatablewidget.h"
#include "entrymapper.h"
#include "entryoptdialog.h"
#include "querysupport.h"
#include "sqlitetool.h"
#include "uihelper.h"

#include <QCursor>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QVBoxLayout>

using CatalogueSupport::toastFailure;

EntryManageDialog::EntryManageDialog(QWidget *parent)
    : QDialog(parent)
{
    // The connections below need the list view, which buildForm() creates.
    buildForm();
    CatalogueSupport::setPageFlags(this, parent,
                                   Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    CatalogueSupport::removeContextHelp(this);
    connect(listView_entryName, &QWidget::customContextMenuRequested, this,
            &EntryManageDialog::do_listview_menu_requested);
    connect(listView_entryName, &QAbstractItemView::clicked, this, &EntryManageDialog::do_listview_clicked);
    connect(listView_entryName, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            runOptDialog(1, index.data(entryIdRole).toLongLong());
    });
    loadEntryList();
}

void EntryManageDialog::buildForm()
{
    resize(1043, 595);
    auto *frame = new QFrame;
    frame->setMaximumWidth(380);
    auto *caption = new QLabel(QStringLiteral("条目列表"));
    CatalogueSupport::setCaptionFont(caption);
    listView_entryName = new QListView;
    listView_entryName->setObjectName(QStringLiteral("listView_entryName"));
    listView_entryName->setMaximumWidth(380);
    listView_entryName->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView_entryName->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(caption);
    frameLayout->addWidget(listView_entryName);

    m_pane = new EntryDataTableWidget(nullptr);
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(frame);
    splitter->addWidget(m_pane);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(splitter);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("entryListMenu"));
}

void EntryManageDialog::loadEntryList()
{
    // Released through the event loop, so the old model outlives the setModel() call below and the
    // view is not left pointing at a deleted one.
    if (m_model)
        m_model->deleteLater();
    m_model = new QStandardItemModel(listView_entryName);
    const QMap<qint64, QString> libraries = EntryMapper::instance()->getAllEntryInfo();
    // QMap iterates in key order, so the libraries appear by ascending key and not by name.
    for (auto it = libraries.cbegin(); it != libraries.cend(); ++it) {
        auto *item = new QStandardItem(it.value());
        item->setData(it.key(), entryIdRole);
        m_model->appendRow(item);
    }
    listView_entryName->setModel(m_model);
}

void EntryManageDialog::do_listview_clicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const qint64 entryId = index.data(entryIdRole).toLongLong();
    // Clicking the library already on show does not load its data again.
    if (entryId == m_currentEntryId)
        return;
    m_currentEntryId = entryId;
    m_pane->loadEntry(entryId);
}

void EntryManageDialog::do_listview_menu_requested(const QPoint &pos)
{
    // clear() deletes the actions the menu owns, and their connections go with them, so entries do
    // not pile up from one request to the next.
    m_menu->clear();
    // The menu is shown without blocking, so the list may be rebuilt before an entry is chosen. A
    // persistent index turns invalid when its model goes, and deleteEntry() then returns at its
    // first check.
    const QPersistentModelIndex index = listView_entryName->indexAt(pos);
    connect(m_menu->addAction(QStringLiteral("新增")), &QAction::triggered, this, [this] { runOptDialog(0, -1); });
    if (index.isValid()) {
        const qint64 entryId = index.data(entryIdRole).toLongLong();
        connect(m_menu->addAction(QStringLiteral("重命名")), &QAction::triggered, this, [this, entryId] {
            qDebug() << "重命名条目：" << entryId;
            runOptDialog(1, entryId);
        });
        connect(m_menu->addAction(QStringLiteral("删除")), &QAction::triggered, this,
                [this, index] { deleteEntry(index); });
    }
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("刷新")), &QAction::triggered, this, &EntryManageDialog::loadEntryList);
    // Not exec(): the entries run from the event loop, as they would from a click.
    m_menu->popup(QCursor::pos());
}

void EntryManageDialog::runOptDialog(int mode, qint64 entryId)
{
    EntryOptDialog dialog(mode, entryId, nullptr);
    if (dialog.exec() == QDialog::Accepted)
        loadEntryList();
}

namespace {

// One statement of a delete; on failure the operator gets the message and the statement is logged.
bool runDeleteStep(QSqlQuery &query, const QString &sql, const QVariantList &values, const QString &message)
{
    if (execPrepared(query, sql, values))
        return true;
    qWarning().noquote() << sql << query.lastError().text();
    toastFailure(message);
    return false;
}

} // namespace

void EntryManageDialog::deleteEntry(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (UiHelper::showQuestionBox(QStringLiteral("删除条目"),
                                  QStringLiteral("是否确认删除条目：%1 ？").arg(index.data().toString()))
        != QMessageBox::Ok)
        return;
    // Read before anything is deleted: the loop needs the ids and table names, and the rows
    // holding them go in its first pass.
    const QList<stArchiveEntryInfo> catalogues =
        EntryMapper::instance()->getEntryInfoByEntryId(index.data(entryIdRole).toLongLong());
    if (catalogues.isEmpty())
        return;
    QSqlDatabase db = SqliteTool::getDatabase();
    // SQLite's DROP TABLE belongs to the transaction too, so a failure at the second catalogue
    // also brings back the first one's data table.
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return;
    QSqlQuery query(db);
    for (const stArchiveEntryInfo &catalogue : catalogues) {
        // The && chain stops at the first failed step. Ids are bound, but a table name cannot be a
        // bound value, so it is quoted into the statement. The last statement deletes by library
        // key and takes all catalogue rows on the first pass; for a volume library the second pass
        // matches none, which is no error.
        const bool removed =
            runDeleteStep(query, QStringLiteral("DELETE FROM t_archive_entry_column WHERE template_id = ?"),
                          {catalogue.id}, QStringLiteral("删除条目字段失败"))
            && runDeleteStep(query,
                             QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdentifier(catalogue.linkTableName)),
                             {}, QStringLiteral("删除数据表失败"))
            && runDeleteStep(query, QStringLiteral("DELETE FROM t_archive_entry WHERE entry_id = ?"),
                             {catalogue.entryId}, QStringLiteral("删除条目信息失败"));
        if (!removed)
            return; // the transaction rolls back
    }
    if (transaction.commit())
        loadEntryList();
}

void EntryManageDialog::keyPressEvent(QKeyEvent *event)
{
    // A key that takePageEscape() takes stops here; passed on, Escape would make QDialog reject
    // the dialog.
    if (!CatalogueSupport::takePageEscape(this, event))
        QDialog::keyPressEvent(event);
}
