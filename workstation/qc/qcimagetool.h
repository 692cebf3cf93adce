#pragma once

#include "imageqcrules.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class ImageQcModel;
class QAbstractItemModel;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListView;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QStandardItemModel;
class QTableView;

// The image quality check tool: loads a folder tree of page images, checks every image by the
// rules ticked in its settings on a pool task behind the waiting dialog, shows the measurements and
// verdicts, narrows them to the failed images and exports the table. Measuring and judging are
// ImageQcRules; the settings live in the form for the window's lifetime.
class QcImageTool : public QWidget
{
    Q_OBJECT

public:
    explicit QcImageTool(QWidget *parent = nullptr);
    ~QcImageTool() override;

    // The operations of one image, over the settings of the last run.
    std::unique_ptr<stImageQcInfo> measureImage(const QString &path) const;
    void judgeResult(stImageQcInfo &info) const;
    static QString paperSizeName(int width, int height, int xResolution, int yResolution,
                                 float tolerance);
    static float pixelsToMm(int pixels, int resolution);

    void collectImages(const QString &folder);
    void readRuleSettings();
    const stImageQcCfg &ruleSettings() const { return m_cfg; }
    // Writes what the model holds to a workbook of one sheet; false when it could not be saved.
    static bool exportTableToExcel(const QString &fileName, const QString &sheetName,
                                   const QAbstractItemModel *model, const QString &title);

signals:
    void processUpdata(QString text);

private slots:
    void on_btn_load_folder_clicked();
    void on_btn_start_qc_clicked();
    void on_btn_export_all_clicked();

private:
    void buildForm();
    QWidget *buildCentre();
    QWidget *buildSettings();
    QWidget *settingsPage(const QString &objectName, const QString &title, QWidget *body);
    void showResults();
    void runChecks();

    QString folderPath;
    QList<stImageQcInfo *> allResults;
    QList<stImageQcInfo *> failedResults;
    ImageQcModel *m_model = nullptr;
    QStringList imagePaths;
    QStandardItemModel *m_ruleList = nullptr;
    QList<QCheckBox *> m_paperBoxes;
    QList<QCheckBox *> m_dpiBoxes;
    QList<QCheckBox *> m_formatBoxes;
    QList<QCheckBox *> m_colourBoxes;
    stImageQcCfg m_cfg;
    // Owns the records of allResults; freed at the start of the next run.
    std::vector<std::unique_ptr<stImageQcInfo>> m_records;
    // Set by this window's cancel; cleared before its run task is queued.
    std::atomic<bool> m_cancelled{false};

    QTableView *m_table = nullptr;
    QCheckBox *m_showErr = nullptr;
    QLabel *m_startTime = nullptr;
    QLabel *m_endTime = nullptr;
    QLabel *m_allCount = nullptr;
    QLabel *m_errCount = nullptr;
    QListView *m_ruleView = nullptr;
    QStackedWidget *m_pages = nullptr;
    QSpinBox *m_memsizeMin = nullptr;
    QSpinBox *m_memsizeMax = nullptr;
    QDoubleSpinBox *m_paperThreshold = nullptr;
    QDoubleSpinBox *m_angle = nullptr;
};
