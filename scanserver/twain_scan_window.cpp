/*
 * Builds the scan window, starts the request server on its own thread and runs one requested job
 * at a time. A request comes in through sigScanner to do_scan_opt on the window's thread, which
 * prepares the scan folder, acquires pages into it, has runJob file them and answers through
 * sigScanFinished. The jobs share one scan folder, and runJob takes what it finds there as the
 * current job's pages, so the preparation must come before the acquisition. Scan settings come
 * from the request in service mode and from the widgets otherwise.
 */
#include "twain_scan_window.h"

#include "filenaming.h"
#include "localserver.h"
#include "pagefile.h"
#include "programpaths.h"
#include "scanauth.h"
#include "scanjob.h"
#include "serverstate.h"
#include "usertempdirs.h"
#include "settingsfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpacerItem>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

namespace {

QComboBox *comboBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QSpinBox *spinBox(QWidget *parent, const char *name, int lo, int hi, int value)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(lo, hi);
    box->setValue(value);
    return box;
}

QCheckBox *checkBox(QWidget *parent, const char *name)
{
    auto *box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Clearing first keeps a repeated call from doubling the entries. The first of each pair is shown
// and the second is stored as item data, which windowSettings reads back for the scan options.
void fill(QComboBox *box, const QList<QPair<QString, QVariant>> &items, int current = 0)
{
    box->clear();
    for (const auto &item : items)
        box->addItem(item.first, item.second);
    box->setCurrentIndex(current);
}

} // namespace

// The order of the steps matters: left pages are recovered before the server can bring in a job,
// and the sources are loaded before the device list and winId.ini make use of them.
twain_scan_window::twain_scan_window(QWidget *parent, int boundSocket) : QWidget(parent)
{
    setupUi();
    // A signal that crosses threads is queued, and Qt can copy its stScannerOpt argument only when
    // the type is registered beforehand.
    qRegisterMetaType<stScannerOpt>("stScannerOpt");
    qDebug() << "tmpPath" << scanFolder();
    // A server killed while it filed pages left them in the scan folder: they are kept first.
    if (!scanFolder().isEmpty())
        m_keptAtStart = recoverLeftPages(scanFolder(), unfiledFolder());
    btn_scan->setVisible(!isIpcMode());
    loadSourceNames();
    set_sour_list();
    connect(btn_scan, &QPushButton::clicked, this, &twain_scan_window::acquireButton);
    startServer(boundSocket);
    writeWindowInfo();
    qDebug() << "扫描进程启动" << QThread::currentThreadId();
}

twain_scan_window::~twain_scan_window()
{
    // The server is deleted in its own thread as the thread finishes (see startServer).
    m_thread->quit();
    // The thread object may be deleted only after the thread has ended; destroying a QThread that
    // still runs aborts the program.
    m_thread->wait();
    delete m_thread;
}

// Callers take an empty result to mean that there is no usable temporary folder, and test for it
// before they use the path.
QString twain_scan_window::scanFolder()
{
    return vorn::userTempDir(QStringLiteral("vorn_img"));
}

QString twain_scan_window::unfiledFolder()
{
    return vorn::programDir() + QStringLiteral("/unfiled");
}

