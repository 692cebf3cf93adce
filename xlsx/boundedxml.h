#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstring>

namespace Xlsx {

// The first occurrence of text (size bytes) in [at, end), null for none. It looks no further than
// the occurrence (memmem, as the sanitizers see it, reads all the rest of the bytes on every call,
// which makes a scan from one tag to the next take the square of the part's size).
inline const char *findBytes(const char *at, const char *end, const char *text, size_t size)
{
    if (size == 0)
        return at < end ? at : nullptr;
    while (at < end && size_t(end - at) >= size) {
        const char *first = static_cast<const char *>(memchr(at, text[0], size_t(end - at) - size + 1));
        if (!first)
            return nullptr;
        if (memcmp(first, text, size) == 0)
            return first;
        at = first + 1;
    }
    return nullptr;
}

// The bounds an XML document from outside (a workbook part, an OFD part, a report template) must
// keep before any parser sees it. Qt's readers are not linear in everything: the stream reader
// compares each attribute of an element with every one before it (200,000 attributes on one
// element take minutes) and looks a prefix up through every namespace declaration in scope, and
// the DOM reader recurses once per level of nesting (a few tens of thousands of levels overflow
// the stack). One pass over the bytes, without parsing, refuses what no real document holds.
struct XmlBounds
{
    // Levels of element nesting, the root being 1. The stream reader itself holds any depth; a
    // reader that builds a tree recursively (the DOM) must ask for far fewer.
    int maxDepth = 100000;
    int maxAttributes = 256;   // attributes of one element, namespace declarations included
    int maxNamespaces = 256;   // namespace declarations in scope at once
    // Attribute pairs (n attributes make n(n-1)/2) a document may cost the stream reader: a fixed
    // allowance and as many per byte of the document. Real documents hold a few attributes an
    // element, far less than one pair a byte.
    qint64 pairAllowance = 16LL << 20;
    qint64 pairsPerByte = 2;
    // Document type declarations bring entities, whose expansion the scan cannot see.
    bool allowDtd = false;

    enum class Fault { None, Depth, Attributes, AttributePairs, Namespaces, Dtd };
    struct Verdict
    {
        Fault fault = Fault::None;
        qint64 limit = 0;   // the limit passed
        qint64 offset = 0;  // where in the bytes
        bool ok() const { return fault == Fault::None; }
        // The operator's words for it, naming the limit; empty when ok.
        QString message() const;
    };

    Verdict check(const char *data, qint64 size) const;
    Verdict check(const QByteArray &data) const { return check(data.constData(), data.size()); }
};

namespace detail {
// Checked before the reader is made (a base initialised first).
struct CheckedXml
{
    XmlBounds::Verdict verdict;
};
} // namespace detail

// A stream reader over bytes that kept the bounds; for bytes that did not, it stands at its end
// with the bound's message as its error, so a reading loop ends at once and reports it. Every
// reader of XML from outside reads through it.
class BoundedXmlReader : private detail::CheckedXml, public QXmlStreamReader
{
public:
    explicit BoundedXmlReader(const QByteArray &data, const XmlBounds &bounds = XmlBounds());
    explicit BoundedXmlReader(const QString &text, const XmlBounds &bounds = XmlBounds());
    // Why the bytes were refused; ok() when they were read.
    const XmlBounds::Verdict &bounds() const { return verdict; }
};

} // namespace Xlsx
