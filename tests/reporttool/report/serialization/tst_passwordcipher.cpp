// The password cipher: the RC5-32/12/16 block transform against the published vectors, then the
// cipher's own key packing, chaining, fill and key rules against vectors computed outside this
// code, and the default pass phrase setting with its fallback.
#include "librarysettings.h"
#include "passwordcipher.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

using Tabulon::PasswordCipher;
using Tabulon::Rc5Block;

namespace {

// Created at the first call, which main makes before the application object exists, and removed at
// program exit, so all tests see the same folder.
QTemporaryDir *configHome()
{
    static QTemporaryDir dir;
    return &dir;
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The inverse of reading a block with qFromLittleEndian: word 0 fills bytes 0 to 3 and word 1
// bytes 4 to 7, lowest byte first. The word 0xEEDBA521 becomes 21 a5 db ee.
QByteArray blockBytes(const quint32 block[2])
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(block[0], bytes.data());
    qToLittleEndian(block[1], bytes.data() + 4);
    return bytes;
}

// An invalid QVariant removes the setting, while an empty string is a valid QVariant and is
// stored. The two cases are kept apart because an empty setting counts as unusable.
void setPassPhraseSetting(const QVariant &value)
{
    const auto settings = Tabulon::openLibrarySettings();
    if (value.isValid())
        settings->setValue(QStringLiteral("defaultPassPhrase"), value);
    else
        settings->remove(QStringLiteral("defaultPassPhrase"));
}

} // namespace

class TestPasswordCipher : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and each data row, also after a failure, so a
    // stored pass phrase cannot change the default key of the next test.
    void cleanup() { setPassPhraseSetting(QVariant()); }
    void publishedBlockVectors_data();
    void publishedBlockVectors();
    void keyBytesArePackedAsSignedValues();
    void ownVectors_data();
    void ownVectors();
    void lengthsAndFill();
    void blankPassPhraseUsesTheSetting();
    void unusableSettingFallsBackWithAWarning_data();
    void unusableSettingFallsBackWithAWarning();
};

void TestPasswordCipher::publishedBlockVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    // RC5-32/12/16, each vector's plain text the previous one's cipher text.
    QTest::newRow("1") << hex("00000000000000000000000000000000") << hex("0000000000000000")
                       << hex("21A5DBEE154B8F6D");
    QTest::newRow("2") << hex("915F4619BE41B2516355A50110A9CE91") << hex("21A5DBEE154B8F6D")
                       << hex("F7C013AC5B2B8952");
    QTest::newRow("3") << hex("783348E75AEB0F2FD7B169BB8DC16787") << hex("F7C013AC5B2B8952")
                       << hex("2F42B3B70369FC92");
    QTest::newRow("4") << hex("DC49DB1375A5584F6485B413B5F12BAF") << hex("2F42B3B70369FC92")
                       << hex("65C178B284D197CC");
    QTest::newRow("5") << hex("5269F149D41BA0152497574D7F153125") << hex("65C178B284D197CC")
                       << hex("EB44E415DA319824");
}

void TestPasswordCipher::publishedBlockVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    const Rc5Block rc5(Rc5Block::littleEndianWords(key));
    // The block is encrypted in place and the same array is then decrypted, so the second
    // comparison checks that the two directions undo each other.
    quint32 block[2] = {qFromLittleEndian<quint32>(plain.constData()),
                        qFromLittleEndian<quint32>(plain.constData() + 4)};
    rc5.encryptBlock(block);
    QCOMPARE(blockBytes(block).toHex(), cipher.toHex());
    rc5.decryptBlock(block);
    QCOMPARE(blockBytes(block).toHex(), plain.toHex());
}

