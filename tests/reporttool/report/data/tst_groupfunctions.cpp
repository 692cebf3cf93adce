#include <QtTest>
class TestGroupFunctions : public QObject { Q_OBJECT };
QTEST_MAIN(TestGroupFunctions)
#include "tst_groupfunctions.moc"
