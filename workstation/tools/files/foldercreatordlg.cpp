/*
 * Previews a series of numbered folder names and creates the folders on confirm. Edits to the
 * numbering controls or the end code run updatePreview, which hands the series to
 * FolderSeriesModel. The table and the confirm slot both read the names back from that model, so
 * the folders created are the ones it last held.
 */
#include "foldercreatordlg.h"

#include "settingshelper.h"
#include "uihelper.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

void FolderSeriesModel::setSeries(const NumberedNames::Series &series, qint64 end)
{
    beginResetModel();
    m_series = series;
    // Both ends count: start 5 and end 8 give 8 - 5 + 1 = 4 rows, with row 0 for code 5 and row 3
    // for code 8. An end below the start gives an empty model instead of a negative count.
    m_rows = end < series.start ? 0 : int(end - series.start + 1);
    endResetModel();
}

QString FolderSeriesModel::folderName(int row) const
{
    return m_series.name(m_series.start + row);
}

int FolderSeriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant FolderSeriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || role != Qt::DisplayRole)
        return QVariant();
    return folderName(index.row());
}

QVariant FolderSeriesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("文件夹名");
    return QAbstractListModel::headerData(section, orientation, role);
}

// The parameter shadows the member: inside the body rootPath would mean the moved-from argument,
// while the slots see the member.
FolderCreatorDlg::FolderCreatorDlg(QString rootPath, QWidget *parent)
    : QDialog(parent)
    , rootPath(std::move(rootPath))
    , m_numbering(this)
    , m_preview(new FolderSeriesModel(this))
{
    setObjectName(QStringLiteral("FolderCreatorDlg"));
    buildForm();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    tableView->setModel(m_preview);
    tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The first fill is a direct call because the signals are connected only below, so the values
    // set in buildForm start no preview.
    updatePreview();
    m_numbering.onChange(this, [this] { updatePreview(); });
    connect(spinBox_code_end, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { updatePreview(); });
    // Ties the on_..._clicked slots to child widgets by object name, so it has to come after
    // buildForm has made the buttons.
    QMetaObject::connectSlotsByName(this);
}

void FolderCreatorDlg::buildForm()
{
    setWindowTitle(QStringLiteral("批量创建文件夹"));
    resize(567, 505);
    m_numbering.codeStart->setToolTip(QStringLiteral("起始编码"));
    spinBox_code_end = new QSpinBox(this);
    spinBox_code_end->setObjectName(QStringLiteral("spinBox_code_end"));
    // The range comes before the value: a spin box starts with a maximum of 99, and setValue(100)
    // would be cut to that.
    spinBox_code_end->setRange(1, 100000);
    spinBox_code_end->setValue(100);
    spinBox_code_end->setToolTip(QStringLiteral("结束编码"));
    tableView = new QTableView(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    // Every row has the same height, so a long series is laid out without measuring each row.
    tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    checkbox_isrootpath = new QCheckBox(QStringLiteral("在默认根目录创建"), this);
    checkbox_isrootpath->setObjectName(QStringLiteral("checkbox_isrootpath"));
    btn_confirm = FileToolForms::stateButton(this, "btn_confirm", QStringLiteral("确认"), QStringLiteral("ok"));
    btn_cancel = FileToolForms::stateButton(this, "btn_cancel", QStringLiteral("取消"), QStringLiteral("cancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(FileToolForms::numberingGrid(this, m_numbering, spinBox_code_end));
    layout->addWidget(tableView);
    layout->addLayout(FileToolForms::buttonRow(btn_cancel, btn_confirm, checkbox_isrootpath));
}

void FolderCreatorDlg::updatePreview()
{
    const NumberedNames::Series series = m_numbering.series();
    if (spinBox_code_end->value() < series.start) {
        UiHelper::showQuestionBox(QStringLiteral("错误"), QStringLiteral("结束编码小于起始编码，请检查"));
        return;
    }
    m_preview->setSeries(series, spinBox_code_end->value());
}

void FolderCreatorDlg::on_btn_confirm_clicked()
{
    const QString parent = checkbox_isrootpath->isChecked()
        ? SettingsHelper::getSettingsValue(QStringLiteral("settings/rootpath")).toString()
        : rootPath;
    // Without a root the folders would land in the working directory.
    if (parent.isEmpty() || !QFileInfo(parent).isDir()) {
        UiHelper::showToast(QStringLiteral("请先选择文件夹"), QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
        return;
    }
    QDir dir(parent);
    // mkdir makes one level only and returns false for a folder that already exists, which keeps
    // its content while the loop goes on.
    for (int row = 0; row < m_preview->rowCount(); ++row)
        dir.mkdir(m_preview->folderName(row));
    accept();
}

void FolderCreatorDlg::on_btn_cancel_clicked()
{
    reject();
}