// Only creates and places the widgets; the lists stay empty until set_sour_list fills them.
// retranslateUi comes last because it sets texts on widgets that must already exist.
void twain_scan_window::setupUi()
{
    setWindowTitle(QStringLiteral("scanner-dtwain"));
    resize(486, 463);
    auto *outer = new QVBoxLayout(this);
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);

    lb_scanner = label(panel, "lb_scanner");
    lb_scanner->setStyleSheet(
        QStringLiteral("font-weight: 700; font-size: 12pt; font-family: \"Microsoft YaHei UI\";"));
    layout->addWidget(lb_scanner);
    combox_device = comboBox(panel, "combox_device");
    layout->addWidget(combox_device);

    auto *grid = new QGridLayout;
    combox_dev_type = comboBox(panel, "combox_dev_type");
    combox_scan_mode = comboBox(panel, "combox_scan_mode");
    combox_img_color = comboBox(panel, "combox_img_color");
    combox_img_dpi = comboBox(panel, "combox_img_dpi");
    combox_paper_size = comboBox(panel, "combox_paper_size");
    combox_paper_dir = comboBox(panel, "combox_paper_dir");
    // The ranges of the spin boxes equal the bounds that isSafeScanRequest sets for brightness,
    // contrast and scanQuality, so a change to one side needs the same change on the other.
    spinbox_brightness = spinBox(panel, "spinbox_brightness", -1000, 1000, 0);
    spinbox_contrast = spinBox(panel, "spinbox_contrast", -1000, 1000, 0);
    label_12 = label(panel, "label_12");
    combox_file_compression = comboBox(panel, "combox_file_compression");
    label_4 = label(panel, "label_4");
    spinbox_quality = spinBox(panel, "spinbox_quality", 0, 100, 100);
    label_5 = label(panel, "label_5");
    combox_file_suffix = comboBox(panel, "combox_file_suffix");
    // Each pair fills one grid row, left and right, so the order here is the order on screen.
    const QList<QPair<QWidget *, QWidget *>> rows = {
        {combox_dev_type, combox_scan_mode}, {combox_img_color, combox_img_dpi},
        {combox_paper_size, combox_paper_dir}, {spinbox_brightness, spinbox_contrast},
        {label_12, combox_file_compression}, {label_4, spinbox_quality}, {label_5, combox_file_suffix}};
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(rows.at(r).first, r, 0);
        grid->addWidget(rows.at(r).second, r, 1);
    }
    layout->addLayout(grid);

    checkBox_showUi = checkBox(panel, "checkBox_showUi");
    checkBox_ignoreBlankPage = checkBox(panel, "checkBox_ignoreBlankPage");
    checkBox_constantScan = checkBox(panel, "checkBox_constantScan");
    checkBox_feedcheck = checkBox(panel, "checkBox_feedcheck");
    for (QCheckBox *box : {checkBox_showUi, checkBox_ignoreBlankPage, checkBox_constantScan, checkBox_feedcheck})
        layout->addWidget(box);
    btn_scan = new QPushButton(panel);
    btn_scan->setObjectName(QStringLiteral("btn_scan"));
    btn_scan->setMinimumHeight(30);
    layout->addWidget(btn_scan);
    // The expanding spacer takes up the spare height and keeps the controls together at the top.
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    retranslateUi();
}

void twain_scan_window::retranslateUi()
{
    lb_scanner->setText(QStringLiteral("  扫描仪"));
    combox_device->setToolTip(QStringLiteral("扫描仪驱动"));
    combox_dev_type->setToolTip(QStringLiteral("进纸方式"));
    combox_scan_mode->setToolTip(QStringLiteral("单面/双面"));
    combox_paper_size->setToolTip(QStringLiteral("纸张大小"));
    combox_img_color->setToolTip(QStringLiteral("色彩"));
    combox_img_dpi->setToolTip(QStringLiteral("DPI"));
    combox_paper_dir->setToolTip(QStringLiteral("旋转角度"));
    spinbox_brightness->setToolTip(QStringLiteral("亮度(-1000 ~ 1000)"));
    spinbox_contrast->setToolTip(QStringLiteral("对比度(-1000 ~ 1000)"));
    label_12->setText(QStringLiteral("压缩格式："));
    label_4->setText(QStringLiteral("图像质量："));
    label_5->setText(QStringLiteral("图像格式："));
    checkBox_showUi->setText(QStringLiteral("显示扫描仪自带界面"));
    checkBox_ignoreBlankPage->setText(QStringLiteral("跳过空白页"));
    checkBox_constantScan->setText(QStringLiteral("自动连续扫描(平板)"));
    checkBox_feedcheck->setText(QStringLiteral("重张检测"));
    btn_scan->setText(QStringLiteral("扫描"));
}

void twain_scan_window::loadSourceNames()
{
    m_sourceNames = loadScanSourceNames();
}

