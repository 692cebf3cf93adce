/*
 * Checks a folder of images against rules the operator ticks, lists the results and exports them
 * to a workbook. Loading a folder fills imagePaths; starting a check copies the widgets into
 * m_cfg, then measures and judges the images one by one on a pool thread while a waiting dialog
 * runs. m_records owns the results, while the model and the two result lists hold plain pointers
 * into it, so those must be emptied before the records are. The rule list, the settings pages and
 * the switches in m_cfg are tied together by row number alone.
 */
#include "qcimagetool.h"

#include "imageqcmodel.h"
#include "staticdata.h"
#include "uihelper.h"
#include "waitingdlg.h"
#include "xlsxdocument.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFrame>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// hh without an AM/PM marker gives 24-hour time, such as 14:05:09.
const QString timeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");

// The button has no parent yet; the layout it is added to passes it to a widget. The object name
// must fit a slot named on_<name>_clicked, or connectSlotsByName will not connect the button.
QPushButton *formButton(const QString &objectName, const QString &text, const QString &state)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setProperty("state", state);
    button->setMinimumHeight(28);
    button->setMaximumHeight(30);
    return button;
}

QCheckBox *formCheckBox(const QString &objectName, const QString &text, bool ticked)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(objectName);
    box->setChecked(ticked);
    return box;
}

// The captions double as the rule values, so changing a box's text also changes what the images
// are compared with.
QStringList tickedCaptions(const QList<QCheckBox *> &boxes)
{
    QStringList captions;
    for (const QCheckBox *box : boxes)
        if (box->isChecked())
            captions << box->text();
    return captions;
}

// A page of check boxes, four to a row.
QWidget *boxGrid(const QList<QCheckBox *> &boxes)
{
    // Box i goes to row i / 2, column i % 2, so the fourth box (i = 3) sits in row 1, column 1.
    // The boxes become children of body when added.
    auto *body = new QWidget;
    auto *grid = new QGridLayout(body);
    for (int i = 0; i < boxes.size(); ++i)
        grid->addWidget(boxes[i], i / 2, i % 2);
    return body;
}

} // namespace

QcImageTool::QcImageTool(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QcImageTool"));
    setWindowTitle(QStringLiteral("图像质检工具"));
    resize(1149, 632);
    // Made before buildForm, because buildCentre hands it to the table view.
    m_model = new ImageQcModel(this);
    buildForm();
    QMetaObject::connectSlotsByName(this);
    // Connected after buildForm, which creates the widgets used here. Only the filter in m_cfg
    // changes, so the finished results are shown again without measuring or judging anew; edits to
    // the other settings wait for the next start.
    connect(m_showErr, &QCheckBox::clicked, this, [this](bool ticked) {
        m_cfg.showErr = ticked;
        showResults();
    });
    // The row number serves directly as page index, so the pages must be added in the order of the
    // rule list.
    connect(m_ruleView, &QListView::clicked, this,
            [this](const QModelIndex &index) { m_pages->setCurrentIndex(index.row()); });
}

QcImageTool::~QcImageTool() = default;

void QcImageTool::buildForm()
{
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(buildCentre(), 1);
    layout->addWidget(buildSettings());
}

