/*
 * Lays out a hint, a key capture field and two buttons, and hands the captured keys back as text.
 * The caller runs the dialog with exec and reads keySequenceText while the object still exists,
 * since the text comes straight from the field.
 */
#include "shortutkeysavedlg.h"

#include "staticdata.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ShortutkeySaveDlg::ShortutkeySaveDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("shortcutkeysavedlg"));
    setWindowTitle(QStringLiteral("快捷键"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(234, 113);

    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("请直接在键盘上输入快捷键"), this);
    label->setStyleSheet(QStringLiteral("color: rgb(113, 113, 113);"));
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(label);

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *frameLayout = new QVBoxLayout(frame);
    m_keyEdit = new QKeySequenceEdit(frame);
    // Takes the focus by Tab as well as by a click.
    m_keyEdit->setFocusPolicy(Qt::StrongFocus);
    frameLayout->addWidget(m_keyEdit, 0, Qt::AlignCenter);
    layout->addWidget(frame);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         Qt::Horizontal, this);
    // Keeps the box itself out of the focus chain; its two buttons need the same setting
    // separately.
    buttons->setFocusPolicy(Qt::NoFocus);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton *cancel = buttons->button(QDialogButtonBox::Cancel);
    ok->setText(QStringLiteral("确定"));
    ok->setStyleSheet(acceptButtonStyle);
    cancel->setText(QStringLiteral("取消"));
    cancel->setStyleSheet(rejectButtonStyle);
    // Keys typed into the dialog must reach the capture, not a button.
    ok->setFocusPolicy(Qt::NoFocus);
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // With the focus set here the operator can press the keys at once, without clicking the field.
    m_keyEdit->setFocus();
}

QString ShortutkeySaveDlg::keySequenceText() const
{
    // Portable text does not depend on the interface language, so editKey can parse it back with
    // the same format.
    return m_keyEdit->keySequence().toString(QKeySequence::PortableText);
}
