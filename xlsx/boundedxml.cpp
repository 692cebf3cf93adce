/*
 * Scans the raw bytes of an XML document tag by tag, counting nesting, attributes and namespace
 * declarations, and stops at the first bound that is passed. A document in a wide encoding is
 * converted to UTF-8 and scanned in that form. The outcome is a Verdict, by which the
 * BoundedXmlReader constructors give the stream reader either the document or an empty one with an
 * error raised.
 */
#include "boundedxml.h"

#include <QTextCodec>

#include <cstring>
#include <vector>

namespace Xlsx {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool startsWith(const char *at, const char *end, const char *text)
{
    const size_t size = strlen(text);
    return size_t(end - at) >= size && memcmp(at, text, size) == 0;
}

// Just past the next occurrence of text, or end.
const char *after(const char *at, const char *end, const char *text)
{
    const size_t size = strlen(text);
    const char *found = findBytes(at, end, text, size);
    return found ? found + size : end;
}

// Accepts "xmlns" and "xmlns:x" but not "xmlnsx". Reading name[5] stays inside the name, since
// startsWith has shown at least five bytes and the length is not five.
bool declaresNamespace(const char *name, const char *end)
{
    return startsWith(name, end, "xmlns") && (end - name == 5 || name[5] == ':');
}

// The encoding of a document written in two or four bytes a character, by its byte order mark or
// by the zeros around its first "<"; null for one that keeps ASCII as it is (UTF-8, GBK and the
// like), which the scan reads as bytes.
QTextCodec *wideEncoding(const char *data, qint64 size)
{
    if (size < 4)
        return nullptr;
    const auto *u = reinterpret_cast<const uchar *>(data);
    // The four-byte marks come first: the UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark
    // FF FE and would otherwise be taken for it.
    if (u[0] == 0 && u[1] == 0 && u[2] == 0xFE && u[3] == 0xFF)
        return QTextCodec::codecForName("UTF-32BE");
    if (u[0] == 0xFF && u[1] == 0xFE && u[2] == 0 && u[3] == 0)
        return QTextCodec::codecForName("UTF-32LE");
    if (u[0] == 0xFE && u[1] == 0xFF)
        return QTextCodec::codecForName("UTF-16BE");
    if (u[0] == 0xFF && u[1] == 0xFE)
        return QTextCodec::codecForName("UTF-16LE");
    // Without a mark the place of the zeros decides: "<" is 00 00 00 3C or 3C 00 00 00 in four
    // bytes, 00 3C or 3C 00 in two. Three zeros must be tested before one, as the shorter patterns
    // match the longer ones too.
    if (u[0] == 0 && u[1] == 0 && u[2] == 0)
        return QTextCodec::codecForName("UTF-32BE");
    if (u[1] == 0 && u[2] == 0 && u[3] == 0)
        return QTextCodec::codecForName("UTF-32LE");
    if (u[0] == 0)
        return QTextCodec::codecForName("UTF-16BE");
    if (u[1] == 0)
        return QTextCodec::codecForName("UTF-16LE");
    return nullptr;
}

} // namespace

// The number shown is the limit stored in the verdict; for attribute pairs that is the budget
// worked out for this document's size.
QString XmlBounds::Verdict::message() const
{
    switch (fault) {
    case Fault::None: return QString();
    case Fault::Depth: return QStringLiteral("XML嵌套过深（超过 %1 层）").arg(limit);
    case Fault::Attributes: return QStringLiteral("XML元素的属性过多（一个元素超过 %1 个）").arg(limit);
    case Fault::AttributePairs: return QStringLiteral("XML元素的属性合计过多（超出上限 %1）").arg(limit);
    case Fault::Namespaces: return QStringLiteral("XML命名空间声明过多（同时超过 %1 个）").arg(limit);
    case Fault::Dtd: return QStringLiteral("文档类型声明（DTD）或实体不被接受");
    }
    return QString();
}

