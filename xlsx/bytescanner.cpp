#include "bytescanner.h"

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

// One entity at text (after the '&'); false for one the scanner does not know.
bool appendEntity(QString& out, const char*& at, const char* end)
{
    const char* semicolon = static_cast<const char*>(memchr(at, ';', size_t(qMin<qint64>(end - at, 12))));
    if (!semicolon)
        return false;
    const Bytes name{at, int(semicolon - at)};
    if (name == "amp")
        out += QLatin1Char('&');
    else if (name == "lt")
        out += QLatin1Char('<');
    else if (name == "gt")
        out += QLatin1Char('>');
    else if (name == "quot")
        out += QLatin1Char('"');
    else if (name == "apos")
        out += QLatin1Char('\'');
    else if (name.size > 1 && name.data[0] == '#') {
        bool ok = false;
        const QByteArray digits = name.data[1] == 'x' ? QByteArray(name.data + 2, name.size - 2) : QByteArray(name.data + 1, name.size - 1);
        const uint code = digits.toUInt(&ok, name.data[1] == 'x' ? 16 : 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code < 0x20 && code != 9 && code != 10 && code != 13))
            return false;
        out += QString::fromUcs4(&code, 1);
    } else {
        return false;
    }
    at = semicolon + 1;
    return true;
}

} // namespace

QString ByteScanner::decoded(Bytes value)
{
    const char* at = value.data;
    const char* end = value.data + value.size;
    const char* amp = static_cast<const char*>(memchr(at, '&', size_t(value.size)));
    if (!amp)
        return QString::fromUtf8(at, value.size);
    QString out;
    while (amp) {
        out += QString::fromUtf8(at, int(amp - at));
        at = amp + 1;
        if (!appendEntity(out, at, end))
            return QString(QChar(0)); // marks a failure: a NUL cannot come from XML
        amp = static_cast<const char*>(memchr(at, '&', size_t(end - at)));
    }
    out += QString::fromUtf8(at, int(end - at));
    return out;
}

void ByteScanner::skipSpace()
{
    while (m_at < m_end && isSpace(*m_at))
        ++m_at;
}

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
        if (!close || memchr(m_at, '<', size_t(close - m_at)))
            return fail();
        attribute.value = Bytes{m_at, int(close - m_at)};
        m_at = close + 1;
        if (m_at < m_end && !isSpace(*m_at) && *m_at != '>' && *m_at != '/')
            return fail();
        tag->attributes.push_back(attribute);
    }
    return false;
}

bool ByteScanner::endTag(const char* expected)
{
    skipSpace();
    if (m_end - m_at < 3 || m_at[0] != '<' || m_at[1] != '/')
        return fail();
    m_at += 2;
    const Bytes found = name(true);
    skipSpace();
    if (!m_ok || m_at >= m_end || *m_at != '>' || size_t(found.size) != strlen(expected)
        || memcmp(found.data, expected, size_t(found.size)) != 0)
        return fail();
    ++m_at;
    return true;
}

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
    if (value.size() == 1 && value.at(0).isNull())
        fail();
    return value;
}

bool ByteScanner::skip(const Tag& tag)
{
    if (tag.empty)
        return true;
    // Names are checked level by level, as a well-formed document has them.
    std::vector<QByteArray> open{QByteArray(tag.name.data, tag.name.size)};
    Tag inner;
    while (m_ok && !open.empty()) {
        text();
        if (!m_ok)
            return false;
        if (atEndTag()) {
            if (!endTag(open.back().constData()))
                return false;
            open.pop_back();
        } else if (startTag(&inner) && !inner.empty) {
            open.emplace_back(inner.name.data, inner.name.size);
        }
    }
    return m_ok;
}

} // namespace detail
} // namespace Xlsx
