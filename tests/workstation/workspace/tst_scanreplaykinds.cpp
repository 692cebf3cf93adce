// Another local user against every kind of datagram of the scan protocol, end to end with the
// workstation's client and the real scan server: each kind of request, copied and sent again in
// several forms, is taken once; each kind of answer, copied, answers nothing more; clients asking at
// once each hear their own answer.
#include "scanreplay.h"

class TestScanReplayKinds : public ScanReplayFixture
{
    Q_OBJECT

private slots:
    // A request of every kind the server answers (each operation, one outside the table, one it
    // refuses, and a signed datagram that is no request) is taken once. Copies sent again by another
    // user, and by this user from the socket that asked, are dropped without an answer: the same
    // bytes, the same content in other bytes, padded to near the largest datagram, cut short, with
    // a second nonce put before its own, and with its nonce changed.
    void everyKindOfCopiedRequestIsTakenOnce_data()
    {
        QTest::addColumn<int>("operation");  // 0: no request
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("status");
        QTest::newRow("append") << int(SCAN_MODE_APPEND) << QString() << 50 << int(SCAN_STATUS_DONE);
        QTest::newRow("insert") << int(SCAN_MODE_INSERT) << "A0002.jpg" << 50 << int(SCAN_STATUS_DONE);
        QTest::newRow("replace") << int(SCAN_MODE_REPLACE) << "A0002.jpg" << 50 << int(SCAN_STATUS_DONE);
        QTest::newRow("preview") << int(SCAN_MODE_PREVIEW) << QString() << 50 << int(SCAN_STATUS_DONE);
        QTest::newRow("another operation") << 7 << QString() << 50 << int(SCAN_STATUS_DONE);
        QTest::newRow("refused as invalid") << int(SCAN_MODE_APPEND) << QString() << 99999
                                            << int(SCAN_STATUS_INVALID);
        QTest::newRow("no request") << 0 << QString() << 50 << int(SCAN_STATUS_INVALID);
    }
    void everyKindOfCopiedRequestIsTakenOnce()
    {
        QFETCH(int, operation);
        QFETCH(QString, selected);
        QFETCH(int, dpi);
        QFETCH(int, status);
        startServer(false);
        QUdpSocket asker;
        QVERIFY(asker.bind(QHostAddress(QHostAddress::LocalHost), 0));
        QString nonce;
        QByteArray sent;
        if (operation == 0) {
            sent = signScanRequest(QJsonObject(), scanAuthKey(), &nonce);
        } else {
            stScannerOpt opt = request(operation, selected, 4);
            opt.dpi = float(dpi);
            sent = LocalClient::requestDatagram(opt, scanAuthKey(), &nonce);
        }
        asker.writeDatagram(sent, QHostAddress(QHostAddress::LocalHost), LocalClient::scanServerPort);
        QCOMPARE(answerTo(&asker, nonce).value("scan_status").toInt(), status);
        QCOMPARE(timesTaken(nonce), 1);
        const FolderState before = stateOf(m_folder);

        const QString other = newScanNonce();
        QByteArray renonced = sent;
        renonced.replace(nonce.toLatin1(), other.toLatin1());
        const QList<QByteArray> copies{
            sent,
            QJsonDocument::fromJson(sent).toJson(QJsonDocument::Compact),
            QByteArray(50000 - sent.size(), ' ') + sent,
            sent.left(sent.size() / 2),
            "{\"nonce\":\"" + other.toLatin1() + "\"," + sent.mid(1),
            renonced,
        };
        int got = -1;
        QVERIFY(sendAsOtherUser(copies, LocalClient::scanServerPort, QString(), 0, 1000, &got));
        QCOMPARE(got, 0);
        for (const QByteArray &copy : copies)
            asker.writeDatagram(copy, QHostAddress(QHostAddress::LocalHost), LocalClient::scanServerPort);
        // Answered after the copies: they have all been handled, and none was taken (the server
        // traces a request it takes before its job starts), so no job can be running for one.
        QVERIFY(answers(0));
        QVERIFY(!asker.hasPendingDatagrams());
        QCOMPARE(timesTaken(nonce), 1);
        QCOMPARE(timesTaken(other), 0);
        QCOMPARE(stateOf(m_folder), before);
    }