// Refills the lists and puts each back to its default entry, so a call while the window is in use
// drops the operator's choices.
void twain_scan_window::set_sour_list()
{
    if (m_sourceNames.isEmpty()) {
        fill(combox_device, {{QStringLiteral("没有可用的扫描仪"), QVariant()}});
    } else {
        combox_device->clear();
        for (const QString &name : m_sourceNames)
            combox_device->addItem(name, name);
    }
    fill(combox_dev_type, {{QStringLiteral("平板"), false}, {QStringLiteral("高扫"), true}});
    fill(combox_scan_mode, {{QStringLiteral("单面扫描"), false}, {QStringLiteral("双面扫描"), true}});
    fill(combox_paper_size, {{QStringLiteral("自动"), 0}, {QStringLiteral("A5"), 5}, {QStringLiteral("A4"), 1},
                             {QStringLiteral("A3"), 11}, {QStringLiteral("A2"), 21}, {QStringLiteral("A1"), 20},
                             {QStringLiteral("B5"), 2}, {QStringLiteral("B4"), 6}, {QStringLiteral("B3"), 12}});
    // Colour stands first and is therefore the default, although its code is 2. The codes are item
    // data and not positions; together they cover the 0 to 2 that isSafeScanRequest accepts as
    // pixel_type.
    fill(combox_img_color, {{QStringLiteral("彩色"), 2}, {QStringLiteral("黑白"), 0}, {QStringLiteral("灰度图"), 1}});
    QList<QPair<QString, QVariant>> dpis;
    for (int dpi : {75, 100, 150})
        dpis.append({QString::number(dpi), dpi});
    for (int dpi = 200; dpi <= 1200; dpi += 100)
        dpis.append({QString::number(dpi), dpi});
    // Index 4 selects 300, as the list runs 75, 100, 150, 200, 300 and on to 1200. A new value
    // below 300 would shift this default.
    fill(combox_img_dpi, dpis, 4);
    // Here 360 is the code for automatic rotation and not a full turn; the upper bound for angle
    // in isSafeScanRequest lets it pass.
    fill(combox_paper_dir, {{QStringLiteral("0°"), 0}, {QStringLiteral("90°"), 90}, {QStringLiteral("180°"), 180},
                            {QStringLiteral("270°"), 270}, {QStringLiteral("自动"), 360}});
    fill(combox_file_suffix,
         {{QStringLiteral("JPG"), 200}, {QStringLiteral("TIF"), 600}, {QStringLiteral("TIF(LZW)"), 500},
          {QStringLiteral("TIF(JPEG)"), 803}, {QStringLiteral("TIF(Group3)"), 700},
          {QStringLiteral("TIF(Group4)"), 800}, {QStringLiteral("BMP"), 100}, {QStringLiteral("多页TIF"), 900},
          {QStringLiteral("多页TIF(LZW)"), 906}, {QStringLiteral("多页TIF(JPEG)"), 905},
          {QStringLiteral("多页TIF(Group3)"), 901}, {QStringLiteral("多页TIF(Group4)"), 902},
          {QStringLiteral("PDF"), 251}});
    fill(combox_file_compression, {{QStringLiteral("无压缩"), 0}, {QStringLiteral("JPEG压缩"), 6},
                                   {QStringLiteral("LZW压缩"), 7}, {QStringLiteral("PNG压缩"), 9},
                                   {QStringLiteral("ZIP压缩"), 13}});
}

// The server gets no parent, because Qt does not move an object that has one to another thread.
// The socket is handed over before the thread starts, since startLocalServer runs as soon as it
// does.
void twain_scan_window::startServer(int boundSocket)
{
    m_server = new LocalServer;
    m_server->setBoundSocket(boundSocket);
    m_thread = new QThread;
    m_server->moveToThread(m_thread);
    connect(m_thread, &QThread::started, m_server, &LocalServer::startLocalServer);
    connect(m_thread, &QThread::finished, m_server, &QObject::deleteLater);
    // The two objects live in different threads, so the default connection type queues these
    // signals: jobs run on the window's thread, and their results are handled on the server's.
    connect(m_server, &LocalServer::sigScanner, this, &twain_scan_window::do_scan_opt);
    connect(this, &twain_scan_window::sigScanFinished, m_server, &LocalServer::scanFinsihed);
    m_thread->start(QThread::InheritPriority);
}

