/*
 * Builds a window of three stacked pages beside a column of navigation buttons. A click goes
 * through the signal mapper, which turns the button into a page number for on_nav_button_clicked,
 * and that slot updates the buttons and the stack together. The constructor ends by calling the
 * same slot with its starting page.
 */
#include "systemmanagewidget.h"
#include "ui_systemmanagewidget.h"

#include "archivetempdialog.h"
#include "dictdialog.h"
#include "entrymanagedialog.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QStackedWidget>

SystemManageWidget::SystemManageWidget(int page, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SystemManageWidget)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("著录管理"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_dictPage = new DictDialog(this);
    m_templatePage = new ArchiveTempDialog(this);
    m_entryPage = new EntryManageDialog(this);
    m_pages = new QStackedWidget(this);
    // The order of these calls gives each page its index, which must agree with the mapper's
    // numbers and the comparisons in on_nav_button_clicked.
    m_pages->addWidget(m_dictPage);
    m_pages->addWidget(m_templatePage);
    m_pages->addWidget(m_entryPage);
    m_pages->setCurrentIndex(0);

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(15);
    layout->addWidget(ui->frame_nav);
    layout->addWidget(m_pages);

    m_mapper.setMapping(ui->btn_nav_dict, 0);
    m_mapper.setMapping(ui->btn_nav_template, 1);
    m_mapper.setMapping(ui->btn_nav_entry, 2);
    for (QToolButton *button : {ui->btn_nav_dict, ui->btn_nav_template, ui->btn_nav_entry})
        connect(button, &QToolButton::clicked, &m_mapper, QOverload<>::of(&QSignalMapper::map));
    connect(&m_mapper, &QSignalMapper::mappedInt, this, &SystemManageWidget::on_nav_button_clicked);

    auto *shadow = new QGraphicsDropShadowEffect(ui->frame_nav);
    shadow->setOffset(3, 3);
    shadow->setBlurRadius(20);
    shadow->setColor(QColor(QStringLiteral("#444440")));
    ui->frame_nav->setGraphicsEffect(shadow);

    on_nav_button_clicked(page);
}

// Defined here because the unique_ptr member needs the complete Ui type to delete it.
SystemManageWidget::~SystemManageWidget() = default;

// A page outside 0 to 2 unchecks the three buttons and leaves the stack where it was, since
// QStackedWidget ignores an index it does not have.
void SystemManageWidget::on_nav_button_clicked(int page)
{
    ui->btn_nav_dict->setChecked(page == 0);
    ui->btn_nav_template->setChecked(page == 1);
    ui->btn_nav_entry->setChecked(page == 2);
    m_pages->setCurrentIndex(page);
}
