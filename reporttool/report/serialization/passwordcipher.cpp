/*
 * Enciphers text with RC5 in chained blocks of 8 bytes and turns it back. The pass phrase becomes
 * 16 key bytes, then four key words, then the table that each block transform reads. Encrypting
 * and decrypting first make sure that this table exists, since the block calls use it unchecked.
 * Byte order, padding, key packing and chaining together form the stored format, so a change to
 * one of them makes existing values unreadable.
 */
#include "passwordcipher.h"

#include "librarysettings.h"
#include "reporthelpers.h"

#include <QDebug>
#include <QVector>
#include <QtEndian>

#include <cstring>

namespace Tabulon {

namespace {

// The two constants RC5 defines for 32-bit words, used to fill the table before the key is mixed
// in.
constexpr quint32 p32 = 0xB7E15163u;
constexpr quint32 q32 = 0x9E3779B9u;
constexpr int keyLength = 16;
constexpr int blockLength = 8;
const char passPhraseSetting[] = "defaultPassPhrase";

quint32 rotateLeft(quint32 value, quint32 shift)
{
    // Only the low five bits count, as RC5 requires. Zero is handled apart because shifting a
    // 32-bit value by 32 is undefined in C++.
    shift &= 31u;
    return shift ? (value << shift) | (value >> (32u - shift)) : value;
}

quint32 rotateRight(quint32 value, quint32 shift)
{
    shift &= 31u;
    return shift ? (value >> shift) | (value << (32u - shift)) : value;
}

bool isUsablePassPhrase(const QString &value)
{
    // Sixteen ASCII letters give exactly 16 key bytes below 128, so no padding or cutting occurs
    // and signed and unsigned packing agree.
    if (value.size() != keyLength)
        return false;
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')))
            return false;
    }
    return true;
}

// Cuts bytes into zero-filled blocks of two little-endian words.
QVector<std::array<quint32, 2>> toBlocks(const QByteArray &bytes)
{
    // Rounds up: 9 bytes give (9 + 7) / 8 = 2 blocks, the second with one byte and seven zeros.
    // Empty input gives no blocks.
    QVector<std::array<quint32, 2>> blocks((bytes.size() + blockLength - 1) / blockLength);
    for (int k = 0; k < blocks.size(); ++k) {
        uchar chunk[blockLength] = {};
        std::memcpy(chunk, bytes.constData() + k * blockLength,
                    size_t(qMin(blockLength, bytes.size() - k * blockLength)));
        blocks[k] = {qFromLittleEndian<quint32>(chunk), qFromLittleEndian<quint32>(chunk + 4)};
    }
    return blocks;
}

void appendBlock(QByteArray &bytes, const std::array<quint32, 2> &block)
{
    uchar chunk[blockLength];
    qToLittleEndian(block[0], chunk);
    qToLittleEndian(block[1], chunk + 4);
    bytes.append(reinterpret_cast<const char *>(chunk), blockLength);
}

} // namespace

// ---- RC5 ----

Rc5Block::Rc5Block(const KeyWords &keyWords)
{
    // A copy, because the mixing overwrites the words.
    KeyWords l = keyWords;
    m_table[0] = p32;
    for (int i = 1; i < tableSize; ++i)
        m_table[i] = m_table[i - 1] + q32;
    quint32 a = 0, b = 0;
    int i = 0, j = 0;
    // 78 steps pass over the 26 table entries three times while cycling through the four key
    // words. Each step depends on the one before, so the order is fixed.
    for (int step = 0; step < 3 * tableSize; ++step) {
        a = m_table[i] = rotateLeft(m_table[i] + a + b, 3);
        b = l[j] = rotateLeft(l[j] + a + b, a + b);
        i = (i + 1) % tableSize;
        j = (j + 1) % 4;
    }
}

Rc5Block::KeyWords Rc5Block::littleEndianWords(const QByteArray &key)
{
    KeyWords words{};
    // Reads 16 bytes without checking the length, so the key must have at least that many.
    for (int i = 0; i < 4; ++i)
        words[i] = qFromLittleEndian<quint32>(key.constData() + 4 * i);
    return words;
}

void Rc5Block::encryptBlock(quint32 block[2]) const
{
    quint32 a = block[0] + m_table[0];
    quint32 b = block[1] + m_table[1];
    for (int i = 1; i <= rounds; ++i) {
        // The second line uses the a just computed, so the two cannot be swapped.
        a = rotateLeft(a ^ b, b) + m_table[2 * i];
        b = rotateLeft(b ^ a, a) + m_table[2 * i + 1];
    }
    block[0] = a;
    block[1] = b;
}

