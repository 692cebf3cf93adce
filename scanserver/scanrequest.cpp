/*
 * Turns a request datagram into an stScannerOpt, checks its values and builds the JSON reply.
 * parseScanRequest reads the top-level keys through the typed readers, hands the nested
 * scan_parameter object to readScanParameters, and reports only whether the keys were present.
 * Ranges and paths are judged by isSafeScanRequest, so both results are needed before a request is
 * acted on. A value of the wrong type does not stop the parsing: its field takes a fallback, and
 * number keys can also be listed in nonNumeric. Nothing is kept between calls.
 */
#include "scanrequest.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// JSON numbers arrive as doubles, so a value counts as an int only if it has no fraction and fits
// the type: 300 reads as 300, while 2.5 and 3000000000 both give the fallback. The range test has
// to come before the cast, because converting an out-of-range double to int is undefined
// behaviour.
int readInt(const QJsonValue &v, int fallback)
{
    if (!v.isDouble())
        return fallback;
    const double d = v.toDouble();
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return fallback;
    return int(d);
}

float readFloat(const QJsonValue &v, float fallback)
{
    return v.isDouble() ? float(v.toDouble()) : fallback;
}

bool readBool(const QJsonValue &v, bool fallback)
{
    return v.isBool() ? v.toBool() : fallback;
}

QString readString(const QJsonValue &v)
{
    return v.isString() ? v.toString() : QString();
}

// A number key whose value is not a number at all (a fraction is a number: it reads as the default).
void noteNonNumeric(const QJsonValue &v, const char *key, QStringList *nonNumeric)
{
    if (nonNumeric && !v.isUndefined() && !v.isDouble())
        nonNumeric->append(QLatin1String(key));
}

// The fallbacks repeat the member defaults of stScannerOpt: off, zero or empty, except
// check_double_feed, which is on. A key missing here does not make the request invalid. The key
// list serves only the type notes, so a new number field needs an entry there as well as its own
// read.
void readScanParameters(const QJsonObject &p, stScannerOpt *opt, QStringList *nonNumeric)
{
    for (const char *key : {"paper_size", "pixel_type", "angle", "direction", "dpi", "compression",
                            "scanQuality", "brightness", "contrast"})
        noteNonNumeric(p.value(QLatin1String(key)), key, nonNumeric);
    opt->source = readString(p.value(QLatin1String("source")));
    opt->feeder_enabled = readBool(p.value(QLatin1String("feeder_enabled")), false);
    opt->duplex_enabled = readBool(p.value(QLatin1String("duplex_enabled")), false);
    opt->paper_size = readInt(p.value(QLatin1String("paper_size")), 0);
    opt->pixel_type = readInt(p.value(QLatin1String("pixel_type")), 0);
    opt->angle = readFloat(p.value(QLatin1String("angle")), 0);
    opt->direction = readInt(p.value(QLatin1String("direction")), 0);
    opt->dpi = readFloat(p.value(QLatin1String("dpi")), 0);
    opt->compression = readInt(p.value(QLatin1String("compression")), 0);
    opt->scanQuality = readInt(p.value(QLatin1String("scanQuality")), 0);
    opt->brightness = readFloat(p.value(QLatin1String("brightness")), 0);
    opt->contrast = readFloat(p.value(QLatin1String("contrast")), 0);
    opt->ui_enabled = readBool(p.value(QLatin1String("ui_enabled")), false);
    opt->ignore_blank_page = readBool(p.value(QLatin1String("ignore_blank_page")), false);
    opt->check_double_feed = readBool(p.value(QLatin1String("check_double_feed")), true);
}

// Two dots are refused anywhere in the text, so "a..b" fails too. Empty text passes, which allows
// a request without prefix or suffix.
bool isPlainNamePart(const QString &part)
{
    return !part.contains(QLatin1Char('/')) && !part.contains(QLatin1Char('\\'))
        && !part.contains(QLatin1String(".."));
}

// U+0000 to U+001F and U+007F: a name holding one is cut short or shown wrongly by the file system
// and the programs that list it.
bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// Both bounds are included. A NaN compares false and so counts as outside.
template <typename T>
bool within(T value, T lo, T hi)
{
    return value >= lo && value <= hi;
}