void TestPasswordCipher::keyBytesArePackedAsSignedValues()
{
    // The two literals join into 16 bytes, four for each key word.
    const QByteArray key = hex("80000000fffe7f01e9414243" "00000090");
    const Rc5Block::KeyWords words = PasswordCipher::signedKeyWords(key);
    // Byte 0x80 counts as -128, and its sign fills the upper 24 bits.
    QCOMPARE(words[0], 0xFFFFFF80u);   // unsigned packing: 0x00000080
    // The bytes ff fe 7f 01 add up as -1 - 512 + 0x7F0000 + 0x1000000, which is 0x017F0000 -
    // 0x201.
    QCOMPARE(words[1], 0x017EFDFFu);   // unsigned packing: 0x017FFEFF
    // 0xe9 is -23, so 0x43424100 loses 0x17 and the byte 0x41 above it drops to 0x40.
    QCOMPARE(words[2], 0x434240E9u);   // the carry of a negative low byte reaches the next one
    // A negative top byte has nothing above it to borrow from, so both ways of packing agree.
    QCOMPARE(words[3], 0x90000000u);
    // Bytes below 0x80 have no sign, so for an ASCII key the signed packing equals the usual one.
    const QByteArray ascii = QByteArrayLiteral("PoqwuRtenmZvadsl");
    QCOMPARE(PasswordCipher::signedKeyWords(ascii), Rc5Block::littleEndianWords(ascii));
}

void TestPasswordCipher::ownVectors_data()
{
    QTest::addColumn<QString>("passPhrase");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cipher");
    // Computed by an independent implementation of the cipher's rules.
    QTest::newRow("default key, one block") << "" << "secret" << hex("073c80c633460529");
    QTest::newRow("exactly 8 bytes") << "" << "12345678" << hex("00a49af115be9a47");
    // The first 8 bytes equal the row above, since the plain text is the same so far; the ninth
    // byte opens a second block.
    QTest::newRow("9 bytes: the second block chains the first")
        << "" << "123456789" << hex("00a49af115be9a479d7c7980a3246899");
    // 20 bytes are filled up to 24, three blocks of 8.
    QTest::newRow("three blocks") << "" << "a twenty byte text!!"
                                  << hex("1d0f142ab242adf667ddedc9bddb4459a696d3cf021490ba");
    // A short pass phrase is filled up with # characters, so this row and the next must give the
    // same cipher text.
    QTest::newRow("padded with #") << "abc" << "pass" << hex("f831f6d8fc49ca04");
    QTest::newRow("padding written out") << "abc#############" << "pass" << hex("f831f6d8fc49ca04");
    QTest::newRow("leading space is key") << " abc" << "pass" << hex("0c38ecdaa1c32e5a");
    // Each umlaut is one byte above 0x7f and so takes part in the signed packing. Both lie within
    // the first 16 characters, the part that makes the key.
    QTest::newRow("Latin-1 bytes above 0x7f")
        << QString::fromUtf8("Düsseldorf-Köln-Bonn") << "pass" << hex("76e58a0d23fe48b1");
    // The euro sign has no Latin-1 byte, so this pass phrase acts like ?uro.
    QTest::newRow("outside Latin-1 becomes ?")
        << QString::fromUtf8("€uro") << "pass" << hex("636617c2b5b39734");
    // The text is encoded as UTF-8, unlike the key: two characters give 6 bytes, which fit one
    // block.
    QTest::newRow("UTF-8 text") << "" << QString::fromUtf8("密码") << hex("1d26a53de3ee258b");
}

void TestPasswordCipher::ownVectors()
{
    QFETCH(QString, passPhrase);
    QFETCH(QString, text);
    QFETCH(QByteArray, cipher);
    QCOMPARE(PasswordCipher(passPhrase).encrypt(text).toHex(), cipher.toHex());
    QCOMPARE(PasswordCipher(passPhrase).decrypt(cipher), text);
}

