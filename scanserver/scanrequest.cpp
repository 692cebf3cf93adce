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

void readScanParameters(const QJsonObject &p, stScannerOpt *opt)
{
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

bool isPlainNamePart(const QString &part)
{
    return !part.contains(QLatin1Char('/')) && !part.contains(QLatin1Char('\\'))
        && !part.contains(QLatin1String(".."));
}

} // namespace

bool parseScanRequest(const QByteArray &datagram, stScannerOpt *opt)
{
    *opt = stScannerOpt();
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(datagram, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "QJsonParseError" << error.errorString();
        opt->scanner_opt = -1;
        qDebug() << "解析结果" << false << datagram;
        return false;
    }
    const QJsonObject root = doc.object();
    bool valid = true;
    auto take = [&](const char *key) {
        const QJsonValue v = root.value(QLatin1String(key));
        if (v.isUndefined())
            valid = false;
        return v;
    };
    QJsonValue v = take("scanner_opt");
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
    readScanParameters(v.toObject(), opt);

    qDebug() << "解析结果" << valid << datagram;
    qDebug().noquote() << QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
    return valid;
}

QByteArray buildScanReply(int opt, int status, int count)
{
    QJsonObject reply;
    reply.insert(QStringLiteral("opt"), opt);
    reply.insert(QStringLiteral("scan_count"), count);
    reply.insert(QStringLiteral("scan_status"), status);
    return QJsonDocument(reply).toJson(QJsonDocument::Indented);
}

bool isSafeScanRequest(const stScannerOpt &opt, QString *reason)
{
    if (opt.scanner_path.isEmpty() || !QDir::isAbsolutePath(opt.scanner_path)) {
        *reason = QStringLiteral("target folder is not absolute: %1").arg(opt.scanner_path);
        return false;
    }
    if (!isPlainNamePart(opt.scanner_code_prefix) || !isPlainNamePart(opt.scanner_code_suffix)) {
        *reason = QStringLiteral("prefix or suffix is not a plain name part: %1 %2")
                      .arg(opt.scanner_code_prefix, opt.scanner_code_suffix);
        return false;
    }
    if (opt.scanner_opt == SCAN_MODE_INSERT || opt.scanner_opt == SCAN_MODE_REPLACE) {
        const QFileInfo selected(QDir::cleanPath(opt.scanner_sel_file));
        const QString name = selected.fileName();
        if (!QDir::isAbsolutePath(opt.scanner_sel_file) || name.isEmpty() || name == QLatin1String("..")
            || selected.path() != QDir::cleanPath(opt.scanner_path)) {
            *reason = QStringLiteral("selected file is not inside the target folder: %1")
                          .arg(opt.scanner_sel_file);
            return false;
        }
    }
    return true;
}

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
