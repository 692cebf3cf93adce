/*
 * Lets the operator copy marked groups of files into numbered folders and reports what was left
 * out. The preview is built at the start and again whenever the numbering changes. Confirming asks
 * for a destination and copies from fileGroups and the current numbering; the table is for display
 * and is not read back.
 */
#include "filesplittool.h"

#include "filesplit.h"
#include "uihelper.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// At most this many names are listed in the report of files not copied.
constexpr int listedNames = 20;

// The count covers all names, the list only the first ones. With 25 names the text says 25, lists
// 20 and ends in an ellipsis line; with exactly 20 there is no ellipsis.
QString notCopiedText(const FileSplit::Report &report, const QString &base)
{
    QString text = QStringLiteral("分件未完成，保存路径为:%1\n%2个文件未复制（目标已存在、源文件缺失或文件夹未能创建）：")
                       .arg(base)
                       .arg(report.notCopied.size());
    for (int i = 0; i < report.notCopied.size() && i < listedNames; ++i)
        text += QLatin1Char('\n') + report.notCopied.at(i);
    if (report.notCopied.size() > listedNames)
        text += QStringLiteral("\n……");
    return text;
}

} // namespace

// The parameters share their names with members and are moved from in the initialiser list. Inside
// the body folderPath and fileGroups mean those spent parameters, so code added here must write
// this-> to reach the members.
FileSplitTool::FileSplitTool(QString folderPath, QList<QStringList> fileGroups, QWidget *parent)
    : QWidget(parent)
    , folderPath(std::move(folderPath))
    , fileGroups(std::move(fileGroups))
    , m_numbering(this)
    , m_preview(new QStandardItemModel(0, 2, this))
{
    setObjectName(QStringLiteral("FileSplitTool"));
    // Closing deletes the widget, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    buildForm();
    m_preview->setHorizontalHeaderLabels({QStringLiteral("分件目录"), QStringLiteral("文件区间")});
    tableView->setModel(m_preview);
    tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    updatePreview();
    m_numbering.onChange(this, [this] { updatePreview(); });
    QMetaObject::connectSlotsByName(this);
}

void FileSplitTool::buildForm()
{
    setWindowTitle(QStringLiteral("标记分件"));
    resize(429, 411);
    // The selector goes by the object name set in the constructor, which keeps the white
    // background from being applied to child widgets by this rule. Changing that name would drop
    // the style.
    setStyleSheet(QStringLiteral("QWidget#FileSplitTool{background-color: rgb(255, 255, 255);}"));
    tableView = new QTableView(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    checkBox_rename = new QCheckBox(QStringLiteral("分件后自动重命名（从1开始，命名长度等于原文命名长度）"), this);
    checkBox_rename->setObjectName(QStringLiteral("checkBox_rename"));
    checkBox_rename->setChecked(true);
    btn_confirm = FileToolForms::stateButton(this, "btn_confirm", QStringLiteral("确认"), QStringLiteral("ok"));
    btn_cancel = FileToolForms::stateButton(this, "btn_cancel", QStringLiteral("取消"), QStringLiteral("cancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(FileToolForms::numberingGrid(this, m_numbering));
    layout->addWidget(tableView);
    layout->addWidget(checkBox_rename);
    layout->addLayout(FileToolForms::buttonRow(btn_cancel, btn_confirm));
}

void FileSplitTool::updatePreview()
{
    // Only the rows are removed: QStandardItemModel::clear would also drop the header labels,
    // which are set just once.
    m_preview->removeRows(0, m_preview->rowCount());
    for (const FileSplit::PreviewRow &row : FileSplit::previewRows(fileGroups, m_numbering.series()))
        m_preview->appendRow({new QStandardItem(row.folderName), new QStandardItem(row.range)});
}

void FileSplitTool::on_btn_confirm_clicked()
{
    const QString base = UiHelper::getExistingDirectory(this, QStringLiteral("选择保存目录"));
    // Without a destination nothing is copied and the tool stays open with its settings.
    if (base.isEmpty())
        return;
    const FileSplit::Report report =
        FileSplit::copyGroups(folderPath, fileGroups, base, m_numbering.series(), checkBox_rename->isChecked());
    // Closing sets off the deletion of this widget, so the code after it uses only the local
    // report and base, not members.
    close();
    if (report.notCopied.isEmpty())
        UiHelper::showToast(QStringLiteral("分件完成,保存路径为:") + base, QStringLiteral("#0000FF"),
                            QStringLiteral("#FFFFFF"));
    else
        UiHelper::showInfoBox(QStringLiteral("提示"), notCopiedText(report, base));
}

void FileSplitTool::on_btn_cancel_clicked()
{
    close();
}
