#include "pdftextencoding.h"

#include <QTextCodec>
#include <QVector>

namespace {

// Private-use characters are what GBK's user-defined area decodes to: they are carried like the
// characters outside GBK, so that no code ever stands for two characters.
bool privateUse(uint codePoint)
{
    return codePoint >= 0xE000 && codePoint <= 0xF8FF;
}

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex().toUpper();
}

// A character as the UTF-16 code units a ToUnicode map gives it.
QByteArray utf16Hex(uint codePoint)
{
    const QString text = QString::fromUcs4(&codePoint, 1);
    QByteArray units;
    for (const QChar c : text) {
        units.append(char(c.unicode() >> 8));
        units.append(char(c.unicode() & 0xFF));
    }
    return hex(units);
}

} // namespace

PdfTextEncoding::PdfTextEncoding() : m_gbk(QTextCodec::codecForName("GBK"))
{
    // GBK's user-defined areas AAA1-AFFE and F8A1-FEFE, each code kept only where the codec reads it
    // as a private-use character (so that it is truly unused by any GBK character).
    const auto addArea = [this](int firstLead, int lastLead) {
        for (int lead = firstLead; lead <= lastLead; ++lead) {
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                QByteArray code;
                code.append(char(lead)).append(char(trail));
                const QString decoded = m_gbk->toUnicode(code);
                if (decoded.size() == 1 && privateUse(decoded.at(0).unicode()))
                    m_freeCarriers << code;
            }
        }
    };
    addArea(0xAA, 0xAF);
    addArea(0xF8, 0xFE);
}

QByteArray PdfTextEncoding::carrierFor(uint codePoint)
{
    const auto known = m_carriers.constFind(codePoint);
    if (known != m_carriers.constEnd())
        return known.value();
    if (m_nextCarrier >= m_freeCarriers.size())
        return QByteArray("?");
    const QByteArray code = m_freeCarriers.at(m_nextCarrier++);
    m_carriers.insert(codePoint, code);
    return code;
}

QByteArray PdfTextEncoding::encode(const QString &text)
{
    QByteArray encoded;
    const QVector<uint> codePoints = text.toUcs4();
    for (const uint codePoint : codePoints) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        QByteArray code;
        if (!privateUse(codePoint) && codePoint != 0 && m_gbk->canEncode(character))
            code = m_gbk->fromUnicode(character);
        if (code.isEmpty() || code == "?")
            code = codePoint == '?' ? QByteArray("?") : carrierFor(codePoint);
        m_used.insert(code, code == "?" ? uint('?') : codePoint);
        encoded += code;
    }
    return encoded;
}

QByteArray PdfTextEncoding::toUnicodeMap() const
{
    QByteArray map =
        "/CIDInit /ProcSet findresource begin\n"
        "12 dict begin\n"
        "begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n"
        "/CMapType 2 def\n"
        // The code space of GBK-EUC-H: one byte up to 80, two bytes from 8140.
        "2 begincodespacerange\n<00> <80>\n<8140> <FEFE>\nendcodespacerange\n";
    // At most 100 entries to a block.
    auto entry = m_used.constBegin();
    while (entry != m_used.constEnd()) {
        QByteArray block;
        int count = 0;
        for (; entry != m_used.constEnd() && count < 100; ++entry, ++count)
            block += '<' + hex(entry.key()) + "> <" + utf16Hex(entry.value()) + ">\n";
        map += QByteArray::number(count) + " beginbfchar\n" + block + "endbfchar\n";
    }
    map += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return map;
}