void Rc5Block::decryptBlock(quint32 block[2]) const
{
    quint32 a = block[0];
    quint32 b = block[1];
    // Undoes the rounds last to first, and b before a within each, the reverse of encryptBlock.
    for (int i = rounds; i >= 1; --i) {
        b = rotateRight(b - m_table[2 * i + 1], a) ^ a;
        a = rotateRight(a - m_table[2 * i], b) ^ b;
    }
    block[0] = a - m_table[0];
    block[1] = b - m_table[1];
}

// ---- the password cipher ----

PasswordCipher::PasswordCipher(const QString &passPhrase)
{
    // No block cipher is made here for a blank phrase; ensureKey sees the null pointer and
    // supplies the default.
    if (passPhrase.trimmed().isEmpty())
        return;
    QString key = passPhrase;
    // "abc" is followed by 13 "#" signs. A longer phrase is cut to its first 16 bytes in setupKey.
    if (key.size() < keyLength)
        key.append(QString(keyLength - key.size(), QLatin1Char('#')));
    setupKey(key.toLatin1());
}

PasswordCipher::~PasswordCipher() = default;

Rc5Block::KeyWords PasswordCipher::signedKeyWords(const QByteArray &key)
{
    Rc5Block::KeyWords words{};
    for (int i = 0; i < 4; ++i) {
        quint32 word = 0;
        // A byte of 128 or more is sign-extended and so borrows from the bytes above it: 80 01 00
        // 00 in hex gives 256 - 128 = 128, where unsigned packing gives 384.
        for (int byte = 3; byte >= 0; --byte)
            word = word * 256u + quint32(qint32(qint8(key.at(4 * i + byte))));
        words[i] = word;
    }
    return words;
}

void PasswordCipher::setupKey(const QByteArray &key)
{
    m_block = std::make_unique<Rc5Block>(signedKeyWords(key.left(keyLength)));
}

void PasswordCipher::ensureKey()
{
    if (!m_block)
        setupKey(defaultPassPhrase().toLatin1());
}

void PasswordCipher::encryptBlock(quint32 block[2]) const
{
    m_block->encryptBlock(block);
}

void PasswordCipher::decryptBlock(quint32 block[2]) const
{
    m_block->decryptBlock(block);
}

QByteArray PasswordCipher::encrypt(const QString &text)
{
    ensureKey();
    QByteArray result;
    std::array<quint32, 2> chain{0, 0};
    for (const auto &plain : toBlocks(text.toUtf8())) {
        // The chain holds the XOR of the plain blocks, not of the cipher blocks, so it is copied
        // before being enciphered in place.
        chain = {plain[0] ^ chain[0], plain[1] ^ chain[1]};
        std::array<quint32, 2> cipher = chain;
        encryptBlock(cipher.data());
        appendBlock(result, cipher);
    }
    return result;
}

QString PasswordCipher::decrypt(const QByteArray &data)
{
    ensureKey();
    QByteArray plainBytes;
    std::array<quint32, 2> previous{0, 0};
    for (auto block : toBlocks(data)) {
        decryptBlock(block.data());
        // A deciphered block is the running XOR up to that point, so XOR with the previous
        // deciphered one leaves the plain block.
        appendBlock(plainBytes, {block[0] ^ previous[0], block[1] ^ previous[1]});
        previous = block;
    }
    // The zero fill is cut at the first zero byte; text that exactly fills its last block has none
    // and is kept whole.
    const int end = plainBytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? plainBytes : plainBytes.left(end));
}

QString builtInPassPhrase()
{
    // Values enciphered under this phrase can be read only while it stays the same.
    return QStringLiteral("PoqwuRtenmZvadsl");
}

QString defaultPassPhrase()
{
    const auto settings = openLibrarySettings();
    const QVariant value = settings->value(QLatin1String(passPhraseSetting));
    // A setting that is absent is normal and gives no warning, unlike one that is present but
    // unusable.
    if (!value.isValid())
        return builtInPassPhrase();
    const QString text = value.toString();
    if (isUsablePassPhrase(text))
        return text;
    // A setting an administrator got wrong: said even when the trace is off.
    qCWarning(libraryTrace) << "Tabulon: the setting" << passPhraseSetting
                            << "is not 16 ASCII letters; the built-in pass phrase is used";
    return builtInPassPhrase();
}

} // namespace Tabulon
