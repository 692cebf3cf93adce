#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class OfdView;
}
class OfdGraphicsView;
class QComboBox;

// The OFD page of the main window: the OFD file chosen in the file list, one page at a time, with
// a page bar below it; for a package of several documents the bar offers each.
class OfdView : public QWidget
{
    Q_OBJECT
public:
    explicit OfdView(QWidget *parent = nullptr);
    ~OfdView() override;

    void loadFile(const QString &path);
    int pageCount() const { return m_pageCount; }
    OfdGraphicsView *graphicsView() const;
    QComboBox *documentChooser() const { return m_documents; }

private slots:
    void on_btn_page_next_clicked();
    void on_btn_page_pre_clicked();

private:
    void pageNumberChanged(int value);
    void documentChosen(int index);
    void showPageCount();
    void followPage();

    std::unique_ptr<Ui::OfdView> ui;
    QComboBox *m_documents = nullptr;
    int m_pageCount = 0;
};
