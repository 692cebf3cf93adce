/*
 * Declares the replacement for the form editor's own dialog interface: three message overloads and
 * four file dialog functions, all overrides without any data members. The base class comes from a
 * private Qt Designer header, which Qt does not keep compatible between versions, so these
 * signatures have to follow the Qt version built against; override makes a mismatch a compile
 * error.
 */
#pragma once

#include <QtDesigner/private/abstractdialoggui_p.h>

namespace Tabulon {

// The boxes and file dialogs the embedded form editor opens of its own (paste errors, resource
// files, image files), sent through the report library's dialog functions so that they reach the
// prompter like every other dialog of the designer. The editor core owns it.
class FormEditorDialogs : public QDesignerDialogGuiInterface
{
public:
    // Default arguments are taken from the class a call is made through, not from the override
    // that runs. Through this class a call without buttons means Ok alone, which makes a box that
    // only tells. The overloads differ just in the number of texts after the title.
    QMessageBox::StandardButton message(QWidget *parent, Message context, QMessageBox::Icon icon,
                                        const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) override;
    QMessageBox::StandardButton message(QWidget *parent, Message context, QMessageBox::Icon icon,
                                        const QString &title, const QString &text,
                                        const QString &informativeText,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) override;
    QMessageBox::StandardButton message(QWidget *parent, Message context, QMessageBox::Icon icon,
                                        const QString &title, const QString &text,
                                        const QString &informativeText, const QString &detailedText,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) override;

    // The file functions have no default arguments here, so a call made through this class must
    // pass each argument, the options included.
    QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                                 QFileDialog::Options options) override;
    QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter, QString *selectedFilter,
                            QFileDialog::Options options) override;
    QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, QString *selectedFilter,
                                 QFileDialog::Options options) override;
    QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter, QString *selectedFilter,
                            QFileDialog::Options options) override;
};

} // namespace Tabulon
