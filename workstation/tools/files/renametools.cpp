/*
 * Builds the batch naming window by hand and turns each of its five "执行" buttons into one rename
 * pass over a folder. A click runs its handler, which first lets runRefused() check the form and
 * set the run's folder, then copies the form's values into m_job and starts the pass through
 * runPass(). The walker does the renaming and calls back into the window when a rename fails.
 * finishRun() then shows what the walk noted and the closing message. The parameters in m_job must
 * therefore be filled before a pass starts, and only after runRefused() has returned false.
 */
#include "renametools.h"

#include "numberednames.h"
#include "uihelper.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDebug>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Serves both as the item shown in the prefix box and as the marker that
// on_btn_add_prefix_clicked() compares with, so typing this exact text has the same effect as
// picking it.
const QString folderNameChoice = QStringLiteral("引用文件夹名称");

// The object name is more than a label: connectSlotsByName() finds the slot on_<object
// name>_<signal> by it, so renaming a button here without its slot cuts the connection. The parent
// owns the new widget.
template <typename Widget>
Widget *named(QWidget *parent, const char *objectName)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

QSpinBox *spinBox(QWidget *parent, const char *objectName, int minimum, int maximum, int value)
{
    auto *box = named<QSpinBox>(parent, objectName);
    // The range goes first because setValue() clamps to the range in force, which is 0 to 99 in a
    // new spin box.
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

// The run buttons all carry the same text, so the object name alone decides which handler a click
// reaches.
QPushButton *runButton(QWidget *parent, const char *objectName)
{
    auto *button = named<QPushButton>(parent, objectName);
    button->setText(QStringLiteral("执行"));
    return button;
}

// Two radio buttons with ids 0 and 1; the first is checked.
QButtonGroup *radioPair(QWidget *parent, QBoxLayout *layout, const char *first, const QString &firstText,
                        const char *second, const QString &secondText)
{
    auto *group = new QButtonGroup(parent);
    auto *a = named<QRadioButton>(parent, first);
    a->setText(firstText);
    a->setChecked(true);
    auto *b = named<QRadioButton>(parent, second);
    b->setText(secondText);
    // The handlers tell the choices apart by checkedId(). Without explicit ids QButtonGroup would
    // hand out negative ones, and the tests against 0 and 1 would no longer hold.
    group->addButton(a, 0);
    group->addButton(b, 1);
    layout->addWidget(a);
    layout->addWidget(b);
    return group;
}

QGroupBox *groupBox(QWidget *parent, const char *objectName, const QString &title)
{
    auto *box = named<QGroupBox>(parent, objectName);
    box->setTitle(title);
    return box;
}

} // namespace

RenameTools::RenameTools(QWidget *parent)
    : QWidget(parent)
{
    // The style sheet's selector QWidget#RenameTools matches this name; under another name the
    // white background would not apply.
    setObjectName(QStringLiteral("RenameTools"));
    buildForm();
    // Has to follow buildForm(), since only child widgets that already exist are searched for
    // matching slots.
    QMetaObject::connectSlotsByName(this);
}

