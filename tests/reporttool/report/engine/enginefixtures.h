#pragma once
// Reports built through the engine's own operations, rendered-looking pages built by hand for the
// print run, and the poppler and qpdf tools that read the PDFs back.

#include "datadescriptors.h"
#include "designelementsfactory.h"
#include "pagedesignintf.h"
#include "reportengineprivate.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace EngineFixtures {

// A connection that keeps no credentials in the template.
inline Tabulon::ConnectionDesc *addConnection(Tabulon::ReportEnginePrivate &engine, const QString &name,
                                              const QString &user, const QString &password,
                                              bool keepCredentials = false)
{
    auto *connection = new Tabulon::ConnectionDesc;
    connection->setName(name);
    connection->setDriver(QStringLiteral("QSQLITE"));
    connection->setDatabaseName(QStringLiteral("/nonexistent/archive.sqlite"));
    connection->setUserName(user);
    connection->setPassword(password);
    connection->setKeepDBCredentials(keepCredentials);
    engine.dataManager()->addConnection(connection);
    return connection;
}

// A text item of the given content on a band or page item.
inline Tabulon::BaseDesignIntf *addText(Tabulon::BaseDesignIntf *container, const QString &content,
                                        const QRectF &geometry)
{
    Tabulon::BaseDesignIntf *item =
        Tabulon::DesignElementsFactory::instance().createObject(QStringLiteral("TextItem"), container, container);
    item->setObjectName(QStringLiteral("text%1").arg(container->childDesignItems().size()));
    item->setProperty("content", content);
    item->setProperty("font", QFont(QStringLiteral("DejaVu Sans"), 12));
    item->setPos(geometry.topLeft());
    item->setSize(geometry.size());
    return item;
}

// A page as the renderer hands it over: a page item of the size, orientation and print
// behaviour with one text in its top left corner.
inline Tabulon::PageItemDesignIntf::Ptr preparedPage(const QString &text,
                                                     Tabulon::PageItemDesignIntf::PageSize size
                                                     = Tabulon::PageItemDesignIntf::A4,
                                                     bool landscape = false)
{
    Tabulon::PageItemDesignIntf::Ptr page = Tabulon::PageItemDesignIntf::createShared(nullptr);
    page->setPageSize(size);
    page->setPageOrientation(landscape ? Tabulon::PageItemDesignIntf::Landscape
                                       : Tabulon::PageItemDesignIntf::Portrait);
    addText(page.data(), text, QRectF(100, 100, 1500, 100));
    return page;
}

inline QString runTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// pdfinfo's "Pages:" figure, -1 when it cannot read the file.
inline int pdfPageCount(const QString &fileName)
{
    int code = 0;
    const QString info = runTool(QStringLiteral("pdfinfo"), {fileName}, &code);
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return code == 0 && match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The size of one page in points, rounded, as "W x H".
inline QString pdfPageSize(const QString &fileName, int page)
{
    const QString info = runTool(QStringLiteral("pdfinfo"),
                                 {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                  QString::number(page), fileName});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    if (!match.hasMatch())
        return QString();
    return QStringLiteral("%1 x %2").arg(qRound(match.captured(1).toDouble())).arg(qRound(match.captured(2).toDouble()));
}

inline QString pdfText(const QString &fileName)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), fileName, QStringLiteral("-")});
}

// The text of the pages from to to, laid out as on the sheet.
inline QString pagesText(const QString &pdf, int from, int to)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(from),
                                                 QStringLiteral("-l"), QString::number(to), pdf, QStringLiteral("-")});
}

// What the print runs left in the user's temporary folder, given as the runtime folder.
inline QStringList printRunEntries(const QString &runtime)
{
    return QDir(runtime + QStringLiteral("/tabulon_print")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The fonts a PDF embeds, as pdffonts names them, without their subset tags.
inline QStringList pdfFontNames(const QString &fileName)
{
    QStringList names;
    const QStringList lines = runTool(QStringLiteral("pdffonts"), {fileName}).split(QLatin1Char('\n'));
    for (const QString &line : lines.mid(2)) {
        QString name = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (name.isEmpty())
            continue;
        if (name.indexOf(QLatin1Char('+')) == 6)
            name = name.mid(7);
        names << name;
    }
    return names;
}

// What each page of a PDF draws: its content streams as qpdf decodes them, page by page. Two
// files whose pages draw the same things in the same order give the same list. Empty when qpdf
// cannot read the file.
inline QList<QByteArray> pdfPageContents(const QString &fileName)
{
    const QString decoded = fileName + QStringLiteral(".qdf");
    int code = 0;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), fileName, decoded},
            &code);
    QFile file(decoded);
    if (code != 0 || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    file.close();
    file.remove();
    QList<QByteArray> pages;
    static const QRegularExpression contents(QStringLiteral(
        "%% Contents for page (\\d+)\n(?:%%[^\n]*\n)*\\d+ 0 obj\n<<.*?>>\nstream\n(.*?)endstream"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString text = QString::fromLatin1(bytes);
    for (QRegularExpressionMatchIterator it = contents.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const int page = match.captured(1).toInt();
        while (pages.size() < page)
            pages.append(QByteArray());
        pages[page - 1] += match.captured(2).toLatin1();
    }
    return pages;
}

inline bool qpdfAccepts(const QString &fileName)
{
    int code = 0;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), fileName}, &code);
    return code == 0;
}

} // namespace EngineFixtures
