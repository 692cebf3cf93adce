/*
 * Builds the form, runs the count behind a waiting dialog and turns its result into table rows,
 * which the export then writes to a workbook. The count's handler takes records and errors out of
 * the scanner, then fills the table and the two totals from them. The export reads the table model
 * and not the records, so the workbook holds the texts the table shows. The static flag cancelled
 * links the waiting dialog to the scan and is reset before each count.
 */
#include "pdftooldlg.h"

#include "backgroundtask.h"
#include "numberingcontrols.h"
#include "uihelper.h"
#include "waitingdlg.h"
#include "xlsxdocument.h"

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

std::atomic<bool> PdfToolDlg::cancelled{false};

namespace {

const QString exportTitle = QStringLiteral("导出结果");

QString mark(bool value)
{
    return value ? QStringLiteral("√") : QStringLiteral("×");
}

QLabel *countLabel(QWidget *form, const char *name)
{
    auto *label = new QLabel(QStringLiteral("0"), form);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    return label;
}

// Why an existing export file cannot be replaced; empty when it can (or there is none). The file is
// only opened, never changed: a failed export must not lose the workbook already there.
QString replaceError(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QString();
    QFile file(path);
    // ReadWrite asks for write access without emptying the file; WriteOnly alone would truncate
    // it, and the old workbook would be gone before the new one exists.
    if (file.open(QIODevice::ReadWrite))
        return QString();
    qDebug() << file.error() << file.errorString();
    return file.errorString();
}

} // namespace

PdfToolDlg::PdfToolDlg(QWidget *parent)
    : QDialog(parent)
    , m_model(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("PdfToolDlg"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    buildForm();
    m_model->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("是否可读"), QStringLiteral("是否双层"),
                                        QStringLiteral("页数"), QStringLiteral("pdf文件")});
    tableView->setModel(m_model);
    // Pairs children with slots by name, as btn_export with on_btn_export_clicked. It has to run
    // after buildForm, when the buttons exist and carry their object names; a name changed on one
    // side only leaves that button without effect.
    QMetaObject::connectSlotsByName(this);
}

