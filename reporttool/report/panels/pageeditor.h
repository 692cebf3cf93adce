#pragma once
// The "Page setup" dialog of one page item: paper format and size, orientation, margins and the
// height options. The page changes only when OK or Apply is pressed.

#include <QDialog>

#include <memory>

class QAbstractButton;

namespace Tabulon {

class PageItemDesignIntf;

class PageEditor : public QDialog
{
    Q_OBJECT

public:
    // page is not owned; it must outlive the dialog.
    PageEditor(QWidget *parent, PageItemDesignIntf *page);
    ~PageEditor() override;

public slots:
    void on_format_currentIndexChanged(int index);
    void on_buttonBox_clicked(QAbstractButton *button);

private:
    struct Ui;

    void loadPage();
    void showPageSize();
    void applyChanges();

    PageItemDesignIntf *m_page;
    std::unique_ptr<Ui> ui;
};

} // namespace Tabulon