void RenameTools::buildForm()
{
    setWindowTitle(QStringLiteral("批量命名工具"));
    resize(589, 609);
    setStyleSheet(QStringLiteral("QWidget#RenameTools{background-color: rgb(255, 255, 255);}"
                                 "QPushButton{color: rgb(255, 255, 255); background-color: #2A82E4;}"));
    auto *layout = new QVBoxLayout(this);

    btn_folder_select = named<QPushButton>(this, "btn_folder_select");
    btn_folder_select->setText(QStringLiteral("选择目录"));
    edit_folder = named<QLineEdit>(this, "edit_folder");
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(btn_folder_select);
    folderRow->addWidget(edit_folder);
    layout->addLayout(folderRow);

    QGroupBox *fixed = groupBox(this, "groupBox", QStringLiteral("文件名长度补齐"));
    auto *fixedRow = new QHBoxLayout(fixed);
    spinBox_fix_len = spinBox(fixed, "spinBox_fix_len", 1, 99, 4);
    fixedRow->addWidget(new QLabel(QStringLiteral("补齐长度："), fixed));
    fixedRow->addWidget(spinBox_fix_len);
    fixedRow->addStretch();
    fixedRow->addWidget(runButton(fixed, "btn_start"));
    layout->addWidget(fixed);

    QGroupBox *renaming = groupBox(this, "groupBox_2", QStringLiteral("文件重命名"));
    auto *renamingLayout = new QVBoxLayout(renaming);
    auto *nameFields = new QFormLayout;
    combox_prefix = named<QComboBox>(renaming, "combox_prefix");
    // Editable, so that a literal prefix can be typed. The item added next becomes the current
    // one, which makes the folder's name the default prefix.
    combox_prefix->setEditable(true);
    combox_prefix->addItem(folderNameChoice);
    edit_join_symbol = named<QLineEdit>(renaming, "edit_join_symbol");
    edit_join_symbol->setText(QStringLiteral("-"));
    edit_suffix = named<QLineEdit>(renaming, "edit_suffix");
    nameFields->addRow(QStringLiteral("前缀："), combox_prefix);
    nameFields->addRow(QStringLiteral("连接符："), edit_join_symbol);
    nameFields->addRow(QStringLiteral("后缀："), edit_suffix);
    renamingLayout->addLayout(nameFields);
    auto *namingRow = new QHBoxLayout;
    buttonGroup_namecode = radioPair(renaming, namingRow, "radioButton_keeporiname", QStringLiteral("保留原命名"),
                                     "radioButton_rename", QStringLiteral("编码命名"));
    renamingLayout->addLayout(namingRow);
    frame_rename_code = named<QFrame>(renaming, "frame_rename_code");
    auto *codeRow = new QHBoxLayout(frame_rename_code);
    spinBox_startCode = spinBox(frame_rename_code, "spinBox_startCode", 0, 9999999, 1);
    spinBox_code_len = spinBox(frame_rename_code, "spinBox_code_len", 0, 99, 4);
    checkBox_increasCode = named<QCheckBox>(frame_rename_code, "checkBox_increasCode");
    checkBox_increasCode->setText(QStringLiteral("累计编号"));
    codeRow->addWidget(new QLabel(QStringLiteral("起始编码："), frame_rename_code));
    codeRow->addWidget(spinBox_startCode);
    codeRow->addWidget(new QLabel(QStringLiteral("编码长度："), frame_rename_code));
    codeRow->addWidget(spinBox_code_len);
    codeRow->addWidget(checkBox_increasCode);
    // idClicked comes only from a user's click, not from the setChecked() in radioPair(), so the
    // state matching the initial choice 0 is set by hand. Disabling the frame disables all the
    // code fields in it.
    frame_rename_code->setEnabled(false);
    connect(buttonGroup_namecode, &QButtonGroup::idClicked, this,
            [this](int id) { frame_rename_code->setEnabled(id != 0); });
    renamingLayout->addWidget(frame_rename_code);
    renamingLayout->addWidget(runButton(renaming, "btn_add_prefix"), 0, Qt::AlignRight);
    layout->addWidget(renaming);

    QGroupBox *replacing = groupBox(this, "groupBox_3", QStringLiteral("搜索替换"));
    auto *replaceRow = new QHBoxLayout(replacing);
    edit_search = named<QLineEdit>(replacing, "edit_search");
    edit_replaceAs = named<QLineEdit>(replacing, "edit_replaceAs");
    replaceRow->addWidget(new QLabel(QStringLiteral("搜索："), replacing));
    replaceRow->addWidget(edit_search);
    replaceRow->addWidget(new QLabel(QStringLiteral("替换为："), replacing));
    replaceRow->addWidget(edit_replaceAs);
    replaceRow->addWidget(runButton(replacing, "btn_search_replace"));
    layout->addWidget(replacing);

    QGroupBox *extraction = groupBox(this, "groupBox_4", QStringLiteral("字符截取"));
    auto *cutRow = new QHBoxLayout(extraction);
    // Positions count from 1 here; RenameWalk::extracted() turns them into offsets from 0.
    spinBox_start_pos = spinBox(extraction, "spinBox_start_pos", 1, 999, 1);
    spinBox_cut_len = spinBox(extraction, "spinBox_cut_len", 1, 999, 1);
    cutRow->addWidget(new QLabel(QStringLiteral("起始位置："), extraction));
    cutRow->addWidget(spinBox_start_pos);
    cutRow->addWidget(new QLabel(QStringLiteral("截取长度："), extraction));
    cutRow->addWidget(spinBox_cut_len);
    buttonGroup_cutfrom = radioPair(extraction, cutRow, "radioButton_start_left", QStringLiteral("从左开始"),
                                    "radioButton_start_right", QStringLiteral("从右开始"));
    cutRow->addWidget(runButton(extraction, "btn_cut"));
    layout->addWidget(extraction);

    QGroupBox *suffixCase = groupBox(this, "groupBox_5", QStringLiteral("修改后缀名"));
    auto *suffixRow = new QHBoxLayout(suffixCase);
    buttonGroup_suffix = radioPair(suffixCase, suffixRow, "radioButton_toUpper", QStringLiteral("小写转大写"),
                                   "radioButton_toLower", QStringLiteral("大写转小写"));
    suffixRow->addStretch();
    suffixRow->addWidget(runButton(suffixCase, "btn_replace_suffix"));
    layout->addWidget(suffixCase);

    // Stands outside the groups because it applies to all five passes; runRefused() reads it for
    // each of them.
    checkBox_subfolder = named<QCheckBox>(this, "checkBox_subfolder");
    checkBox_subfolder->setText(QStringLiteral("遍历所有子文件夹"));
    layout->addWidget(checkBox_subfolder);
}

