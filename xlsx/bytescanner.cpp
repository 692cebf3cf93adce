/*
 * Reads XML tags, attributes and text straight from a byte buffer by moving one position, m_at,
 * towards m_end. Names and raw values are handed out as pointers into that buffer, so they are
 * usable only while it lives; entities are resolved only when decoded builds a string. The caller
 * sets the order: startTag, then text and child tags, then endTag with the same name, or skip for
 * all of an element's content. Markup it does not handle, such as a comment where a tag is due,
 * ends in fail().
 */
#include "bytescanner.h"

#include "boundedxml.h"

#include <charconv>
#include <cstring>

namespace Xlsx {
namespace detail {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool isNameEnd(char c)
{
    return isSpace(c) || c == '>' || c == '/' || c == '=';
}

// The character of one entity at text (after the '&', up to its ';'); 0 for one the scanner
// does not know.
uint entityCode(Bytes name)
{
    if (name == "amp")
        return '&';
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "quot")
        return '"';
    if (name == "apos")
        return '\'';
    if (name.size < 2 || name.data[0] != '#')
        return 0;
    // Only a lower-case x marks hexadecimal: "#x41" and "#65" both give 65, the letter A, while
    // "#X41" fails at the X.
    const bool hex = name.data[1] == 'x';
    const char* digits = name.data + (hex ? 2 : 1);
    const char* end = name.data + name.size;
    uint code = 0;
    const auto parsed = std::from_chars(digits, end, code, hex ? 16 : 10);
    // The digits must fill the whole name; no digits, an overflow or anything left over makes the
    // entity unknown.
    if (digits == end || parsed.ec != std::errc() || parsed.ptr != end)
        return 0;
    // Of the control characters below 0x20 only tab, line feed and carriage return are allowed.
    // Code 0 is refused as well, being the sign for failure.
    if (code == 0 || code > 0x10FFFF || (code < 0x20 && code != 9 && code != 10 && code != 13))
        return 0;
    return code;
}

// Appends bytes without entities: ASCII as it is, anything else through the UTF-8 decoder.
QChar* appendPlain(QChar* out, const char* at, const char* end)
{
    const char* run = at;
    while (run < end && uchar(*run) < 0x80)
        ++run;
    for (; at < run; ++at)
        *out++ = QLatin1Char(*at);
    if (run == end)
        return out;
    const QString decoded = QString::fromUtf8(run, int(end - run));
    memcpy(static_cast<void*>(out), decoded.constData(), size_t(decoded.size()) * sizeof(QChar));
    return out + decoded.size();
}

} // namespace

// For "a&amp;b" the buffer has 7 units; "a", "&" and "b" are written and it is cut to 3. The
// pieces between entities can be decoded one by one, because "&" is a single ASCII byte and never
// part of a longer UTF-8 sequence.
QString ByteScanner::decoded(Bytes value)
{
    const char* at = value.data;
    const char* end = value.data + value.size;
    if (value.size == 0)
        return QString(QLatin1String("")); // empty, not null, as the decoder gives it; costs no allocation
    const char* amp = static_cast<const char*>(memchr(at, '&', size_t(value.size)));
    if (!amp)
        return QString::fromUtf8(at, value.size);
    // Neither UTF-8 nor an entity gives more UTF-16 units than it has bytes.
    QString out(value.size, Qt::Uninitialized);
    QChar* const start = out.data();
    QChar* write = start;
    while (amp) {
        write = appendPlain(write, at, amp);
        at = amp + 1;
        // Looks at no more than 12 bytes for the ";", so a stray "&" does not cost a search
        // through the rest of the value. The longest plain form, "#x10FFFF;", needs 9.
        const char* semicolon = static_cast<const char*>(memchr(at, ';', size_t(qMin<qint64>(end - at, 12))));
        const uint code = semicolon ? entityCode(Bytes{at, int(semicolon - at)}) : 0;
        if (!code)
            return QString(QChar(0)); // marks a failure: a NUL cannot come from XML
        // A code above 0xFFFF takes two UTF-16 units; its entity is longer than that in bytes, so
        // the room still suffices.
        if (QChar::requiresSurrogates(code)) {
            *write++ = QChar(QChar::highSurrogate(code));
            *write++ = QChar(QChar::lowSurrogate(code));
        } else {
            *write++ = QChar(ushort(code));
        }
        at = semicolon + 1;
        amp = static_cast<const char*>(memchr(at, '&', size_t(end - at)));
    }
    write = appendPlain(write, at, end);
    out.truncate(int(write - start));
    return out;
}

void ByteScanner::skipSpace()
{
    while (m_at < m_end && isSpace(*m_at))
        ++m_at;
}

// Moves past white space, as atEndTag does too. Text that may begin with spaces has to be read
// before either is called.
bool ByteScanner::atEnd()
{
    skipSpace();
    return m_at >= m_end;
}

bool ByteScanner::atEndTag()
{
    skipSpace();
    return m_end - m_at >= 2 && m_at[0] == '<' && m_at[1] == '/';
}

