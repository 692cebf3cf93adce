#pragma once
// The panels' dialogs are built in code; their widgets carry the object names that slots connected
// by name and the tests look for.

#include <QBoxLayout>
#include <QLatin1String>
#include <QString>

#include <initializer_list>

namespace Tabulon::Panels {

template<typename W>
W *named(QWidget *parent, const char *objectName)
{
    auto *widget = new W(parent);
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}

template<typename W>
W *named(QWidget *parent, const char *objectName, const QString &text)
{
    auto *widget = named<W>(parent, objectName);
    widget->setText(text);
    return widget;
}

// The item editors' closing row at the foot of their form: the buttons kept to the right.
inline void addClosingButtons(QBoxLayout *outer, std::initializer_list<QWidget *> buttons)
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_4"));
    auto *inner = new QHBoxLayout;
    inner->setObjectName(QStringLiteral("horizontalLayout_3"));
    inner->addStretch();
    for (QWidget *button : buttons)
        inner->addWidget(button);
    row->addLayout(inner);
    outer->addLayout(row);
}

} // namespace Tabulon::Panels
