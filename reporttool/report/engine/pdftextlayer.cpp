#include "pdftextlayer.h"

#include "replacingfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

// qpdf without its deprecated PointerHolder: shared pointers throughout.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <exception>
#include <map>
#include <memory>
#include <set>

#include <unistd.h>

namespace Tabulon::PdfTextLayer {

namespace {

// Code points a glyph shared with a better one must not be named by: controls, and the radical
// blocks (CJK Radicals Supplement, Kangxi Radicals), which faces draw with their ideographs' glyphs.
bool isStandIn(uint codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)
        || (codePoint >= 0x2E80 && codePoint <= 0x2FDF);
}

// One installed face's character map, read backwards: for each glyph, the code point a reader
// should take it for (the lowest one that is no stand-in, else the lowest).
class FaceNames
{
public:
    explicit FaceNames(const QByteArray &postscriptName) { load(postscriptName); }

    // The code point to name the glyph by that the face draws for codePoint, or codePoint itself
    // when the face is unknown or has nothing better.
    uint bestFor(uint codePoint) const
    {
        const auto glyph = m_glyphOf.constFind(codePoint);
        if (glyph == m_glyphOf.constEnd())
            return codePoint;
        return m_bestOf.value(glyph.value(), codePoint);
    }

private:
    void load(const QByteArray &postscriptName)
    {
        QByteArray file;
        int index = 0;
        if (!locate(postscriptName, &file, &index))
            return;
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return;
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.constData(), index, &face) == 0) {
            if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0)
                readCharacterMap(face);
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
    }

    static bool locate(const QByteArray &postscriptName, QByteArray *file, int *index)
    {
        FcPattern *pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8 *>(postscriptName.constData()));
        FcObjectSet *wanted = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
        FcFontSet *found = FcFontList(nullptr, pattern, wanted);
        bool located = false;
        if (found && found->nfont > 0) {
            FcChar8 *path = nullptr;
            int faceIndex = 0;
            if (FcPatternGetString(found->fonts[0], FC_FILE, 0, &path) == FcResultMatch) {
                FcPatternGetInteger(found->fonts[0], FC_INDEX, 0, &faceIndex);
                *file = QByteArray(reinterpret_cast<const char *>(path));
                *index = faceIndex;
                located = true;
            }
        }
        if (found)
            FcFontSetDestroy(found);
        FcObjectSetDestroy(wanted);
        FcPatternDestroy(pattern);
        return located;
    }

    void readCharacterMap(FT_Face face)
    {
        FT_UInt glyph = 0;
        for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0; code = FT_Get_Next_Char(face, code, &glyph)) {
            const uint codePoint = uint(code);
            m_glyphOf.insert(codePoint, glyph);
            const auto best = m_bestOf.find(glyph);
            if (best == m_bestOf.end())
                m_bestOf.insert(glyph, codePoint);
            else if (isStandIn(best.value()) && !isStandIn(codePoint))
                best.value() = codePoint;
        }
    }

    QHash<uint, uint> m_glyphOf;
    QHash<uint, uint> m_bestOf;
};

// A ToUnicode map as Qt writes it: bfrange lines "<from> <to> <first>" and "<from> <to> [<u> ...]",
// bfchar lines "<code> <u>", every value hexadecimal UTF-16.
using CodeMap = QMap<uint, QString>;

QString fromUtf16Hex(const QString &hex)
{
    QString text;
    for (int i = 0; i + 4 <= hex.size(); i += 4)
        text.append(QChar(ushort(hex.midRef(i, 4).toUInt(nullptr, 16))));
    return text;
}

QString toUtf16Hex(const QString &text)
{
    QString hex;
    for (const QChar c : text)
        hex += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return hex;
}