void TestPasswordCipher::lengthsAndFill()
{
    QVERIFY(PasswordCipher(QString()).encrypt(QString()).isEmpty());
    QCOMPARE(PasswordCipher(QString()).decrypt(QByteArray()), QString());
    // A text that fills its block exactly gets no extra block; one byte more doubles the size.
    QCOMPARE(PasswordCipher(QString()).encrypt(QStringLiteral("12345678")).size(), 8);
    QCOMPARE(PasswordCipher(QString()).encrypt(QStringLiteral("123456789")).size(), 16);

    // The text is 6 + 1 + 5 = 12 bytes and all of them are encrypted, hence 16 and not 8.
    // Decryption ends the text at the first NUL.
    const QString withNul = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
    const QByteArray cut = PasswordCipher(QStringLiteral("k")).encrypt(withNul);
    QCOMPARE(cut.size(), 16);
    QCOMPARE(PasswordCipher(QStringLiteral("k")).decrypt(cut), QStringLiteral("before"));

    // Only the first 16 characters of a pass phrase count, so different endings after them make no
    // difference.
    QCOMPARE(PasswordCipher(QStringLiteral("0123456789abcdefXYZ")).encrypt(QStringLiteral("pw")),
             PasswordCipher(QStringLiteral("0123456789abcdef-other")).encrypt(QStringLiteral("pw")));
    QCOMPARE(PasswordCipher(QStringLiteral("   ")).encrypt(QStringLiteral("pw")),
             PasswordCipher(QString()).encrypt(QStringLiteral("pw")));
    QVERIFY(PasswordCipher(QStringLiteral("other")).decrypt(
                PasswordCipher(QString()).encrypt(QStringLiteral("password")))
            != QStringLiteral("password"));
}

void TestPasswordCipher::blankPassPhraseUsesTheSetting()
{
    const QString text = QStringLiteral("db-secret");
    QCOMPARE(Tabulon::defaultPassPhrase(), QStringLiteral("PoqwuRtenmZvadsl"));
    QCOMPARE(PasswordCipher(QString()).encrypt(text),
             PasswordCipher(QStringLiteral("PoqwuRtenmZvadsl")).encrypt(text));

    setPassPhraseSetting(QStringLiteral("AbcdefghijKlmnop"));
    QCOMPARE(Tabulon::defaultPassPhrase(), QStringLiteral("AbcdefghijKlmnop"));
    // A blank pass phrase of one space takes the new setting at once, so the default must be
    // looked up again and not be remembered from the first use above.
    const QByteArray cipher = PasswordCipher(QStringLiteral(" ")).encrypt(text);
    QCOMPARE(cipher, PasswordCipher(QStringLiteral("AbcdefghijKlmnop")).encrypt(text));
    QVERIFY(cipher != PasswordCipher(QStringLiteral("PoqwuRtenmZvadsl")).encrypt(text));
    QCOMPARE(PasswordCipher(QString()).decrypt(cipher), text);
    // Shows that the setting went to the temporary folder chosen in main and not to the user's own
    // configuration.
    QVERIFY(QFile::exists(configHome()->filePath(QStringLiteral("Tabulon/%1.conf")
                                                     .arg(QCoreApplication::applicationName()))));
}

void TestPasswordCipher::unusableSettingFallsBackWithAWarning_data()
{
    // Each row breaks the rule of exactly 16 ASCII letters in one way; the long value has 17
    // letters, and the digit, space and umlaut rows have the right length.
    QTest::addColumn<QString>("value");
    QTest::newRow("too short") << "Short";
    QTest::newRow("too long") << "AbcdefghijKlmnopq";
    QTest::newRow("a digit") << "Abcdefghij1lmnop";
    QTest::newRow("a space") << "Abcdefghij lmnop";
    QTest::newRow("a letter outside ASCII") << QString::fromUtf8("ÄbcdefghijKlmnop");
    QTest::newRow("empty") << "";
}

void TestPasswordCipher::unusableSettingFallsBackWithAWarning()
{
    QFETCH(QString, value);
    setPassPhraseSetting(value);
    // Has to be announced before the cipher is built. QtTest fails the test if the warning does
    // not come, so this line is a check as well as a filter.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                         "defaultPassPhrase is not 16 ASCII letters")));
    QCOMPARE(PasswordCipher(QString()).encrypt(QStringLiteral("pw")),
             PasswordCipher(QStringLiteral("PoqwuRtenmZvadsl")).encrypt(QStringLiteral("pw")));
}

// Written by hand instead of with QTEST_MAIN because the variable must be set before anything asks
// Qt for the configuration path. The result of qExec becomes the exit code, zero only if no test
// failed.
int main(int argc, char **argv)
{
    // The library's settings live under the test's own configuration folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()->path()));
    QCoreApplication app(argc, argv);
    TestPasswordCipher test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_passwordcipher.moc"
