#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>

struct stArchiveEntryInfo;
class QStackedWidget;
class QStandardItemModel;
class QTableView;

// "条目数据维护": the catalogue rows of one entry library, one read-only table per catalogue
// (volume and in-volume one above the other, or the one-document-one-item one), with field
// management, archive-number generation, clearing, import and export of the whole library.
// The entry library page embeds one; cataloguing mode opens one as a window of its own.
class EntryDataTableWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EntryDataTableWidget(QWidget *parent = nullptr);
    ~EntryDataTableWidget() override;

    // Shows the library with this key, reading every catalogue's rows afresh.
    void loadEntry(qint64 entryId);
    qint64 entryId() const { return m_entryId; }

    // Writes every catalogue of the library into one workbook, one sheet per catalogue; whether
    // the file was written.
    static bool exportLibrary(qint64 entryId, const QString &path);

private slots:
    void on_btn_aj_field_clicked();
    void on_btn_jn_field_clicked();
    void on_btn_ywyj_field_clicked();
    void on_btn_aj_build_clicked();
    void on_btn_ywyj_build_clicked();
    void exportArchiveEntry();
    void on_btn_aj_import_clicked();
    void on_btn_ywyj_import_clicked();
    void on_btn_jn_import_clicked();
    void on_btn_aj_clear_clicked();
    void on_btn_jn_clear_clicked();
    void on_btn_ywyj_clear_clicked();

private:
    void buildForm();
    void fillTable(const stArchiveEntryInfo &catalogue, QTableView *view);
    QList<QVariantMap> readTableData(const QString &tableName, const QString &orderField);
    void openFieldManage(qint64 entryId, int type);
    void buildArchiveNumbers(int type);
    void importEntries(int type);
    void clearEntries(int type);

    qint64 m_entryId = 0;
    QStackedWidget *stackedWidget = nullptr;
    QTableView *tb_aj = nullptr;
    QTableView *tb_jn = nullptr;
    QTableView *tb_ywyj = nullptr;
    // One model per table, replaced on every fill.
    std::unique_ptr<QStandardItemModel> m_models[3];
};