// The first number field outside its bounds, or empty text.
QString numberOutOfBounds(const stScannerOpt &opt)
{
    // A code length or code number that was missing or unreadable is still -1 at this point, and
    // these first two tests refuse it.
    if (!within(opt.scanner_code_len, 1, ScanCodeLengthMax))
        return QStringLiteral("scanner_code_len %1").arg(opt.scanner_code_len);
    if (!within(opt.scanner_code_num, 0, 999999999))
        return QStringLiteral("scanner_code_num %1").arg(opt.scanner_code_num);
    if (!within(opt.dpi, 0.f, 9600.f))
        return QStringLiteral("dpi %1").arg(double(opt.dpi));
    if (!within(opt.scanQuality, 0, 100))
        return QStringLiteral("scanQuality %1").arg(opt.scanQuality);
    if (!within(opt.brightness, -1000.f, 1000.f) || !within(opt.contrast, -1000.f, 1000.f))
        return QStringLiteral("brightness/contrast %1 %2").arg(double(opt.brightness)).arg(double(opt.contrast));
    if (!within(opt.pixel_type, 0, 2))
        return QStringLiteral("pixel_type %1").arg(opt.pixel_type);
    if (!within(opt.angle, 0.f, 360.f))
        return QStringLiteral("angle %1").arg(double(opt.angle));
    return QString();
}

} // namespace

// The limit covers the kept data and the note is added on top: 600 bytes give the first 512
// followed by "...(600 bytes)".
QByteArray logExcerpt(const QByteArray &data)
{
    static constexpr int MaxLogged = 512;
    if (data.size() <= MaxLogged)
        return data;
    return data.left(MaxLogged) + "...(" + QByteArray::number(data.size()) + " bytes)";
}

QString requestTrace(const QByteArray &datagram)
{
    // Input that is not a JSON object gives an empty object here, so the trace is still built,
    // with empty fields.
    const QJsonObject request = QJsonDocument::fromJson(datagram).object();
    // The step through QVariant turns numbers and strings alike into text.
    auto text = [&](const char *key) { return request.value(QLatin1String(key)).toVariant().toString().left(256); };
    // This form of arg() fills all places in one pass, so a "%1" inside a path stays as it is and
    // is not replaced by a later field.
    return QStringLiteral("opt=%1 path=%2 selected=%3 code=%4 nonce=%5")
        .arg(text("scanner_opt"), text("scanner_path"), QFileInfo(text("scanner_sel_file")).fileName(),
             text("scanner_code_num"), text("nonce"));
}

bool parseScanRequest(const QByteArray &datagram, stScannerOpt *opt, QStringList *nonNumeric)
{
    *opt = stScannerOpt();
    if (nonNumeric)
        nonNumeric->clear();
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(datagram, &error);
    // Only malformed JSON ends the parsing early; opt then keeps its defaults.
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "QJsonParseError" << error.errorString();
        opt->scanner_opt = -1;
        qDebug() << "解析结果" << false << datagram.size();
        return false;
    }
    // A well-formed array also gives an empty object, so each take() below finds nothing and the
    // result is false.
    const QJsonObject root = doc.object();
    bool valid = true;
    // Notes a missing key without stopping, so the keys after it are still read. Only absence
    // counts: a null or a value of the wrong type is present and leaves valid unchanged.
    auto take = [&](const char *key) {
        const QJsonValue v = root.value(QLatin1String(key));
        if (v.isUndefined())
            valid = false;
        return v;
    };
    for (const char *key : {"scanner_opt", "scanner_code_num", "scanner_code_len", "scanner_file_format"})
        noteNonNumeric(root.value(QLatin1String(key)), key, nonNumeric);
    QJsonValue v = take("scanner_opt");
    // A request with "scanner_opt": "1" has the key but no number: the field becomes -1 and the
    // key is listed in nonNumeric, yet the function can still return true.
    if (!v.isUndefined())
        opt->scanner_opt = readInt(v, -1);
    v = take("scanner_path");
    opt->scanner_path = readString(v);
    v = take("scanner_sel_file");
    opt->scanner_sel_file = readString(v);
    v = take("scanner_code_num");
    if (!v.isUndefined())
        opt->scanner_code_num = readInt(v, -1);
    v = take("scanner_code_len");
    if (!v.isUndefined())
        opt->scanner_code_len = readInt(v, -1);
    opt->scanner_code_prefix = readString(take("scanner_code_prefix"));
    opt->scanner_code_suffix = readString(take("scanner_code_suffix"));
    v = take("scanner_file_format");
    if (!v.isUndefined())
        opt->scanner_file_format = readInt(v, 0);
    v = take("scan_parameter");
    // A scan_parameter that is missing or no object turns into an empty object, which gives every
    // scan parameter its default.
    readScanParameters(v.toObject(), opt, nonNumeric);

    qDebug() << "解析结果" << valid << requestTrace(datagram);
    return valid;
}

