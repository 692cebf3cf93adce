// Loading and saving templates through the engine: names, the credentials side file and the
// credential store (in memory here), unreadable templates, what a failed save leaves, and a side
// file name that belongs to a database.
#include "enginefixtures.h"

#include "credentialstore.h"
#include "pagedesignintf.h"
#include "reportengineprivate.h"
#include "scriptenginecontext.h"
#include "testprompter.h"
#include "writertesting.h"

#include <QApplication>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tabulon;
using EngineFixtures::addConnection;
using EngineFixtures::runTool;

namespace {

// A store whose answers come late, as the desktop's do: it runs the event loop while it "waits",
// and lets a test act from inside that loop.
class WaitingStore : public vorn::MemoryCredentialStore
{
public:
    std::function<void()> whileWaiting;
    vorn::CredentialResult readSecret(const QString &service, const QString &key) override
    {
        wait();
        return MemoryCredentialStore::readSecret(service, key);
    }
    vorn::CredentialResult writeSecret(const QString &service, const QString &key,
                                       const QString &secret) override
    {
        wait();
        return MemoryCredentialStore::writeSecret(service, key, secret);
    }

private:
    void wait()
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            if (whileWaiting)
                whileWaiting();
            loop.quit();
        });
        loop.exec();
    }
};

struct Report
{
    explicit Report(vorn::CredentialStore *store)
    {
        engine.setCredentialStore(store);
        PageDesignIntf *page = engine.appendPage(QStringLiteral("page1"));
        EngineFixtures::addText(page->addBand(BandDesignIntf::ReportHeader), QStringLiteral("档案目录"),
                                QRectF(0, 0, 800, 100));
        addConnection(engine, QStringLiteral("main"), QStringLiteral("archivist"), QStringLiteral("pw 秘密"));
        addConnection(engine, QStringLiteral("kept"), QStringLiteral("owner"), QStringLiteral("kept pw"), true);
    }
    ConnectionDesc *connection(const QString &name) { return engine.dataManager()->connectionByName(name); }
    ReportEnginePrivate engine;
};

} // namespace