QWidget *QcImageTool::buildCentre()
{
    auto *centre = new QFrame;
    centre->setObjectName(QStringLiteral("frame_center"));
    centre->setStyleSheet(QStringLiteral("#frame_center{background-color: white;}"));
    auto *controls = new QHBoxLayout;
    controls->setSpacing(10);
    controls->addWidget(formButton(QStringLiteral("btn_load_folder"), QStringLiteral("载入图像目录"),
                                   QStringLiteral("white")));
    controls->addWidget(formButton(QStringLiteral("btn_start_qc"), QStringLiteral("开始检测"),
                                   QStringLiteral("ok")));
    controls->addStretch();
    m_showErr = formCheckBox(QStringLiteral("checkBox_showErr"), QStringLiteral("仅显示不符合项"), false);
    controls->addWidget(m_showErr);
    controls->addWidget(formButton(QStringLiteral("btn_export_all"), QStringLiteral("导出检测明细"),
                                   QStringLiteral("green_dark")));

    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->setModel(m_model);
    m_table->verticalHeader()->setDefaultSectionSize(18);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto *bar = new QHBoxLayout;
    auto value = [](const QString &name) {
        auto *label = new QLabel;
        label->setObjectName(name);
        return label;
    };
    m_startTime = value(QStringLiteral("label_startTime"));
    m_endTime = value(QStringLiteral("label_endTime"));
    m_allCount = value(QStringLiteral("label_check_all_cnt"));
    m_errCount = value(QStringLiteral("label_check_err_cnt"));
    const QList<QPair<QString, QLabel *>> captions{{QStringLiteral("开始检测时间："), m_startTime},
                                                  {QStringLiteral("检测完成时间："), m_endTime},
                                                  {QStringLiteral("共检测图像数量："), m_allCount},
                                                  {QStringLiteral("不符合图像数量："), m_errCount}};
    // Each caption is followed by its value label. From the second pair on, captions are
    // right-aligned so that they sit next to their own value rather than the previous one.
    for (int i = 0; i < captions.size(); ++i) {
        auto *caption = new QLabel(captions[i].first);
        if (i > 0)
            caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bar->addWidget(caption);
        bar->addWidget(captions[i].second);
    }

    auto *layout = new QVBoxLayout(centre);
    layout->addLayout(controls);
    layout->addWidget(m_table, 1);
    layout->addLayout(bar);
    return centre;
}

