#pragma once

#include "prompteddialogs.h"
#include "testprompter.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

// How the workstation talks to the operator: the fading toast, the question and information
// boxes, the small input dialogs and the file dialogs. Every window goes through these functions,
// so one look is kept and tests can answer every dialog in advance (see vorn::TestPrompter).
// GUI thread only; the dialogs have no parent and run modally.
namespace UiHelper {

// A toast that fades out over 3 s; returns at once. Colours as style sheets take them:
// "#FF0000" text for failures, "#0000FF" for successes, both on "#FFFFFF".
void showToast(const QString &message, const QString &textColor, const QString &backgroundColor);
// The toast of a refusal or a failure: red text on white.
void showFailureToast(const QString &message);

// Buttons "确认" and "取消"; icon is a QMessageBox::Icon number (0 none .. 4 question).
// Returns QMessageBox::Ok or QMessageBox::Cancel (also when closed or on Escape).
int showQuestionBox(const QString &title, const QString &text, int icon = 0);

// Whether to keep changes before going on: buttons "保存", "不保存" and "取消". Returns
// QMessageBox::Save, QMessageBox::Discard or QMessageBox::Cancel (also when closed or on Escape).
int showSaveQuestionBox(const QString &title, const QString &text);

// Button "确认"; always returns QMessageBox::Ok.
int showInfoBox(const QString &title, const QString &text, int icon = 0);

// Choose a text from the list; empty text when cancelled.
QString getComboText(const QString &title, const QStringList &items);

// Choose by label; returns the value of the chosen label (labels listed in ascending order), or
// an invalid QVariant when cancelled.
QVariant getComboData(const QString &title, const QMap<QString, QVariant> &items);

// Type a line; pattern is a regular expression the text must match while typing (empty: any).
// Empty text when cancelled.
QString getLineText(const QString &title, const QString &pattern = QString());

// Type a file name starting from initialText. With restrict set the characters file names cannot
// hold (< > : " | ? * \ / and control characters) cannot be typed. Empty text when cancelled.
QString getFileNameText(const QString &title, const QString &label, const QString &initialText,
                        bool restrict);

// The file dialogs, with QFileDialog's arguments, and the colour dialog; empty results (an
// invalid colour) when cancelled. Shared with the report library.
using vorn::getExistingDirectory;
using vorn::getOpenFileName;
using vorn::getOpenFileNames;
using vorn::getSaveFileName;
using vorn::getColour;
// The plain standard boxes with a parent: "完成" after a tool's run, the box of named buttons.
using vorn::information;
using vorn::warningChoice;

// Plain message boxes and input dialogs with a label (the entry check window's), shared too.
using vorn::askOkCancel;
using vorn::getInt;
using vorn::getText;
using vorn::information;
using vorn::warning;

// The answer-in-advance seam lives in platform/prompter, shared with the report library; the
// workstation keeps its old names for it.
using PromptKind = vorn::PromptKind;
using PromptRecord = vorn::PromptRecord;
using ToastRecord = vorn::ToastRecord;
using TestPrompter = vorn::TestPrompter;

} // namespace UiHelper
