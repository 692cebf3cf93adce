// Another local user against the scan protocol, end to end: the workstation's client and the real
// scan server on the scanner library's test backend, the datagrams between them captured off the
// loopback as an onlooker with root could, and sent again by another user ("nobody"). A request is
// taken once, by the server it was meant for, within its minute; a reply answers its own request
// once; a server stopped in the middle of a job is told in time, ended and started again, and the
// operator learns where its pages went.
#include "scanreplay.h"

class TestScanReplay : public ScanReplayFixture
{
    Q_OBJECT

private slots:
    // A replace the client sent, copied and sent again by another user 1 s later, after the
    // server's clock has moved on two minutes, and to a server started since: no file changes.
    void aCopiedReplaceChangesNothingAgain()
    {
        startServer(false);
        LocalClient client;
        const QList<Captured> passed = scanCaptured(&client, request(SCAN_MODE_REPLACE, "A0002.jpg"), 1);
        const Captured sent = findCaptured(passed, LocalClient::scanServerPort, "scanner_opt");
        QVERIFY2(!sent.payload.isEmpty(), "the request was not seen on the loopback");
        const FolderState replaced = stateOf(m_folder);
        QCOMPARE(replaced.keys(), (QStringList{"A0001.jpg", "A0002.jpg", "A0003.jpg"}));

        QTest::qWait(1000);
        replay(sent.payload);
        QCOMPARE(stateOf(m_folder), replaced);

        setClockShift(2 * 60 * 1000);
        replay(sent.payload, 2 * 60 * 1000);
        setClockShift(0);
        QCOMPARE(stateOf(m_folder), replaced);

        stopServer();
        startServer(false);
        replay(sent.payload);
        QCOMPARE(stateOf(m_folder), replaced);

        // The log traces the job by its nonce but keeps no signed request that could be sent again.
        QJsonObject opened;
        QVERIFY(openScanMessage(sent.payload, scanAuthKey(), &opened));
        const QByteArray code = QJsonDocument::fromJson(sent.payload).object().value("hmac").toString().toLatin1();
        QByteArray log;
        QDirIterator logs(path("install/pennow_bin/log"), QDir::Files);
        while (logs.hasNext()) {
            QFile file(logs.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            log += file.readAll();
        }
        QVERIFY(log.contains(scanNonceOf(opened).toLatin1()));
        QVERIFY(!log.contains(code));
        QVERIFY(!log.contains("\"hmac\""));
    }

    // An insert copied and sent again shifts nothing more.
    void aCopiedInsertShiftsNothingAgain()
    {
        startServer(false);
        LocalClient client;
        const QList<Captured> passed = scanCaptured(&client, request(SCAN_MODE_INSERT, "A0002.jpg"), 1);
        const Captured sent = findCaptured(passed, LocalClient::scanServerPort, "scanner_opt");
        QVERIFY(!sent.payload.isEmpty());
        const FolderState inserted = stateOf(m_folder);
        QCOMPARE(inserted.keys(), (QStringList{"A0001.jpg", "A0002.jpg", "A0003.jpg", "A0004.jpg"}));
        QTest::qWait(1000);
        replay(sent.payload);
        replay(sent.payload);
        QCOMPARE(stateOf(m_folder), inserted);
    }

    // A reply copied and sent again from a loopback address on the scan port, while the client waits
    // for another request and when it waits for none, is dropped; the awaited reply still counts.
    void aCopiedReplyAnswersNothing()
    {
        startServer(true);
        // The reply to an earlier job, as another user could have copied it off the loopback.
        Captured earlier;
        {
            LocalClient first;
            const QList<Captured> passed = scanCaptured(&first, request(SCAN_MODE_APPEND, QString(), 4), 1);
            const Captured sent = findCaptured(passed, LocalClient::scanServerPort, "scanner_opt");
            earlier = findCaptured(passed, sent.from, "scan_status", LocalClient::scanServerPort);
        }
        QVERIFY2(!earlier.payload.isEmpty(), "no reply was seen on the loopback");
        LocalClient client;
        // The server is held still below while the copy goes out, longer on a busy machine than
        // the client would wait for a sign of it.
        client.setReplyTimeout(10 * LocalClient::defaultReplyTimeoutMs);
        QSignalSpy finished(&client, &LocalClient::sigScanFinished);
        LoopbackCapture capture;
        QVERIFY(capture.start());
        client.startScan(request(SCAN_MODE_APPEND, QString(), 5));
        QCOMPARE(client.awaitedCount(), 1);
        // Held still with the request sent, so that its job cannot end before the copy has come,
        // however long another user's program takes to start.
        QVERIFY(::kill(pid_t(m_server.processId()), SIGSTOP) == 0);
        auto resume = qScopeGuard([this] { ::kill(pid_t(m_server.processId()), SIGCONT); });
        // The client's port, from its request on the loopback.
        QList<Captured> passed;
        quint16 clientPort = 0;
        QElapsedTimer looked;
        looked.start();
        while (clientPort == 0 && looked.elapsed() < 60000) {
            QTest::qWait(20);
            passed += capture.take();
            clientPort = findCaptured(passed, LocalClient::scanServerPort, "scanner_opt").from;
        }
        QVERIFY(clientPort != 0);
        QVERIFY(sendAsOtherUser({earlier.payload}, clientPort, "127.0.0.2", LocalClient::scanServerPort));
        QTRY_COMPARE_WITH_TIMEOUT(client.ignoredDatagrams(), qint64(1), 60000);
        QVERIFY(finished.isEmpty());
        QCOMPARE(client.awaitedCount(), 1);
        QVERIFY(::kill(pid_t(m_server.processId()), SIGCONT) == 0);
        resume.dismiss();
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE((QList<int>{finished.first().at(0).toInt(), finished.first().at(1).toInt(),
                             finished.first().at(2).toInt()}),
                 (QList<int>{1, 1, 1}));
        QVERIFY(QFile::exists(m_folder + "/A0005.jpg"));

        // Idle now: the old reply and this job's own are both dropped, as is its progress.
        QList<QByteArray> copies{earlier.payload};
        for (const Captured &c : passed + capture.take()) {
            if (c.from == LocalClient::scanServerPort && c.to == clientPort)
                copies << c.payload;
        }
        QVERIFY(copies.size() >= 3);  // the reply and at least one progress datagram
        const qint64 ignored = client.ignoredDatagrams();
        QVERIFY(sendAsOtherUser(copies, clientPort, "127.0.0.2", LocalClient::scanServerPort));
        QTRY_COMPARE_WITH_TIMEOUT(client.ignoredDatagrams(), ignored + copies.size(), 60000);
        QCOMPARE(finished.size(), 1);
    }

    // A server stopped in the middle of a job is told within 30 s; the watchdog ends it and starts
    // it again, and the pages it had scanned are kept in unfiled/, which its start says.
    void aStoppedServerIsToldAndRestarted()
    {
        // Slow enough that the job is still scanning when the server is stopped.
        startServer(true);
        LocalClient client;
        QSignalSpy unanswered(&client, &LocalClient::sigNoAnswer);
        QSignalSpy silent(&client, &LocalClient::sigServerSilent);
        QSignalSpy finished(&client, &LocalClient::sigScanFinished);
        stScannerOpt opt = request(SCAN_MODE_APPEND, QString(), 20);
        opt.feeder_enabled = true;
        client.startScan(opt);
        // Stopped once it has scanned its first sheet, with more in the feeder.
        const QString scanFolder = path("runtime/vorn_img");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(scanFolder + "/temp.jpg"), 120000);
        QTest::qWait(2000);
        QVERIFY(::kill(pid_t(m_server.processId()), SIGSTOP) == 0);
        QElapsedTimer stopped;
        stopped.start();
        QVERIFY(unanswered.wait(40000));
        QVERIFY2(stopped.elapsed() < 30000, qPrintable(QString::number(stopped.elapsed())));
        qInfo() << "stopped server told after" << stopped.elapsed() << "ms";
        QCOMPARE(unanswered.first().at(0).toInt(), 1);
        QCOMPARE(silent.size(), 1);
        QVERIFY(finished.isEmpty());

        const QDateTime restarted = QDateTime::currentDateTime().addSecs(-1);
        ScanServerWatch::restartServer(&m_server, m_program, &m_watch);
        QVERIFY(m_server.waitForStarted(30000));
        QVERIFY(answers(0));
        const QString ini = path("install/pennow_bin/winId.ini");
        QTRY_VERIFY_WITH_TIMEOUT(ScanServerWatch::readServerNotice(ini).written >= restarted, 120000);
        const ScanServerWatch::ServerNotice notice = ScanServerWatch::readServerNotice(ini);
        QVERIFY2(notice.unfiled.startsWith(path("install/pennow_bin/unfiled/")), qPrintable(notice.unfiled));
        const QStringList kept = QDir(notice.unfiled).entryList({"*.jpg"}, QDir::Files);
        QVERIFY2(!kept.isEmpty(), qPrintable(notice.unfiled));
        for (const QString &page : kept)
            QVERIFY(!QImage(notice.unfiled + '/' + page).isNull());
        const QStringList texts = ScanServerWatch::noticeTexts(notice);
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().contains(notice.unfiled));
        QVERIFY(notice.keyError.isEmpty());
        m_watch.stop();
    }

    // A key the server refuses at its start is published for the workstation to tell: its path and
    // what is wrong with it.
    void aKeyTheServerRefusesIsPublished()
    {
        const QString key = scanAuthKeyPath();
        QVERIFY(::chmod(QFile::encodeName(key).constData(), 0640) == 0);
        auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(key).constData(), 0600); });
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(path("sane")));
        ScanServerWatch::startServer(&m_server, m_program, &m_watch);
        m_watch.stop();
        const QString ini = path("install/pennow_bin/winId.ini");
        QTRY_VERIFY_WITH_TIMEOUT(ScanServerWatch::readServerNotice(ini).written >= started
                                     && !ScanServerWatch::readServerNotice(ini).keyError.isEmpty(),
                                 120000);
        const ScanServerWatch::ServerNotice notice = ScanServerWatch::readServerNotice(ini);
        QVERIFY2(notice.keyError.startsWith(key) && notice.keyError.contains(QStringLiteral("权限为0640")),
                 qPrintable(notice.keyError));
        const QStringList texts = ScanServerWatch::noticeTexts(notice);
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().contains(notice.keyError));
        stopServer();
    }
};

QTEST_GUILESS_MAIN(TestScanReplay)
#include "tst_scanreplay.moc"