void RenameTools::on_btn_folder_select_clicked()
{
    const QString chosen = UiHelper::getExistingDirectory(this, QString());
    // An empty result leaves the folder and its box as they were.
    if (chosen.isEmpty())
        return;
    m_folder = chosen;
    edit_folder->setText(chosen);
}

// Returns true when the run must not start, after telling the user the first reason found. It also
// has effects the handlers depend on: m_folder is taken afresh from the box, even if a name field
// is then refused, and the subfolder choice goes into m_job when all checks pass.
bool RenameTools::runRefused(const QStringList &nameFields)
{
    const QString red = QStringLiteral("#FF0000");
    const QString white = QStringLiteral("#FFFFFF");
    // The folder box is the folder of the run, whether chosen or typed; a relative path would be
    // taken against the program's working folder, so only an absolute one is taken.
    const QString typed = edit_folder->text().trimmed();
    // cleanPath() drops redundant parts and a trailing slash: "/data/scans/../box1/" becomes
    // "/data/box1".
    m_folder = typed.isEmpty() ? QString() : QDir::cleanPath(typed);
    if (m_folder.isEmpty()) {
        UiHelper::showToast(QStringLiteral("请先选择目录"), red, white);
        return true;
    }
    // isDir() is false for a missing path and also for a plain file, so both end in the same
    // message.
    if (!QDir::isAbsolutePath(m_folder) || !QFileInfo(m_folder).isDir()) {
        UiHelper::showToast(QStringLiteral("目录不存在：") + typed, red, white);
        return true;
    }
    // Callers pass only texts that can become part of a new name. The search text is not among
    // them, as it is merely looked for.
    for (const QString &field : nameFields) {
        if (!NumberedNames::isNamePart(field)) {
            UiHelper::showToast(QStringLiteral("命名不能包含下列任意字符：\n \\ / : * ? < > | "), red, white);
            return true;
        }
    }
    m_job.subfolders = checkBox_subfolder->isChecked();
    return false;
}

// The pass is set before the walk because Job::rule() and Job::fields() both switch on it. run()
// returns only when the walk is over, so the notes are complete when finishRun() reads them.
void RenameTools::runPass(RenameWalk::Pass pass, const QFileInfo &folder)
{
    m_job.pass = pass;
    RenameWalk::Walker walker(m_job, [this](const QFileInfo &file) {
        const int answer = UiHelper::warningChoice(this, QStringLiteral("提示"),
                                                   QStringLiteral("重命名失败：") + file.fileName(),
                                                   {QStringLiteral("跳过"), QStringLiteral("停止")}, 0);
        // Index 0 is the skip button; every other answer counts as stop. A stop ends the renames
        // of the folder in hand, while the walk still goes on to its next folder. The callback may
        // also be asked about a file of an earlier, interrupted run that this walk finishes first.
        return answer == 0 ? RenameWalk::Skip : RenameWalk::Stop;
    });
    m_notes = walker.run(folder);
}

void RenameTools::finishRun()
{
    // A run that first finished a killed one (or could not record itself) says so before "完成".
    if (!m_notes.isEmpty())
        UiHelper::information(this, QStringLiteral("提示"), m_notes);
    m_notes.clear();
    UiHelper::information(this, QStringLiteral("提示"), QStringLiteral("完成"));
}