// Puts a coloured heading above the body; the stretch keeps both at the top of a tall page. The
// page takes over the body through its layout, and the caller places the page.
QWidget *QcImageTool::settingsPage(const QString &objectName, const QString &title, QWidget *body)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    auto *heading = new QLabel(title);
    heading->setStyleSheet(QStringLiteral("color: white; font: bold 13px \"Microsoft YaHei\";"
                                          " background-color: rgb(24, 144, 255);"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(heading);
    layout->addWidget(body);
    layout->addStretch();
    return page;
}

QWidget *QcImageTool::buildSettings()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("frame_set"));
    frame->setMinimumWidth(260);
    frame->setMaximumWidth(330);

    m_ruleList = new QStandardItemModel(this);
    // One checkable row per rule, all ticked at first. readRuleSettings reads rows 0 to 5 by
    // position, so qcImageCheckItems needs at least six names in the order resolution, format,
    // colour mode, file size, paper, angle. The items are not editable, so a double click cannot
    // rename a rule.
    for (const QString &name : qcImageCheckItems) {
        auto *item = new QStandardItem(name);
        item->setCheckable(true);
        item->setCheckState(Qt::Checked);
        item->setEditable(false);
        m_ruleList->appendRow(item);
    }
    m_ruleView = new QListView;
    m_ruleView->setObjectName(QStringLiteral("listView_checkitems"));
    m_ruleView->setModel(m_ruleList);
    m_ruleView->setCurrentIndex(m_ruleList->index(0, 0));

    // readRuleSettings takes the number back out of the caption, so it must stay in front of the
    // first space. Only 300 DPI starts ticked.
    for (int dpi : {75, 100, 150, 200, 300, 400, 500, 600, 800, 1200})
        m_dpiBoxes << formCheckBox(QStringLiteral("checkBox_dpi_%1").arg(dpi),
                                   QStringLiteral("%1 DPI").arg(dpi), dpi == 300);
    m_formatBoxes << formCheckBox(QStringLiteral("checkBox_format_jpg"), QStringLiteral("JPG"), true)
                  << formCheckBox(QStringLiteral("checkBox_format_tif"), QStringLiteral("TIF"), false)
                  << formCheckBox(QStringLiteral("checkBox_format_bmp"), QStringLiteral("BMP"), false);
    m_colourBoxes << formCheckBox(QStringLiteral("checkBox_mode_color"), QStringLiteral("彩色"), true)
                  << formCheckBox(QStringLiteral("checkBox_mode_gray"), QStringLiteral("灰度"), false)
                  << formCheckBox(QStringLiteral("checkBox_mode_bw"), QStringLiteral("黑白"), false);
    for (const QString &paper : {QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A2"),
                                 QStringLiteral("A1"), QStringLiteral("A0")})
        m_paperBoxes << formCheckBox(QStringLiteral("checkBox_paper_") + paper, paper,
                                     paper == QLatin1String("A4"));

    // Both limits are in KB and the upper bound of 999999999 still fits an int. The preset maximum
    // of 307200 KB is 300 MB (307200 / 1024). Nothing here ties the minimum to the maximum.
    auto spin = [](const QString &name, int value) {
        auto *box = new QSpinBox;
        box->setObjectName(name);
        box->setRange(0, 999999999);
        box->setSuffix(QStringLiteral("  KB"));
        box->setValue(value);
        return box;
    };
    m_memsizeMin = spin(QStringLiteral("spinBox_memsize_min"), 20);
    m_memsizeMax = spin(QStringLiteral("spinBox_memsize_max"), 307200);
    auto *memsize = new QWidget;
    auto *memsizeRow = new QHBoxLayout(memsize);
    memsizeRow->addWidget(m_memsizeMin);
    memsizeRow->addWidget(new QLabel(QStringLiteral(" ~ ")));
    memsizeRow->addWidget(m_memsizeMax);

    m_paperThreshold = new QDoubleSpinBox;
    m_paperThreshold->setObjectName(QStringLiteral("spinBox_paper_threshold"));
    m_paperThreshold->setDecimals(1);
    m_paperThreshold->setRange(0, 100);
    m_paperThreshold->setSingleStep(0.5);
    m_paperThreshold->setValue(0.5);
    m_paperThreshold->setSuffix(QStringLiteral(" %"));
    auto *paper = boxGrid(m_paperBoxes);
    auto *threshold = new QHBoxLayout;
    threshold->addWidget(new QLabel(QStringLiteral("允许误差范围：")));
    threshold->addWidget(m_paperThreshold);
    // The cast relies on boxGrid giving its widget a QGridLayout. The five paper boxes fill rows 0
    // to 2, so the threshold goes into row 3 across both columns; with more than six boxes it
    // would need a lower row.
    static_cast<QGridLayout *>(paper->layout())->addLayout(threshold, 3, 0, 1, 2);

    m_angle = new QDoubleSpinBox;
    m_angle->setObjectName(QStringLiteral("spinBox_angle"));
    m_angle->setDecimals(1);
    m_angle->setRange(0, 360);
    m_angle->setValue(5.0);
    m_angle->setSuffix(QStringLiteral("  °"));
    auto *angle = new QWidget;
    auto *angleRow = new QHBoxLayout(angle);
    angleRow->addWidget(new QLabel(QStringLiteral("允许误差范围在")));
    angleRow->addWidget(m_angle);
    angleRow->addWidget(new QLabel(QStringLiteral("以内")));

    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("stackedWidget"));
    m_pages->setStyleSheet(QStringLiteral("#stackedWidget{background-color: white;}"));
    // The order of these six calls fixes the page indexes 0 to 5 and must match the rule list, or
    // a click on a rule would open another rule's settings.
    m_pages->addWidget(settingsPage(QStringLiteral("page_set_dpi"), QStringLiteral("图像分辨率"),
                                    boxGrid(m_dpiBoxes)));
    m_pages->addWidget(settingsPage(QStringLiteral("page_set_format"), QStringLiteral("图像类型"),
                                    boxGrid(m_formatBoxes)));
    m_pages->addWidget(settingsPage(QStringLiteral("page_set_colormode"),
                                    QStringLiteral("图像色彩模式"), boxGrid(m_colourBoxes)));
    m_pages->addWidget(settingsPage(QStringLiteral("page_memsize"), QStringLiteral("文件大小"), memsize));
    m_pages->addWidget(settingsPage(QStringLiteral("page_paper"), QStringLiteral("幅面"), paper));
    m_pages->addWidget(settingsPage(QStringLiteral("page_angle"), QStringLiteral("倾斜度"), angle));
    m_pages->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(m_ruleView);
    layout->addWidget(m_pages, 1);
    return frame;
}