// With local set, "x:row" gives "row", and without it the whole name. An empty name or one ending
// in a colon fails; the bytes returned are then of no use.
Bytes ByteScanner::name(bool local)
{
    const char* start = m_at;
    const char* localStart = m_at;
    while (m_at < m_end && !isNameEnd(*m_at)) {
        if (*m_at == ':')
            localStart = m_at + 1;
        ++m_at;
    }
    if (m_at == start || localStart == m_at)
        fail();
    const char* from = local ? localStart : start;
    return Bytes{from, int(m_at - from)};
}

bool ByteScanner::startTag(Tag* tag)
{
    // White space before the tag is passed over, but text, an end tag, a comment or a processing
    // instruction here is a failure.
    skipSpace();
    if (m_end - m_at < 2 || m_at[0] != '<' || m_at[1] == '/' || m_at[1] == '!' || m_at[1] == '?')
        return fail();
    ++m_at;
    tag->name = name(true);
    tag->attributes.clear();
    const char* attributesStart = m_at;
    while (m_ok) {
        skipSpace();
        if (m_at >= m_end)
            return fail();
        if (*m_at == '>' || *m_at == '/') {
            // The raw text from just after the element name up to the closing ">" or "/", leading
            // space included.
            tag->attributeText = Bytes{attributesStart, int(m_at - attributesStart)};
            tag->empty = *m_at == '/';
            if (tag->empty && (m_end - m_at < 2 || m_at[1] != '>'))
                return fail();
            m_at += tag->empty ? 2 : 1;
            return true;
        }
        Attribute attribute;
        attribute.name = name(false);
        skipSpace();
        if (m_at >= m_end || *m_at != '=')
            return fail();
        ++m_at;
        skipSpace();
        if (m_at >= m_end || (*m_at != '"' && *m_at != '\''))
            return fail();
        const char quote = *m_at++;
        const char* close = static_cast<const char*>(memchr(m_at, quote, size_t(m_end - m_at)));
        // XML does not allow a bare "<" in an attribute value; finding one also exposes a missing
        // quote that ran on into a later tag.
        if (!close || memchr(m_at, '<', size_t(close - m_at)))
            return fail();
        // The value is kept as written, with its entities; decoded turns it into text.
        attribute.value = Bytes{m_at, int(close - m_at)};
        m_at = close + 1;
        // Attributes must be separated, so a="1"b="2" fails at the b.
        if (m_at < m_end && !isSpace(*m_at) && *m_at != '>' && *m_at != '/')
            return fail();
        tag->attributes.push_back(attribute);
        // Uses the default bound of XmlBounds: 256 attributes pass and the 257th fails.
        if (int(tag->attributes.size()) > XmlBounds().maxAttributes)
            return fail();
    }
    return false;
}

// Compares without the namespace prefix, so expected has to be a local name, as startTag stores
// it. Space before the ">" is accepted.
bool ByteScanner::endTag(Bytes expected)
{
    skipSpace();
    if (m_end - m_at < 3 || m_at[0] != '<' || m_at[1] != '/')
        return fail();
    m_at += 2;
    const Bytes found = name(true);
    skipSpace();
    if (!m_ok || m_at >= m_end || *m_at != '>' || found.size != expected.size
        || memcmp(found.data, expected.data, size_t(found.size)) != 0)
        return fail();
    ++m_at;
    return true;
}

// Stops on the next "<" without consuming it, ready for a tag call. Running out of bytes is a
// failure, since text inside an element must be followed by a tag.
Bytes ByteScanner::rawText()
{
    const char* start = m_at;
    const char* open = static_cast<const char*>(memchr(m_at, '<', size_t(m_end - m_at)));
    if (!open) {
        fail();
        return Bytes();
    }
    m_at = open;
    return Bytes{start, int(open - start)};
}

QString ByteScanner::text()
{
    const QString value = decoded(rawText());
    // A single NUL is how decoded reports an entity it could not resolve.
    if (value.size() == 1 && value.at(0).isNull())
        fail();
    return value;
}

// Call it right after startTag has returned the tag; on success the position is just past the
// matching end tag. An empty tag has nothing left to pass.
bool ByteScanner::skip(const Tag& tag)
{
    if (tag.empty)
        return true;
    // Names are checked level by level, as a well-formed document has them.
    std::vector<QByteArray> open{QByteArray(tag.name.data, tag.name.size)};
    Tag inner;
    while (m_ok && !open.empty()) {
        // The text is decoded though its value is dropped, so a bad entity fails in skipped
        // content too.
        text();
        if (!m_ok)
            return false;
        if (atEndTag()) {
            if (!endTag(open.back().constData()))
                return false;
            open.pop_back();
        } else if (startTag(&inner) && !inner.empty) {
            // The depth counts from the skipped element, not from the document's root.
            if (int(open.size()) >= XmlBounds().maxDepth)
                return fail();
            open.emplace_back(inner.name.data, inner.name.size);
        }
    }
    return m_ok;
}

} // namespace detail
} // namespace Xlsx
