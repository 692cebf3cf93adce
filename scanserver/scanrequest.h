#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One scan request as the workstation sends it, field by field in the order of the wire format.
// It travels by value between the request server's thread and the scan window.
struct stScannerOpt
{
    int scanner_opt = -1;
    QString scanner_path;
    QString scanner_sel_file;
    int scanner_code_num = -1;
    int scanner_code_len = -1;
    QString scanner_code_prefix;
    QString scanner_code_suffix;
    QString source;
    bool feeder_enabled = false;
    bool duplex_enabled = false;
    int pixel_type = 0;
    int paper_size = 0;
    float angle = 0;
    int direction = 0;
    float dpi = 0;
    int compression = 0;
    int scanQuality = 0;
    float brightness = 0;
    float contrast = 0;
    bool ui_enabled = false;
    bool ignore_blank_page = false;
    bool check_double_feed = true;
    int scanner_file_format = 0;
};
Q_DECLARE_METATYPE(stScannerOpt)

// Operation codes of a request.
enum ScanOperation { SCAN_MODE_APPEND = 1, SCAN_MODE_INSERT = 2, SCAN_MODE_REPLACE = 3, SCAN_MODE_PREVIEW = 4 };

// Status codes of a reply.
enum ScanStatus { SCAN_STATUS_DONE = 1, SCAN_STATUS_BUSY = 2, SCAN_STATUS_INVALID = 3, SCAN_STATUS_FAILED = 5 };

// The longest code the naming rule takes: the workstation's own maximum code length.
constexpr int ScanCodeLengthMax = 99;

// Reads a request datagram into opt. True only for a JSON object holding all nine top-level keys;
// every key present is read either way, so opt.scanner_opt is usable for the reply. Number keys
// present with a value that is not a number are listed in nonNumeric.
bool parseScanRequest(const QByteArray &datagram, stScannerOpt *opt, QStringList *nonNumeric = nullptr);

// The first bytes of a datagram for the log, so that no request can flood it.
QByteArray logExcerpt(const QByteArray &data);

// What the log keeps of a request: its operation, folder, selected file name, first code and
// nonce, enough to trace a job; never the whole signed request, which could be sent again.
QString requestTrace(const QByteArray &datagram);

// The reply: {"opt", "scan_count", "scan_status"}; as a datagram in indented form.
QJsonObject scanReplyObject(int opt, int status, int count);
QByteArray buildScanReply(int opt, int status, int count);

// Checks that a request keeps to its folder and to sane values before anything is acquired: an
// absolute target folder, the selected file of an insert or replace directly inside it, a prefix
// and suffix that are plain name parts, no control character in any of these, and numbers within
// what the workstation sends (code length 1 to ScanCodeLengthMax, code 0 to 999,999,999, dpi 0 to
// 9600, quality 0 to 100, brightness and contrast -1000 to 1000, pixel type 0 to 2, angle 0 to
// 360). On refusal, reason says why (for the log).
bool isSafeScanRequest(const stScannerOpt &opt, QString *reason);

// The extension (with its dot) of the files acquired with a file type code.
QString fileExtensionForFormat(int fileFormat);