// Passes the settings of the last readRuleSettings call along with the path; the caller owns the
// record. runChecks calls this off the GUI thread, so no widget may be read here.
std::unique_ptr<stImageQcInfo> QcImageTool::measureImage(const QString &path) const
{
    return ImageQcRules::measureImage(path, m_cfg);
}

// Completes the record in place. runChecks reads info.result right afterwards to sort the image
// into passed or failed, so this must come after measuring and before that test.
void QcImageTool::judgeResult(stImageQcInfo &info) const
{
    ImageQcRules::judgeResult(info, m_cfg);
}

QString QcImageTool::paperSizeName(int width, int height, int xResolution, int yResolution,
                                   float tolerance)
{
    return ImageQcRules::paperSizeName(width, height, xResolution, yResolution, tolerance);
}

float QcImageTool::pixelsToMm(int pixels, int resolution)
{
    return ImageQcRules::pixelsToMm(pixels, resolution);
}

// Fills the member list that runChecks walks; the load slot empties it beforehand.
void QcImageTool::collectImages(const QString &folder)
{
    ImageQcRules::collectImages(folder, imagePaths);
}

// Takes a snapshot of all settings widgets on the GUI thread, so the pool thread can work from
// m_cfg without touching them. Changes made after this call, apart from the failures-only box,
// take effect at the next start.
void QcImageTool::readRuleSettings()
{
    auto ruleOn = [this](int row) { return m_ruleList->item(row)->checkState() == Qt::Checked; };
    m_cfg.dpiEnabled = ruleOn(0);
    m_cfg.formatEnabled = ruleOn(1);
    m_cfg.colorModeEnabled = ruleOn(2);
    m_cfg.memsizeEnabled = ruleOn(3);
    m_cfg.paperEnabled = ruleOn(4);
    m_cfg.angleEnabled = ruleOn(5);
    m_cfg.dpis.clear();
    // The text before the first space is the number: "300 DPI" gives "300" and then 300.
    for (const QString &caption : tickedCaptions(m_dpiBoxes))
        m_cfg.dpis << caption.section(QLatin1Char(' '), 0, 0).toInt();
    m_cfg.formats = tickedCaptions(m_formatBoxes);
    // One box stands for both spellings of the format, so ticking TIF lets TIFF through as well.
    if (m_cfg.formats.contains(QStringLiteral("TIF")))
        m_cfg.formats << QStringLiteral("TIFF");
    m_cfg.colorModes = tickedCaptions(m_colourBoxes);
    // The value stays in percent as displayed: 0.5 % is stored as 0.5, not 0.005.
    m_cfg.paperThreshold = float(m_paperThreshold->value());
    m_cfg.papers = tickedCaptions(m_paperBoxes);
    m_cfg.memsizeMin = m_memsizeMin->value();
    m_cfg.memsizeMax = m_memsizeMax->value();
    m_cfg.angle = float(m_angle->value());
    m_cfg.showErr = m_showErr->isChecked();
    qDebug() << "cfgDpi:" << m_cfg.dpiEnabled << m_cfg.dpis;
    qDebug() << "cfgFormat:" << m_cfg.formatEnabled << m_cfg.formats;
    qDebug() << "cfgColorModel:" << m_cfg.colorModeEnabled << m_cfg.colorModes;
    qDebug() << "cfgPpaper:" << m_cfg.paperEnabled << m_cfg.papers << m_cfg.paperThreshold;
    qDebug() << "cfgMmemsize:" << m_cfg.memsizeEnabled << m_cfg.memsizeMin << m_cfg.memsizeMax;
    qDebug() << "cfgAngle:" << m_cfg.angleEnabled << m_cfg.angle;
}

