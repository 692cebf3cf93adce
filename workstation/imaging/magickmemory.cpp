#include "magickmemory.h"

#include <Magick++.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

namespace MagickMemory {

namespace {

// Smaller buffers are left to the C library, which reuses them well by itself.
constexpr std::size_t largeBlock = 8u << 20;
// The most memory kept idle for reuse.
constexpr std::size_t poolLimit = 1u << 30;

struct Pool
{
    std::mutex mutex;
    std::unordered_map<void *, std::size_t> handedOut;
    std::multimap<std::size_t, void *> idle;
    std::size_t idleBytes = 0;
};

Pool &pool()
{
    static Pool *instance = new Pool; // outlives every static image ImageMagick may free at exit
    return *instance;
}

void *allocate(std::size_t size, std::size_t alignment)
{
    void *memory = nullptr;
    return posix_memalign(&memory, alignment, size) == 0 ? memory : nullptr;
}

// ImageMagick asks for a size in bytes and the alignment it needs.
void *acquire(const std::size_t size, const std::size_t alignment)
{
    if (size == 0)
        return nullptr;
    if (size < largeBlock)
        return allocate(size, alignment);
    Pool &p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        // An idle block of this size or at most a quarter larger.
        auto it = p.idle.lower_bound(size);
        if (it != p.idle.end() && it->first <= size + size / 4
            && reinterpret_cast<std::uintptr_t>(it->second) % alignment == 0) {
            void *memory = it->second;
            p.handedOut.emplace(memory, it->first);
            p.idleBytes -= it->first;
            p.idle.erase(it);
            return memory;
        }
    }
    void *memory = allocate(size, alignment);
    if (memory) {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.handedOut.emplace(memory, size);
    }
    return memory;
}

void relinquish(void *memory)
{
    if (!memory)
        return;
    Pool &p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        auto it = p.handedOut.find(memory);
        if (it != p.handedOut.end()) {
            const std::size_t size = it->second;
            p.handedOut.erase(it);
            // Keep it when there is room, making room by dropping the smallest idle blocks.
            while (p.idleBytes + size > poolLimit && !p.idle.empty() && p.idle.begin()->first < size) {
                std::free(p.idle.begin()->second);
                p.idleBytes -= p.idle.begin()->first;
                p.idle.erase(p.idle.begin());
            }
            if (p.idleBytes + size <= poolLimit) {
                p.idle.emplace(size, memory);
                p.idleBytes += size;
                return;
            }
        }
    }
    std::free(memory);
}

} // namespace

void install()
{
    MagickCore::SetMagickAlignedMemoryMethods(acquire, relinquish);
}

std::size_t pooledBytes()
{
    Pool &p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.idleBytes;
}

} // namespace MagickMemory
