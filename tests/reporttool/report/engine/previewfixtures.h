#pragma once
// Reports for the preview tests: a template of three A4 pages written and loaded back by the
// engine, rendered by it; the library's settings in a configuration folder of the test's own;
// pdfinfo and pdftotext for the PDF files the preview writes.

#include "banddesignintf.h"
#include "pagedesignintf.h"
#include "reportengine.h"
#include "reportengineprivate.h"
#include "textitem.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace PreviewFixtures {

// Before the first settings object of the process: the library's native store lies in dir.
inline void useConfigFolder(const QTemporaryDir &dir)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
}

inline QString pageText(int page)
{
    return QStringLiteral("Page %1 of the monthly report").arg(page);
}

// Three A4 pages, each with a report header holding the text pageText(n), saved as
// folder/fileName.
inline bool writeThreePageTemplate(const QString &path)
{
    Tabulon::ReportEngine maker;
    Tabulon::ReportEnginePrivate *report = maker.d_ptr();
    for (int number = 1; number <= 3; ++number) {
        Tabulon::PageDesignIntf *page = report->appendPage(QStringLiteral("page%1").arg(number));
        auto *band = page->addBand(Tabulon::BandDesignIntf::ReportHeader);
        auto *text = qobject_cast<Tabulon::TextItem *>(page->createItemByKey("TextItem", band, band));
        if (!text)
            return false;
        text->setObjectName(QStringLiteral("title%1").arg(number));
        text->setPos(100, 20);
        text->setSize(QSizeF(1200, 80));
        text->setContent(pageText(number));
    }
    return report->saveToFile(path);
}

// An engine over the three-page template, named "monthly.v2.tbxml" as a template with dots
// in its name, exporting into folder/ (the folder ends with a separator, as the engine keeps it).
struct ThreePageReport
{
    explicit ThreePageReport(const QString &folder)
    {
        const QString path = folder + QStringLiteral("/monthly.v2.tbxml");
        if (!QFile::exists(path) && !writeThreePageTemplate(path))
            qWarning("template not written");
        if (!engine.loadFromFile(path))
            qWarning("template not loaded");
        report()->setDefaultExportDir(folder + QLatin1Char('/'));
    }
    Tabulon::ReportEnginePrivate *report() const { return engine.d_ptr(); }
    Tabulon::ReportPages render() const { return report()->renderToPages(); }

    Tabulon::ReportEngine engine;
};

// The text item of a rendered page that shows text, or null.
inline Tabulon::TextItem *textItem(const QObject *page, const QString &text)
{
    for (Tabulon::TextItem *item : page->findChildren<Tabulon::TextItem *>()) {
        if (item->content() == text)
            return item;
    }
    return nullptr;
}

// A wheel turn of angle eighths of a degree over the view's viewport at the given point, with
// the keys held as after a real key press (the zoomer asks the application for them).
inline void wheel(QGraphicsView *view, QPoint at, int angle, Qt::KeyboardModifiers modifiers)
{
    QTest::keyPress(view->viewport(), Qt::Key_Control, modifiers);
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, modifiers);
    QApplication::sendEvent(view->viewport(), &move);
    QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &event);
    QTest::keyRelease(view->viewport(), Qt::Key_Control, Qt::NoModifier);
}

inline QString runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline int pdfPageCount(const QString &path)
{
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(runTool(QStringLiteral("pdfinfo"), {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

inline QString pdfText(const QString &path)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

} // namespace PreviewFixtures
