#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

namespace Tabulon {

// One RC5-32/12 block transform over an expanded 16-byte key: two 32-bit words per block, read
// and written little-endian.
class Rc5Block
{
public:
    using KeyWords = std::array<quint32, 4>;
    static constexpr int rounds = 12;
    static constexpr int tableSize = 2 * rounds + 2;

    explicit Rc5Block(const KeyWords &keyWords);
    // The key words as published RC5 packs 16 key bytes (unsigned, little-endian).
    static KeyWords littleEndianWords(const QByteArray &key);
    void encryptBlock(quint32 block[2]) const;
    void decryptBlock(quint32 block[2]) const;

private:
    std::array<quint32, tableSize> m_table{};
};

// The cipher of a connection's "password" property in templates: RC5-32/12/16 with a chaining of
// its own (each block enciphers the XOR of all plain blocks so far), zero fill, and a key made of
// the pass phrase padded with "#". It hides the password from a casual reader of the template and
// no more: the key is a pass phrase that ships with the program unless the report sets its own.
// Made for one value and thrown away.
class PasswordCipher
{
public:
    // A blank pass phrase (white space only) leaves the key to the first use, which takes the
    // library's default pass phrase.
    explicit PasswordCipher(const QString &passPhrase);
    ~PasswordCipher();

    QByteArray encrypt(const QString &text);
    QString decrypt(const QByteArray &data);

    // The key words of 16 key bytes as this cipher packs them: little-endian, but each byte taken
    // as a signed value, as the templates written so far were enciphered.
    static Rc5Block::KeyWords signedKeyWords(const QByteArray &key);

private:
    void setupKey(const QByteArray &key);
    void ensureKey();
    void encryptBlock(quint32 block[2]) const;
    void decryptBlock(quint32 block[2]) const;

    std::unique_ptr<Rc5Block> m_block;
};

// The default pass phrase: the setting "defaultPassPhrase" of the library's settings store when it
// is exactly 16 ASCII letters, else (with a debug line for a value that is set but unusable) the
// value the system's templates are written with.
QString defaultPassPhrase();
// The value the system's templates are written with.
QString builtInPassPhrase();

} // namespace Tabulon
