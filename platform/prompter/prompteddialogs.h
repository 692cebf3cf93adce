#pragma once

#include <QColor>
#include <QColorDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QProgressDialog;
class QWidget;

// The standard file and colour dialogs of both programs, asked of the shared prompter first so
// tests answer them in advance. With QFileDialog's and QColorDialog's arguments; empty results
// (an invalid colour) when cancelled. GUI thread only.
namespace vorn {

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString());
QStringList getOpenFileNames(QWidget *parent, const QString &caption,
                             const QString &dir = QString(), const QString &filter = QString());
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString());
QString getExistingDirectory(QWidget *parent, const QString &caption,
                             const QString &dir = QString());
QColor getColour(const QColor &initial, QWidget *parent = nullptr, const QString &title = QString(),
                 QColorDialog::ColorDialogOptions options = {});

// Plain standard message boxes with QMessageBox's arguments: a warning and an information with one
// OK button, and a question with OK and Cancel that answers true for OK.
void warning(QWidget *parent, const QString &title, const QString &text);
void information(QWidget *parent, const QString &title, const QString &text);
bool askOkCancel(QWidget *parent, const QString &title, const QString &text);

// A warning box with the named push buttons, left to right; returns the index of the one pressed.
// defaultButton answers Enter; there is no escape button, so the box stays until a button is
// chosen. Under a test prompter an unanswered box gives -1.
int warningChoice(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons,
                  int defaultButton = 0);

// Modal input dialogs of fixed size with only a close button in the title bar: a line of text
// under a label, and a whole number in [minimum, maximum]. *ok says whether it was accepted; a
// cancelled dialog returns an empty text or value.
QString getText(QWidget *parent, const QString &title, const QString &label, bool *ok,
                const QString &text = QString());
int getInt(QWidget *parent, const QString &title, const QString &label, int value, int minimum,
           int maximum, int step, bool *ok);

// A progress dialog for a long walk, asked of the shared prompter first. A null cancelText gives a
// dialog without cancel button. Under a test prompter no window exists: a dialog with a cancel
// button takes the queued progress answer (cancelled from the start, or once the value reaches
// the answered one), one without records itself and takes none. GUI thread only.
class Progress
{
public:
    Progress(const QString &title, const QString &label, int maximum, QWidget *parent = nullptr,
             const QString &cancelText = QString());
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void setValue(int value);
    bool wasCanceled() const;
    // The real dialog, or nullptr under a test prompter.
    QProgressDialog *dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    int m_cancelAt = -1; // under a test prompter: the value at which the operator cancels
    int m_value = 0;
};

} // namespace vorn
