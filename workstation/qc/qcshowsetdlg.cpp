/*
 * Edits a list of field names shown as chips, keeping the list in memory, the chips and the stored
 * setting in step. The constructor builds the form, loads the names from the settings and makes a
 * chip for each; adding a name or deleting a chip then changes the list and writes it back joined
 * with "|". The two bottom buttons save nothing and differ only in the result the dialog closes
 * with.
 */
#include "qcshowsetdlg.h"

#include "cataloguesupport.h"
#include "flowlayout.h"
#include "settingshelper.h"
#include "signbutton.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString separator = QStringLiteral("|");
}

QcShowSetDlg::QcShowSetDlg(QWidget *parent) : QDialog(parent)
{
    // Must run first: it creates frame_sign, which the flow layout is built on, and addChip in
    // turn needs that layout.
    buildForm();
    m_fields = storedFields();
    m_flow = new FlowLayout(frame_sign, -1, -1, -1);
    for (const QString &name : qAsConst(m_fields))
        addChip(name);
}

QcShowSetDlg::~QcShowSetDlg() = default;

QStringList QcShowSetDlg::storedFields()
{
    const QVariant stored = SettingsHelper::getSettingsValue(SettingsKey::qcMultiShow);
    if (stored.isValid() && !stored.isNull())
        return stored.toString().split(separator, Qt::KeepEmptyParts);
    SettingsHelper::setSettingsValue(SettingsKey::qcMultiShow, SettingsKey::qcMultiShowDefault);
    return {SettingsKey::qcMultiShowDefault};
}

void QcShowSetDlg::buildForm()
{
    setWindowTitle(QStringLiteral("添加多行显示字段"));
    resize(583, 360);
    CatalogueSupport::removeContextHelp(this);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    btn_addsign = new QToolButton(this);
    btn_addsign->setObjectName(QStringLiteral("btn_addsign"));
    btn_addsign->setText(QStringLiteral("..."));
    btn_addsign->setIcon(QIcon(QStringLiteral(":/images/image_add.png")));
    top->addWidget(lineEdit);
    top->addWidget(btn_addsign);
    top->addStretch();
    layout->addLayout(top);

    frame_sign = new QFrame(this);
    frame_sign->setObjectName(QStringLiteral("frame_sign"));
    frame_sign->setStyleSheet(QStringLiteral("QFrame#frame_sign{\n\t    border: 1px solid rgb(212,212,212);\n}"));
    frame_sign->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(frame_sign);

    auto *bottom = new QHBoxLayout;
    CatalogueSupport::addConfirmButtons(bottom, QStringLiteral("确定"));
    layout->addLayout(bottom);
    // The helper creates these buttons, so they are fetched by object name after it has run.
    btn_cancel = findChild<QPushButton *>(QStringLiteral("btn_cancel"));
    btn_confirm = findChild<QPushButton *>(QStringLiteral("btn_confirm"));
    // Connects slots named on_<object>_<signal> to the children of that object name. The children
    // must exist and be named by now; a renamed one loses its click without a compile error.
    QMetaObject::connectSlotsByName(this);
}

void QcShowSetDlg::addChip(const QString &name)
{
    auto *chip = new SignButton(name, this);
    connect(chip, &SignButton::sigDelete, this, &QcShowSetDlg::on_signButtonDel);
    m_flow->addWidget(chip);
}

void QcShowSetDlg::storeFields()
{
    SettingsHelper::setSettingsValue(SettingsKey::qcMultiShow, m_fields.join(separator));
    update();
}

void QcShowSetDlg::on_btn_addsign_clicked()
{
    const QString name = lineEdit->text();
    // The comparison is exact, case included. A name already listed gets no second chip and
    // nothing is stored.
    if (m_fields.contains(name))
        return;
    m_fields << name;
    addChip(name);
    storeFields();
}

void QcShowSetDlg::on_signButtonDel(QString signText)
{
    // Field names are column names of the catalogue, not its content.
    qDebug() << "QcShowSetDlg::on_signButtonDel" << signText << m_fields;
    if (auto *chip = qobject_cast<QWidget *>(sender())) {
        m_flow->removeWidget(chip);
        // The chip is still emitting the signal that led here, so it is hidden now and destroyed
        // only once control is back in the event loop.
        chip->hide();
        chip->deleteLater();
    }
    // Done outside the test above, so the name is dropped even when the slot was not called by a
    // chip's signal.
    m_fields.removeAll(signText);
    storeFields();
}

void QcShowSetDlg::on_btn_confirm_clicked()
{
    accept();
}

void QcShowSetDlg::on_btn_cancel_clicked()
{
    reject();
}
