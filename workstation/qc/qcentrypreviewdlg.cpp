/*
 * Loads a project's stored entries into an editable table and writes the rows back when the
 * operator saves. The constructor builds the widgets, then the model, then fills it with sorted
 * rows; edits stay in the model until the save slot turns each row into a map and hands it to the
 * store. The entryId column is hidden but stays in the model, because it identifies the row to
 * update.
 */
#include "qcentrypreviewdlg.h"

#include "cataloguesupport.h"
#include "commontablemodel.h"
#include "qcentries.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

QcEntryPreviewDlg::QcEntryPreviewDlg(const stQcProjectInfo &project, const QStringList &columns, QWidget *parent)
    : QDialog(parent), m_project(project), m_columns(columns)
{
    // The order matters: initTable needs the table view made here, and setTableData needs the
    // model made by initTable.
    buildForm();
    initTable();
    QList<QVariantMap> rows = m_store.getQcEntries(m_project.entryTable);
    QcEntries::sortByEntryId(rows);
    m_model->setTableData(rows);
}

QcEntryPreviewDlg::~QcEntryPreviewDlg() = default;

void QcEntryPreviewDlg::buildForm()
{
    setWindowTitle(QStringLiteral("条目预览"));
    resize(900, 560);
    setWindowFlags((windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
                   & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QHBoxLayout(this);
    tableView = new QTableView(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    layout->addWidget(tableView);
    auto *buttons = new QVBoxLayout;
    btn_save = CatalogueSupport::addButton(buttons, "btn_save", QStringLiteral("保存"), QStringLiteral("ok"));
    btn_close = CatalogueSupport::addButton(buttons, "btn_close", QStringLiteral("关闭"), QStringLiteral("cancel"));
    btn_save->setFixedSize(75, 28);
    btn_close->setFixedSize(75, 28);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Runs last because it searches the dialog's children by object name; the button layout must
    // already have joined the dialog's layout for the on_..._clicked slots to be found.
    QMetaObject::connectSlotsByName(this);
}

void QcEntryPreviewDlg::initTable()
{
    m_model = new CommonTableModel(tableView);
    m_model->setHeaders(m_columns, {});
    tableView->setModel(m_model);
    // indexOf gives -1 when the columns have no entryId, and then nothing is hidden. Hiding comes
    // after setModel, once the view has its columns.
    const int idColumn = m_columns.indexOf(QStringLiteral("entryId"));
    if (idColumn >= 0)
        tableView->setColumnHidden(idColumn, true);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->horizontalHeader()->setStretchLastSection(true);
    tableView->verticalHeader()->setDefaultSectionSize(22);
    tableView->setAlternatingRowColors(true);
}

QVariantMap QcEntryPreviewDlg::rowAt(int row) const
{
    QVariantMap values;
    for (int c = 0; c < m_model->columnCount() && c < m_columns.size(); ++c)
        values.insert(m_columns.at(c), m_model->data(m_model->index(row, c)));
    return values;
}

void QcEntryPreviewDlg::on_btn_save_clicked()
{
    int failed = 0;
    // A failed row does not stop the loop: if 3 of 100 fail, the other 97 are still saved, three
    // warnings are logged and one toast reports the failure.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QVariantMap values = rowAt(r);
        // A row whose id matches no stored row is not saved either.
        if (!m_store.updateQcEntryById(m_project, values)) {
            qWarning().noquote() << QStringLiteral("保存条目失败，entryId:") << values.value(QStringLiteral("entryId")).toString();
            ++failed;
        }
    }
    if (failed > 0)
        CatalogueSupport::toastFailure(QStringLiteral("部分条目保存失败"));
    else
        CatalogueSupport::toastSuccess(QStringLiteral("保存完成"));
}

void QcEntryPreviewDlg::on_btn_close_clicked()
{
    close();
}

void QcEntryPreviewDlg::showEvent(QShowEvent *event)
{
    // Only the first show maximises; a later one keeps the state the operator chose. The 900 x 560
    // from buildForm is the size to restore to.
    if (m_firstShow) {
        m_firstShow = false;
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    QDialog::showEvent(event);
}