// Like the four passes below, it works with the parameters m_job holds at that moment and neither
// checks the folder nor shows the closing message; the handlers do that around it.
void RenameTools::fixFileName(const QFileInfo &folder)
{
    runPass(RenameWalk::Pass::FixedLength, folder);
}

// New names are head, join, body and name suffix in a row. A join at the very start is dropped, so
// an empty head with "-" and code 0001 gives "0001" and not "-0001".
void RenameTools::addPrefix(const QFileInfo &folder)
{
    runPass(RenameWalk::Pass::Prefix, folder);
}

// Changes every occurrence in the base name, matching case, and leaves the file's suffix alone:
// "a" to "x" turns "a-b-a" into "x-b-x".
void RenameTools::replaceName(const QFileInfo &folder)
{
    runPass(RenameWalk::Pass::Replace, folder);
}

// For the base "ABCDEF", start 2 and length 3 give "BCD" from the left and "CDE" from the right,
// where the start counts back from the last character but the text keeps its order. A range
// reaching past the end is cut: start 5, length 4 from the left gives "EF".
void RenameTools::cutFileName(const QFileInfo &folder)
{
    runPass(RenameWalk::Pass::Extract, folder);
}

// Touches only the part after the dot; files whose suffix already has the wanted case keep their
// name and are not renamed.
void RenameTools::replaceSuffix(const QFileInfo &folder)
{
    runPass(RenameWalk::Pass::SuffixCase, folder);
}

void RenameTools::on_btn_start_clicked()
{
    if (runRefused({}))
        return;
    // Shorter names are filled with zeros on the left and longer ones keep their last characters:
    // with 4, "7" becomes "0007" and "scan00012" becomes "0012".
    m_job.fixedLength = spinBox_fix_len->value();
    fixFileName(QFileInfo(m_folder));
    finishRun();
}

void RenameTools::on_btn_add_prefix_clicked()
{
    const QString prefix = combox_prefix->currentText();
    if (runRefused({prefix, edit_join_symbol->text(), edit_suffix->text()}))
        return;
    m_job.prefix.head = prefix;
    // When this is set, PrefixRule ignores the head and uses the name of the folder each file lies
    // in, so the prefix changes from subfolder to subfolder.
    m_job.prefix.useFolderName = prefix == folderNameChoice;
    m_job.prefix.join = edit_join_symbol->text();
    m_job.prefix.nameSuffix = edit_suffix->text();
    m_job.prefix.codeNaming = buttonGroup_namecode->checkedId() == 1;
    // The code fields are copied even when the original names are kept. They have no effect on the
    // names then, but they are part of Job::fields(), by which the walker recognises an
    // interrupted run as the same job.
    m_job.prefix.startCode = spinBox_startCode->value();
    m_job.prefix.codeLength = spinBox_code_len->value();
    // With start 1 and folders of 3 and 2 files, cumulative codes run 1 to 3 and then 4 to 5;
    // otherwise the second folder begins at 1 again.
    m_job.prefix.cumulative = checkBox_increasCode->isChecked();
    qDebug() << "on_btn_add_prefix_clicked" << m_job.prefix.head << m_job.prefix.useFolderName << m_job.prefix.codeNaming
             << m_job.prefix.cumulative << m_job.subfolders;
    addPrefix(QFileInfo(m_folder));
    finishRun();
}

void RenameTools::on_btn_search_replace_clicked()
{
    if (runRefused({edit_replaceAs->text()}))
        return;
    m_job.search = edit_search->text();
    m_job.replacement = edit_replaceAs->text();
    qDebug() << "replace Text" << m_job.search << m_job.replacement;
    replaceName(QFileInfo(m_folder));
    finishRun();
}

void RenameTools::on_btn_cut_clicked()
{
    if (runRefused({}))
        return;
    // Id 0 is "从左开始", the choice checked at first.
    m_job.fromRight = buttonGroup_cutfrom->checkedId() != 0;
    m_job.startPosition = spinBox_start_pos->value();
    m_job.extractLength = spinBox_cut_len->value();
    qDebug() << "Cut FileName";
    cutFileName(QFileInfo(m_folder));
    finishRun();
}

void RenameTools::on_btn_replace_suffix_clicked()
{
    if (runRefused({}))
        return;
    // Id 0 means to upper case, id 1 to lower case.
    m_job.suffixToLower = buttonGroup_suffix->checkedId() != 0;
    replaceSuffix(QFileInfo(m_folder));
    finishRun();
}