bool readCodeMap(const QString &cmap, CodeMap *codes)
{
    static const QRegularExpression section(QStringLiteral("begin(bfrange|bfchar)(.*?)end\\1"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rangeLine(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(?:<([0-9A-Fa-f]*)>|\\[([^\\]]*)\\])"));
    static const QRegularExpression charLine(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]*)>"));
    static const QRegularExpression arrayValue(QStringLiteral("<([0-9A-Fa-f]*)>"));
    bool any = false;
    auto sections = section.globalMatch(cmap);
    while (sections.hasNext()) {
        const auto s = sections.next();
        const bool ranges = s.capturedRef(1) == QLatin1String("bfrange");
        auto lines = (ranges ? rangeLine : charLine).globalMatch(s.captured(2));
        while (lines.hasNext()) {
            const auto line = lines.next();
            const uint from = line.capturedRef(1).toUInt(nullptr, 16);
            if (!ranges) {
                codes->insert(from, fromUtf16Hex(line.captured(2)));
                any = true;
                continue;
            }
            const uint to = line.capturedRef(2).toUInt(nullptr, 16);
            if (to < from || to - from > 0xFFFF)
                return false;
            if (line.capturedStart(4) >= 0) {
                auto values = arrayValue.globalMatch(line.captured(4));
                for (uint code = from; code <= to && values.hasNext(); ++code)
                    codes->insert(code, fromUtf16Hex(values.next().captured(1)));
            } else {
                // Consecutive codes name consecutive characters: the last UTF-16 unit counts up.
                QString text = fromUtf16Hex(line.captured(3));
                for (uint code = from; code <= to && !text.isEmpty(); ++code) {
                    codes->insert(code, text);
                    text.back() = QChar(ushort(text.back().unicode() + 1));
                }
            }
            any = true;
        }
    }
    return any;
}

QByteArray writeCodeMap(const CodeMap &codes)
{
    QString body;
    QStringList lines;
    const auto flush = [&] {
        if (lines.isEmpty())
            return;
        body += QStringLiteral("%1 beginbfchar\n%2\nendbfchar\n").arg(lines.size()).arg(lines.join(QLatin1Char('\n')));
        lines.clear();
    };
    for (auto it = codes.constBegin(); it != codes.constEnd(); ++it) {
        const QString code = QStringLiteral("%1").arg(it.key(), 4, 16, QLatin1Char('0')).toUpper();
        lines << QStringLiteral("<%1> <%2>").arg(code, toUtf16Hex(it.value()));
        if (lines.size() == 100) // a section holds at most 100 entries
            flush();
    }
    flush();
    return QStringLiteral("/CIDInit /ProcSet findresource begin\n"
                          "12 dict begin\n"
                          "begincmap\n"
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                          "/CMapName /Adobe-Identity-UCS def\n"
                          "/CMapType 2 def\n"
                          "1 begincodespacerange\n"
                          "<0000> <FFFF>\n"
                          "endcodespacerange\n"
                          "%1"
                          "endcmap\n"
                          "CMapName currentdict /CMap defineresource pop\n"
                          "end\n"
                          "end\n")
        .arg(body)
        .toLatin1();
}

// Names every glyph of one font's map that stands for a stand-in code point by the face's better
// one. False when nothing changed.
bool mendCodeMap(CodeMap *codes, const QByteArray &postscriptName)
{
    std::unique_ptr<FaceNames> face;
    bool changed = false;
    for (auto it = codes->begin(); it != codes->end(); ++it) {
        if (it.value().size() != 1 || !isStandIn(it.value().at(0).unicode()))
            continue;
        if (!face)
            face = std::make_unique<FaceNames>(postscriptName);
        const uint best = face->bestFor(it.value().at(0).unicode());
        if (best == it.value().at(0).unicode())
            continue;
        it.value() = QString::fromUcs4(&best, 1);
        changed = true;
    }
    return changed;
}

// "/ABCDEF+NotoSansCJKsc-Regular" -> "NotoSansCJKsc-Regular": the subset tag is the writer's.
QByteArray postscriptNameOf(QPDFObjectHandle font)
{
    QPDFObjectHandle base = font.getKey("/BaseFont");
    if (!base.isName())
        return {};
    QByteArray name = QByteArray::fromStdString(base.getName()).mid(1);
    const int plus = name.indexOf('+');
    if (plus == 6)
        name = name.mid(plus + 1);
    return name;
}

// The fonts the pages use, each once. Nothing is written from this reading of the file, so each
// page and its resources are let go of as soon as their fonts are known: a report's pages refer to
// thousands of pictures, whose objects qpdf would otherwise keep for the whole walk. A dropped
// resource dictionary that another page shares has given its fonts already.
std::vector<QPDFObjectHandle> pageFonts(QPDF &pdf)
{
    std::vector<QPDFObjectHandle> fonts;
    std::set<QPDFObjGen> seen;
    std::set<QPDFObjGen> visited;
    // A node of the page tree with the resources it inherits.
    std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> stack{
        {pdf.getRoot().getKey("/Pages"), QPDFObjectHandle::newNull()}};
    while (!stack.empty()) {
        auto [node, inherited] = stack.back();
        stack.pop_back();
        if (!node.isDictionary() || (node.isIndirect() && !visited.insert(node.getObjGen()).second))
            continue;
        QPDFObjectHandle resources = node.getKey("/Resources");
        const bool own = resources.isDictionary();
        if (!own)
            resources = inherited;
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (kids.isArray()) {
            for (int i = kids.getArrayNItems() - 1; i >= 0; --i)
                stack.emplace_back(kids.getArrayItem(i), resources);
            continue;
        }
        QPDFObjectHandle dictionary = resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle();
        if (dictionary.isDictionary()) {
            for (const std::string &key : dictionary.getKeys()) {
                QPDFObjectHandle font = dictionary.getKey(key);
                if (font.isIndirect() && !seen.insert(font.getObjGen()).second)
                    continue;
                fonts.push_back(font);
            }
        }
        if (own && resources.isIndirect())
            pdf.replaceObject(resources.getObjGen(), QPDFObjectHandle::newNull());
        if (node.isIndirect())
            pdf.replaceObject(node.getObjGen(), QPDFObjectHandle::newNull());
    }
    return fonts;
}


// Where the file's last cross-reference section starts, from its "startxref" line; -1 when the
// file does not end as a PDF does.
qint64 lastCrossReference(QFile &file)
{
    const qint64 tail = qMin<qint64>(file.size(), 1024);
    if (!file.seek(file.size() - tail))
        return -1;
    static const QRegularExpression startxref(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    // The tail may hold a stream's bytes, NULs among them: read as Latin-1 all through.
    const QByteArray bytes = file.read(tail);
    const QRegularExpressionMatch match = startxref.match(QString::fromLatin1(bytes.constData(), bytes.size()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// The mended maps appended to the file as an update of it: each map a new revision of its stream,
// a cross-reference section for them and a trailer pointing back to the file's own. Everything
// written before stays as it was, so the file is read once and never held whole.
bool appendUpdate(ReplacingFile &output, QPDFObjectHandle trailer, const std::map<QPDFObjGen, QByteArray> &maps,
                  QString *reason)
{
    QFile file(output.writablePath());
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return false;
    }
    const qint64 previous = lastCrossReference(file);
    if (previous < 0) {
        *reason = QCoreApplication::translate("Tabulon::PdfTextLayer", "the file does not end as a PDF");
        return false;
    }
    // Every byte of the update lies at the file's end plus its place in it.
    const qint64 end = file.size();
    QByteArray update("\n");
    std::vector<std::pair<QPDFObjGen, qint64>> places;
    for (const auto &[object, map] : maps) {
        const QByteArray packed = qCompress(map, 9).mid(4);
        places.emplace_back(object, end + update.size());
        update += QByteArray::number(object.getObj()) + ' ' + QByteArray::number(object.getGen()) + " obj\n<< /Length "
                  + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed
                  + "\nendstream\nendobj\n";
    }
    const qint64 crossReference = end + update.size();
    update += "xref\n";
    for (const auto &[object, place] : places)
        update += QByteArray::number(object.getObj()) + " 1\n" + QByteArray::number(place).rightJustified(10, '0') + ' '
                  + QByteArray::number(object.getGen()).rightJustified(5, '0') + " n \n";
    update += "trailer\n<<";
    for (const std::string &key : trailer.getKeys()) {
        if (key != "/Prev")
            update += ' ' + QByteArray::fromStdString(key) + ' ' + QByteArray::fromStdString(trailer.getKey(key).unparse());
    }
    update += " /Prev " + QByteArray::number(previous) + " >>\nstartxref\n" + QByteArray::number(crossReference)
              + "\n%%EOF\n";
    // The printer wrote the file by its name: the writer goes on from its end.
    if (::lseek(output.descriptor(), 0, SEEK_END) != end || !output.write(update)) {
        *reason = output.errorString();
        return false;
    }
    return true;
}

} // namespace

bool mend(ReplacingFile &file, QString *error)
{
    const auto failed = [&](const QString &reason) {
        if (error)
            *error = QCoreApplication::translate("Tabulon::PdfTextLayer", "its text could not be made searchable: %1")
                         .arg(reason);
        return false;
    };
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(file.writablePath()).constData());
        std::map<QPDFObjGen, QByteArray> maps;
        for (QPDFObjectHandle font : pageFonts(pdf)) {
            QPDFObjectHandle toUnicode = font.getKey("/ToUnicode");
            if (!toUnicode.isStream() || !toUnicode.isIndirect() || maps.count(toUnicode.getObjGen()))
                continue;
            const std::shared_ptr<Buffer> data = toUnicode.getStreamData(qpdf_dl_generalized);
            CodeMap codes;
            if (!readCodeMap(QString::fromLatin1(reinterpret_cast<const char *>(data->getBuffer()), int(data->getSize())),
                             &codes))
                continue;
            if (mendCodeMap(&codes, postscriptNameOf(font)))
                maps.emplace(toUnicode.getObjGen(), writeCodeMap(codes));
        }
        if (maps.empty())
            return true;
        QString reason;
        if (!appendUpdate(file, pdf.getTrailer(), maps, &reason))
            return failed(reason);
        return true;
    } catch (const std::exception &e) {
        return failed(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace Tabulon::PdfTextLayer