XmlBounds::Verdict XmlBounds::check(const char *data, qint64 size) const
{
    // The scan looks for single ASCII bytes, which wide text does not hold in that form. Offsets
    // in the verdict then count bytes of the UTF-8 copy, not of the original.
    if (QTextCodec *codec = wideEncoding(data, size)) {
        const QByteArray narrow = codec->toUnicode(data, int(qMin<qint64>(size, INT_MAX))).toUtf8();
        return check(narrow.constData(), narrow.size());
    }
    const char *const end = data + size;
    // By default a document of 1,000 bytes may cost 16,777,216 + 2,000 = 16,779,216 pairs.
    const qint64 pairBudget = pairAllowance + pairsPerByte * size;
    const auto fail = [data](Fault fault, qint64 limit, const char *at) { return Verdict{fault, limit, at - data}; };
    // The size of this stack is the current depth, and its numbers add up to inScope; both must
    // change together.
    std::vector<int> declared; // namespace declarations of each open element
    int inScope = 0;
    qint64 pairs = 0;
    const char *at = data;
    while (at < end) {
        at = static_cast<const char *>(memchr(at, '<', size_t(end - at)));
        if (!at || ++at >= end)
            break;
        const char *const tag = at - 1;
        // Closing an element takes its declarations out of scope. Names are not compared, and an
        // end tag with nothing open is passed over.
        if (*at == '/') {
            if (!declared.empty()) {
                inScope -= declared.back();
                declared.pop_back();
            }
            at = after(at, end, ">");
            continue;
        }
        if (*at == '?') {
            at = after(at, end, "?>");
            continue;
        }
        if (*at == '!') {
            // Comments and CDATA are skipped whole, since a "<" inside them is content and would
            // be counted as a tag.
            if (startsWith(at, end, "!--")) {
                at = after(at + 3, end, "-->");
            } else if (startsWith(at, end, "![CDATA[")) {
                at = after(at + 8, end, "]]>");
            } else {
                if (!allowDtd && startsWith(at, end, "!DOCTYPE"))
                    return fail(Fault::Dtd, 0, tag);
                at = after(at, end, ">"); // the declarations of a DTD one by one
            }
            continue;
        }
        while (at < end && !isSpace(*at) && *at != '>' && *at != '/')
            ++at;
        int attributes = 0;
        int namespaces = 0;
        bool closed = false;
        bool empty = false;
        while (at < end) {
            while (at < end && isSpace(*at))
                ++at;
            if (at >= end)
                break;
            // A "/" ends the tag only when ">" follows at once; otherwise closed stays false and
            // the scan stops below.
            if (*at == '>' || *at == '/') {
                empty = *at == '/';
                at += empty ? 1 : 0;
                closed = at < end && *at == '>';
                ++at;
                break;
            }
            const char *name = at;
            while (at < end && !isSpace(*at) && *at != '=' && *at != '>' && *at != '/')
                ++at;
            const char *nameEnd = at;
            while (at < end && isSpace(*at))
                ++at;
            if (at >= end || *at != '=')
                break;
            ++at;
            while (at < end && isSpace(*at))
                ++at;
            if (at >= end || (*at != '"' && *at != '\''))
                break;
            const char quote = *at++;
            // Jumps to the matching quote, so a ">", a "/" or the other kind of quote inside a
            // value does not end the tag.
            at = static_cast<const char *>(memchr(at, quote, size_t(end - at)));
            if (!at)
                break;
            ++at;
            // Tested at each attribute, so an oversized element is refused without reading the
            // rest of it. A namespace declaration counts here as well as below.
            if (++attributes > maxAttributes)
                return fail(Fault::Attributes, maxAttributes, tag);
            if (declaresNamespace(name, nameEnd))
                ++namespaces;
        }
        // A tag the scan cannot follow is one the parser refuses: nothing after it is read.
        if (!closed)
            break;
        // The cost of comparing each attribute with those before it: 4 attributes add 6 pairs. The
        // sum runs over the whole document, so many moderately large elements can pass the budget
        // too.
        pairs += qint64(attributes) * (attributes - 1) / 2;
        if (pairs > pairBudget)
            return fail(Fault::AttributePairs, pairBudget, tag);
        if (inScope + namespaces > maxNamespaces)
            return fail(Fault::Namespaces, maxNamespaces, tag);
        // An empty element has no end tag to pop it, so it is not pushed; its declarations were
        // checked against the scope but do not stay in it.
        if (empty)
            continue;
        // Tested before the push: with maxDepth 2 the root and its child pass at sizes 0 and 1,
        // and a grandchild with content is refused at size 2.
        if (int(declared.size()) >= maxDepth)
            return fail(Fault::Depth, maxDepth, tag);
        declared.push_back(namespaces);
        inScope += namespaces;
    }
    return Verdict();
}

BoundedXmlReader::BoundedXmlReader(const QByteArray &data, const XmlBounds &bounds)
    : CheckedXml{bounds.check(data)}, QXmlStreamReader(verdict.ok() ? data : QByteArray())
{
    // Raised in the body because the stream reader base has to exist first.
    if (!verdict.ok())
        raiseError(verdict.message());
}

// The text is turned into UTF-8 for the check only, and the reader gets the string itself. The
// verdict's offset therefore counts UTF-8 bytes, not characters of the text.
BoundedXmlReader::BoundedXmlReader(const QString &text, const XmlBounds &bounds)
    : CheckedXml{bounds.check(text.toUtf8())}, QXmlStreamReader(verdict.ok() ? text : QString())
{
    if (!verdict.ok())
        raiseError(verdict.message());
}

} // namespace Xlsx