void twain_scan_window::writeWindowInfo()
{
    // winId.ini is one of the program's own files: it lies with its settings and log.
    vorn::SettingsFile file(vorn::programDir() + QStringLiteral("/winId.ini"));
    QSettings &ini = file.settings();
    // With this codec, source names in Chinese stay readable in the file; by default QSettings
    // would write such characters as escape sequences.
    ini.setIniCodec("UTF-8");
    ini.beginGroup(QStringLiteral("sys"));
    // winId() creates the native window if there is none yet, so there is an id to publish even
    // while the window stays hidden.
    ini.setValue(QStringLiteral("winId"), QString::number(quint64(winId())));
    ini.setValue(QStringLiteral("scan_sources"), m_sourceNames.join(QLatin1Char('|')));
    // What the workstation tells the operator about this start: where the pages an ended server
    // left were kept, and a key this server cannot use (it then takes no request at all).
    QString keyError;
    // Called for its error text alone; the key it returns is not used here.
    scanAuthKey(&keyError);
    if (!keyError.isEmpty())
        qWarning() << "扫描密钥不可用:" << keyError;
    // Both values are written even when they are empty, which replaces what an earlier start left
    // under these names.
    ini.setValue(QStringLiteral("unfiled"), m_keptAtStart);
    ini.setValue(QStringLiteral("key_error"), keyError);
    ini.endGroup();
    file.commit();
}

// Reads the widgets as they stand at the moment of the call, so it belongs on the window's thread.
AcquisitionSettings twain_scan_window::windowSettings() const
{
    AcquisitionSettings s;
    s.source = combox_device->currentText();
    s.feeder = combox_dev_type->currentData().toBool();
    s.duplex = combox_scan_mode->currentData().toBool();
    s.dpi = combox_img_dpi->currentData().toInt();
    s.pixelType = combox_img_color->currentData().toInt();
    s.fileFormat = combox_file_suffix->currentData().toInt();
    s.rotation = combox_paper_dir->currentData().toInt();
    s.paperSize = combox_paper_size->currentData().toInt();
    s.jpegQuality = spinbox_quality->value();
    s.showUi = checkBox_showUi->isChecked();
    s.brightness = spinbox_brightness->value();
    s.contrast = spinbox_contrast->value();
    s.discardBlank = checkBox_ignoreBlankPage->isChecked();
    s.doubleFeed = checkBox_feedcheck->isChecked();
    return s;
}

AcquisitionOutcome twain_scan_window::acquireFile(stScannerOpt *opt)
{
    qDebug() << "twain_scan_window::acquireFile" << isIpcMode() << (opt == nullptr);
    qDebug() << "start acquireFile:"
             << QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"));
    // The request's scan parameters count only in service mode. Otherwise a request is scanned
    // with the settings shown in the window, as is a button scan, which passes no request.
    const AcquisitionSettings settings =
        isIpcMode() && opt ? acquisitionSettingsFromRequest(*opt) : windowSettings();
    const QString folder = scanFolder();
    if (folder.isEmpty()) {
        qWarning() << "临时目录不可用";
        return AcquisitionOutcome();
    }
    return acquireToFolder(settings, folder, unfiledFolder());
}

// A button scan stops at the acquisition: it does not go through runJob, sends no reply and drops
// the outcome.
void twain_scan_window::acquireButton()
{
    acquireFile(nullptr);
}

// A job that gets past the waiting check in do_scan_opt calls this once, whether it fails early or
// runs to its end, so the server gets one result for each.
void twain_scan_window::finishJob(const stScannerOpt &opt, int status, int count)
{
    emit sigScanFinished(opt.scanner_opt, status, count);
}

