#pragma once

// What every fuzz target shares: the entry points libFuzzer calls (the replay program of the normal
// build calls them the same way) and the process they run in, an offscreen GUI application (fonts,
// pictures, scenes) that says nothing, with a temporary folder of its own as runtime folder and
// program folder, where a target writes the input as the reader's file.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace FuzzTarget {

inline QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Starts the application once; argv0 places the program (the ImageMagick policy beside it).
inline void start(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder().path()));
    qputenv("VORN_HOME", QFile::encodeName(folder().path()));
    if (!qEnvironmentVariableIsSet("VORN_FUZZ_VERBOSE"))
        qInstallMessageHandler(quiet);
    // The fuzzer's own options stay out of the application's reach.
    static int count = 1;
    static char *arguments[] = {(*argv)[0], nullptr};
    Q_UNUSED(argc);
    // Kept to the end of the process and never destroyed: destroyed among the exit handlers, after
    // statics that Qt's own clean-up routines still use (an icon from a theme), it crashed there,
    // as no program of ours does, whose application ends with main.
    static QApplication *const app = new QApplication(count, arguments);
    Q_UNUSED(app);
}

// The input as a file of the folder, under name.
inline QString write(const uint8_t *data, size_t size, const QString &name)
{
    const QString path = folder().filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

} // namespace FuzzTarget
