/*
 * Lets the operator choose source, destination, resolution and naming, and runs a
 * PdfPageExtraction over them. The constructor builds the form and then connects the on_... slots
 * by object name, so the names given in buildForm are part of the wiring. Either export button
 * leads to startRun, which checks the input, copies the form into plain values and starts the
 * extraction behind a waiting dialog. Progress travels from the job to the dialog through the
 * processUpdata signal, cancelling travels back through the isCanceled flag, and the results are
 * read from the extraction object afterwards.
 */
#include "pdftoolwidget.h"

#include "backgroundtask.h"
#include "numberingcontrols.h"
#include "uihelper.h"
#include "waitingdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

// Static, so there is one flag for all instances of the form: two runs at once would cancel each
// other.
std::atomic<bool> PdfToolWidget::isCanceled{false};

namespace {

// Serves both as the entry of the prefix list and as the text namingFromForm compares with; the
// two must stay the same string.
const QString usePdfNameText = QStringLiteral("引用pdf文件名");
const QString red = QStringLiteral("#FF0000");
const QString blue = QStringLiteral("#0000FF");
const QString white = QStringLiteral("#FFFFFF");

QSpinBox *spinBox(QWidget *form, const char *name, int minimum, int maximum, int value)
{
    auto *box = new QSpinBox(form);
    box->setObjectName(QString::fromLatin1(name));
    // The range has to come first, as setValue clamps to the range in force: a new QSpinBox goes
    // from 0 to 99, so a value of 300 would end up as 99.
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

QToolButton *folderButton(QWidget *form, const char *name)
{
    auto *button = new QToolButton(form);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    return button;
}

QLineEdit *lineEdit(QWidget *form, const char *name)
{
    auto *edit = new QLineEdit(form);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QString collisionText(const QStringList &pdfs)
{
    return QStringLiteral("以下PDF的页面与已有文件或本次先写入的页面同名，未写入：\n") + pdfs.join(QLatin1Char('\n'));
}

} // namespace

PdfToolWidget::PdfToolWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PdfToolWidget"));
    // Closing the form deletes it, so it has to be created with new, and pointers to it are
    // invalid after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    buildForm();
    // Adding the first entry to an empty combo box selects it and puts its text into the edit
    // field. Clearing the field makes an empty prefix the default instead of the PDF's name.
    edit_prefix->setEditText(QString());
    // Has to follow buildForm: it pairs on_btn_load_src_clicked with the child named btn_load_src,
    // and a child created or named later would stay unconnected.
    QMetaObject::connectSlotsByName(this);
}

void PdfToolWidget::buildForm()
{
    setWindowTitle(QStringLiteral("PDF图像提取工具"));
    resize(494, 284);
    // The selector goes by the object name set in the constructor, which keeps the white
    // background off the child widgets.
    setStyleSheet(QStringLiteral("QWidget#PdfToolWidget{background-color: rgb(255, 255, 255);}"));
    edit_srcpath = lineEdit(this, "edit_srcpath");
    btn_load_src = folderButton(this, "btn_load_src");
    edit_dstpath = lineEdit(this, "edit_dstpath");
    btn_load_target = folderButton(this, "btn_load_target");
    spinbox_dpi = spinBox(this, "spinbox_dpi", 0, 1200, 300);

    groupBox_rename_rule = new QGroupBox(QStringLiteral("文件命名"), this);
    groupBox_rename_rule->setObjectName(QStringLiteral("groupBox_rename_rule"));
    edit_prefix = new QComboBox(groupBox_rename_rule);
    edit_prefix->setObjectName(QStringLiteral("edit_prefix"));
    // Editable, so the operator can type a prefix of their own as well as pick the entry below.
    edit_prefix->setEditable(true);
    edit_prefix->addItem(usePdfNameText);
    spinBox_codeNo = spinBox(groupBox_rename_rule, "spinBox_codeNo", 0, 99999, 1);
    edit_suffix = lineEdit(groupBox_rename_rule, "edit_suffix");
    spinBox_codeLen = spinBox(groupBox_rename_rule, "spinBox_codeLen", 0, 99, 4);
    checkBox_continue_no = new QCheckBox(QStringLiteral("连续编号"), groupBox_rename_rule);
    checkBox_continue_no->setObjectName(QStringLiteral("checkBox_continue_no"));
    spinBox_aj_len = spinBox(groupBox_rename_rule, "spinBox_aj_len", 0, 99, 0);
    auto *naming = new QGridLayout(groupBox_rename_rule);
    naming->addWidget(new QLabel(QStringLiteral("前缀："), groupBox_rename_rule), 0, 0);
    naming->addWidget(edit_prefix, 0, 1);
    naming->addWidget(new QLabel(QStringLiteral("起始编码："), groupBox_rename_rule), 0, 2);
    naming->addWidget(spinBox_codeNo, 0, 3);
    naming->addWidget(new QLabel(QStringLiteral("后缀："), groupBox_rename_rule), 1, 0);
    naming->addWidget(edit_suffix, 1, 1);
    naming->addWidget(new QLabel(QStringLiteral("编码长度："), groupBox_rename_rule), 1, 2);
    naming->addWidget(spinBox_codeLen, 1, 3);
    naming->addWidget(checkBox_continue_no, 2, 0, 1, 2);
    naming->addWidget(new QLabel(QStringLiteral("案卷字符长度："), groupBox_rename_rule), 2, 2);
    naming->addWidget(spinBox_aj_len, 2, 3);

    checkBox_subdir = new QCheckBox(QStringLiteral("递归子文件夹"), this);
    checkBox_subdir->setObjectName(QStringLiteral("checkBox_subdir"));
    checkBox_subdir->setChecked(true);
    btn_export_jpg = FileToolForms::stateButton(this, "btn_export_jpg", QStringLiteral("导出JPG"), QStringLiteral("blue_dark"));
    btn_export_tif = FileToolForms::stateButton(this, "btn_export_tif", QStringLiteral("导出TIF"), QStringLiteral("blue"));

    auto *paths = new QGridLayout;
    paths->addWidget(new QLabel(QStringLiteral("PDF目录："), this), 0, 0);
    paths->addWidget(edit_srcpath, 0, 1);
    paths->addWidget(btn_load_src, 0, 2);
    paths->addWidget(new QLabel(QStringLiteral("导出目录："), this), 1, 0);
    paths->addWidget(edit_dstpath, 1, 1);
    paths->addWidget(btn_load_target, 1, 2);
    paths->addWidget(new QLabel(QStringLiteral("图像dpi："), this), 2, 0);
    paths->addWidget(spinbox_dpi, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(checkBox_subdir);
    buttons->addStretch();
    buttons->addWidget(btn_export_jpg);
    buttons->addWidget(btn_export_tif);
    // Given the form as parent, this layout is installed on it at once and takes over the nested
    // layouts added below.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(paths);
    layout->addWidget(groupBox_rename_rule);
    layout->addLayout(buttons);
}

void PdfToolWidget::on_btn_load_src_clicked()
{
    // An empty result leaves the path already in the field as it was.
    const QString chosen = UiHelper::getExistingDirectory(this, QString());
    if (!chosen.isEmpty())
        edit_srcpath->setText(chosen);
}

void PdfToolWidget::on_btn_load_target_clicked()
{
    const QString chosen = UiHelper::getExistingDirectory(this, QString());
    if (!chosen.isEmpty())
        edit_dstpath->setText(chosen);
}

void PdfToolWidget::on_btn_export_jpg_clicked()
{
    startRun(PdfPageExtraction::Jpg);
}

void PdfToolWidget::on_btn_export_tif_clicked()
{
    startRun(PdfPageExtraction::Tif);
}

stPdfPageNaming PdfToolWidget::namingFromForm() const
{
    stPdfPageNaming naming;
    naming.prefix = edit_prefix->currentText();
    // The text decides, not the selected index: typing the same words by hand has the same effect
    // as picking the entry. The prefix copied above is then replaced for each PDF by its base name
    // and "-".
    naming.usePdfName = naming.prefix == usePdfNameText;
    naming.suffix = edit_suffix->text();
    // For example, code 7, length 4 and suffix "a" with the PDF's name as prefix turn the first
    // page of x.pdf into x-0007a. A length of 0 adds no padding.
    naming.codeNo = spinBox_codeNo->value();
    naming.codeLen = spinBox_codeLen->value();
    naming.continueNo = checkBox_continue_no->isChecked();
    naming.ajLen = spinBox_aj_len->value();
    return naming;
}

void PdfToolWidget::startRun(int format)
{
    // The widgets are read here, on the GUI thread, and the job gets the copies, since widgets
    // must not be touched from another thread.
    const QString src = edit_srcpath->text();
    const QString dst = edit_dstpath->text();
    const int dpi = spinbox_dpi->value();
    const bool recursive = checkBox_subdir->isChecked();
    const bool jpg = format == PdfPageExtraction::Jpg;
    if (src.isEmpty() || !QFileInfo(src).isDir()) {
        UiHelper::showToast(QStringLiteral("PDF目录不存在"), red, white);
        return;
    }
    if (dst.isEmpty() || !QFileInfo(dst).isDir()) {
        UiHelper::showToast(jpg ? QStringLiteral("导出目录不存在") : QStringLiteral("导出不存在"), red, white);
        return;
    }
    // A page rendered at 0 dpi has no pixels: nothing could be written.
    if (dpi <= 0) {
        UiHelper::showToast(QStringLiteral("图像dpi必须大于0"), red, white);
        return;
    }

    // Cleared before the extraction exists, as a flag still set from before would stop the run
    // ahead of its first PDF.
    isCanceled = false;
    PdfPageExtraction extraction(namingFromForm(), isCanceled);
    // Runs on the job's thread. Emitting is allowed there: the default connection made below sees
    // that the dialog lives in another thread and queues the text for it.
    extraction.progress = [this](const QString &text) { emit processUpdata(text); };
    WaitingDlg dialog;
    BackgroundTask::cancelInto(dialog, isCanceled);
    connect(this, &PdfToolWidget::processUpdata, &dialog, &WaitingDlg::processUpdate);
    QFutureWatcher<void> watcher;
    // The job uses extraction, src, dst and the other locals by reference, so this call must not
    // return before the job has ended; only then may the results below be read.
    BackgroundTask::execWhileRunning(dialog, watcher, [&] { extraction.extractFolder(src, dst, format, dpi, recursive); });

    // Cancelling comes first, so a cancelled run is not announced as finished; the flag is cleared
    // again for the next run.
    if (isCanceled) {
        isCanceled = false;
        UiHelper::showToast(QStringLiteral("已取消"), red, white);
    } else if (extraction.failedPages() > 0) {
        UiHelper::showInfoBox(QStringLiteral("提示"), QStringLiteral("%1页未能写入：%2")
                                                        .arg(extraction.failedPages())
                                                        .arg(extraction.failure()));
    } else {
        UiHelper::showToast(jpg ? QStringLiteral("pdf转jpg完成") : QStringLiteral("pdf转tif完成"), blue, white);
    }
    // Outside the chain above because pages can be refused for their names in a cancelled or
    // failed run as well as in a finished one.
    if (!extraction.collidedPdfs().isEmpty())
        UiHelper::showInfoBox(QStringLiteral("提示"), collisionText(extraction.collidedPdfs()));
}
