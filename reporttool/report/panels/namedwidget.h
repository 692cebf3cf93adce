#pragma once
// The panels' dialogs are built in code; their widgets carry the object names that slots connected
// by name and the tests look for.

#include <QLatin1String>
#include <QString>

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

} // namespace Tabulon::Panels
