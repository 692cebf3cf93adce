#include <QtTest>
class TestDataSourceManager : public QObject { Q_OBJECT };
QTEST_MAIN(TestDataSourceManager)
#include "tst_datasourcemanager.moc"
