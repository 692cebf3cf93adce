/*
 * Shows tables of results as tabs and writes them to one workbook. addTablePage gives each table
 * its own view and model and files the view under its title, and exportPages later reads the cells
 * back from those models. The export button asks for a path, saves through exportPages and closes
 * the window on success.
 */
#include "qcresultdlg.h"

#include "cataloguesupport.h"
#include "commontablemodel.h"
#include "uihelper.h"
#include "xlsxdocument.h"

#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

QcResultDlg::QcResultDlg(QWidget *parent) : QDialog(parent)
{
    buildForm();
    // Needs the named buttons to be children of this dialog, which they are once buildForm has
    // added their layout.
    QMetaObject::connectSlotsByName(this);
}

void QcResultDlg::buildForm()
{
    setWindowTitle(QStringLiteral("质检结果"));
    resize(1050, 699);
    CatalogueSupport::removeContextHelp(this);

    auto *layout = new QHBoxLayout(this);
    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("widget"));
    container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *containerLayout = new QVBoxLayout(container);
    m_tabs = new QTabWidget(container);
    containerLayout->addWidget(m_tabs);
    layout->addWidget(container);

    auto *buttons = new QVBoxLayout;
    CatalogueSupport::addButton(buttons, "btn_export", QStringLiteral("导出"), QStringLiteral("ok"))->setFixedSize(75, 28);
    CatalogueSupport::addButton(buttons, "btn_close", QStringLiteral("关闭"), QStringLiteral("cancel"))->setFixedSize(75, 28);
    buttons->addStretch();
    layout->addLayout(buttons);
}

void QcResultDlg::addTablePage(const QString &title, const QStringList &headers, const QList<QVariantMap> &rows)
{
    // Rows are catalogue content: the log gets their number only.
    qDebug().noquote() << "QcResultDlg::addTablePage" << title << headers;
    qDebug() << "datas" << rows.size();
    auto *view = new QTableView(this);
    // The view is the model's parent, so the two are destroyed together.
    auto *model = new CommonTableModel(view);
    model->setHeaders(headers, {});
    model->setTableData(rows);
    view->setModel(model);
    m_tabs->addTab(view, title);
    m_pages.insert(title, view);
}

bool QcResultDlg::exportPages(const QString &path) const
{
    Xlsx::Document book;
    const Xlsx::Format header = Xlsx::Format::header(Qt::black, QColor(255, 192, 0));
    for (auto page = m_pages.cbegin(); page != m_pages.cend(); ++page) {
        // The tab title serves as the sheet name. If the sheet cannot be created, its page is left
        // out and the loop goes on with the next.
        if (!book.addSheet(page.key())) {
            qWarning().noquote() << QStringLiteral("创建sheet页失败") + page.key();
            continue;
        }
        const QAbstractItemModel *model = page.value()->model();
        const int columns = model->columnCount();
        for (int c = 1; c <= columns; ++c) {
            QString caption = model->headerData(c - 1, Qt::Horizontal).toString();
            if (caption.isEmpty())
                caption = QStringLiteral("列%1").arg(c);
            book.write(1, c, caption, header);
        }
        // Sheet cells count from 1 and row 1 holds the captions, so model row 0, column 0 lands in
        // row 2, column 1.
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 1; c <= columns; ++c)
                book.write(r + 2, c, model->data(model->index(r, c - 1)));
        if (columns > 0)
            book.setColumnWidth(1, columns, 30);
    }
    return book.saveAs(path);
}

void QcResultDlg::on_btn_export_clicked()
{
    QString path = UiHelper::getSaveFileName(this, QStringLiteral("保存"), QStringLiteral("/"),
                                             QStringLiteral("Excel (*.xlsx)"));
    if (QFileInfo(path).fileName().isEmpty())
        return;
    // "report" becomes "report.xlsx", while a name that already has a suffix, such as "report.v2",
    // is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    // A failed save leaves the window open with its tables, so the export can be tried again.
    if (!exportPages(path)) {
        CatalogueSupport::toastFailure(QStringLiteral("无法保存文件：%1").arg(path));
        return;
    }
    CatalogueSupport::toastSuccess(QStringLiteral("导出成功：Excel 文件已保存至：\n%1").arg(path));
    close();
}

void QcResultDlg::on_btn_close_clicked()
{
    close();
}