void PdfToolDlg::buildForm()
{
    setWindowTitle(QStringLiteral("PDF页数统计"));
    resize(800, 600);
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    btn_load_folder = new QToolButton(this);
    btn_load_folder->setObjectName(QStringLiteral("btn_load_folder"));
    btn_load_folder->setText(QStringLiteral("..."));
    btn_statistics = FileToolForms::stateButton(this, "btn_statistics", QStringLiteral("统计"), QStringLiteral("ok"));
    btn_export = FileToolForms::stateButton(this, "btn_export", QStringLiteral("导出结果"), QStringLiteral("export"));
    tableView = new QTableView(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->horizontalHeader()->setStretchLastSection(true);
    checkBox_subfolder = new QCheckBox(QStringLiteral("递归子文件夹"), this);
    checkBox_subfolder->setObjectName(QStringLiteral("checkBox_subfolder"));
    checkBox_subfolder->setChecked(true);
    lb_filecount = countLabel(this, "lb_filecount");
    lb_pagecount = countLabel(this, "lb_pagecount");

    auto *label = new QLabel(QStringLiteral("pdf目录"), this);
    label->setObjectName(QStringLiteral("label"));
    auto *inner = new QHBoxLayout;
    inner->setSpacing(0);
    inner->addWidget(lineEdit);
    inner->addWidget(btn_load_folder);
    inner->addStretch();
    inner->addWidget(btn_statistics);
    inner->addSpacerItem(new QSpacerItem(10, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    inner->addWidget(btn_export);
    auto *top = new QHBoxLayout;
    top->setSpacing(15);
    top->addWidget(label);
    top->addLayout(inner, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(checkBox_subfolder);
    bottom->addStretch();
    auto *fileLabel = new QLabel(QStringLiteral("PDF文件数："), this);
    fileLabel->setObjectName(QStringLiteral("label_3"));
    auto *pageLabel = new QLabel(QStringLiteral("总页数："), this);
    pageLabel->setObjectName(QStringLiteral("label_2"));
    bottom->addWidget(fileLabel);
    bottom->addWidget(lb_filecount);
    bottom->addSpacing(20);
    bottom->addWidget(pageLabel);
    bottom->addWidget(lb_pagecount);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tableView);
    layout->addLayout(bottom);
}

void PdfToolDlg::on_btn_load_folder_clicked()
{
    const QString chosen = UiHelper::getExistingDirectory(this, QString());
    if (!chosen.isEmpty())
        lineEdit->setText(chosen);
}

void PdfToolDlg::on_btn_statistics_clicked()
{
    m_records.clear();
    m_errors.clear();
    // Removing the rows keeps the column headers set in the constructor; clear() on the model
    // would drop them as well.
    m_model->removeRows(0, m_model->rowCount());
    // The checkbox and the folder are read here, on the GUI thread, so that the job works on plain
    // values and touches no widget.
    m_recursive = checkBox_subfolder->isChecked();
    const QString folder = lineEdit->text();

    WaitingDlg dialog;
    BackgroundTask::cancelInto(dialog, cancelled);
    connect(this, &PdfToolDlg::processUpdata, &dialog, &WaitingDlg::processUpdate);
    // Cleared before the job starts, so a cancel pressed at once still counts.
    cancelled = false;
    PdfStatistics statistics(cancelled);
    QFutureWatcher<void> watcher;
    // The job holds references to the locals folder and statistics, and its records are read right
    // below, so this call must not return before the job has ended.
    BackgroundTask::execWhileRunning(dialog, watcher, [&] {
        // An empty path would make QDir stand for the current directory, and its PDFs would be
        // counted; with no folder entered the result stays empty instead.
        if (!folder.isEmpty())
            statistics.scan(folder, m_recursive);
    });
    m_records = statistics.records;
    m_errors = statistics.errors;

    fillTable();
    lb_filecount->setText(QString::number(m_records.size()));
    // The file count includes unreadable PDFs, the page total leaves them out: files of 4 and 6
    // pages and one that does not open show 3 files and 10 pages.
    lb_pagecount->setText(QString::number(statistics.totalPages()));
    if (!m_errors.isEmpty())
        UiHelper::showInfoBox(QStringLiteral("提示"), m_errors.join(QLatin1Char('\n')));
}

void PdfToolDlg::fillTable()
{
    // Only appends, so the caller has to empty the model first; otherwise the numbering would
    // start again at 1 below the old rows.
    for (int i = 0; i < m_records.size(); ++i) {
        const stPdfInfo &info = m_records.at(i);
        // The model takes ownership of the new items. An unreadable PDF shows its page count as
        // -1.
        m_model->appendRow({new QStandardItem(QString::number(i + 1)), new QStandardItem(mark(info.readable)),
                            new QStandardItem(mark(info.doubleLayer)), new QStandardItem(QString::number(info.pageCount)),
                            new QStandardItem(info.filePath)});
    }
}

bool PdfToolDlg::writeWorkbook(const QString &path) const
{
    Xlsx::Document book;
    book.addSheet(QStringLiteral("PDF页数统计"));
    book.setColumnWidth(1, 3, 10);
    book.setColumnWidth(4, 5, 80);
    const Xlsx::Format header = Xlsx::Format::reportHeader();
    for (int column = 0; column < m_model->columnCount(); ++column)
        book.write(1, column + 1, m_model->headerData(column, Qt::Horizontal).toString(), header);
    Xlsx::Format body;
    body.setHorizontalAlignment(Xlsx::Format::HorizontalAlignment::Left);
    body.setVerticalAlignment(Xlsx::Format::VerticalAlignment::Center);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        for (int column = 0; column < m_model->columnCount(); ++column) {
            const QString text = m_model->item(row, column)->text();
            bool isNumber = false;
            // Decides the cell type from the text: "12" becomes the number 12, while a mark or a
            // path does not parse and stays text. A value beyond the range of int also stays text.
            const int number = text.toInt(&isNumber, 10);
            // The model counts from 0 and the sheet from 1, with the headers in sheet row 1: model
            // row 0, column 4 goes to sheet row 2, column 5.
            book.write(row + 2, column + 1, isNumber ? QVariant(number) : QVariant(text), body);
        }
    }
    if (book.saveAs(path))
        return true;
    qWarning() << "PDF statistics export failed" << book.errorString();
    return false;
}

void PdfToolDlg::on_btn_export_clicked()
{
    if (m_model->rowCount() == 0) {
        UiHelper::showInfoBox(exportTitle, QStringLiteral("未检测到错误！"));
        return;
    }
    const QString path = UiHelper::getSaveFileName(this, QStringLiteral("导出文件"),
                                                   QDir::homePath() + QStringLiteral("/PDF页数统计结果.xlsx"),
                                                   QStringLiteral("*.xlsx"));
    if (path.isEmpty())
        return;
    // Tested before the workbook is built, so that a file which cannot be written, such as a
    // read-only one, is reported with the system's reason and not just as a failed export.
    const QString error = replaceError(path);
    if (!error.isEmpty()) {
        UiHelper::warning(this, exportTitle, error);
        return;
    }
    if (writeWorkbook(path))
        UiHelper::showInfoBox(exportTitle, QStringLiteral("导出成功！"));
    else
        UiHelper::warning(this, exportTitle, QStringLiteral("导出失败！"));
}
