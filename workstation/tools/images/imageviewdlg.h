#pragma once

#include <QFileInfoList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class RubberBandWidget;

// The main window's thumbnail page: the image files of the current folder, 50 to a page, sorted by
// name or size and zoomed; it keeps the checked files, exchanging every change with the file
// list, and marks blank pages by checking them.
class ImageViewDlg : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pageSize = 50;

    explicit ImageViewDlg(QWidget *parent = nullptr);

    // The folder's image files, sorted by size (fileSort 1, smallest first) or by name.
    static QFileInfoList listImages(const QString &dirPath, int fileSort);

    RubberBandWidget *grid() const { return m_grid; }
    QStringList checkedFiles() const { return m_checkedFiles; }
    int page() const { return m_page; }
    float zoomOffset() const { return m_zoom; }
    const QFileInfoList &files() const { return m_files; }
    QPushButton *blankPageButton() const { return m_btnSignBlankPage; }
    QComboBox *sortBox() const { return m_comboBox; }
    QToolButton *biggerButton() const { return m_btnBig; }
    QToolButton *smallerButton() const { return m_btnSmall; }
    QPushButton *previousPageButton() const { return m_btnPrevPage; }
    QPushButton *nextPageButton() const { return m_btnNextPage; }
    QLabel *pageInfoLabel() const { return m_labelPageInfo; }

public slots:
    void refreshView(QString dirPath, int fileSort, QStringList checkedFiles);
    void setFileChecked(QString file, bool checked);
    void on_btn_big_clicked();
    void on_btn_small_clicked();
    void on_btn_prev_page_clicked();
    void on_btn_next_page_clicked();
    void on_comboBox_currentIndexChanged(int index);
    void on_btn_sign_blank_page_clicked();
    void loadPage();

signals:
    void sigFileCheckStateChanged(QString file, bool checked);

private:
    void setupForm();
    int pageCount() const;
    void noteChecked(const QString &file, bool checked);

    QPushButton *m_btnSignBlankPage = nullptr;
    QComboBox *m_comboBox = nullptr;
    QToolButton *m_btnBig = nullptr;
    QToolButton *m_btnSmall = nullptr;
    QPushButton *m_btnPrevPage = nullptr;
    QLabel *m_labelPageInfo = nullptr;
    QPushButton *m_btnNextPage = nullptr;
    QScrollArea *m_scrollArea = nullptr;

    // The page shown; the scroll area owns it.
    RubberBandWidget *m_grid = nullptr;
    QString m_dirPath;
    QFileInfoList m_files;
    QStringList m_checkedFiles;
    int m_page = 0;
    float m_zoom = -0.3f;
};
