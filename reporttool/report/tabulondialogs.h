#pragma once

#include "prompteddialogs.h"

#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QString>

#include <memory>

class QPrinter;
class QWidget;

// The report library's only way to open a dialog. Each function asks the shared prompter first
// (platform/prompter), so tests answer every box, file, colour, font, print and progress dialog of
// the library in advance; no other code of the library opens one.
namespace Tabulon::Dialogs {

// Yes/No question; QMessageBox::No when cancelled.
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text);
// A question with the given buttons; Escape (and an unanswered test prompt) gives escapeButton.
// The icon marks how grave the question is (a critical one before deleting).
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton,
                                     QMessageBox::StandardButton escapeButton,
                                     QMessageBox::Icon icon = QMessageBox::Question);
void information(QWidget *parent, const QString &title, const QString &text);
void warning(QWidget *parent, const QString &title, const QString &text);
void critical(QWidget *parent, const QString &title, const QString &text);

// The file dialogs and the colour dialog the workstation opens too.
using vorn::getExistingDirectory;
using vorn::getOpenFileName;
using vorn::getOpenFileNames;
using vorn::getSaveFileName;
using vorn::getColour;

// ok tells whether a font was chosen; the initial font comes back when not.
QFont getFont(bool *ok, const QFont &initial, QWidget *parent = nullptr,
              const QString &title = QString());
// The print dialog for the printer; true when the operator chose to print.
bool print(QPrinter *printer, QWidget *parent = nullptr, const QString &title = QString());

// A progress dialog for a long job, with the cancel button "Cancel". Under a test prompter no
// window exists and the queued answer says whether the operator cancels.
class Progress : public vorn::Progress
{
public:
    Progress(const QString &title, const QString &label, int maximum, QWidget *parent = nullptr);
};

} // namespace Tabulon::Dialogs
