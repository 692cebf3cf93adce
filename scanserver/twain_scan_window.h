#pragma once

#include "scanacquisition.h"
#include "scanjob.h"
#include "scanrequest.h"

#include <QStringList>
#include <QWidget>

class LocalServer;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QThread;

// The scan server's only window and the owner of what it does: the request server and its
// thread, the scan jobs and the acquisitions. It lists the sources once and publishes its window
// id and the source names in winId.ini. In service mode it stays hidden and only serves requests.
class twain_scan_window : public QWidget
{
    Q_OBJECT
public:
    // boundSocket: the scan port as LocalServer::bindPort gave it, or -1 to bind it later.
    explicit twain_scan_window(QWidget *parent = nullptr, int boundSocket = -1);
    ~twain_scan_window() override;

    // The folder the jobs acquire into and the workstation reads previews from.
    static QString scanFolder();
    // The folder that keeps pages a job could not file, beside the program's other files.
    static QString unfiledFolder();

signals:
    void sigScanFinished(int opt, int status, int count);

public slots:
    void do_scan_opt(stScannerOpt opt);
    AcquisitionOutcome acquireFile(stScannerOpt *opt = nullptr);
    void acquireButton();
    void set_sour_list();

private:
    void setupUi();
    void retranslateUi();
    void loadSourceNames();
    void writeWindowInfo();
    void startServer(int boundSocket);
    AcquisitionSettings windowSettings() const;
    void finishJob(const stScannerOpt &opt, int status, int count);
    // Lists, orders and files what the acquisition left in the scan folder.
    ScanJobOutcome runJob(const stScannerOpt &opt, const QString &folder, const AcquisitionOutcome &acquisition);
    void showPreview(const QString &path);

    QLabel *lb_scanner = nullptr;
    QComboBox *combox_device = nullptr;
    QComboBox *combox_dev_type = nullptr;
    QComboBox *combox_scan_mode = nullptr;
    QComboBox *combox_img_color = nullptr;
    QComboBox *combox_img_dpi = nullptr;
    QComboBox *combox_paper_size = nullptr;
    QComboBox *combox_paper_dir = nullptr;
    QSpinBox *spinbox_brightness = nullptr;
    QSpinBox *spinbox_contrast = nullptr;
    QLabel *label_12 = nullptr;
    QComboBox *combox_file_compression = nullptr;
    QLabel *label_4 = nullptr;
    QSpinBox *spinbox_quality = nullptr;
    QLabel *label_5 = nullptr;
    QComboBox *combox_file_suffix = nullptr;
    QCheckBox *checkBox_showUi = nullptr;
    QCheckBox *checkBox_ignoreBlankPage = nullptr;
    QCheckBox *checkBox_constantScan = nullptr;
    QCheckBox *checkBox_feedcheck = nullptr;
    QPushButton *btn_scan = nullptr;

    QStringList m_sourceNames;
    // The server lives in m_thread and is deleted there when the thread finishes.
    LocalServer *m_server = nullptr;
    QThread *m_thread = nullptr;
    bool m_jobRunning = false;
    // Where the pages an earlier server left in the scan folder went at this start (empty: none).
    QString m_keptAtStart;
};
