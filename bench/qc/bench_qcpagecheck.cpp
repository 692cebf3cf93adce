// Prints the figures of the quality-check mode's page-count check (核对页数) at archive scale, in
// one run: 5,000 entry rows of a stored project (a real SQLite file) over volume/item folders of 3
// JPEGs each, of which 50 hold one page too few and 10 are missing, checked beside one `find`
// listing and counting the same folders. Both sides run one after another on one core; both
// outputs are checked (the same 60 findings, the same counts). Targets: under 5 s and within 3x
// of find.
#include "benchpeer.h"
#include "projectqcmodel.h"
#include "qcentries.h"
#include "sqlitetool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr int rows = 5000;
constexpr int itemsPerVolume = 50;
constexpr int pages = 3;
constexpr int shortFolders = 50;   // every 100th item lacks one page
constexpr int missingFolders = 10; // every 500th item, from the 250th, has no folder

QTextStream out(stdout);

QString volumeName(int i)
{
    return QStringLiteral("V%1").arg(i / itemsPerVolume, 3, 10, QLatin1Char('0'));
}

QString itemName(int i)
{
    return volumeName(i) + QStringLiteral("-%1").arg(i % itemsPerVolume, 3, 10, QLatin1Char('0'));
}

bool isMissing(int i)
{
    return i % 500 == 250;
}

bool isShort(int i)
{
    return i % 100 == 0;
}

bool makeFolders(const QString &work, const QString &picture)
{
    for (int i = 0; i < rows; ++i) {
        if (isMissing(i))
            continue;
        const QString folder = work + QLatin1Char('/') + volumeName(i) + QLatin1Char('/') + itemName(i);
        if (!QDir().mkpath(folder))
            return false;
        for (int p = 0; p < (isShort(i) ? pages - 1 : pages); ++p)
            if (!QFile::copy(picture, folder + QStringLiteral("/%1.jpg").arg(p)))
                return false;
    }
    return true;
}

stQcProjectInfo storeProject(const QString &work)
{
    stQcProjectInfo project;
    project.name = QStringLiteral("bench");
    project.path = work;
    project.fieldDh = QStringLiteral("档号");
    project.fieldYs = QStringLiteral("页数");
    project.matchFields = QStringLiteral("案卷档号/档号");
    project.timestamp = 1;
    project.entryTable = QStringLiteral("tb_entry1");
    QList<QVariantMap> entries;
    for (int i = 0; i < rows; ++i)
        entries << QVariantMap{{QStringLiteral("entryId"), QString::number(i + 1)},
                               {QStringLiteral("案卷档号"), volumeName(i)},
                               {QStringLiteral("档号"), itemName(i)},
                               {QStringLiteral("页数"), QString::number(pages)},
                               {QStringLiteral("题名"), QStringLiteral("题名%1").arg(i)}};
    ProjectQcModel store;
    if (!store.createProject(project, {QStringLiteral("entryId"), QStringLiteral("案卷档号"), QStringLiteral("档号"),
                                       QStringLiteral("页数"), QStringLiteral("题名")},
                             entries))
        project.entryTable.clear();
    return project;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    qputenv("VORN_HOME", root.path().toLocal8Bit());
    const QString work = root.path() + QStringLiteral("/W");
    QImage page(64, 90, QImage::Format_RGB32);
    page.fill(Qt::white);
    const QString picture = root.path() + QStringLiteral("/page.jpg");
    if (!page.save(picture, "jpg") || !makeFolders(work, picture))
        return 1;
    const stQcProjectInfo project = storeProject(work);
    if (project.entryTable.isEmpty()) {
        out << "project not stored" << Qt::endl;
        return 1;
    }

    // Ours: the rows read from the store and every item folder listed, as the button does.
    QElapsedTimer timer;
    timer.start();
    ProjectQcModel store;
    const QList<QVariantMap> entries = store.getQcEntries(project.entryTable);
    const double readSeconds = timer.nsecsElapsed() / 1e9;
    const QStringList messages = QcEntries::checkPageCounts(project, entries);
    const double ours = timer.nsecsElapsed() / 1e9;
    int missing = 0;
    int differing = 0;
    for (const QString &message : messages) {
        missing += message.startsWith(QStringLiteral("不存在目录："));
        differing += message.startsWith(QStringLiteral("原文页数与条目不匹配："));
    }
    const bool oursRight = entries.size() == rows && missing == missingFolders && differing == shortFolders;

    // find: the image files of the same item folders, counted per folder.
    timer.restart();
    QByteArray listing;
    if (!BenchPeer::run(QStringLiteral("find"),
                        {work, QStringLiteral("-mindepth"), QStringLiteral("3"), QStringLiteral("-maxdepth"),
                         QStringLiteral("3"), QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-iname"),
                         QStringLiteral("*.jpg")},
                        &listing))
        return 1;
    QHash<QByteArray, int> perFolder;
    for (const QByteArray &line : listing.split('\n'))
        if (!line.isEmpty())
            ++perFolder[line.left(line.lastIndexOf('/'))];
    const double peer = timer.nsecsElapsed() / 1e9;
    int findShort = 0;
    for (int count : qAsConst(perFolder))
        findShort += count != pages;
    const bool peerRight = perFolder.size() == rows - missingFolders && findShort == shortFolders;

    out << "page-count check: " << rows << " rows (" << pages << " pages each) in " << ours << " s, of which "
        << readSeconds << " s reading the rows (target < 5 s); find counting the same folders " << peer
        << " s; ratio " << ours / peer << "x (target within 3x)" << Qt::endl;
    out << "findings: " << missing << " missing folders, " << differing << " counts differing; find: "
        << perFolder.size() << " folders, " << findShort << " short" << Qt::endl;
    if (!oursRight || !peerRight) {
        out << "an output was wrong" << Qt::endl;
        return 1;
    }
    const bool met = ours < 5 && ours <= 3 * peer;
    out << (met ? "all targets met" : "a target was missed") << Qt::endl;
    return met ? 0 : 1;
}
