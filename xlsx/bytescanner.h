#pragma once

#include <QString>

#include <cstring>

#include <vector>

namespace Xlsx {
namespace detail {

// A view of bytes in a part.
struct Bytes
{
    const char* data = nullptr;
    int size = 0;

    template <int N>
    bool operator==(const char (&text)[N]) const
    {
        return size == N - 1 && memcmp(data, text, N - 1) == 0;
    }
    QString toString() const { return QString::fromUtf8(data, size); }
};

// A quick tokenizer for the plain XML that the cells of a sheet are written in: elements,
// attributes, text and the predefined and numeric entities. Anything else (comments, CDATA,
// processing instructions, unknown entities) makes it stop with ok() == false, and the caller
// reads the part with the full XML reader instead, which also reports real errors properly.
class ByteScanner
{
public:
    struct Attribute
    {
        Bytes name; // as written, with its prefix
        Bytes value;
    };
    struct Tag
    {
        Bytes name; // local name, without a prefix
        std::vector<Attribute> attributes;
        Bytes attributeText; // everything between the name and the end of the tag, as written
        bool empty = false;  // written <a/>
    };

    ByteScanner(const char* begin, const char* end) : m_at(begin), m_end(end) {}

    bool ok() const { return m_ok; }
    bool atEnd();
    // True (without consuming) when the next thing after white space is an end tag.
    bool atEndTag();
    bool startTag(Tag* tag);
    bool endTag(const char* name) { return endTag(Bytes{name, int(strlen(name))}); }
    bool endTag(Bytes name);
    // Text up to the next tag, entities resolved; rawText() as written.
    QString text();
    Bytes rawText();
    // Skips the rest of an element whose start tag was read.
    bool skip(const Tag& tag);
    // Stops the scan; the caller reads the part with the full reader, which says why.
    bool stop() { return fail(); }

    static QString decoded(Bytes value);

private:
    bool fail()
    {
        m_ok = false;
        return false;
    }
    void skipSpace();
    Bytes name(bool local);

    const char* m_at;
    const char* m_end;
    bool m_ok = true;
};

} // namespace detail
} // namespace Xlsx