QJsonObject scanReplyObject(int opt, int status, int count)
{
    QJsonObject reply;
    reply.insert(QStringLiteral("opt"), opt);
    reply.insert(QStringLiteral("scan_count"), count);
    reply.insert(QStringLiteral("scan_status"), status);
    return reply;
}

QByteArray buildScanReply(int opt, int status, int count)
{
    return QJsonDocument(scanReplyObject(opt, status, count)).toJson(QJsonDocument::Indented);
}

// reason must point to a string; it is written on refusal and left alone on success. The control
// character test comes first and quotes nothing, because the later reasons put the path and name
// parts into the log text.
bool isSafeScanRequest(const stScannerOpt &opt, QString *reason)
{
    for (const QString *text : {&opt.scanner_path, &opt.scanner_sel_file, &opt.scanner_code_prefix,
                                &opt.scanner_code_suffix}) {
        if (hasControlCharacter(*text)) {
            *reason = QStringLiteral("control character in a path or name part");
            return false;
        }
    }
    const QString outOfBounds = numberOutOfBounds(opt);
    if (!outOfBounds.isEmpty()) {
        *reason = QStringLiteral("number out of bounds: %1").arg(outOfBounds);
        return false;
    }
    if (opt.scanner_path.isEmpty() || !QDir::isAbsolutePath(opt.scanner_path)) {
        *reason = QStringLiteral("target folder is not absolute: %1").arg(opt.scanner_path.left(256));
        return false;
    }
    if (!isPlainNamePart(opt.scanner_code_prefix) || !isPlainNamePart(opt.scanner_code_suffix)) {
        *reason = QStringLiteral("prefix or suffix is not a plain name part: %1 %2")
                      .arg(opt.scanner_code_prefix.left(256), opt.scanner_code_suffix.left(256));
        return false;
    }
    // For the other operations scanner_sel_file gets no test beyond the one for control
    // characters.
    if (opt.scanner_opt == SCAN_MODE_INSERT || opt.scanner_opt == SCAN_MODE_REPLACE) {
        // Both paths are cleaned before they are compared. With the target "/jobs/7/", the file
        // "/jobs/7/sub/../a.jpg" becomes "/jobs/7/a.jpg", whose folder "/jobs/7" matches;
        // "/jobs/7/sub/a.jpg" lies in "/jobs/7/sub" and is refused.
        const QFileInfo selected(QDir::cleanPath(opt.scanner_sel_file));
        const QString name = selected.fileName();
        if (!QDir::isAbsolutePath(opt.scanner_sel_file) || name.isEmpty() || name == QLatin1String("..")
            || selected.path() != QDir::cleanPath(opt.scanner_path)) {
            *reason = QStringLiteral("selected file is not inside the target folder: %1")
                          .arg(opt.scanner_sel_file.left(256));
            return false;
        }
    }
    return true;
}

// Codes without a case give .jpg, among them 0 and the 200 that the window's list uses for JPG. A
// new file type in that list needs a case here unless its files are JPEG.
QString fileExtensionForFormat(int fileFormat)
{
    switch (fileFormat) {
    case 100:
        return QStringLiteral(".bmp");
    case 250:
    case 251:
        return QStringLiteral(".pdf");
    case 500: case 600: case 700: case 800: case 803:
    case 900: case 901: case 902: case 905: case 906:
        return QStringLiteral(".tif");
    default:
        return QStringLiteral(".jpg");
    }
}
