/*
 * Runs the main window of the report tool: a list of template files on the left, a workbook and
 * its sheet on the right. A click in the list sets m_currentTemplatePath and browsing sets
 * m_dataFilePath; designing and previewing both go through prepareReportEngine, which loads the
 * one and binds the other. Template operations work on files first, then carry the credentials
 * file along, and those that change the folder reload the list from disk. During a preview
 * m_rendering points to the running engine, which decides what the cancel button and a close of
 * the window do.
 */
#include "widget.h"

#include "credentialstore.h"
#include "datasourceintf.h"
#include "replacingfile.h"
#include "programpaths.h"
#include "prompteddialogs.h"
#include "reportengine.h"
#include "reportengineprivate.h"
#include "tabulondialogs.h"
#include "templatepreparation.h"
#include "xlsxdocument.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextStream>
#include <QVBoxLayout>

namespace Dialogs = Tabulon::Dialogs;
using SideFile = Tabulon::ReportEnginePrivate::SideFileCommand;

namespace {

// The suffix and the pattern must change together: a file saved under a suffix the pattern does
// not match would never show in the list. The file filter in onImportTemplate spells the pattern
// out once more.
const QString templateSuffix = QStringLiteral(".tbxml");
const QString templatePattern = QStringLiteral("*.tbxml");
const QString hint = QStringLiteral("提示");
const QString errorTitle = QStringLiteral("错误");

// Gives the templates of a folder sorted by name. QDir leaves hidden files out unless asked for
// them, so on Unix a name starting with a dot would not be listed; freeTemplatePath refuses such
// names.
QFileInfoList templateFiles(const QString &folder)
{
    return QDir(folder).entryInfoList({templatePattern}, QDir::Files, QDir::Name);
}

// The suffix is compared without regard to case: "Sales" becomes "Sales.tbxml", while
// "Sales.TBXML" stays as typed.
QString withTemplateSuffix(const QString &name)
{
    return name.endsWith(templateSuffix, Qt::CaseInsensitive) ? name : name + templateSuffix;
}

// Makes to a copy of from, replacing what is there only by a whole copy (ReplacingFile), so a source
// that cannot be read, a full disk or a kill leaves the earlier file as it was. A file copied onto
// itself is left alone.
bool copyReplacing(const QString &from, const QString &to)
{
    const QFileInfo source(from);
    const QFileInfo target(to);
    // canonicalFilePath resolves links, so two different paths to one file compare equal. It is
    // empty for a file that does not exist, hence the two exists tests: without them two missing
    // files would pass as the same one and count as copied.
    if (source.exists() && target.exists() && source.canonicalFilePath() == target.canonicalFilePath())
        return true;
    return ReplacingFile::copyInto(from, to, true);
}

// A weight of 0 keeps the default weight, so despite its name the function also serves the plain
// 12 point font of the preview and design buttons; 75 is bold on the weight scale of Qt 5.
QFont boldFont(int pointSize, int weight)
{
    QFont font;
    font.setPointSize(pointSize);
    if (weight)
        font.setWeight(weight);
    return font;
}

// The first three rules select by object name, so they work only while buildForm gives the window
// and its two frames exactly these names. The QPushButton and QLineEdit rules reach every such
// child of the window.
const char *windowStyle = R"(QWidget#Widget { background: #f1f4f9; }
QFrame#frame_temp { background: #ffffff; border: 1.5px solid #e2e8f0; border-radius: 12px; }
QFrame#frame_datasources { background: #ffffff; border: 1.5px solid #e2e8f0; border-radius: 12px; }
QPushButton { color: rgb(53, 53, 53); border: 1px solid rgba(223, 225, 229, 1); border-radius: 4px; text-align: center; padding-left: 10px; padding-right: 10px; padding-top: 3px; padding-bottom: 3px; }
QPushButton:hover { text-decoration: underline; color: #4f46e5; border: 1px solid #4f46e5; }
QPushButton:disabled { background-color: #F0F0F0; color: rgb(84, 84, 84); }
QLineEdit { background-color: rgb(255, 255, 255); border-radius: 4px; border: 1px solid rgba(223, 225, 229, 1); })";

const char *sheetStyle = R"(QComboBox { padding: 5px 12px; padding-right: 36px; border: 1px solid #e2e8f0; border-radius: 6px; background: #ffffff; font-family: "Courier New", monospace; font-size: 14px; color: #4f46e5; min-width: 150px; }
QComboBox:hover { border-color: #b9c3d4; }
QComboBox:focus { border-color: #4f46e5; }
QComboBox::drop-down { border: none; width: 30px; subcontrol-origin: padding; subcontrol-position: top right; top: 0; bottom: 0; }
QComboBox::down-arrow { image: url(:/images/Down.png); width: 10px; height: 6px; }
QComboBox QAbstractItemView { background: #ffffff; border: 1px solid #e2e8f0; border-radius: 8px; padding: 4px; selection-background-color: #eef2ff; selection-color: #4f46e5; outline: none; font-family: "Courier New", monospace; font-size: 14px; })";

} // namespace

// Holds plain pointers to the controls the handlers need later; buildForm fills them in. The
// controls belong to their Qt parents and are deleted with the window, so nothing here may delete
// them.
struct Widget::Form
{
    QListWidget *listTemplates = nullptr;
    QPushButton *btnNewTemplate = nullptr;
    QPushButton *btnDeleteTemplate = nullptr;
    QPushButton *btnRenameTemplate = nullptr;
    QPushButton *btnImportTemplate = nullptr;
    QPushButton *btnExportTemplate = nullptr;
    QPushButton *btnBatchDelete = nullptr;
    QLineEdit *editDataFile = nullptr;
    QPushButton *btnBrowseData = nullptr;
    QComboBox *comboSheet = nullptr;
    QPushButton *btnPreview = nullptr;
    QPushButton *btnDesign = nullptr;
    QWidget *renderRow = nullptr;
    QLabel *labelRendering = nullptr;
    QPushButton *btnCancelRender = nullptr;
};

// The order matters: buildForm must come before the connections, which use its pointers, and the
// system templates must be copied before the list is read, or those added at this start would not
// show until a later reload.
Widget::Widget(QWidget *parent)
    : QWidget(parent)
    , m_form(std::make_unique<Form>())
    , m_templateDir(vorn::programDir() + QStringLiteral("/template"))
{
    buildForm();
    Form &f = *m_form;
    connect(f.listTemplates, &QListWidget::itemClicked, this, &Widget::onTemplateSelected);
    connect(f.listTemplates, &QWidget::customContextMenuRequested, this, &Widget::onTemplateContextMenu);
    connect(f.btnBrowseData, &QPushButton::clicked, this, &Widget::onBrowseData);
    connect(f.comboSheet, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Widget::onSheetChanged);
    connect(f.btnPreview, &QPushButton::clicked, this, &Widget::onPreview);
    connect(f.btnDesign, &QPushButton::clicked, this, &Widget::onDesign);
    connect(f.btnNewTemplate, &QPushButton::clicked, this, &Widget::onNewTemplate);
    connect(f.btnDeleteTemplate, &QPushButton::clicked, this, &Widget::onDeleteTemplate);
    connect(f.btnRenameTemplate, &QPushButton::clicked, this, &Widget::onRenameTemplate);
    connect(f.btnImportTemplate, &QPushButton::clicked, this, &Widget::onImportTemplate);
    connect(f.btnExportTemplate, &QPushButton::clicked, this, &Widget::onExportTemplate);
    connect(f.btnBatchDelete, &QPushButton::clicked, this, &Widget::onBatchDelete);
    connect(f.btnCancelRender, &QPushButton::clicked, this, &Widget::onCancelRender);
    copySystemTemplates();
    loadTemplateList();
    // The combo box takes ownership of the new view, and the QAbstractItemView rule of sheetStyle
    // applies to it.
    f.comboSheet->setView(new QListView(f.comboSheet));
}

// Defined here because destroying m_form needs the complete type Form, which only this source file
// has.
Widget::~Widget() = default;

// Builds the controls by hand, left frame first, and sets their texts at the end. Everything gets
// a Qt parent directly or through its layout, so no control has to be released by hand.
void Widget::buildForm()
{
    Form &f = *m_form;
    // The background rule of windowStyle looks for this name; a name set earlier is kept.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Widget"));
    resize(600, 400);
    setWindowIcon(QIcon(QStringLiteral(":/images/kalvit.ico")));
    // Windows without an icon of their own (the report library's text editor) show the
    // application's: the product's own picture too, as the workstation's do.
    QApplication::setWindowIcon(windowIcon());
    setStyleSheet(QString::fromUtf8(windowStyle));
    auto named = [](QObject *object, const char *name) {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    };
    auto button = [&](QWidget *parent, const char *name) {
        auto *b = new QPushButton(parent);
        named(b, name);
        return b;
    };

    auto *mainLayout = new QHBoxLayout(this);
    named(mainLayout, "mainLayout");
    auto *frameTemp = new QFrame(this);
    named(frameTemp, "frame_temp");
    auto *verticalLayout = new QVBoxLayout(frameTemp);
    named(verticalLayout, "verticalLayout");
    auto *horizontalLayout = new QHBoxLayout;
    named(horizontalLayout, "horizontalLayout");
    auto *labelTemplates = new QLabel(frameTemp);
    named(labelTemplates, "labelTemplates");
    labelTemplates->setFont(boldFont(11, 75));
    horizontalLayout->addWidget(labelTemplates);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.btnNewTemplate = button(frameTemp, "btnNewTemplate");
    f.btnDeleteTemplate = button(frameTemp, "btnDeleteTemplate");
    for (QPushButton *b : {f.btnNewTemplate, f.btnDeleteTemplate}) {
        b->setMinimumSize(28, 28);
        b->setMaximumSize(28, 28);
        horizontalLayout->addWidget(b);
    }
    verticalLayout->addLayout(horizontalLayout);
    f.listTemplates = new QListWidget(frameTemp);
    named(f.listTemplates, "listTemplates");
    f.listTemplates->setMinimumWidth(250);
    // Several rows can be selected for export and batch deletion, which read selectedItems. Rename
    // and single delete read currentItem and so act on one row even when more are selected.
    f.listTemplates->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Without this policy the list would not emit customContextMenuRequested and the template menu
    // would never open.
    f.listTemplates->setContextMenuPolicy(Qt::CustomContextMenu);
    verticalLayout->addWidget(f.listTemplates);
    auto *actions = new QHBoxLayout;
    named(actions, "templateActionsLayout");
    f.btnRenameTemplate = button(frameTemp, "btnRenameTemplate");
    actions->addWidget(f.btnRenameTemplate);
    actions->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.btnImportTemplate = button(frameTemp, "btnImportTemplate");
    f.btnExportTemplate = button(frameTemp, "btnExportTemplate");
    f.btnBatchDelete = button(frameTemp, "btnBatchDelete");
    for (QPushButton *b : {f.btnImportTemplate, f.btnExportTemplate, f.btnBatchDelete})
        actions->addWidget(b);
    verticalLayout->addLayout(actions);
    mainLayout->addWidget(frameTemp);

    auto *frameData = new QFrame(this);
    named(frameData, "frame_datasources");
    auto *rightLayout = new QVBoxLayout(frameData);
    named(rightLayout, "rightLayout");
    auto *labelData = new QLabel(frameData);
    named(labelData, "labelData");
    labelData->setFont(boldFont(11, 75));
    rightLayout->addWidget(labelData);
    auto *dataFileLayout = new QHBoxLayout;
    named(dataFileLayout, "dataFileLayout");
    f.editDataFile = new QLineEdit(frameData);
    named(f.editDataFile, "editDataFile");
    // The path can be changed only through onBrowseData, so the text shown stays in step with
    // m_dataFilePath and the sheets in the combo box.
    f.editDataFile->setReadOnly(true);
    f.editDataFile->setMinimumSize(0, 26);
    f.editDataFile->setMaximumSize(16777215, 26);
    dataFileLayout->addWidget(f.editDataFile);
    f.btnBrowseData = button(frameData, "btnBrowseData");
    dataFileLayout->addWidget(f.btnBrowseData);
    rightLayout->addLayout(dataFileLayout);
    auto *sheetLayout = new QHBoxLayout;
    named(sheetLayout, "sheetLayout");
    auto *labelSheet = new QLabel(frameData);
    named(labelSheet, "labelSheet");
    sheetLayout->addWidget(labelSheet);
    f.comboSheet = new QComboBox(frameData);
    named(f.comboSheet, "comboSheet");
    f.comboSheet->setMinimumWidth(200);
    f.comboSheet->setMaximumHeight(26);
    f.comboSheet->setStyleSheet(QString::fromUtf8(sheetStyle));
    sheetLayout->addWidget(f.comboSheet);
    rightLayout->addLayout(sheetLayout);
    rightLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    f.btnPreview = button(frameData, "btnPreview");
    f.btnDesign = button(frameData, "btnDesign");
    for (QPushButton *b : {f.btnPreview, f.btnDesign}) {
        b->setMinimumHeight(40);
        b->setFont(boldFont(12, 0));
        rightLayout->addWidget(b);
    }
    f.btnPreview->setStyleSheet(QString());
    // The row is hidden until a preview starts. It sits in the right frame, which is why that
    // frame is not disabled as a whole during rendering: its cancel button would go with it.
    f.renderRow = new QWidget(frameData);
    named(f.renderRow, "renderRow");
    auto *renderLayout = new QHBoxLayout(f.renderRow);
    renderLayout->setContentsMargins(0, 0, 0, 0);
    f.labelRendering = new QLabel(f.renderRow);
    named(f.labelRendering, "labelRendering");
    renderLayout->addWidget(f.labelRendering, 1);
    f.btnCancelRender = button(f.renderRow, "btnCancelRender");
    renderLayout->addWidget(f.btnCancelRender);
    f.renderRow->hide();
    rightLayout->addWidget(f.renderRow);
    mainLayout->addWidget(frameData);

    // Hides QObject::tr in this function and looks the texts up under the context "Widget"; a text
    // without a translation comes back as written. The texts are fetched just once, so translators
    // must be installed before the window is created, as main does.
    auto tr = [](const char *text) { return QCoreApplication::translate("Widget", text); };
    setWindowTitle(tr("报表工具"));
    labelTemplates->setText(tr("选择模板"));
    f.btnNewTemplate->setText(tr("+"));
    f.btnNewTemplate->setToolTip(tr("新建模板"));
    f.btnDeleteTemplate->setText(tr("-"));
    f.btnDeleteTemplate->setToolTip(tr("删除选中模板"));
    f.btnRenameTemplate->setText(tr("重命名"));
    f.btnImportTemplate->setText(tr("导入模板"));
    f.btnExportTemplate->setText(tr("导出模板"));
    f.btnBatchDelete->setText(tr("批量删除"));
    labelData->setText(tr("导入数据"));
    f.editDataFile->setPlaceholderText(tr("选择 Excel 数据文件..."));
    f.btnBrowseData->setText(tr("浏览..."));
    labelSheet->setText(tr("Sheet 页："));
    f.btnPreview->setText(tr("预览报表"));
    f.btnDesign->setText(tr("设计报表"));
    f.btnCancelRender->setText(tr("取消生成"));
}

// Adds the supplied templates that are missing from the user's folder and leaves existing ones
// alone, so edits survive a restart. A supplied template that was deleted or renamed is copied
// again at the next start.
void Widget::copySystemTemplates()
{
    const QString systemDir = vorn::programDir() + QStringLiteral("/sys_template");
    if (!QFileInfo::exists(systemDir))
        return;
    QDir().mkpath(m_templateDir);
    for (const QFileInfo &system : templateFiles(systemDir)) {
        const QString target = m_templateDir + QLatin1Char('/') + system.fileName();
        // exists follows links and is false for a link whose target is gone; the isSymLink test
        // makes such a link count as taken too.
        if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
            ReplacingFile::copyInto(system.absoluteFilePath(), target, false);
    }
}

// Rebuilds the list from the folder. clear deletes the old items, so no QListWidgetItem pointer
// may be used after this call; m_currentTemplatePath is not touched, and callers that removed or
// renamed its file update it themselves.
void Widget::loadTemplateList()
{
    m_form->listTemplates->clear();
    if (!QFileInfo::exists(m_templateDir)) {
        QDir().mkpath(m_templateDir);
        return;
    }
    for (const QFileInfo &file : templateFiles(m_templateDir)) {
        // Passing the list as parent appends the item. Its text is the bare file name, shown and
        // reused for export, while the absolute path under UserRole is what the file operations
        // use.
        auto *item = new QListWidgetItem(file.fileName(), m_form->listTemplates);
        item->setData(Qt::UserRole, file.absoluteFilePath());
    }
}

// Runs on a click in the list. Code that changes the current row itself must call it afterwards,
// as onNewTemplate does. Without a current item the earlier path stays.
void Widget::onTemplateSelected()
{
    if (QListWidgetItem *item = m_form->listTemplates->currentItem())
        m_currentTemplatePath = item->data(Qt::UserRole).toString();
}

// Returns an empty string both when the dialog is cancelled and when only blanks were typed, so
// callers need a single test to stop. Blanks around a name are cut: " Sales " gives "Sales".
QString Widget::askTemplateName(QWidget *parent, const QString &title, const QString &defaultText)
{
    bool ok = false;
    const QString text = vorn::getText(parent, title, QStringLiteral("模板名称："), &ok, defaultText);
    return ok ? text.trimmed() : QString();
}

// Turns a typed name into a path in the template folder, or shows a warning and returns an empty
// string. Callers stop silently on an empty result, since the user has already been told why.
QString Widget::freeTemplatePath(const QString &typed)
{
    bool control = false;
    // Finds control characters such as a tab or a line break anywhere in the name.
    for (const QChar c : typed)
        control = control || c.category() == QChar::Other_Control;
    // The name becomes a file of the template folder and nothing else: no way out of it, no hidden file.
    if (control || typed.contains(QLatin1Char('/')) || typed.contains(QLatin1Char('\\'))
        || typed.contains(QStringLiteral("..")) || typed.startsWith(QLatin1Char('.'))) {
        Dialogs::warning(this, hint, QStringLiteral("模板名称不能包含 /、\\、..、控制字符，也不能以点开头"));
        return QString();
    }
    const QString name = withTemplateSuffix(typed);
    const QString path = m_templateDir + QLatin1Char('/') + name;
    // This test gives a clear message early, but another program may still create the file before
    // it is written. The callers cover that: commitNew and QFile::rename do not replace an
    // existing file.
    if (QFileInfo::exists(path)) {
        Dialogs::warning(this, hint, QStringLiteral("模板 \"%1\" 已存在").arg(name));
        return QString();
    }
    return path;
}

void Widget::onNewTemplate()
{
    const QString typed = askTemplateName(this, QStringLiteral("新建模板"), QStringLiteral("新模板"));
    if (typed.isEmpty())
        return;
    const QString path = freeTemplatePath(typed);
    if (path.isEmpty())
        return;
    // A new name only: a template someone made meanwhile under it is never replaced.
    ReplacingFile file(path);
    // Either step failing leaves no new template and gives the same message. toUtf8 fits the
    // encoding named in the template's XML declaration.
    if (!file.write(defaultTemplate().toUtf8()) || !file.commitNew()) {
        Dialogs::critical(this, errorTitle, QStringLiteral("创建模板失败"));
        return;
    }
    loadTemplateList();
    QListWidget *list = m_form->listTemplates;
    for (int row = 0; row < list->count(); ++row) {
        // The list holds absolute paths; the folder may be named relatively.
        if (list->item(row)->data(Qt::UserRole).toString() == QFileInfo(path).absoluteFilePath()) {
            // setCurrentRow does not emit itemClicked, so the path has to be taken over by the
            // direct call; otherwise design and preview would still use the template chosen
            // before.
            list->setCurrentRow(row);
            onTemplateSelected();
            break;
        }
    }
}

void Widget::onRenameTemplate()
{
    QListWidgetItem *item = m_form->listTemplates->currentItem();
    if (!item) {
        Dialogs::warning(this, hint, QStringLiteral("请先选择要重命名的模板"));
        return;
    }
    const QString oldPath = item->data(Qt::UserRole).toString();
    // completeBaseName cuts only the last suffix: "sales.2.tbxml" is offered as "sales.2". The
    // typed name gets the suffix back in freeTemplatePath.
    const QString base = QFileInfo(item->text()).completeBaseName();
    const QString typed = askTemplateName(this, QStringLiteral("重命名模板"), base);
    if (typed.isEmpty() || typed == base)
        return;
    const QString newPath = freeTemplatePath(typed);
    if (newPath.isEmpty())
        return;
    if (!QFile::rename(oldPath, newPath)) {
        Dialogs::critical(this, errorTitle, QStringLiteral("重命名失败"));
        return;
    }
    // Done only after the template itself has moved, so a failed rename leaves both files under
    // the old name.
    carrySideFile(oldPath, newPath, int(SideFile::Move));
    // Made absolute to match the form of the paths kept in the list.
    m_currentTemplatePath = QFileInfo(newPath).absoluteFilePath();
    loadTemplateList();
}

// Moves, copies or removes the database credentials file that goes with a template. The command is
// a SideFileCommand passed as int, and for a removal the target is empty. m_credentialStore is
// used when one is set, otherwise the desktop store. A failure only warns: the template has been
// handled by then and that step is not undone.
void Widget::carrySideFile(const QString &from, const QString &to, int command)
{
    vorn::CredentialStore *store = m_credentialStore ? m_credentialStore : &vorn::desktopCredentialStore();
    QString error;
    if (!Tabulon::ReportEnginePrivate::carryCredentialsFile(from, to, SideFile(command), store, &error))
        Dialogs::warning(this, hint, QStringLiteral("模板的数据库凭据文件未能随之处理：%1").arg(error));
}

void Widget::onDeleteTemplate()
{
    QListWidgetItem *item = m_form->listTemplates->currentItem();
    if (!item) {
        Dialogs::warning(this, hint, QStringLiteral("请先选择要删除的模板"));
        return;
    }
    if (Dialogs::question(this, QStringLiteral("确认删除"), QStringLiteral("确定要删除模板 \"%1\" 吗？").arg(item->text()))
        != QMessageBox::Yes)
        return;
    if (!QFile::remove(item->data(Qt::UserRole).toString())) {
        Dialogs::critical(this, errorTitle, QStringLiteral("删除模板失败"));
        return;
    }
    // The item is still valid here because the list is reloaded only below; the path must be read
    // before that.
    carrySideFile(item->data(Qt::UserRole).toString(), QString(), int(SideFile::Remove));
    // With an empty path onDesign and onPreview ask for a selection instead of trying to load a
    // deleted file.
    m_currentTemplatePath.clear();
    loadTemplateList();
}

void Widget::onBatchDelete()
{
    const QList<QListWidgetItem *> items = m_form->listTemplates->selectedItems();
    if (items.isEmpty()) {
        Dialogs::warning(this, hint, QStringLiteral("请先选择要删除的模板（可多选）"));
        return;
    }
    QStringList names;
    QStringList paths;
    // Names and paths are copied out of the items, so the deletion below no longer depends on the
    // list.
    for (QListWidgetItem *item : items) {
        names << item->text();
        paths << item->data(Qt::UserRole).toString();
    }
    // The joined names are filled in last, so a "%1" inside a file name is not mistaken for a
    // placeholder.
    if (Dialogs::question(this, QStringLiteral("确认批量删除"),
                          QStringLiteral("确定要删除以下 %1 个模板吗？\n\n%2").arg(names.size()).arg(names.join(QLatin1Char('\n'))))
        != QMessageBox::Yes)
        return;
    int removed = 0;
    for (const QString &path : paths) {
        // One failure does not stop the rest, and a template that could not be removed keeps its
        // credentials file.
        if (QFile::remove(path)) {
            ++removed;
            carrySideFile(path, QString(), int(SideFile::Remove));
        }
    }
    m_currentTemplatePath.clear();
    loadTemplateList();
    // Speaks up only when something failed: with 5 chosen and 4 removed it reports 4 successes and
    // 1 failure.
    if (removed < paths.size())
        Dialogs::warning(this, hint, QStringLiteral("成功删除 %1 个，失败 %2 个").arg(removed).arg(paths.size() - removed));
}

// Copies the chosen files into the template folder under their own names, asking before each
// overwrite. A file the user declines counts neither as imported nor as failed. When nothing fails
// there is no message; the reloaded list shows the result.
void Widget::onImportTemplate()
{
    const QStringList files = Dialogs::getOpenFileNames(this, QStringLiteral("选择模板文件"), QString(),
                                                        QStringLiteral("报表模板 (*.tbxml)"));
    if (files.isEmpty())
        return;
    int imported = 0;
    QStringList failed;
    for (const QString &file : files) {
        const QString name = QFileInfo(file).fileName();
        const QString target = m_templateDir + QLatin1Char('/') + name;
        if (QFileInfo::exists(target)) {
            if (Dialogs::question(this, hint, QStringLiteral("模板 \"%1\" 已存在，是否覆盖？").arg(name)) != QMessageBox::Yes)
                continue;
        }
        if (copyReplacing(file, target)) {
            ++imported;
            // The credentials file is copied only once its template has arrived, so a failed
            // import does not leave one without a template.
            carrySideFile(file, target, int(SideFile::Copy));
        }
        else
            failed << name;
    }
    loadTemplateList();
    if (!failed.isEmpty())
        Dialogs::warning(this, hint, QStringLiteral("导入完成，成功 %1 个，失败 %2 个：\n%3")
                                         .arg(imported).arg(failed.size()).arg(failed.join(QLatin1Char('\n'))));
}

// Copies every selected template into one folder and always ends with a message. Declined
// overwrites are left out of both counts: with 4 selected, one declined and one failing, it
// reports 2 exported and 1 failed.
void Widget::onExportTemplate()
{
    const QList<QListWidgetItem *> items = m_form->listTemplates->selectedItems();
    if (items.isEmpty()) {
        Dialogs::warning(this, hint, QStringLiteral("请先选择要导出的模板（可多选）"));
        return;
    }
    const QString folder = Dialogs::getExistingDirectory(this, QStringLiteral("选择导出目录"));
    if (folder.isEmpty())
        return;
    int exported = 0;
    QStringList failed;
    for (QListWidgetItem *item : items) {
        const QString name = item->text();
        const QString target = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(target)) {
            if (Dialogs::question(this, hint, QStringLiteral("\"%1\" 已存在，是否覆盖？").arg(name)) != QMessageBox::Yes)
                continue;
        }
        if (copyReplacing(item->data(Qt::UserRole).toString(), target)) {
            ++exported;
            carrySideFile(item->data(Qt::UserRole).toString(), target, int(SideFile::Copy));
        }
        else
            failed << name;
    }
    if (failed.isEmpty())
        Dialogs::information(this, hint, QStringLiteral("成功导出 %1 个模板到：\n%2").arg(exported).arg(folder));
    else
        Dialogs::warning(this, hint, QStringLiteral("导出完成，成功 %1 个，失败 %2 个：\n%3")
                                         .arg(exported).arg(failed.size()).arg(failed.join(QLatin1Char('\n'))));
}

// The menu has the window as parent and is also owned by the returned pointer. The pointer deletes
// it first, and a deleted QObject leaves its parent's child list, so it is not deleted twice.
std::unique_ptr<QMenu> Widget::templateMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    auto add = [&](const QString &text, void (Widget::*slot)()) {
        QAction *action = menu->addAction(text);
        action->setShortcut(QKeySequence());
        connect(action, &QAction::triggered, this, slot);
    };
    add(QStringLiteral("新建模板"), &Widget::onNewTemplate);
    add(QStringLiteral("导入模板"), &Widget::onImportTemplate);
    add(QStringLiteral("导出模板"), &Widget::onExportTemplate);
    add(QStringLiteral("重命名"), &Widget::onRenameTemplate);
    add(QStringLiteral("删除"), &Widget::onDeleteTemplate);
    menu->addSeparator();
    add(QStringLiteral("批量删除"), &Widget::onBatchDelete);
    return menu;
}

// exec needs a screen position, while the signal's point is relative to the list, so the cursor
// position is used instead. The temporary menu lives until exec returns, and exec blocks until the
// menu is closed.
void Widget::onTemplateContextMenu(QPoint)
{
    templateMenu()->exec(QCursor::pos());
}

// Both parts are needed, because the report is bound to a workbook together with one of its
// sheets.
bool Widget::dataIsBound() const
{
    return !m_dataFilePath.isEmpty() && m_form->comboSheet->count() > 0;
}

void Widget::onBrowseData()
{
    const QString path = Dialogs::getOpenFileName(this, QStringLiteral("选择数据文件"), QString(),
                                                  QStringLiteral("Excel 文件 (*.xlsx)"));
    if (path.isEmpty())
        return;
    // The sheets are read before any state changes, so a cancelled dialog or an unreadable
    // workbook leaves the earlier file and its sheets in use.
    const QStringList sheets = Xlsx::Document(path).sheetNames();
    // A workbook without sheets would leave the data unbound and empty every band's source on design.
    if (sheets.isEmpty()) {
        Dialogs::warning(this, hint, QStringLiteral("无法读取工作簿: %1").arg(path));
        return;
    }
    m_dataFilePath = path;
    m_form->editDataFile->setText(path);
    QComboBox *combo = m_form->comboSheet;
    // Clearing and refilling would otherwise emit currentIndexChanged for states in between. The
    // former blocking state is restored rather than simply switched off.
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    combo->addItems(sheets);
    combo->setCurrentIndex(0);
    combo->blockSignals(blocked);
}

// There is nothing to store: prepareReportEngine reads the selected sheet from the combo box when
// a report is opened.
void Widget::onSheetChanged(int) {}

// Loads the current template into a new engine and binds the chosen sheet to it. On a load failure
// it shows the message itself and returns null, so callers just stop. The caller owns the engine;
// the window as its Qt parent does not lead to a second deletion.
std::unique_ptr<Tabulon::ReportEngine> Widget::prepareReportEngine()
{
    const QString path = m_currentTemplatePath;
    auto engine = std::make_unique<Tabulon::ReportEngine>(this);
    if (!engine->loadFromFile(path, false)) {
        Dialogs::critical(this, errorTitle, QStringLiteral("无法加载模板: %1").arg(path));
        return nullptr;
    }
    // The binding is made on the loaded report only: the template file changes by a save alone.
    Kalvit::prepareLoadedTemplate(engine->d_ptr(), dataIsBound() ? m_dataFilePath : QString(),
                                  m_form->comboSheet->currentText());
    return engine;
}

// Answering no to the question opens the designer without data, and items that read "data" are
// then left without a source in memory. Answering yes and then choosing no workbook ends here
// instead.
void Widget::onDesign()
{
    if (m_currentTemplatePath.isEmpty()) {
        Dialogs::warning(this, hint, QStringLiteral("请先选择一个模板"));
        return;
    }
    if (m_dataFilePath.isEmpty()) {
        if (Dialogs::question(this, hint, QStringLiteral("尚未导入数据文件，是否现在选择？")) == QMessageBox::Yes) {
            onBrowseData();
            if (m_dataFilePath.isEmpty())
                return;
        }
    }
    // The engine lives only for this if statement and is destroyed as soon as openDesigner
    // returns.
    if (std::unique_ptr<Tabulon::ReportEngine> engine = prepareReportEngine())
        engine->openDesigner();
}

// Needs a template but, unlike onDesign, does not ask for a missing workbook. The engine must
// outlive endRendering, because m_rendering points to it until then.
void Widget::onPreview()
{
    if (m_currentTemplatePath.isEmpty()) {
        Dialogs::warning(this, hint, QStringLiteral("请先选择一个模板"));
        return;
    }
    std::unique_ptr<Tabulon::ReportEngine> engine = prepareReportEngine();
    if (!engine)
        return;
    showRendering(engine.get());
    engine->previewReport(Tabulon::PreviewBarsUserSetting);
    endRendering();
    // Carries out a close that closeEvent put off. m_rendering is null by now, so this time the
    // event goes through.
    if (m_closeAfterRender)
        close();
}

// The renderer lets the window's events through between its bands, so the cancel button works while
// it runs; everything else that could start another job or change the template waits.
void Widget::showRendering(Tabulon::ReportEngine *engine)
{
    Form &f = *m_form;
    m_rendering = engine;
    // The row in this window takes the place of the engine's own progress dialog.
    engine->d_ptr()->setShowProgressDialog(false);
    auto tr = [](const char *text) { return QCoreApplication::translate("Widget", text); };
    // The handlers run after this function has returned: f refers to the Form object, which the
    // window keeps, and tr is copied. The connections end with the engine, so a later preview with
    // a new engine does not run them twice.
    connect(engine, &Tabulon::ReportEngine::renderStarted, f.renderRow, [&f, tr] {
        f.labelRendering->setText(tr("正在生成报表…"));
        f.btnCancelRender->setEnabled(true);
        f.renderRow->show();
    });
    connect(engine, &Tabulon::ReportEngine::renderPageFinished, f.renderRow, [&f, tr](int pages) {
        f.labelRendering->setText(tr("正在生成报表，已生成 %1 页").arg(pages));
    });
    connect(engine, &Tabulon::ReportEngine::renderFinished, f.renderRow, &QWidget::hide);
    for (QWidget *part : waitingDuringRender())
        part->setEnabled(false);
}

// Hides the row here as well, so the window returns to normal even if renderFinished was not
// emitted. The controls are enabled without restoring an earlier state, so waitingDuringRender
// must not list one that is disabled for another reason.
void Widget::endRendering()
{
    m_rendering = nullptr;
    m_form->renderRow->hide();
    for (QWidget *part : waitingDuringRender())
        part->setEnabled(true);
}

QList<QWidget *> Widget::waitingDuringRender() const
{
    const Form &f = *m_form;
    // The parent of the list is the whole left frame, so disabling it also blocks its buttons. On
    // the right the controls are named one by one to keep the cancel button usable.
    return {f.listTemplates->parentWidget(), f.editDataFile, f.btnBrowseData, f.comboSheet, f.btnPreview,
            f.btnDesign};
}

void Widget::onCancelRender()
{
    if (!m_rendering)
        return;
    // Disabled so that a second click has no effect while the renderer winds down; the next
    // renderStarted enables it again.
    m_form->btnCancelRender->setEnabled(false);
    m_form->labelRendering->setText(QCoreApplication::translate("Widget", "正在取消…"));
    // The engine is not released here: onPreview still holds it and cleans up once previewReport
    // returns.
    m_rendering->cancelRender();
}

// While a report is rendering, onPreview is still waiting in previewReport with its engine, so
// closing now would pull the window from under it. The event is refused, the rendering cancelled
// and the wish remembered; onPreview then calls close, which arrives here with m_rendering null.
void Widget::closeEvent(QCloseEvent *event)
{
    if (m_rendering) {
        m_closeAfterRender = true;
        onCancelRender();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
