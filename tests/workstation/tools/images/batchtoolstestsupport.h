#pragma once

// Fixtures and read-back of the batch conversion and split and join tests: pages drawn with Qt,
// Debian's tools run on the outputs, the tools' windows driven through their buttons with the
// prompter answering.
#include "../../imaging/testtools.h"
#include "../toolfixtures.h"
#include "imagetoolstestsupport.h"
#include "testprompter.h"
#include "uihelper.h"
#include "waitingdlg.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>

namespace BatchToolsTest {

using ImageToolsTest::digestOf;
using ImageToolsTest::near;
using TestTools::run;

// Beside a good JPEG of the folder: a copy cut to a third, and a zero-byte file, under the names given.
inline bool damagedCopies(const QString &folder, const QString &good, const QString &truncated, const QString &empty)
{
    const QString source = folder + "/" + good;
    ToolFixtures::truncatedCopy(source, folder + "/" + truncated, int(QFileInfo(source).size() / 3));
    QFile zero(folder + "/" + empty);
    return QFileInfo(folder + "/" + truncated).size() > 0 && zero.open(QIODevice::WriteOnly);
}

// A scanned line of text at 150 dpi, large enough for the engine to read, with a red mark so that
// the page is in colour; folders on the way are made. Saved in the format its name gives.
inline bool textPage(const QString &path, const QString &text)
{
    QImage page(1240, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(5906);
    page.setDotsPerMeterY(5906);
    QPainter painter(&page);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(64);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(80, 180), text);
    painter.fillRect(QRect(1120, 40, 60, 60), QColor(200, 30, 30));
    painter.end();
    QDir().mkpath(QFileInfo(path).path());
    return page.save(path, nullptr, 95);
}

// An image of two flat colours: the left and right halves (direction 1) or top and bottom (0).
inline bool twoColourPage(const QString &path, QRgb first, QRgb second, int direction = 1, int w = 400, int h = 300)
{
    QImage page(w, h, QImage::Format_RGB32);
    page.fill(first);
    QPainter painter(&page);
    painter.fillRect(direction == 1 ? QRect(w / 2, 0, w - w / 2, h) : QRect(0, h / 2, w, h - h / 2), QColor(second));
    painter.end();
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    QDir().mkpath(QFileInfo(path).path());
    return page.save(path, nullptr, 95);
}

// Every file below folder, by its path relative to folder, in name order.
inline QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

inline QPushButton *button(const QWidget *window, const char *name)
{
    auto *b = window->findChild<QPushButton *>(QString::fromLatin1(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

// The waiting dialog shown modally, if any.
inline WaitingDlg *shownWaitingDialog()
{
    auto *dialog = qobject_cast<WaitingDlg *>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// Presses the waiting dialog's cancel as soon as it shows, then lets the job go on (the job waits
// on released, from a direct connection on its own thread, until then).
class CancelWhenShown
{
public:
    CancelWhenShown()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            WaitingDlg *dialog = shownWaitingDialog();
            if (!dialog || !m_jobWaiting)
                return;
            dialog->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
            textAfterCancel = dialog->progressText();
            m_timer.stop();
            released = true;
        });
        m_timer.start(5);
    }

    // Called on the job's thread when it reaches the point to hold at (only the first time).
    void holdJob()
    {
        if (m_jobWaiting.exchange(true))
            return;
        for (int i = 0; i < 4000 && !released; ++i)
            QThread::msleep(5);
    }

    std::atomic<bool> released{false};
    QString textAfterCancel;

private:
    QTimer m_timer;
    std::atomic<bool> m_jobWaiting{false};
};

} // namespace BatchToolsTest
