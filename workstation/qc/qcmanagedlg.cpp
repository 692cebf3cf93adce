/*
 * Lets the user open, create or delete a quality-check project. loadProjects fills the list widget
 * and m_projects in the same order, so the click handlers turn a list row straight into a project.
 * A double click copies the project, raises the choice flag and accepts, while a deletion or a
 * finished import form leads back to loadProjects. buildForm has to run first, because both the
 * first load and the embedding of the import form use widgets it makes.
 */
#include "qcmanagedlg.h"

#include "cataloguesupport.h"
#include "entryimportdlg.h"
#include "folderitemwidget.h"
#include "uihelper.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const char *navigationStyle = "QPushButton{background-color: transparent; border: none; color: black; "
                              "font-size: 15px; font-family: 宋体;}"
                              "QPushButton:checked, QPushButton:hover{background-color: #cce8ff;}";

// The button is checkable but in no exclusive group, so the two click slots set both buttons'
// states themselves. Its object name has to match the slot's name for connectSlotsByName.
QPushButton *navigationButton(QWidget *parent, const char *name, const QString &text, const QString &icon)
{
    auto *button = new QPushButton(QIcon(icon), text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(true);
    button->setMinimumHeight(40);
    button->setMaximumHeight(60);
    return button;
}

// The page has no parent until buildForm adds it to the stacked widget, which then owns it.
// Without auto fill the white Window colour would not be painted.
QWidget *whitePage(const char *name)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::white);
    page->setPalette(palette);
    return page;
}

} // namespace

QcManageDlg::QcManageDlg(QWidget *parent) : QDialog(parent)
{
    buildForm();
    loadProjects();
    // Adding the form to page_new_layout moves it from this dialog into page_new, where it is an
    // ordinary child widget instead of a window of its own.
    importForm = new EntryImportDlg(1, this);
    connect(importForm, &QDialog::finished, this, &QcManageDlg::onImportFinished);
    // Escape would reject the embedded form, which hides it from its page.
    importForm->installEventFilter(this);
    page_new_layout->addWidget(importForm);
    connect(listWidget_project, &QListWidget::clicked, this, &QcManageDlg::onProjectClicked);
    connect(listWidget_project, &QListWidget::doubleClicked, this, &QcManageDlg::onProjectDoubleClicked);
}

QcManageDlg::~QcManageDlg() = default;

void QcManageDlg::buildForm()
{
    setWindowTitle(QStringLiteral("质检项目"));
    resize(778, 541);
    CatalogueSupport::removeContextHelp(this);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(buildNavigation());
    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->addWidget(buildOpenPage());
    page_new = whitePage("page_new");
    page_new_layout = new QVBoxLayout(page_new);
    page_new_layout->setObjectName(QStringLiteral("page_new_layout"));
    stackedWidget->addWidget(page_new);
    stackedWidget->setCurrentWidget(page_open);
    layout->addWidget(stackedWidget, 1);
    // Finds the buttons by object name, so both must exist by now. The import form is created
    // later and stays out of this search.
    QMetaObject::connectSlotsByName(this);
}

QWidget *QcManageDlg::buildNavigation()
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame_nav"));
    frame->setFixedWidth(120);
    frame->setStyleSheet(QString::fromUtf8(navigationStyle));
    auto *column = new QVBoxLayout(frame);
    btn_open = navigationButton(frame, "btn_open", QStringLiteral(" 打开"), QStringLiteral(":/images/qc_open.png"));
    btn_new = navigationButton(frame, "btn_new", QStringLiteral(" 新建"), QStringLiteral(":/images/qc_new.png"));
    btn_open->setChecked(true);
    column->addWidget(btn_open);
    column->addWidget(btn_new);
    column->addStretch();
    return frame;
}

