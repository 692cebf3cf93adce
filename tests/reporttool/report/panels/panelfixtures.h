#pragma once
// What the panel tests share: the dialogs' widgets found by their object names.

#include <QLatin1String>
#include <QWidget>

namespace PanelFixtures {

template<typename W>
W *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<W *>(QLatin1String(name));
}

} // namespace PanelFixtures
