#pragma once

#include <QCache>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// "扫描预览": a list of pages shown one at a time, fitted to the window or zoomed with Ctrl and the
// wheel, with previous and next buttons and a page counter. Opened without parent, maximised,
// after a preview scan (on the scanned pages) and on a thumbnail's double-click (one file, no
// paging bar). A page is decoded when it is shown; the pages seen last stay decoded within a budget
// of bytes, so a preview of many scans holds a few of them, not all.
class ScanPreView : public QWidget
{
    Q_OBJECT
public:
    explicit ScanPreView(const QStringList &paths, QWidget *parent = nullptr);
    explicit ScanPreView(const QString &path, QWidget *parent = nullptr);

    int currentIndex() const { return m_index; }
    int pageCount() const { return m_paths.size(); }
    // The bytes the pages kept besides the one shown may take (by default 128 MB), and what they take.
    void setKeptBytes(qint64 bytes);
    qint64 keptBytes() const;
    float scale() const { return m_scale; }
    bool fitMode() const { return m_fit; }
    QFrame *topFrame() const { return m_frameTop; }
    QPushButton *previousButton() const { return m_btnPre; }
    QPushButton *nextButton() const { return m_btnNext; }
    QLabel *pageNumberLabel() const { return m_labelPageNo; }
    QLabel *pageCountLabel() const { return m_labelPageCnt; }
    QLabel *pictureLabel() const { return m_labelPixmap; }

public slots:
    void on_btn_next_clicked();
    void on_btn_pre_clicked();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void setupForm();
    void loadPages(const QStringList &paths);
    void redraw();
    QSize fitBox() const;

    QFrame *m_frameTop = nullptr;
    QPushButton *m_btnPre = nullptr;
    QPushButton *m_btnNext = nullptr;
    QLabel *m_labelPageNo = nullptr;
    QLabel *m_labelPageCnt = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QVBoxLayout *m_contentsLayout = nullptr;
    QFrame *m_frameView = nullptr;
    QVBoxLayout *m_viewLayout = nullptr;
    QLabel *m_labelPixmap = nullptr;
    QPixmap pageAt(int index);

    QStringList m_paths;
    // Why the page shown could not be read.
    QString m_failure;
    // Pages decoded before, costed in kilobytes; the one shown is held by m_shown.
    QCache<int, QPixmap> m_kept;
    QPixmap m_shown;
    int m_shownIndex = -1;
    int m_index = -1;
    float m_scale = 1.0f;
    bool m_fit = true;
};
