#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

// Process-wide constants and shared state of the workstation. They exist before main runs; the
// loaders of the settings and JSON configuration overwrite the variables later. The constant tables
// are never written and may be read from any thread; the variables are GUI-thread state unless their
// users say otherwise.

// Looks of the accept and reject buttons of the styled dialogs (same colours as the style sheet's
// "state" = "ok" / "cancel").
extern const QString acceptButtonStyle;
extern const QString rejectButtonStyle;

// Scan source chosen last and each source's saved scan options (from scanner.json).
extern QString currentScanSource;
extern QMap<QString, QVariant> scanSourceOptions;

// Action name -> key text of the "ImageProcess" group of shortcut.json.
extern QMap<QString, QString> imageProcessShortcuts;

// Fill colour of the image operations; opaque white until the settings say otherwise.
extern QColor imageBackgroundColor;

// Whether a deskew is followed by a crop (image toolbar "纠斜后自动裁剪").
extern bool cropAfterDeskew;

// Folder part of the database file path.
extern QString databaseDir;

// Name patterns for folder listings; users list without case sensitivity.
extern const QStringList imageFileFilters;
extern const QStringList pdfFileFilters;
extern const QStringList ofdFileFilters;
extern const QStringList documentFileFilters;

// Paper name -> size in millimetres, width first. A4 is upright, the larger sizes lie on their side.
extern const QMap<QString, QSize> paperSizes;
// The same without "超A0": the sizes the image quality check knows.
extern const QMap<QString, QSize> qcPaperSizes;

// Names of the image quality checks, in the order they are listed.
extern const QStringList qcImageCheckItems;

// Image operation codes that act on a shape the operator draws afterwards (12 a line, the others a
// rectangle).
extern const QList<int> regionOperationCodes;
