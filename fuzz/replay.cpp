// The fuzz targets of the normal build: each input named on the command line (a folder: each file
// in it) goes through the target's entry point once, as libFuzzer would hand it over. At the end
// the program prints the most memory it held resident ("peak <kB>"), for the test that replays
// the inputs kept from fuzzing.
#include "fuzztarget.h"
#include "processlist.h"

#include <QDirIterator>
#include <QFileInfo>

#include <cstdio>

namespace {

void replay(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return;
    }
    const QByteArray input = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
}

} // namespace

int main(int argc, char **argv)
{
    QStringList inputs;
    for (int i = 1; i < argc; ++i)
        inputs << QString::fromLocal8Bit(argv[i]);
    LLVMFuzzerInitialize(&argc, &argv);
    for (const QString &input : qAsConst(inputs)) {
        if (!QFileInfo(input).isDir()) {
            replay(input);
            continue;
        }
        QDirIterator files(input, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            replay(files.next());
    }
    std::printf("peak %ld\n", long(vorn::peakMemoryMiB() * 1024));
    return 0;
}