void QcImageTool::on_btn_load_folder_clicked()
{
    // An empty answer means no folder was chosen; the previous folder and its image list then stay
    // in force.
    const QString chosen = UiHelper::getExistingDirectory(this, QString());
    if (chosen.isEmpty())
        return;
    folderPath = chosen;
    imagePaths.clear();
    collectImages(folderPath);
}

// Chooses between two lists prepared by runChecks, so switching the filter costs no new check.
// Both point to records owned by m_records.
void QcImageTool::showResults()
{
    m_model->setQcResults(m_cfg.showErr ? failedResults : allResults);
}

// Runs one whole check: read the settings, drop the old results, start the task, wait in the
// dialog, then show the outcome. The task uses this object's members, and the dialog, watcher and
// flag are locals captured by reference, so the function must not return before the task has
// ended.
void QcImageTool::on_btn_start_qc_clicked()
{
    readRuleSettings();
    // The model and both lists are emptied before m_records, since clearing the records destroys
    // the objects they point to.
    m_model->clear();
    allResults.clear();
    failedResults.clear();
    m_records.clear();
    m_startTime->setText(QDateTime::currentDateTime().toString(timeFormat));
    m_endTime->clear();
    m_allCount->clear();
    m_errCount->clear();

    WaitingDlg dialog;
    // Cancelling only sets a flag; runChecks looks at it after each image, so the one in progress
    // is still finished, and the message tells the operator to wait.
    connect(&dialog, &WaitingDlg::sigCancel, this, [this] {
        m_cancelled = true;
        emit processUpdata(QStringLiteral("正在取消，请等待..."));
    });
    // The signal is emitted on the pool thread while the dialog lives in the GUI thread, so Qt
    // queues the call and the dialog is updated in its own thread.
    connect(this, &QcImageTool::processUpdata, &dialog, &WaitingDlg::processUpdate);

    // Cleared here rather than by the task, so a cancel pressed before the task begins still
    // counts and no other window's run is touched.
    m_cancelled = false;
    bool finished = false;
    QFutureWatcher<void> watcher;
    // Connected before setFuture so that a task that ends at once, as with an empty image list, is
    // not missed. The flag is set before accept(), because the condition given to execUntil reads
    // it.
    connect(&watcher, &QFutureWatcher<void>::finished, &dialog, [&] {
        finished = true;
        dialog.accept();
    });
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [this] { runChecks(); }));
    dialog.execUntil([&finished] { return finished; });

    // After a cancel the table keeps the rows added during the run. The end time and counts below
    // are still filled in: stopping after 40 of 200 images shows 40 as the number checked.
    if (m_cancelled) {
        m_cancelled = false;
        UiHelper::showToast(QStringLiteral("已取消"), QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
    } else {
        showResults();
    }
    m_endTime->setText(QDateTime::currentDateTime().toString(timeFormat));
    m_allCount->setText(QString::number(allResults.size()));
    m_errCount->setText(QString::number(failedResults.size()));
}

