#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

class QTextCodec;

// The character codes of the invisible text layer and the map that tells readers what they mean.
// The layer's font is the CJK CID font with the GBK-EUC-H encoding, whose metrics set the text's
// size and spacing; without a map of its own a reader guesses the characters from the font's
// glyph collection, which gives full-width forms for ASCII letters and digits. Every code used is
// therefore recorded with its character, and written out as the font's ToUnicode map. Characters
// GBK cannot encode are given codes of GBK's user-defined area, which no other character uses, so
// that they too come back as they were recognised. One encoding serves one document.
class PdfTextEncoding
{
public:
    PdfTextEncoding();

    // The text as codes of the font's encoding.
    QByteArray encode(const QString &text);

    // The ToUnicode CMap of every code handed out so far.
    QByteArray toUnicodeMap() const;

    // Codes handed out for characters outside GBK, and how many more there can be.
    int carriersUsed() const { return m_carriers.size(); }
    int carriersLeft() const { return m_freeCarriers.size() - m_nextCarrier; }

private:
    QByteArray carrierFor(uint codePoint);

    QTextCodec *m_gbk;
    QMap<QByteArray, uint> m_used;       // code -> character
    QMap<uint, QByteArray> m_carriers;   // character outside GBK -> its code
    QList<QByteArray> m_freeCarriers;
    int m_nextCarrier = 0;
};
