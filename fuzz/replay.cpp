// The fuzz targets of the normal build: each input named on the command line (a folder: each file
// in it) goes through the target's entry point once, as libFuzzer would hand it over. At the end
// the program prints the most memory it held resident ("peak <kB>") and the largest single
// allocation it was asked for ("largest <bytes>"), for the test that replays the inputs kept from
// fuzzing: the fuzzer refuses an input that asks for over a gigabyte at once, whether or not the
// memory is ever touched, and so does the replay.
#include "fuzztarget.h"
#include "processlist.h"

#include <QDirIterator>
#include <QFileInfo>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// glibc's own allocator, under the names it keeps for a program that puts its own in front.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
}

namespace {

std::atomic<size_t> largestAsked{0};

void asked(size_t size)
{
    size_t seen = largestAsked.load(std::memory_order_relaxed);
    while (size > seen && !largestAsked.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

} // namespace

// Every library of the process (Qt, its image plugins, libpng, libjpeg) allocates through these.
extern "C" void *malloc(size_t size)
{
    asked(size);
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
    asked(size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size);
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *pointer, size_t size)
{
    asked(size);
    return __libc_realloc(pointer, size);
}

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
    std::printf("largest %zu\n", largestAsked.load());
    std::printf("peak %ld\n", long(vorn::peakMemoryMiB() * 1024));
    return 0;
}
