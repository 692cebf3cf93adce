#pragma once

#include "staticdata.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>

// Pieces the image settings dialogs share.
namespace DialogParts {

// "确定" and "取消" in the styled looks, wired to accept and reject.
inline QDialogButtonBox *okCancelBox(QDialog *dialog)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->setObjectName(QStringLiteral("buttonBox"));
    QPushButton *ok = box->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("确定"));
    ok->setProperty("state", QStringLiteral("ok"));
    ok->setStyleSheet(acceptButtonStyle);
    QPushButton *cancel = box->button(QDialogButtonBox::Cancel);
    cancel->setText(QStringLiteral("取消"));
    cancel->setProperty("state", QStringLiteral("cancel"));
    cancel->setStyleSheet(rejectButtonStyle);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

inline QSpinBox *spinBox(QWidget *parent, const char *name, int minimum, int maximum, const QString &suffix = {})
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    box->setSuffix(suffix);
    return box;
}

// A push button in the looks its "state" property selects ("ok" or "cancel").
inline QPushButton *stateButton(QWidget *parent, const char *name, const QString &text, const char *state)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("state", QString::fromLatin1(state));
    return button;
}

inline void removeHelpButton(QDialog *dialog)
{
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

} // namespace DialogParts