    // An answer of every kind the server sends (a job done, failed, refused as invalid or busy,
    // progress, the answer to a datagram that was no request), copied and sent again by another
    // user from the scan port's number, is dropped by the client it answered, idle or waiting for
    // another request, and by a client that never asked; so is one pointed at the awaited request.
    void everyKindOfCopiedAnswerIsDropped_data()
    {
        QTest::addColumn<QString>("kind");
        // A slowly scanning server where the answer comes only during a job.
        QTest::addColumn<bool>("slow");
        for (const char *kind : {"done", "failed", "refused as invalid", "answer to no request"})
            QTest::newRow(kind) << QString::fromLatin1(kind) << false;
        for (const char *kind : {"refused as busy", "progress"})
            QTest::newRow(kind) << QString::fromLatin1(kind) << true;
    }
    void everyKindOfCopiedAnswerIsDropped()
    {
        QFETCH(QString, kind);
        QFETCH(bool, slow);
        startServer(slow);
        LoopbackCapture capture;
        QVERIFY(capture.start());
        LocalClient asker;
        asker.setReplyTimeout(10 * LocalClient::defaultReplyTimeoutMs);
        const quint16 askerPort = portOf(&asker);
        QVERIFY(askerPort != 0);
        QSignalSpy askerDone(&asker, &LocalClient::sigScanFinished);

        // The answer to be copied.
        QByteArray copied;
        if (kind == "answer to no request") {
            QUdpSocket pinger;
            QVERIFY(pinger.bind(QHostAddress(QHostAddress::LocalHost), 0));
            QString nonce;
            pinger.writeDatagram(signScanRequest(QJsonObject(), scanAuthKey(), &nonce),
                                 QHostAddress(QHostAddress::LocalHost), LocalClient::scanServerPort);
            QVERIFY(!answerTo(&pinger, nonce).isEmpty());
            for (const Captured &c : capture.take()) {
                if (c.from == LocalClient::scanServerPort && c.to == pinger.localPort())
                    copied = c.payload;
            }
        } else {
            stScannerOpt opt = request(SCAN_MODE_APPEND, QString(), 4);
            QList<int> expected{1, 1, SCAN_STATUS_DONE};
            if (kind == "failed") {
                opt.scanner_path = m_folder + "/gone";
                expected = {1, -1, SCAN_STATUS_FAILED};
            } else if (kind == "refused as invalid") {
                opt.dpi = 99999;
                expected = {1, -1, SCAN_STATUS_INVALID};
            } else if (kind == "progress") {
                // Long enough for the server to tell of it at least once.
                opt.dpi = 100;
            }
            LocalClient holder;
            QSignalSpy holderDone(&holder, &LocalClient::sigScanFinished);
            if (kind == "refused as busy") {
                holder.startScan(opt);
                opt.scanner_code_num = 5;
                expected = {1, -1, SCAN_STATUS_BUSY};
            }
            asker.startScan(opt);
            QVERIFY(askerDone.wait(60000));
            QCOMPARE((QList<int>{askerDone.first().at(0).toInt(), askerDone.first().at(1).toInt(),
                                 askerDone.first().at(2).toInt()}),
                     expected);
            if (kind == "refused as busy")
                QVERIFY(!holderDone.isEmpty() || holderDone.wait(60000));
            for (const Captured &c : capture.take()) {
                QJsonObject opened;
                if (c.from == LocalClient::scanServerPort && c.to == askerPort
                    && openScanMessage(c.payload, scanAuthKey(), &opened)
                    && opened.contains("scan_progress") == (kind == "progress"))
                    copied = c.payload;
            }
        }
        QVERIFY2(!copied.isEmpty(), "the answer was not seen on the loopback");
        const int told = askerDone.size();

        // Waiting for another request, held still (before it can have answered) while the copies come.
        asker.startScan(request(SCAN_MODE_APPEND, QString(), 6));
        QCOMPARE(asker.awaitedCount(), 1);
        QVERIFY(::kill(pid_t(m_server.processId()), SIGSTOP) == 0);
        auto resume = qScopeGuard([this] { ::kill(pid_t(m_server.processId()), SIGCONT); });
        QString awaited;
        QElapsedTimer looked;
        looked.start();
        while (awaited.isEmpty() && looked.elapsed() < 60000) {
            QTest::qWait(20);
            for (const Captured &c : capture.take()) {
                QJsonObject opened;
                if (c.from == askerPort && c.to == LocalClient::scanServerPort
                    && openScanMessage(c.payload, scanAuthKey(), &opened))
                    awaited = scanNonceOf(opened);
            }
        }
        QVERIFY(!awaited.isEmpty());
        QJsonObject opened;
        QVERIFY(openScanMessage(copied, scanAuthKey(), &opened));
        QByteArray pointed = copied;
        pointed.replace(scanNonceOf(opened).toLatin1(), awaited.toLatin1());
        LocalClient bystander;
        QSignalSpy bystanderDone(&bystander, &LocalClient::sigScanFinished);
        const qint64 ignored = asker.ignoredDatagrams();
        QVERIFY(sendAsOtherUser({copied, pointed}, askerPort, "127.0.0.2", LocalClient::scanServerPort));
        QVERIFY(sendAsOtherUser({copied}, portOf(&bystander), "127.0.0.2", LocalClient::scanServerPort));
        QTRY_COMPARE_WITH_TIMEOUT(asker.ignoredDatagrams(), ignored + 2, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(bystander.ignoredDatagrams(), qint64(1), 60000);
        QCOMPARE(askerDone.size(), told);
        QCOMPARE(asker.awaitedCount(), 1);
        QVERIFY(bystanderDone.isEmpty());
        QVERIFY(::kill(pid_t(m_server.processId()), SIGCONT) == 0);
        resume.dismiss();
        QTRY_COMPARE_WITH_TIMEOUT(askerDone.size(), told + 1, 60000);
        QCOMPARE((QList<int>{askerDone.last().at(0).toInt(), askerDone.last().at(1).toInt(),
                             askerDone.last().at(2).toInt()}),
                 (QList<int>{1, 1, SCAN_STATUS_DONE}));
        QVERIFY(QFile::exists(m_folder + "/A0006.jpg"));

        // Idle again.
        const qint64 idle = asker.ignoredDatagrams();
        QVERIFY(sendAsOtherUser({copied}, askerPort, "127.0.0.2", LocalClient::scanServerPort));
        QTRY_COMPARE_WITH_TIMEOUT(asker.ignoredDatagrams(), idle + 1, 60000);
        QCOMPARE(askerDone.size(), told + 1);
        QVERIFY(bystanderDone.isEmpty());
    }

    // Three clients at once: the first one's job runs, the second is refused as busy, and the third,
    // asking after that refusal, is taken and runs after the first. Each hears its own answer once,
    // and nothing meant for another.
    void clientsAskingAtOnceHearOnlyTheirOwn()
    {
        startServer(true);
        LocalClient first, second, third;
        QSignalSpy firstDone(&first, &LocalClient::sigScanFinished);
        QSignalSpy secondDone(&second, &LocalClient::sigScanFinished);
        QSignalSpy thirdDone(&third, &LocalClient::sigScanFinished);
        first.startScan(request(SCAN_MODE_APPEND, QString(), 4));
        stScannerOpt preview = request(SCAN_MODE_PREVIEW, QString());
        preview.scanner_path = path("preview");
        second.startScan(preview);
        QVERIFY(secondDone.wait(60000));
        QVERIFY(firstDone.isEmpty());
        third.startScan(request(SCAN_MODE_APPEND, QString(), 5));
        QTRY_COMPARE_WITH_TIMEOUT(firstDone.size(), 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(thirdDone.size(), 1, 60000);
        auto values = [](const QSignalSpy &spy) {
            return QList<int>{spy.first().at(0).toInt(), spy.first().at(1).toInt(), spy.first().at(2).toInt()};
        };
        QCOMPARE(values(firstDone), (QList<int>{SCAN_MODE_APPEND, 1, SCAN_STATUS_DONE}));
        QCOMPARE(values(secondDone), (QList<int>{SCAN_MODE_PREVIEW, -1, SCAN_STATUS_BUSY}));
        QCOMPARE(values(thirdDone), (QList<int>{SCAN_MODE_APPEND, 1, SCAN_STATUS_DONE}));
        QVERIFY(QFile::exists(m_folder + "/A0004.jpg") && QFile::exists(m_folder + "/A0005.jpg"));
        QTest::qWait(500);
        QCOMPARE(firstDone.size() + secondDone.size() + thirdDone.size(), 3);
        QCOMPARE(first.ignoredDatagrams() + second.ignoredDatagrams() + third.ignoredDatagrams(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestScanReplayKinds)
#include "tst_scanreplaykinds.moc"