QWidget *QcManageDlg::buildOpenPage()
{
    page_open = whitePage("page_open");
    auto *column = new QVBoxLayout(page_open);
    listWidget_project = new QListWidget(page_open);
    listWidget_project->setObjectName(QStringLiteral("listWidget_project"));
    listWidget_project->setStyleSheet(
        QStringLiteral("QListWidget{background-color: rgb(255, 255, 255);}QListWidget::item { height: 60px; }"));
    column->addWidget(listWidget_project);
    auto *notes = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("项目描述："), page_open);
    caption->setFixedWidth(68);
    label_project_notes = new QLabel(page_open);
    label_project_notes->setObjectName(QStringLiteral("label_project_notes"));
    notes->addWidget(caption);
    notes->addWidget(label_project_notes, 1);
    column->addLayout(notes);
    return page_open;
}

// The rows are rebuilt from m_projects in one pass, so list row n stands for m_projects.at(n).
// Sorting the widget alone would make the click handlers pick the wrong project.
void QcManageDlg::loadProjects()
{
    m_projects = m_store.getProjects();
    listWidget_project->clear();
    for (const stQcProjectInfo &project : qAsConst(m_projects)) {
        auto *item = new QListWidgetItem(listWidget_project);
        auto *row = new FolderItemWidget(project.name, project.path);
        row->setProperty("id", project.id);
        row->setProperty("entry", project.entryTable);
        connect(row, &FolderItemWidget::sigDelete, this, &QcManageDlg::onProjectDeleteRequested);
        listWidget_project->setItemWidget(item, row);
    }
}

void QcManageDlg::on_btn_open_clicked()
{
    // A click toggles a checkable button, so clicking 打开 while its page is showing would uncheck
    // it; this puts the state back.
    btn_open->setChecked(true);
    btn_new->setChecked(false);
    stackedWidget->setCurrentWidget(page_open);
}

void QcManageDlg::on_btn_new_clicked()
{
    btn_new->setChecked(true);
    btn_open->setChecked(false);
    stackedWidget->setCurrentWidget(page_new);
}

void QcManageDlg::onProjectClicked(const QModelIndex &index)
{
    if (index.row() < 0 || index.row() >= m_projects.size())
        return;
    qDebug() << "clicked" << index.row() << m_projects.at(index.row()).name;
    label_project_notes->setText(m_projects.at(index.row()).notes);
}

void QcManageDlg::onProjectDoubleClicked(const QModelIndex &index)
{
    if (index.row() < 0 || index.row() >= m_projects.size())
        return;
    // Both members are set before accept, so they are ready when the dialog ends. m_chosen is a
    // copy, which a later reload does not change.
    m_chosen = m_projects.at(index.row());
    m_choice = 1;
    qDebug() << "chosen qc project" << m_chosen.entryTable;
    accept();
}

void QcManageDlg::onProjectDeleteRequested()
{
    QObject *row = sender();
    if (!row)
        return;
    // Both values are copied out of the row widget now, because loadProjects below clears the list
    // that holds it.
    const qint64 id = row->property("id").toLongLong();
    const QString entry = row->property("entry").toString();
    qDebug() << "remove qc:" << id << entry;
    if (UiHelper::showQuestionBox(QStringLiteral("删除质检项目"), QStringLiteral("是否确认删除?")) != QMessageBox::Ok)
        return;
    if (!m_store.deleteProject(id, entry)) {
        CatalogueSupport::toastFailure(QStringLiteral("删除失败"));
        return;
    }
    CatalogueSupport::toastSuccess(QStringLiteral("删除成功"));
    loadProjects();
}

// The result is just logged: the list is read again whether the form was accepted or cancelled.
void QcManageDlg::onImportFinished(int result)
{
    qDebug() << "finished" << result;
    loadProjects();
}

bool QcManageDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The type test must come before the cast to QKeyEvent. Returning true ends delivery, so the
    // form does not see a key that takePageEscape has taken.
    if (watched == importForm && event->type() == QEvent::KeyPress
        && CatalogueSupport::takePageEscape(importForm, static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}