// Runs on a pool thread. Each image is measured, judged, stored and reported to the model before
// the next begins, so a cancelled run leaves complete records. With no images the loop does
// nothing and both counts stay 0.
void QcImageTool::runChecks()
{
    const int n = imagePaths.size();
    for (int i = 0; i < n; ++i) {
        emit processUpdata(QStringLiteral("正在检测：%1/%2").arg(i + 1).arg(n));
        std::unique_ptr<stImageQcInfo> owned = measureImage(imagePaths[i]);
        judgeResult(*owned);
        // Taken before the move, which leaves owned empty. The record itself stays where it is on
        // the heap when m_records grows, so the pointers given to the model and the lists remain
        // valid.
        stImageQcInfo *record = owned.get();
        m_records.push_back(std::move(owned));
        // Any result text other than this one counts as a failure, so it must match exactly what
        // judging writes for an image that passes.
        const bool failed = record->result != QStringLiteral("正常");
        // The model belongs to the GUI thread, so the row is added there through a queued call.
        // With the failures-only filter on, passing images are left out here but still go into
        // allResults.
        if (!m_cfg.showErr || failed)
            QMetaObject::invokeMethod(m_model, [model = m_model, record] { model->appendResult(record); },
                                      Qt::QueuedConnection);
        allResults << record;
        if (failed)
            failedResults << record;
        // Tested after the image has been recorded, so the last one measured is included in the
        // counts.
        if (m_cancelled)
            break;
    }
}

// Exports the model, meaning the rows the table currently holds: with the failures-only filter on,
// the workbook contains just the failures. A name without a suffix gets one, so "report" becomes
// "report.xlsx"; an empty name ends the export quietly.
void QcImageTool::on_btn_export_all_clicked()
{
    QString fileName = UiHelper::getSaveFileName(this, QStringLiteral("保存"), QStringLiteral("/"),
                                                 QStringLiteral("Excel (*.xlsx)"));
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".xlsx");
    if (exportTableToExcel(fileName, QStringLiteral("图像质检明细"), m_model, QStringLiteral("图像质检")))
        UiHelper::showToast(QStringLiteral("导出完成：") + fileName, QStringLiteral("#0000FF"),
                            QStringLiteral("#FFFFFF"));
    else
        UiHelper::showToast(QStringLiteral("导出失败"), QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
}

// Writes any table model as text, with a running number in front. That extra column and the header
// row shift everything: model cell (r, c) lands in sheet row r + 2, column c + 2, so cell (0, 0)
// goes to B2.
bool QcImageTool::exportTableToExcel(const QString &fileName, const QString &sheetName,
                                     const QAbstractItemModel *model, const QString &title)
{
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    Xlsx::Document book;
    book.addSheet(sheetName);
    book.setColumnWidth(1, 1, 8);
    // With five model columns the sheet has six: column 1 is 8 wide, 2 to 4 are 12, 5 is 50 and 6,
    // the last model column, is 80. With two or fewer model columns the middle range would be
    // empty, hence the test.
    if (columns > 2)
        book.setColumnWidth(2, columns - 1, 12);
    book.setColumnWidth(columns, columns, 50);
    book.setColumnWidth(columns + 1, columns + 1, 80);

    Xlsx::Format header;
    header.setFontName(QStringLiteral("黑体"));
    header.setFontSize(12);
    header.setFontColor(Qt::white);
    header.setHorizontalAlignment(Xlsx::Format::HorizontalAlignment::Center);
    header.setVerticalAlignment(Xlsx::Format::VerticalAlignment::Center);
    header.setBorder(Xlsx::Format::Border::Thin);
    header.setFillColor(QColor(0, 176, 80));
    book.write(1, 1, QStringLiteral("序号"), header);
    for (int c = 0; c < columns; ++c)
        book.write(1, c + 2, model->headerData(c, Qt::Horizontal).toString(), header);

    Xlsx::Format body;
    body.setHorizontalAlignment(Xlsx::Format::HorizontalAlignment::Left);
    body.setBorder(Xlsx::Format::Border::Thin);
    for (int r = 0; r < rows; ++r) {
        book.write(r + 2, 1, QString::number(r + 1), body);
        for (int c = 0; c < columns; ++c)
            book.write(r + 2, c + 2, model->index(r, c).data().toString(), body);
    }
    // The title only labels the log lines; the caller tells the operator, using the returned
    // value.
    if (!book.saveAs(fileName)) {
        qWarning().noquote() << title + QStringLiteral("：保存Excel文件失败！") << book.errorString();
        return false;
    }
    qInfo().noquote() << title + QStringLiteral("：保存Excel文件成功！");
    return true;
}
