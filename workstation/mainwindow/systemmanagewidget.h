#pragma once

#include <QSignalMapper>
#include <QWidget>

#include <memory>

class ArchiveTempDialog;
class DictDialog;
class EntryManageDialog;
class QStackedWidget;

namespace Ui {
class SystemManageWidget;
}

// The "著录管理" window: the data dictionary, archive template and entry library pages of
// cataloguing in one window, switched by a navigation column. It is destroyed when closed.
class SystemManageWidget : public QWidget
{
    Q_OBJECT

public:
    // page: the page shown first, 0 dictionary, 1 templates, 2 entry libraries.
    explicit SystemManageWidget(int page, QWidget *parent = nullptr);
    ~SystemManageWidget() override;

    QStackedWidget *pages() const { return m_pages; }

public slots:
    void on_nav_button_clicked(int page);

private:
    std::unique_ptr<Ui::SystemManageWidget> ui;
    QSignalMapper m_mapper;
    QStackedWidget *m_pages = nullptr;
    DictDialog *m_dictPage = nullptr;
    ArchiveTempDialog *m_templatePage = nullptr;
    EntryManageDialog *m_entryPage = nullptr;
};