class TestReportEngineFiles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
        m_dir.setPath(m_temp->path());
    }

    void namesAfterLoadAndSave()
    {
        vorn::MemoryCredentialStore store;
        Report report(&store);
        const QString invoice = m_dir.filePath(QStringLiteral("invoice.tbxml"));
        QVERIFY(report.engine.saveToFile(invoice));
        QCOMPARE(report.engine.reportName(), QStringLiteral("invoice"));
        QCOMPARE(report.engine.reportFileName(), invoice);

        ReportEnginePrivate loaded;
        loaded.setCredentialStore(&store);
        QSignalSpy finished(&loaded, &ReportEnginePrivate::loadFinished);
        QSignalSpy pagesLoaded(&loaded, &ReportEnginePrivate::pagesLoadFinished);
        QVERIFY(loaded.loadFromFile(invoice));
        QCOMPARE(loaded.reportName(), QStringLiteral("invoice.tbxml"));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(pagesLoaded.count(), 1);
        QCOMPARE(loaded.pageCount(), 1);
        PageDesignIntf *page = loaded.pageAt(0);
        QCOMPARE(page->reportEngine(), &loaded);
        QCOMPARE(page->pageItem()->objectName(), QStringLiteral("Reportpage1"));
        QCOMPARE(page->sceneRect(), QRectF(-50, -50, page->pageItem()->width() + 100,
                                           page->pageItem()->boundingRect().height() + 100));
        QVERIFY(!loaded.hasUnsavedChanges());
        QCOMPARE(loaded.pageAt(1), nullptr);
        QCOMPARE(loaded.pageAt(-1), nullptr);
    }

    void sideFileBesideTheTemplate_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("sideName");
        QTest::newRow("no suffix") << "new" << "new.tbxml" << "new.db";
        QTest::newRow("two dots") << "a.b.tbxml" << "a.b.tbxml" << "a.db";
        QTest::newRow("other suffix") << "plain.xml" << "plain.xml" << "plain.db";
    }

    void sideFileBesideTheTemplate()
    {
        QFETCH(QString, given);
        vorn::MemoryCredentialStore store;
        Report report(&store);
        QVERIFY(report.engine.saveToFile(m_dir.filePath(given)));
        QFETCH(QString, templateName);
        QFETCH(QString, sideName);
        QVERIFY(QFile::exists(m_dir.filePath(templateName)));
        const QString side = m_dir.filePath(sideName);
        QCOMPARE(ReportEnginePrivate::credentialsFileName(m_dir.filePath(templateName)), side);
        QSettings settings(side, QSettings::IniFormat);
        QCOMPARE(settings.childGroups(), QStringList{QStringLiteral("main")});
        QCOMPARE(settings.value(QStringLiteral("main/user")).toString(), QStringLiteral("archivist"));
        QVERIFY(!settings.contains(QStringLiteral("main/password")));
        QCOMPARE(store.readSecret(side, QStringLiteral("main")).secret, QStringLiteral("pw 秘密"));
    }

    void credentialsStayOutOfTheTemplate()
    {
        vorn::MemoryCredentialStore store;
        Report report(&store);
        const QString invoice = m_dir.filePath(QStringLiteral("invoice.tbxml"));
        QVERIFY(report.engine.saveToFile(invoice));
        // In memory the connection keeps what it had.
        QCOMPARE(report.connection(QStringLiteral("main"))->userName(), QStringLiteral("archivist"));
        QCOMPARE(report.connection(QStringLiteral("main"))->password(), QStringLiteral("pw 秘密"));

        QFile file(invoice);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(file.readAll());
        QVERIFY(!xml.contains(QStringLiteral("archivist")));
        QVERIFY(xml.contains(QStringLiteral("owner"))); // kept in the template as it asks

        // Without the side file the template's empty values stay.
        const QString copy = m_dir.filePath(QStringLiteral("copy/invoice.tbxml"));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("copy"))));
        QVERIFY(QFile::copy(invoice, copy));
        ReportEnginePrivate alone;
        alone.setCredentialStore(&store);
        QVERIFY(alone.loadFromFile(copy));
        QCOMPARE(alone.dataManager()->connectionByName(QStringLiteral("main"))->userName(), QString());
        QCOMPARE(alone.dataManager()->connectionByName(QStringLiteral("main"))->password(), QString());
        QCOMPARE(alone.dataManager()->connectionByName(QStringLiteral("kept"))->password(),
                 QStringLiteral("kept pw"));

        // Beside its side file the credentials come back, the password from the store.
        ReportEnginePrivate loaded;
        loaded.setCredentialStore(&store);
        QVERIFY(loaded.loadFromFile(invoice));
        QCOMPARE(loaded.dataManager()->connectionByName(QStringLiteral("main"))->userName(),
                 QStringLiteral("archivist"));
        QCOMPARE(loaded.dataManager()->connectionByName(QStringLiteral("main"))->password(),
                 QStringLiteral("pw 秘密"));
    }

    void clearTextPasswordIsReadOnceAndDropped()
    {
        vorn::MemoryCredentialStore store;
        const QString invoice = m_dir.filePath(QStringLiteral("invoice.tbxml"));
        {
            Report report(&store);
            QVERIFY(report.engine.saveToFile(invoice));
        }
        const QString side = m_dir.filePath(QStringLiteral("invoice.db"));
        vorn::MemoryCredentialStore empty; // a store that never saw the password
        {
            QSettings settings(side, QSettings::IniFormat);
            settings.setValue(QStringLiteral("main/password"), QStringLiteral("old clear"));
        }
        ReportEnginePrivate loaded;
        loaded.setCredentialStore(&empty);
        QVERIFY(loaded.loadFromFile(invoice));
        QCOMPARE(loaded.dataManager()->connectionByName(QStringLiteral("main"))->password(),
                 QStringLiteral("old clear"));
        QVERIFY(loaded.saveToFile());
        QSettings settings(side, QSettings::IniFormat);
        QVERIFY(!settings.contains(QStringLiteral("main/password")));
        QCOMPARE(settings.value(QStringLiteral("main/user")).toString(), QStringLiteral("archivist"));
        QCOMPARE(empty.readSecret(side, QStringLiteral("main")).secret, QStringLiteral("old clear"));
        QFile raw(side);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!raw.readAll().contains("old clear"));
    }

    // Items and bands of classes no factory knows are left out, and the operator is told which.
    void unknownClassesAreNamed()
    {
        vorn::MemoryCredentialStore store;
        Report report(&store);
        const QString file = m_dir.filePath(QStringLiteral("unknown.tbxml"));
        QVERIFY(report.engine.saveToFile(file));
        QFile xml(file);
        QVERIFY(xml.open(QIODevice::ReadOnly));
        QByteArray content = xml.readAll();
        xml.close();
        QVERIFY(content.contains("ClassName=\"TextItem\""));
        QVERIFY(content.contains("ClassName=\"ReportHeader\""));
        content.replace("ClassName=\"TextItem\"", "ClassName=\"GaugeItem\"");
        QVERIFY(xml.open(QIODevice::WriteOnly | QIODevice::Truncate));
        xml.write(content);
        xml.close();
        vorn::TestPrompter prompter;
        ReportEnginePrivate loaded;
        loaded.setCredentialStore(&store);
        QVERIFY(loaded.loadFromFile(file));
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Unknown items left out"));
        QCOMPARE(prompter.prompts().first().text,
                 QStringLiteral("The template holds items of classes that are not known here; they were left out: GaugeItem"));
        QCOMPARE(loaded.pageCount(), 1);
    }

    void withoutStoreAndWithoutPasswordsNothingIsSaid()
    {
        vorn::MemoryCredentialStore store;
        store.setAvailable(false);
        Report report(&store);
        report.connection(QStringLiteral("main"))->setPassword(QString());
        vorn::TestPrompter prompter;
        QVERIFY(report.engine.saveToFile(m_dir.filePath(QStringLiteral("nopassword.tbxml"))));
        QCOMPARE(prompter.prompts().size(), 0);
        QSettings side(m_dir.filePath(QStringLiteral("nopassword.db")), QSettings::IniFormat);
        QCOMPARE(side.value(QStringLiteral("main/user")).toString(), QStringLiteral("archivist"));
    }

    void withoutStoreThePasswordIsNotKeptAndTheOperatorIsTold()
    {
        vorn::MemoryCredentialStore store;
        store.setAvailable(false);
        Report report(&store);
        vorn::TestPrompter prompter;
        const QString invoice = m_dir.filePath(QStringLiteral("invoice.tbxml"));
        QVERIFY(report.engine.saveToFile(invoice));
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Passwords not stored"));
        QVERIFY(prompter.prompts().first().text.contains(QStringLiteral("main")));
        QFile raw(m_dir.filePath(QStringLiteral("invoice.db")));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray side = raw.readAll();
        QVERIFY(side.contains("archivist"));
        QVERIFY(!side.contains("pw"));
        QFile xml(invoice);
        QVERIFY(xml.open(QIODevice::ReadOnly));
        QVERIFY(!xml.readAll().contains("archivist"));
    }

    void unreadableTemplateClearsTheEngine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("not xml") << QByteArray("not a template")
                                 << "Wrong file format (line 1, column 1: Start tag expected.)";
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><object/>") << "Wrong file format";
    }

    void unreadableTemplateClearsTheEngine()
    {
        QFETCH(QByteArray, content);
        vorn::MemoryCredentialStore store;
        Report report(&store);
        QVERIFY(report.engine.saveToFile(m_dir.filePath(QStringLiteral("good.tbxml"))));
        const QString bad = m_dir.filePath(QStringLiteral("bad.tbxml"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QSignalSpy finished(&report.engine, &ReportEnginePrivate::loadFinished);
        QSignalSpy cleared(&report.engine, &ReportEnginePrivate::cleared);
        QVERIFY(!report.engine.loadFromFile(bad));
        QTEST(report.engine.lastError(), "error");
        QCOMPARE(report.engine.pageCount(), 0);
        QVERIFY(report.engine.dataManager()->connections().empty());
        QCOMPARE(report.engine.reportFileName(), QString());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(cleared.count(), 1);

        // A name with no file leaves the report as it is when no preview is open.
        Report other(&store);
        QVERIFY(!other.engine.loadFromFile(m_dir.filePath(QStringLiteral("missing.tbxml"))));
        QCOMPARE(other.engine.pageCount(), 1);
    }

    void onlyASuccessfulSaveClearsTheChangedFlags()
    {
        vorn::MemoryCredentialStore store;
        Report report(&store);
        report.engine.scriptContext()->setInitScript(QStringLiteral("true;"));
        QVERIFY(report.engine.dataManager()->hasChanges());
        QVERIFY(report.engine.scriptContext()->hasChanges());
        QVERIFY(!report.engine.saveToFile(QString()));
        // A folder that is a file cannot take the template (nor its side file), also for root.
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!report.engine.saveToFile(m_dir.filePath(QStringLiteral("blocker/invoice.tbxml"))));
        QVERIFY(!report.engine.lastError().isEmpty());
        report.connection(QStringLiteral("main"))->setKeepDBCredentials(true);
        QVERIFY(!report.engine.saveToFile(m_dir.filePath(QStringLiteral("blocker/invoice.tbxml"))));
        QVERIFY(report.engine.hasUnsavedChanges());
        QVERIFY(report.engine.dataManager()->hasChanges());
        QVERIFY(report.engine.scriptContext()->hasChanges());
        QVERIFY(report.engine.saveToFile(m_dir.filePath(QStringLiteral("invoice.tbxml"))));
        QVERIFY(!report.engine.hasUnsavedChanges());
        QVERIFY(report.engine.isSaved());
    }

    // A template saved over an earlier one keeps its permissions; in a shared folder a link that
    // another user planted under the template's name is replaced as a name, that user's file left
    // byte for byte.
    void templateSaveKeepsPermissionsAndNeverWritesThroughALink()
    {
        vorn::MemoryCredentialStore store;
        Report report(&store);
        const QString invoice = m_dir.filePath(QStringLiteral("invoice.tbxml"));
        QVERIFY(report.engine.saveToFile(invoice));
        QVERIFY(QFile::setPermissions(invoice, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(report.engine.saveToFile(invoice));
        QCOMPARE(QFileInfo(invoice).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);

        WriterTesting::openToOthers(m_dir.path());
        WriterTesting::PlantedLink planted;
        if (!WriterTesting::plantLink(m_dir.filePath(QStringLiteral("shared")), QStringLiteral("catalogue.tbxml"), planted))
            QSKIP("no process can run as another user here");
        QVERIFY2(report.engine.saveToFile(planted.link), qPrintable(report.engine.lastError()));
        QCOMPARE(WriterTesting::contentOf(planted.theirFile), planted.theirContent);
        QVERIFY(!QFileInfo(planted.link).isSymLink());
        ReportEnginePrivate loaded;
        loaded.setCredentialStore(&store);
        QVERIFY(loaded.loadFromFile(planted.link));
        QCOMPARE(loaded.pageCount(), 1);
    }

    // A flush that fails (a failing disk) fails the save, the earlier template kept as it was.
    void failingFlushFailsTheSave_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("the template's flush") << "files";
        QTest::newRow("the folder's flush") << "folders";
    }
    void failingFlushFailsTheSave()
    {
        QFETCH(QString, what);
        QVERIFY2(WriterTesting::syncFailuresInjectable(), "run through ctest: failsync must be preloaded");
        vorn::MemoryCredentialStore store;
        Report report(&store);
        const QString invoice = m_dir.filePath(QStringLiteral("invoice.tbxml"));
        QVERIFY(report.engine.saveToFile(invoice));
        const QByteArray earlier = WriterTesting::contentOf(invoice);
        const QStringList names = m_dir.entryList(QDir::Files | QDir::Hidden);
        EngineFixtures::addText(report.engine.pageAt(0)->addBand(BandDesignIntf::ReportFooter), QStringLiteral("新的页脚"),
                                QRectF(0, 0, 800, 100));
        bool saved = true;
        {
            const WriterTesting::FailingSync failing(qPrintable(what), m_dir.path());
            saved = report.engine.saveToFile(invoice);
        }
        QVERIFY(!saved);
        QVERIFY(!report.engine.lastError().isEmpty());
        QCOMPARE(WriterTesting::contentOf(invoice), earlier);
        QCOMPARE(m_dir.entryList(QDir::Files | QDir::Hidden), names);
        QVERIFY(report.engine.hasUnsavedChanges());
    }

    void sideFileNeverReplacesADatabase()
    {
        const QString database = m_dir.filePath(QStringLiteral("invoice.db"));
        QCOMPARE(runTool(QStringLiteral("sqlite3"),
                         {database, QStringLiteral("CREATE TABLE files(id INTEGER); INSERT INTO files VALUES (7);")}),
                 QString());
        const QByteArray before = [&] {
            QFile f(database);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        vorn::MemoryCredentialStore store;
        Report report(&store);
        const QString invoice = m_dir.filePath(QStringLiteral("invoice.tbxml"));
        QVERIFY(!report.engine.saveToFile(invoice));
        QVERIFY(report.engine.lastError().contains(database));
        QVERIFY(!QFile::exists(invoice));
        QFile f(database);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(runTool(QStringLiteral("sqlite3"), {database, QStringLiteral("SELECT id FROM files;")}).trimmed(),
                 QStringLiteral("7"));
        QCOMPARE(store.size(), 0);
        QCOMPARE(report.connection(QStringLiteral("main"))->password(), QStringLiteral("pw 秘密"));

        // With the credentials kept in the template the database beside it does not matter.
        report.connection(QStringLiteral("main"))->setKeepDBCredentials(true);
        QVERIFY(report.engine.saveToFile(invoice));
        QVERIFY(f.seek(0));
        QCOMPARE(f.readAll(), before);
    }

    void noSecondLoadOrSaveWhileTheStoreIsAsked()
    {
        WaitingStore store;
        Report report(&store);
        const QString invoice = m_dir.filePath(QStringLiteral("invoice.tbxml"));
        const QString other = m_dir.filePath(QStringLiteral("other.tbxml"));
        bool nestedSave = true;
        bool nestedLoad = true;
        store.whileWaiting = [&] {
            nestedSave = report.engine.saveToFile(other);
            nestedLoad = report.engine.loadFromFile(invoice);
        };
        QVERIFY(report.engine.saveToFile(invoice));
        QVERIFY(!nestedSave);
        QVERIFY(!nestedLoad);
        QVERIFY(!QFile::exists(other));

        nestedLoad = true;
        QVERIFY(report.engine.loadFromFile(invoice));
        QVERIFY(!nestedLoad);
        QCOMPARE(report.engine.pageCount(), 1);
        QCOMPARE(report.connection(QStringLiteral("main"))->password(), QStringLiteral("pw 秘密"));
    }

    // A saved template edited as a damaged or hostile file would have it: each still loads, the
    // values no page can take are left at what they were, and the bands are placed one under the
    // other in their order. A page size past Qt's table crashed the load; twenty bands of one
    // index were placed without end (the stack ran out); a band of a hundred million columns
    // made the placement ask for 800 MB, or more than there is.
    void hostileValuesOfASavedTemplate_data()
    {
        QTest::addColumn<QByteArray>("element"); // the property replaced, by name
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<int>("dataBands");
        QTest::newRow("page size past the table")
            << QByteArray("pageSize") << QByteArray("<pageSize Type=\"enumAndFlags\" Value=\"99999999\"/>") << 1;
        QTest::newRow("page size below the table")
            << QByteArray("pageSize") << QByteArray("<pageSize Type=\"enumAndFlags\" Value=\"-2147483648\"/>") << 1;
        QTest::newRow("columns by the hundred million")
            << QByteArray("columnsCount") << QByteArray("<columnsCount Type=\"int\" Value=\"99999999\"/>") << 1;
        QTest::newRow("columns past int")
            << QByteArray("columnsCount") << QByteArray("<columnsCount Type=\"int\" Value=\"2147483647\"/>") << 1;
        QTest::newRow("twenty bands of one index") << QByteArray() << QByteArray() << 20;
        QTest::newRow("three hundred bands of one index") << QByteArray() << QByteArray() << 300;
    }

    void hostileValuesOfASavedTemplate()
    {
        QFETCH(QByteArray, element);
        QFETCH(QByteArray, to);
        QFETCH(int, dataBands);
        const QString file = m_dir.filePath(QStringLiteral("hostile.tbxml"));
        {
            ReportEnginePrivate engine;
            PageDesignIntf *page = engine.appendPage(QStringLiteral("page1"));
            EngineFixtures::addText(page->addBand(BandDesignIntf::ReportHeader), QStringLiteral("档案目录"),
                                    QRectF(0, 0, 800, 100));
            page->addBand(BandDesignIntf::Data)->setObjectName(QStringLiteral("rows"));
            QVERIFY(engine.saveToFile(file));
        }
        QFile xml(file);
        QVERIFY(xml.open(QIODevice::ReadOnly));
        QString content = QString::fromUtf8(xml.readAll());
        xml.close();
        // Attributes are written in no fixed order: elements are found by name.
        if (!element.isEmpty()) {
            const QRegularExpression stored(QStringLiteral("<%1 [^>]*/>").arg(QString::fromLatin1(element)));
            QCOMPARE(content.count(stored), 1);
            content.replace(stored, QString::fromLatin1(to));
        }
        // The data band, copied with its index: it holds no items of its own.
        const QRegularExpressionMatch data =
            QRegularExpression(QStringLiteral("<item (?=[^>]*ClassName=\"Data\")[^>]*>")).match(content);
        QVERIFY(data.hasMatch());
        const int end = content.indexOf(QStringLiteral("</item>"), data.capturedStart()) + 7;
        const QString band = content.mid(data.capturedStart(), end - data.capturedStart());
        QVERIFY(band.contains(QStringLiteral("<bandIndex ")));
        QCOMPARE(band.count(QStringLiteral("<item ")), 1);
        content.insert(end, band.repeated(dataBands - 1));
        QVERIFY(xml.open(QIODevice::WriteOnly | QIODevice::Truncate));
        xml.write(content.toUtf8());
        xml.close();

        ReportEnginePrivate loaded;
        QVERIFY(loaded.loadFromFile(file));
        QCOMPARE(loaded.pageCount(), 1);
        PageItemDesignIntf *pageItem = loaded.pageAt(0)->pageItem();
        QCOMPARE(pageItem->pageSize(), PageItemDesignIntf::A4);
        QCOMPARE(pageItem->width(), 2100.0);
        const QList<BandDesignIntf *> bands = pageItem->bands();
        QCOMPARE(bands.size(), dataBands + 1);
        QCOMPARE(int(bands.first()->bandType()), int(BandDesignIntf::ReportHeader));
        qreal bottom = pageItem->pageRect().top();
        for (BandDesignIntf *placed : bands) {
            QCOMPARE(placed->columnsCount(), 1);
            QCOMPARE(placed->pos().y(), bottom);
            bottom += placed->height();
        }
    }

    void translationsAndPages()
    {
        ReportEnginePrivate engine;
        PageDesignIntf *page = engine.appendPage(QStringLiteral("page1"));
        QVERIFY(engine.addTranslationLanguage(QLocale::German));
        QCOMPARE(engine.availableLanguages(), (QList<QLocale::Language>{QLocale::AnyLanguage, QLocale::German}));
        QVERIFY(!engine.addTranslationLanguage(QLocale::German));
        QCOMPARE(engine.lastError(), QStringLiteral("Language German already exists"));
        QVERIFY(engine.removeTranslationLanguage(QLocale::German));
        QVERIFY(!engine.removeTranslationLanguage(QLocale::German));

        PageDesignIntf stranger;
        QVERIFY(!engine.deletePage(&stranger));
        QVERIFY(engine.deletePage(page));
        QCOMPARE(engine.pageCount(), 0);
        delete page; // deletePage leaves the object to its caller
    }

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    QDir m_dir;
};

QTEST_MAIN(TestReportEngineFiles)
#include "tst_reportengine_files.moc"
