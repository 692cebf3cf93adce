#pragma once

#include <QSettings>

#include <memory>

namespace Tabulon {

// The library's native settings store: organisation "Tabulon", the application's name. The
// engine, the preview window and the password cipher all read and write this one store.
std::unique_ptr<QSettings> openLibrarySettings();

} // namespace Tabulon
