#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>

struct stScannerOpt;

// The name filters of the image files a scan job lists, matched without regard to case.
const QStringList &imageNameFilters();

// The image files of a folder (regular files matching imageNameFilters), sorted by name.
QFileInfoList listImageFiles(const QString &folder);

// A base name under the request's naming rule: prefix + code padded with '0' to
// scanner_code_len + suffix. A number with more digits keeps all of them.
QString scanFileBaseName(const stScannerOpt &opt, qint64 number);

// The code of a base name under the request's naming rule, or empty text when the name breaks it.
QString getFileTailNoByScannerOpt(const QString &name, const stScannerOpt &opt);

// The number a code (as getFileTailNoByScannerOpt gives it) stands for: its decimal digits of any
// script (ASCII, full-width, Arabic-Indic ...) read in order, as the naming check takes them.
qint64 scanCodeValue(const QString &code);

// Natural order of acquired files: names with the same lead before their first digit compare by
// the value of all their digits, others by their names.
bool naturalFileLess(const QFileInfo &a, const QFileInfo &b);