void twain_scan_window::do_scan_opt(stScannerOpt opt)
{
    // This slot runs on the window's thread, so it can meet a running job only when that job lets
    // events through. A second job started at that point would mix its pages with the first one's
    // in the shared folder.
    if (m_jobRunning) {
        // A job queued while another runs waits for it to end.
        QMetaObject::invokeMethod(this, [this, opt]() { do_scan_opt(opt); }, Qt::QueuedConnection);
        return;
    }
    // Puts the flag back on each return below, so that a job that fails early does not leave later
    // ones waiting forever.
    const QScopedValueRollback<bool> running(m_jobRunning, true);
    // Sets the page count back to 0, so progress for this job does not start from the pages of the
    // last one.
    beginJobActivity();
    qDebug() << "do_scan_opt" << opt.scanner_opt << opt.scanner_path << QThread::currentThreadId();
    const QString folder = scanFolder();
    // A folder that cannot be prepared ends the job before the scanner is used; otherwise pages
    // left in it could be filed under this request.
    if (folder.isEmpty() || !prepareScanFolder(folder, unfiledFolder())) {
        qWarning() << "存在遗留图片";
        finishJob(opt, SCAN_STATUS_FAILED, -1);
        return;
    }
    // A preview or an unknown operation code is not a filing job and skips both beginFilingJob and
    // endFilingJob. The two calls belong together, which is why the early return above comes
    // before the first.
    const bool filing = opt.scanner_opt == SCAN_MODE_APPEND || opt.scanner_opt == SCAN_MODE_INSERT
        || opt.scanner_opt == SCAN_MODE_REPLACE;
    if (filing)
        beginFilingJob(folder, opt.scanner_file_format, opt.scanQuality);
    // The acquisition is an argument of runJob, so it has finished before runJob lists the folder.
    const ScanJobOutcome outcome = runJob(opt, folder, acquireFile(&opt));
    if (filing)
        endFilingJob(folder, unfiledFolder());
    // The result goes out after endFilingJob, so the sender hears of it only when the work on the
    // folder is over.
    finishJob(opt, outcome.status, outcome.count);
    if (outcome.status == SCAN_STATUS_DONE)
        qDebug() << "over.................";
}

// A refused acquisition gives SCAN_STATUS_INVALID. An empty scan folder or a missing target folder
// gives SCAN_STATUS_FAILED. Each of these ends with the count -1 and before anything is filed.
ScanJobOutcome twain_scan_window::runJob(const stScannerOpt &opt, const QString &folder,
                                         const AcquisitionOutcome &acquisition)
{
    if (acquisition.refused)
        return {SCAN_STATUS_INVALID, -1, false};
    const int failedStatus = SCAN_STATUS_FAILED;
    // This listing only shows whether there are pages and logs them as found; the list from
    // acquiredFiles replaces it and sets the order for filing.
    QFileInfoList acquired = listImageFiles(folder);
    if (acquired.isEmpty()) {
        qDebug() << "扫描件为空";
        qDebug() << "over.................";
        return {failedStatus, -1, false};
    }
    QStringList names;
    for (const QFileInfo &fi : acquired)
        names << fi.fileName();
    qDebug() << "扫描件数：" << acquired.size() << names;
    acquired = acquiredFiles(folder);
    names.clear();
    for (const QFileInfo &fi : acquired)
        names << fi.fileName();
    qDebug() << "文件重排" << names;
    // isSafeScanRequest judges the path by its text alone, so whether the folder exists is tested
    // here.
    if (!QFileInfo(opt.scanner_path).isDir()) {
        qWarning() << "扫描目录不存在" << opt.scanner_path;
        return {failedStatus, -1, false};
    }
    ScanJobOutcome outcome = fileAcquiredPages(opt, acquired, acquisition.flushed);
    if (opt.scanner_opt == SCAN_MODE_PREVIEW && !isIpcMode())
        showPreview(acquired.first().absoluteFilePath());
    // Pages the scan folder could not take were kept aside: the job has not filed them all.
    if (!acquisition.keptElsewhere.isEmpty())
        outcome.status = failedStatus;
    // Kept pages change only the status. The count stays as fileAcquiredPages gave it, so a failed
    // job can still report one.
    return outcome;
}

// The label has no parent and is thus a window of its own. Nothing here keeps a pointer to it;
// WA_DeleteOnClose frees it when it is closed.
void twain_scan_window::showPreview(const QString &path)
{
    auto *preview = new QLabel;
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(QStringLiteral("预扫"));
    preview->setFixedSize(1260, 870);
    preview->setAlignment(Qt::AlignCenter);
    // The scanned page as the page reader reads it (the whole page, or why not).
    PageFile page(path);
    QImage picture;
    // The picture is fitted into 1260 by 870 with its proportions kept. A page of 2480 by 3508 is
    // limited by its height, 870 / 3508 = 0.248, and shows at about 615 by 870. If opening or
    // reading fails, the label shows the error text in its place.
    if (page.isOpen() && page.read(0, picture))
        preview->setPixmap(QPixmap::fromImage(PageFile::drawable(std::move(picture)))
                               .scaled(1260, 870, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        preview->setText(page.error());
    preview->show();
}
