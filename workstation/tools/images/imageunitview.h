#pragma once

#include <QFrame>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;

// One thumbnail cell: the picture of one file, its name and a check box. The picture is decoded
// on the global thread pool and kept at the size the cell shows at its largest scale, so a page of
// archive scans does not hold every page at full resolution. A load still running when the cell
// goes is dropped: the task holds only the path and a flag the cell raises when it is destroyed.
class ImageUnitView : public QFrame
{
    Q_OBJECT
public:
    // The image label's box at the largest scale (2.0): the size a cell keeps its picture at.
    static constexpr QSize pictureBox() { return QSize(420, 594); }
    // The cell's and its image label's sizes at a scale (each side truncated, in float).
    static QSize cellSize(float scale);
    static QSize imageSize(float scale);

    // Decodes the file in colour (reduced while decoding where it is at least twice the box) and
    // scales it to the box when it is larger; null when the file cannot be decoded or cancelled
    // is raised before the decode, or the header claims a page beyond the page limit. Runs on any
    // thread.
    static QImage readImage(const QString &path, const std::atomic_bool *cancelled = nullptr);

    explicit ImageUnitView(const QString &filePath, QWidget *parent = nullptr);
    ~ImageUnitView() override;

    // Resizes the cell to the scale and starts loading its picture unless it has one or a load
    // is under way.
    void loadImage(float scale);
    QString filePath() const { return m_filePath; }
    bool isChecked() const { return m_checked; }
    bool hasPicture() const;
    bool isLoading() const { return m_loading; }
    QLabel *imageLabel() const { return m_labelImage; }
    QLabel *fileNameLabel() const { return m_labelFileName; }
    QCheckBox *checkBox() const { return m_checkBox; }

public slots:
    void setChecked(bool checked);
    void updateSelectedStyle();

signals:
    void sigCheckedStateChanged(bool checked);
    void sigLoadImageFinished(QPixmap pixmap);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupForm();
    void applyScale(float scale);
    void showPixmap(const QPixmap &pixmap);
    void openPreview();

    QLabel *m_labelImage = nullptr;
    QLabel *m_labelFileName = nullptr;
    QCheckBox *m_checkBox = nullptr;
    const QString m_filePath;
    bool m_checked = false;
    bool m_loading = false;
    QSize m_baseSize;
    // Raised when the cell is destroyed; shared with the loads it started.
    std::shared_ptr<std::atomic_bool> m_gone = std::make_shared<std::atomic_bool>(false);
};
