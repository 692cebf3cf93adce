#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class OfdView;
}
class OfdGraphicsView;

// The OFD page of the main window: the OFD file chosen in the file list, one page at a time, with
// a page bar below it.
class OfdView : public QWidget
{
    Q_OBJECT
public:
    explicit OfdView(QWidget *parent = nullptr);
    ~OfdView() override;

    void loadFile(const QString &path);
    int pageCount() const { return m_pageCount; }
    OfdGraphicsView *graphicsView() const;

private slots:
    void on_btn_page_next_clicked();
    void on_btn_page_pre_clicked();

private:
    void pageNumberChanged(int value);
    void followPage();

    std::unique_ptr<Ui::OfdView> ui;
    int m_pageCount = 0;
};
