#include "progressivejpeg.h"

#include "jpeghuffman.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ProgressiveJpeg {

namespace {

// The largest categories 8-bit samples give: DC differences up to 11 bits, AC values up to 10.
constexpr int DcCategories = 11;
constexpr int AcCategories = 10;
// The longest run of blocks one end-of-band symbol can send.
constexpr int LongestEobRun = 0x7FFF;

using JpegHuffman::Codes;
using JpegHuffman::HuffmanTable;
using JpegHuffman::codesOf;
using JpegHuffman::optimalTable;

// The stage times of the thread's coders, until taken.
thread_local StageTimes stageTimes;

// Adds the time since it started, or since its last lap, to a stage.
class StageClock
{
public:
    void lap(double &stage)
    {
        const auto now = std::chrono::steady_clock::now();
        stage += std::chrono::duration<double>(now - m_at).count();
        m_at = now;
    }

private:
    std::chrono::steady_clock::time_point m_at = std::chrono::steady_clock::now();
};

// The number of bits a value needs (its category), 0 for 0.
inline int category(int value)
{
    const unsigned magnitude = unsigned(value < 0 ? -value : value);
    return magnitude ? 32 - __builtin_clz(magnitude) : 0;
}

// A value's own bits after its symbol: negative values as their one's complement.
inline uint32_t valueBits(int value, int bits)
{
    return uint32_t(value < 0 ? value - 1 : value) & ((1u << bits) - 1);
}

// The bytes of the file being written, in the array that is handed over at the end: the scans'
// bits are stored straight into it, never gathered apart and copied after.
class FileBytes
{
public:
    explicit FileBytes(size_t expected)
    {
        m_bytes.resize(int(std::min<size_t>(std::max<size_t>(expected, 64), std::numeric_limits<int>::max() / 2)));
    }

    void push_back(uint8_t byte) { *room(1) = byte; ++m_size; }

    void append(const uint8_t *bytes, size_t count)
    {
        std::memcpy(room(count), bytes, count);
        m_size += count;
    }

    // Where the next byte goes, with room for count bytes from there; valid until room is asked
    // for again. setEnd then says how far the bytes were written.
    uint8_t *room(size_t count)
    {
        if (m_size + count > size_t(m_bytes.size())) {
            // An array holds less than 2 GB, as growing memory would fail.
            constexpr size_t Largest = size_t(std::numeric_limits<int>::max()) - 64;
            if (m_size + count > Largest)
                throw std::bad_alloc();
            m_bytes.resize(int(std::min(std::max(m_size + count, 2 * size_t(m_bytes.size())), Largest)));
        }
        return reinterpret_cast<uint8_t *>(m_bytes.data()) + m_size;
    }

    void setEnd(const uint8_t *end) { m_size = size_t(end - reinterpret_cast<const uint8_t *>(m_bytes.constData())); }

    QByteArray take()
    {
        m_bytes.resize(int(m_size));
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes; // the bytes written, then room
    size_t m_size = 0;
};

// The entropy-coded bytes of a scan, written at the end of the file: bits gathered most significant
// first, every 0xFF byte followed by a zero byte so that it cannot be read as a marker.
class BitSink
{
public:
    explicit BitSink(FileBytes &file) : m_file(file) {}

    // Pads the last byte with ones, as a scan ends.
    void finish()
    {
        const int pad = (8 - m_count % 8) % 8;
        m_buffer = (m_buffer << pad) | ((1u << pad) - 1);
        m_count += pad;
        uint8_t *at = m_file.room(8);
        while (m_count >= 8) {
            m_count -= 8;
            const uint8_t byte = uint8_t(m_buffer >> m_count);
            *at++ = byte;
            if (byte == 0xFF)
                *at++ = 0;
        }
        m_file.setEnd(at);
    }

    // Puts count codes of 1 to 31 bits each, next(i, bits, length) giving the i-th. The bits are
    // gathered in a local word from its bottom, two codes at a time, and every byte they complete
    // is stored at once, eight bytes written whatever the count: a branch on whether a word is
    // full would go either way from code to code and be mispredicted often, while a byte of all
    // ones, which needs stuffing, is rare. Room is made a stretch of codes at a time.
    template <typename Next>
    void putAll(size_t count, Next next)
    {
        constexpr size_t Stretch = 4096;
        // The last filled bits of word are still to be stored: fewer than 8 after each store, and
        // 64 at most before it (the bits above them were stored before, and are shifted out).
        uint64_t word = m_buffer;
        int filled = m_count;
        uint8_t *at = nullptr;
        const auto add = [&word, &filled](uint32_t bits, int length) {
            word = word << length | bits;
            filled += length;
        };
        // Stores the whole bytes of the filled bits (at most eight). Bytes past them are zero, and
        // one partly filled ends in zeros: only whole bytes can be all ones.
        const auto store = [&word, &filled, &at] {
            const uint64_t top = word << (64 - filled);
            const int whole = filled >> 3;
            const uint64_t inverted = ~top; // a byte 0xFF is a zero byte here
            if (__builtin_expect(((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) == 0, 1)) {
                const uint64_t bigEndian = __builtin_bswap64(top);
                std::memcpy(at, &bigEndian, 8);
                at += whole;
            } else {
                for (int k = 0; k < whole; ++k) {
                    const uint8_t byte = uint8_t(top >> (56 - 8 * k));
                    *at++ = byte;
                    if (byte == 0xFF)
                        *at++ = 0;
                }
            }
            filled &= 7;
        };
        for (size_t from = 0; from < count; from += Stretch) {
            const size_t to = std::min(count, from + Stretch);
            // Four bytes a code at most, each perhaps stuffed, and the eight stored past them.
            at = m_file.room(8 * (to - from) + 16);
            size_t i = from;
            for (; i + 1 < to; i += 2) {
                uint32_t bits = 0;
                int length = 0;
                next(i, bits, length);
                add(bits, length);
                next(i + 1, bits, length);
                // Two codes fit the word with the bits left over, unless both are long, which is rare.
                if (filled + length > 64)
                    store();
                add(bits, length);
                store();
            }
            if (i < to) {
                uint32_t bits = 0;
                int length = 0;
                next(i, bits, length);
                add(bits, length);
                store();
            }
            m_file.setEnd(at);
        }
        m_buffer = word & ((uint64_t(1) << filled) - 1);
        m_count = filled;
    }

private:
    FileBytes &m_file;
    uint64_t m_buffer = 0;
    int m_count = 0;
};

// What the coders keep of the memory their last pages used, for their next ones: the arrays of
// symbols and the copies of a scan's bytes. Memory of this size comes from the system afresh each
// time and goes back to it when freed, so that each page would fault in new memory page by page, and
// a page written into memory used just before is quicker. One keep serves every thread, within a
// budget of a few pages' worth: kept thread by thread, the last page's memory of every thread that
// ever coded one stayed while the threads waited for other work (a pool of fifteen, some 80 MB for
// A4 colour pages at 300 dpi). Where the budget is passed, the smallest kept go first.
// Bytes of the keep, of size bytes.
struct KeptBytes
{
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

class Keep
{
public:
    // Room for the coders of four A4 colour pages at 300 dpi at once.
    static constexpr size_t Budget = size_t(24) << 20;

    static Keep &process()
    {
        static Keep *const keep = new Keep; // never destroyed: threads end after the statics are gone
        return *keep;
    }

    // An array of at least count symbols, the smallest kept that holds them or a new one; capacity
    // is set to its size.
    std::unique_ptr<uint32_t[]> takeTokens(size_t count, size_t &capacity)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto fitting = smallestHolding(m_tokens, count, [](const Kept &kept) { return kept.capacity; });
            if (fitting != m_tokens.end()) {
                capacity = fitting->capacity;
                std::unique_ptr<uint32_t[]> tokens = std::move(fitting->tokens);
                m_kept -= bytesOf(*fitting);
                m_tokens.erase(fitting);
                return tokens;
            }
        }
        capacity = count;
        return std::unique_ptr<uint32_t[]>(new uint32_t[count]);
    }

    void giveTokens(std::unique_ptr<uint32_t[]> tokens, size_t capacity)
    {
        std::vector<Kept> dropped;
        std::vector<KeptBytes> droppedBytes;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tokens.push_back(Kept{std::move(tokens), capacity});
        m_kept += capacity * sizeof(uint32_t);
        trim(dropped, droppedBytes);
    }

    // Bytes to fill (a copy of a scan's, a page's DC coefficients): the smallest kept that holds
    // size bytes, else new ones of that size, not set to anything.
    KeptBytes takeBytes(size_t size)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto fitting = smallestHolding(m_bytes, size, [](const KeptBytes &kept) { return kept.size; });
            if (fitting != m_bytes.end()) {
                KeptBytes bytes = std::move(*fitting);
                m_bytes.erase(fitting);
                m_kept -= bytes.size;
                return bytes;
            }
        }
        return KeptBytes{std::unique_ptr<uint8_t[]>(new uint8_t[size]), size};
    }

    void giveBytes(KeptBytes bytes)
    {
        if (!bytes.data)
            return;
        std::vector<Kept> dropped;
        std::vector<KeptBytes> droppedBytes;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_kept += bytes.size;
        m_bytes.push_back(std::move(bytes));
        trim(dropped, droppedBytes);
    }

    void releaseAll()
    {
        std::vector<Kept> tokens;
        std::vector<KeptBytes> bytes;
        std::lock_guard<std::mutex> lock(m_mutex);
        tokens.swap(m_tokens);
        bytes.swap(m_bytes);
        m_kept = 0;
    }

    size_t keptBytes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_kept;
    }

    Keep(const Keep &) = delete;
    Keep &operator=(const Keep &) = delete;

private:
    Keep() = default;

    struct Kept
    {
        std::unique_ptr<uint32_t[]> tokens;
        size_t capacity;
    };

    static size_t bytesOf(const Kept &kept) { return kept.capacity * sizeof(uint32_t); }

    // The smallest of the kept that holds need (as sizeOf measures them), or the list's end.
    template <typename List, typename SizeOf>
    static typename List::iterator smallestHolding(List &kept, size_t need, SizeOf sizeOf)
    {
        auto fitting = kept.end();
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (sizeOf(*it) >= need && (fitting == kept.end() || sizeOf(*it) < sizeOf(*fitting)))
                fitting = it;
        }
        return fitting;
    }

    // Moves the smallest kept into the dropped until the keep is within its budget. They are freed
    // by the caller's locals, after the lock is given back (the locals are declared before it).
    void trim(std::vector<Kept> &dropped, std::vector<KeptBytes> &droppedBytes)
    {
        while (m_kept > Budget) {
            auto tokens = std::min_element(m_tokens.begin(), m_tokens.end(),
                                           [](const Kept &a, const Kept &b) { return a.capacity < b.capacity; });
            auto bytes = std::min_element(m_bytes.begin(), m_bytes.end(),
                                          [](const KeptBytes &a, const KeptBytes &b) { return a.size < b.size; });
            const bool dropTokens = tokens != m_tokens.end()
                                    && (bytes == m_bytes.end() || bytesOf(*tokens) <= bytes->size);
            if (dropTokens) {
                m_kept -= bytesOf(*tokens);
                dropped.push_back(std::move(*tokens));
                m_tokens.erase(tokens);
            } else {
                m_kept -= bytes->size;
                droppedBytes.push_back(std::move(*bytes));
                m_bytes.erase(bytes);
            }
        }
    }

    std::mutex m_mutex;
    std::vector<Kept> m_tokens;
    std::vector<KeptBytes> m_bytes; // none of them while a page's work uses it
    size_t m_kept = 0;                         // bytes of both
};

// Bytes taken from the keep for one page's work and given back to it when done: at least size
// bytes, not set to anything.
class PageBytes
{
public:
    explicit PageBytes(size_t size) : m_bytes(size ? Keep::process().takeBytes(size) : KeptBytes()) {}
    ~PageBytes() { Keep::process().giveBytes(std::move(m_bytes)); }
    PageBytes(const PageBytes &) = delete;
    PageBytes &operator=(const PageBytes &) = delete;

    uint8_t *data() { return m_bytes.data.get(); }
    const uint8_t *data() const { return m_bytes.data.get(); }

private:
    KeptBytes m_bytes;
};

// What a scan sends, symbol by symbol, before its Huffman table is known: each symbol with the
// bits that follow it, and how often each symbol of each table occurs.
class Tokens
{
public:
    explicit Tokens(size_t expected)
        : m_tokens(Keep::process().takeTokens(std::max<size_t>(expected, 256), m_capacity))
    {
    }
    Tokens(Tokens &&) = default;
    Tokens &operator=(Tokens &&) = default;
    ~Tokens()
    {
        if (m_tokens)
            Keep::process().giveTokens(std::move(m_tokens), m_capacity);
    }

    // Room for count more symbols, made before they are added.
    void makeRoom(size_t count)
    {
        if (m_size + count <= m_capacity)
            return;
        m_capacity = std::max(m_capacity * 2, m_size + count);
        std::unique_ptr<uint32_t[]> grown(new uint32_t[m_capacity]);
        std::memcpy(grown.get(), m_tokens.get(), m_size * sizeof(uint32_t));
        m_tokens = std::move(grown);
    }

    // A symbol packed as the tokens hold it: the table and symbol in the low 9 bits (which index
    // the codes of both tables at once), then the number of bits that follow it, then those bits.
    static constexpr uint32_t token(int table, int symbol, int bits, uint32_t value)
    {
        return uint32_t(table) << 8 | uint32_t(symbol) | uint32_t(bits) << 9 | value << 13;
    }

    void add(int table, int symbol, int bits, uint32_t value)
    {
        m_tokens[m_size++] = token(table, symbol, bits, value);
        ++m_counts[size_t(table)][size_t(symbol)];
    }

    // An AC symbol (table 0) already packed as add packs it.
    void addPacked(uint32_t token)
    {
        m_tokens[m_size++] = token;
        ++m_counts[0][token & 0xFF];
    }

    // Symbols already packed as add packs them and counted by whoever packed them (room made before).
    void addCounted(const uint32_t *tokens, size_t count)
    {
        std::memcpy(m_tokens.get() + m_size, tokens, count * sizeof(uint32_t));
        m_size += count;
    }

    const std::array<uint32_t, 256> &counts(int table) const { return m_counts[size_t(table)]; }

    // Where the next symbol goes, for a caller that adds many in a row into room made before: it
    // keeps the place and the counts in hand (in registers) and hands the place back with setEnd.
    uint32_t *end() { return m_tokens.get() + m_size; }
    void setEnd(const uint32_t *end) { m_size = size_t(end - m_tokens.get()); }
    std::array<uint32_t, 256> &countsOf(int table) { return m_counts[size_t(table)]; }

    // Sends the symbols with the codes of the tables (one per table used).
    void sendTo(BitSink &sink, const Codes *codes) const
    {
        const std::unique_ptr<uint64_t[]> packed = packedCodes(codes, acValueBits);
        send(sink, m_tokens.get(), m_size, packed.get());
    }

    // A DC scan's run of count zero differences (2 to LongestZeroRun) with table's codes, as one
    // symbol: a DC symbol holds its count of value bits in its low four bits, the count of the run
    // above them. Counted as the zero differences it stands for.
    static constexpr int LongestZeroRun = 8;
    static constexpr uint32_t zeroRun(int table, int count) { return token(table, (count - 1) << 4, 0, 0); }

    // Sends the symbols of a DC scan, its runs of zero differences as the zero difference's code
    // again and again, in as few runs as each code allows.
    void sendDcTo(BitSink &sink, const Codes *codes) const
    {
        const std::unique_ptr<uint64_t[]> packed = packedCodes(codes, dcValueBits);
        int longest[2] = {};
        bool split = false;
        for (int t = 0; t < 2; ++t) {
            const int length = codes[t].length[0];
            longest[t] = length ? std::min(LongestZeroRun, 31 / length) : LongestZeroRun; // none sent without
            split = split || longest[t] < LongestZeroRun;
            for (int count = 2; count <= longest[t]; ++count) {
                uint64_t bits = 0;
                for (int i = 0; i < count; ++i)
                    bits = bits << length | codes[t].code[0];
                packed[zeroRun(t, count) & 0x1FF] = bits << 6 | uint64_t(count * length);
            }
        }
        if (!split) {
            send(sink, m_tokens.get(), m_size, packed.get());
            return;
        }
        std::vector<uint32_t> tokens;
        tokens.reserve(m_size);
        for (size_t i = 0; i < m_size; ++i) {
            const uint32_t token = m_tokens[i];
            const int t = int(token >> 8 & 1);
            int count = (token & 0xFF) == 0 ? 1 : int(token >> 4 & 15) + 1;
            if (count <= longest[t] || token & 0x0F) {
                tokens.push_back(token);
                continue;
            }
            for (; count > 0; count -= longest[t]) {
                const int part = std::min(count, longest[t]);
                tokens.push_back(part == 1 ? Tokens::token(t, 0, 0, 0) : zeroRun(t, part));
            }
        }
        send(sink, tokens.data(), tokens.size(), packed.get());
    }

private:
    // The count of value bits after each symbol of a scan, which its symbol says: in an AC scan a
    // coefficient's size in its low bits, none after a ZRL, an end-of-band run's count of bits in
    // its high bits; in a DC scan a difference's size in its low bits, none after a run of zero
    // differences (which holds its count in the high bits).
    static int acValueBits(int symbol) { return symbol & 15 ? symbol & 15 : symbol == 0xF0 ? 0 : symbol >> 4; }
    static int dcValueBits(int symbol) { return symbol & 15; }

    // By the token's table and symbol (its low 9 bits): the symbol's code above room for its value
    // bits, then the length of both in the low 6 bits. Indexed by the symbol alone, the 512
    // entries of a scan's codes stay in the nearest cache while its bits are written.
    static std::unique_ptr<uint64_t[]> packedCodes(const Codes *codes, int (*valueBitsOf)(int))
    {
        std::unique_ptr<uint64_t[]> packed(new uint64_t[1 << 9]);
        for (int t = 0; t < 2; ++t) {
            for (int i = 0; i < 256; ++i) {
                const int valueBits = valueBitsOf(i);
                packed[size_t(t << 8 | i)] =
                    (uint64_t(codes[t].code[i]) << valueBits) << 6 | uint64_t(codes[t].length[i] + valueBits);
            }
        }
        return packed;
    }

    static void send(BitSink &sink, const uint32_t *tokens, size_t count, const uint64_t *codesOf)
    {
        sink.putAll(count, [tokens, codesOf](size_t i, uint32_t &bits, int &length) {
            const uint32_t token = tokens[i];
            const uint64_t code = codesOf[token & 0x1FF];
            bits = uint32_t(code >> 6) | token >> 13;
            length = int(code & 63);
        });
    }

    size_t m_capacity;
    size_t m_size = 0;
    std::unique_ptr<uint32_t[]> m_tokens;
    std::array<std::array<uint32_t, 256>, 2> m_counts{};
};

// The one symbol that sends a run of blocks of an AC scan ending in zeros, packed as Tokens packs it.
inline uint32_t eobRunToken(int run)
{
    const int bits = 31 - __builtin_clz(unsigned(run));
    return Tokens::token(0, bits << 4, bits, uint32_t(run) - (1u << bits));
}

// A mask of the block's coefficients that are not zero, bit n for the n-th in natural order.
inline uint64_t naturalMask(const int16_t *block)
{
#ifdef __SSE2__
    uint64_t zeros = 0;
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i + 8));
        const __m128i packed = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        zeros |= uint64_t(uint32_t(_mm_movemask_epi8(packed)) & 0xFFFFu) << (16 * i);
    }
    return ~zeros;
#else
    uint64_t set = 0;
    for (int n = 0; n < 64; ++n)
        set |= uint64_t(block[n] != 0) << n;
    return set;
#endif
}

// The same mask in scan order (bit k for the k-th coefficient a scan sends), put together a byte of
// the natural mask at a time.
struct ScanOrderMasks
{
    ScanOrderMasks()
    {
        for (int k = 0; k < 64; ++k) {
            const int n = ZigZag[k];
            for (int byte = 0; byte < 256; ++byte) {
                if ((byte >> (n % 8)) & 1)
                    bits[n / 8][byte] |= uint64_t(1) << k;
            }
        }
    }

    uint64_t operator()(uint64_t natural) const
    {
        uint64_t scan = 0;
        for (int i = 0; i < 8; ++i)
            scan |= bits[i][(natural >> (8 * i)) & 0xFF];
        return scan;
    }

    uint64_t bits[8][256] = {};
};

const ScanOrderMasks &scanOrder()
{
    static const ScanOrderMasks masks;
    return masks;
}

// The token of each AC value blocks of 8-bit samples hold (-1023..1023), without its run of zeros:
// the value's category as the symbol's low bits and as the count of bits that follow, then those
// bits. Looked up, not worked out: a printed page has about half a million AC coefficients.
struct AcValueTokens
{
    static constexpr int Largest = (1 << AcCategories) - 1;

    AcValueTokens()
    {
        for (int value = -Largest; value <= Largest; ++value) {
            const int bits = category(value);
            tokens[value + Largest] = Tokens::token(0, bits, bits, valueBits(value, bits));
        }
    }

    // The place of a value in the table, past its end for a value beyond what it holds.
    static unsigned place(int value) { return unsigned(value + Largest); }
    static bool holds(unsigned place) { return place <= unsigned(2 * Largest); }
    // With run zeros before the value (fewer than 16).
    uint32_t at(unsigned place, unsigned run) const { return tokens[place] | run << 4; }

    uint32_t tokens[2 * Largest + 1];
};

const AcValueTokens &acValueTokens()
{
    static const AcValueTokens tokens;
    return tokens;
}

#if defined(__x86_64__)
// A block's AC tokens on vectors of sixteen lanes, for processors that have them: the block put in
// the order a scan sends it, its coefficients set gathered with their places, and each token made
// from its value and the run of zeros before it, as AcValueTokens holds it. The count of tokens
// written to out (room for 64 and 16 past them), with set the scan-order mask of the coefficients;
// -1 for a block that needs a ZRL or holds a value beyond 8-bit samples, left to the general way.
struct SixteenLanes
{
    static bool available()
    {
        static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
        return has;
    }

    __attribute__((target("avx512f,avx512bw"))) static int tokens(const int16_t *block, uint32_t *out, uint64_t &set)
    {
        alignas(64) static const int16_t firstHalf[32] = {
            0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28};
        alignas(64) static const int16_t secondHalf[32] = {35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                           58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
        const __m512i natural0 = _mm512_loadu_si512(block);
        const __m512i natural1 = _mm512_loadu_si512(block + 32);
        const __m512i scan0 = _mm512_permutex2var_epi16(natural0, _mm512_load_si512(firstHalf), natural1);
        const __m512i scan1 = _mm512_permutex2var_epi16(natural0, _mm512_load_si512(secondHalf), natural1);
        set = (uint64_t(_mm512_test_epi16_mask(scan0, scan0)) | uint64_t(_mm512_test_epi16_mask(scan1, scan1)) << 32)
              & ~uint64_t(1);
        if (!set)
            return 0;
        const __m512i largest = _mm512_set1_epi16(int16_t((1 << AcCategories) - 1));
        if (_mm512_cmpgt_epi16_mask(_mm512_abs_epi16(scan0), largest)
            | _mm512_cmpgt_epi16_mask(_mm512_abs_epi16(scan1), largest))
            return -1;
        const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m512i one = _mm512_set1_epi32(1);
        int count = 0;
        int previous = 0; // the place of the coefficient before, the DC's at first
        for (int group = 0; group < 4; ++group) {
            const auto mask = __mmask16(set >> (16 * group));
            if (!mask)
                continue;
            const __m512i half = group < 2 ? scan0 : scan1;
            const __m256i sixteen = group % 2 ? _mm512_extracti64x4_epi64(half, 1) : _mm512_castsi512_si256(half);
            const __m512i values = _mm512_maskz_compress_epi32(mask, _mm512_cvtepi16_epi32(sixteen));
            const __m512i places =
                _mm512_maskz_compress_epi32(mask, _mm512_add_epi32(lanes, _mm512_set1_epi32(16 * group)));
            const __m512i before = _mm512_alignr_epi32(places, _mm512_set1_epi32(previous), 15);
            const __m512i runs = _mm512_sub_epi32(_mm512_sub_epi32(places, before), one);
            const int n = __builtin_popcount(mask);
            const auto used = __mmask16((1u << n) - 1);
            if (_mm512_mask_cmpgt_epi32_mask(used, runs, _mm512_set1_epi32(15)))
                return -1;
            previous = _mm512_cvtsi512_si32(_mm512_permutexvar_epi32(_mm512_set1_epi32(n - 1), places));
            // The category from the exponent of the magnitude as a float (exact up to 1023).
            const __m512i magnitude = _mm512_abs_epi32(values);
            const __m512i bits = _mm512_sub_epi32(
                _mm512_srli_epi32(_mm512_castps_si512(_mm512_cvtepi32_ps(magnitude)), 23), _mm512_set1_epi32(126));
            // Negative values as their one's complement, in as many bits.
            const __m512i adjusted = _mm512_add_epi32(values, _mm512_srai_epi32(values, 31));
            const __m512i valueBits = _mm512_and_si512(adjusted, _mm512_sub_epi32(_mm512_sllv_epi32(one, bits), one));
            const __m512i token = _mm512_or_si512(
                _mm512_or_si512(bits, _mm512_slli_epi32(runs, 4)),
                _mm512_or_si512(_mm512_slli_epi32(bits, 9), _mm512_slli_epi32(valueBits, 13)));
            _mm512_storeu_si512(out + count, token);
            count += n;
        }
        return count;
    }
};
#endif

#if defined(__x86_64__)
// The AC tokens of a block already in scan order on vectors of eight lanes, for processors that
// have them: eight coefficients at a time made into tokens as AcValueTokens holds them, those set
// packed to the front by a table of each lane mask's order, and each one's run of zeros worked out
// from the place of the one before it. A dense block (the edges of printed strokes set most of
// their 63) is made without a step per coefficient.
struct EightLanes
{
    static bool available()
    {
        static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
        return has;
    }

    // The scan-order mask of the AC coefficients set (bit 0, the DC coefficient, clear), and in
    // beyond whether any is beyond 8-bit samples. The DC coefficient is not looked at.
    __attribute__((target("avx2"))) static uint64_t set(const int16_t *block, bool &beyond)
    {
        const __m256i zero = _mm256_setzero_si256();
        // The largest AC value, and at the DC coefficient's place one no value is beyond.
        constexpr int16_t ac = (1 << AcCategories) - 1;
        const __m256i largestAc = _mm256_set1_epi16(ac);
        const __m256i largest = _mm256_setr_epi16(std::numeric_limits<int16_t>::max(), ac, ac, ac, ac, ac, ac, ac, ac, ac,
                                                  ac, ac, ac, ac, ac, ac);
        uint64_t zeros = 0;
        __m256i over = zero;
        for (int half = 0; half < 2; ++half) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32 * half));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32 * half + 16));
            over = _mm256_or_si256(over, _mm256_or_si256(_mm256_cmpgt_epi16(_mm256_abs_epi16(a), half ? largestAc : largest),
                                                         _mm256_cmpgt_epi16(_mm256_abs_epi16(b), largestAc)));
            // Packing interleaves the two vectors' halves; the quarters put back in order.
            const __m256i packed = _mm256_permute4x64_epi64(
                _mm256_packs_epi16(_mm256_cmpeq_epi16(a, zero), _mm256_cmpeq_epi16(b, zero)), 0xD8);
            zeros |= uint64_t(uint32_t(_mm256_movemask_epi8(packed))) << (32 * half);
        }
        beyond = !_mm256_testz_si256(over, over);
        return ~zeros & ~uint64_t(1);
    }

    // The tokens of the coefficients set (set as set() gives it, no run of 16 zeros or more before
    // the last), written to out with room for 63 and 8 past them; their count.
    __attribute__((target("avx2,popcnt"))) static int tokens(const int16_t *block, uint64_t set, uint32_t *out)
    {
        const LaneOrders &orders = laneOrders();
        const uint8_t(&order)[256][8] = orders.order;
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i previousLane = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
        int count = 0;
#pragma GCC unroll 8
        for (int group = 0; group < 8; ++group) {
            const unsigned mask = unsigned(set >> (8 * group)) & 0xFF;
            // The place of the coefficient sent before the group's first: the last set before
            // the group, or the DC coefficient's.
            const uint64_t before = set & ((uint64_t(1) << (8 * group)) - 1);
            const int last = 63 - __builtin_clzll(before | 1);
            const __m256i values =
                _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 8 * group)));
            // The category from the exponent of the magnitude as a float (exact up to 1023); lanes
            // of zeros make nonsense, dropped below.
            const __m256i bits = _mm256_sub_epi32(
                _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(_mm256_abs_epi32(values))), 23),
                _mm256_set1_epi32(126));
            // Negative values as their one's complement, in as many bits.
            const __m256i adjusted = _mm256_add_epi32(values, _mm256_srai_epi32(values, 31));
            const __m256i valueBits = _mm256_and_si256(adjusted, _mm256_sub_epi32(_mm256_sllv_epi32(one, bits), one));
            const __m256i token = _mm256_or_si256(_mm256_or_si256(bits, _mm256_slli_epi32(bits, 9)),
                                                  _mm256_slli_epi32(valueBits, 13));
            const __m256i packing =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(order[mask])));
            const __m256i places = _mm256_permutevar8x32_epi32(
                _mm256_load_si256(reinterpret_cast<const __m256i *>(orders.places[group])), packing);
            const __m256i previous = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(places, previousLane),
                                                        _mm256_castsi128_si256(_mm_cvtsi32_si128(last)), 1);
            const __m256i runs = _mm256_sub_epi32(_mm256_sub_epi32(places, previous), one);
            const __m256i packed =
                _mm256_or_si256(_mm256_permutevar8x32_epi32(token, packing), _mm256_slli_epi32(runs, 4));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + count), packed);
            count += __builtin_popcount(mask);
        }
        return count;
    }

    // True when a run of 16 zeros or more comes before the last coefficient set: such a block
    // needs a ZRL, which the tokens here do not make.
    static bool needsZrl(uint64_t set)
    {
        const int lastSet = 63 - __builtin_clzll(set);
        uint64_t zeros = ~set & ((uint64_t(1) << lastSet) - 1) & ~uint64_t(1);
        zeros &= zeros >> 1;
        zeros &= zeros >> 2;
        zeros &= zeros >> 4;
        zeros &= zeros >> 8;
        return zeros != 0;
    }

private:
    // For each mask of eight lanes, the lanes set in order, then zeros; and the place in the block
    // of each lane of each group.
    struct LaneOrders
    {
        LaneOrders()
        {
            for (int mask = 0; mask < 256; ++mask) {
                int n = 0;
                for (int lane = 0; lane < 8; ++lane) {
                    if ((mask >> lane) & 1)
                        order[mask][n++] = uint8_t(lane);
                }
            }
            for (int k = 0; k < 64; ++k)
                places[k / 8][k % 8] = k;
        }
        uint8_t order[256][8] = {};
        alignas(32) int32_t places[8][8] = {};
    };

    static const LaneOrders &laneOrders()
    {
        static const LaneOrders orders;
        return orders;
    }
};
#endif

// One component's AC scan: each block's coefficients as runs of zeros before each coefficient
// (sixteen at a time as ZRL), and the blocks that end in zeros counted into runs sent as one
// symbol each (an end-of-band run), before the next block with a coefficient and at the end.
class AcScan
{
public:
    explicit AcScan(size_t expected) : tokens(expected), m_scanOrder(scanOrder()), m_values(acValueTokens())
    {
#if defined(__x86_64__)
        m_sixteenLanes = SixteenLanes::available() && wideVectorsAllowed();
        m_eightLanes = EightLanes::available() && wideVectorsAllowed();
#endif
    }

    // A block in natural order. Out of line: inlined into the coder its loop runs short of registers.
    __attribute__((noinline)) bool block(const int16_t *coefficients)
    {
#if defined(__x86_64__)
        if (m_sixteenLanes) {
            alignas(64) uint32_t made[80];
            uint64_t set = 0;
            const int count = SixteenLanes::tokens(coefficients, made, set);
            if (count >= 0) {
                sendTokens(made, count, set);
                return true;
            }
        }
#endif
        const uint64_t natural = naturalMask(coefficients) & ~uint64_t(1);
        if (!natural) {
            endsInZeros();
            return true;
        }
        return sendSet<false>(coefficients, m_scanOrder(natural));
    }

    // A block whose coefficients are in scan order.
    __attribute__((noinline)) bool blockInScanOrder(const int16_t *coefficients)
    {
#if defined(__x86_64__)
        if (m_eightLanes) {
            bool beyond = false;
            const uint64_t set = EightLanes::set(coefficients, beyond);
            if (!set) {
                endsInZeros();
                return true;
            }
            if (!beyond && !EightLanes::needsZrl(set)) {
                sendRun();
                tokens.makeRoom(80); // 63 tokens and the 8 stored past them
                uint32_t *const out = tokens.end();
                const int count = EightLanes::tokens(coefficients, set, out);
                tokens.setEnd(out + count);
                countTokens(out, count);
                if (!(set >> 63))
                    endsInZeros();
                return true;
            }
            return sendSet<true>(coefficients, set);
        }
#endif
        const uint64_t set = naturalMask(coefficients) & ~uint64_t(1);
        if (!set) {
            endsInZeros();
            return true;
        }
        return sendSet<true>(coefficients, set);
    }

    // The coefficients of a block that has some set (set: their scan-order mask), one at a time.
    template <bool InScanOrder>
    bool sendSet(const int16_t *coefficients, uint64_t set)
    {
        // The block ends in zeros unless its last coefficient is set.
        const bool zerosAtEnd = !(set >> 63);
        sendRun();
        tokens.makeRoom(80); // 63 coefficients and the ZRLs before them at most
        uint32_t *out = tokens.end();
        // Symbols in a row are often the same: counted in two tables by turns, each count waits
        // for the one before it in its own table only.
        uint32_t *const counts = tokens.countsOf(0).data();
        uint32_t *const otherCounts = m_otherCounts.data();
        const AcValueTokens &values = m_values;
        unsigned next = 1; // the place after the coefficient sent last
        // The next coefficient set, counted in table; false for a value beyond the table's.
        const auto send = [&](uint32_t *table) {
            const unsigned k = unsigned(__builtin_ctzll(set));
            set &= set - 1;
            unsigned run = k - next;
            next = k + 1;
            if (__builtin_expect(run >= 16, 0)) {
                for (; run >= 16; run -= 16) {
                    *out++ = Tokens::token(0, 0xF0, 0, 0);
                    ++table[0xF0];
                }
            }
            const unsigned place = AcValueTokens::place(coefficients[InScanOrder ? k : ZigZag[k]]);
            if (!AcValueTokens::holds(place))
                return false;
            const uint32_t token = values.at(place, run);
            *out++ = token;
            ++table[token & 0xFF];
            return true;
        };
        bool sent = true;
        while (set && sent) {
            sent = send(counts);
            if (set && sent)
                sent = send(otherCounts);
        }
        tokens.setEnd(out);
        if (!sent)
            return false;
        if (zerosAtEnd)
            endsInZeros();
        return true;
    }

    // The tokens of a block made elsewhere (none when it has no AC coefficient), set its
    // coefficients in scan order.
    void sendTokens(const uint32_t *made, int count, uint64_t set)
    {
        if (!count) {
            endsInZeros();
            return;
        }
        sendRun();
        tokens.makeRoom(size_t(count));
        uint32_t *out = tokens.end();
        std::memcpy(out, made, size_t(count) * sizeof(uint32_t));
        tokens.setEnd(out + count);
        countTokens(made, count);
        if (!(set >> 63))
            endsInZeros();
    }

    // Counts the symbols of tokens made elsewhere, in two tables by turns as block() does.
    void countTokens(const uint32_t *made, int count)
    {
        uint32_t *const counts = tokens.countsOf(0).data();
        uint32_t *const otherCounts = m_otherCounts.data();
        int i = 0;
        for (; i + 3 < count; i += 4) {
            ++counts[made[i] & 0xFF];
            ++otherCounts[made[i + 1] & 0xFF];
            ++counts[made[i + 2] & 0xFF];
            ++otherCounts[made[i + 3] & 0xFF];
        }
        for (; i < count; ++i)
            ++(i % 2 ? otherCounts : counts)[made[i] & 0xFF];
    }

    // Blocks that end in zeros (most known to have no AC coefficient set), count of them in a row:
    // the runs sent are those sent one block at a time.
    void blocksEndInZeros(int count)
    {
        m_run += count;
        while (m_run >= LongestEobRun) {
            const int rest = m_run - LongestEobRun;
            m_run = LongestEobRun;
            sendRun();
            m_run = rest;
        }
    }

    void finish()
    {
        sendRun();
        std::array<uint32_t, 256> &counts = tokens.countsOf(0);
        for (size_t i = 0; i < counts.size(); ++i)
            counts[i] += m_otherCounts[i];
        m_otherCounts.fill(0);
    }

    // Where the symbols of a block read from elsewhere go, after the run of blocks before it that
    // ended in zeros; endBlock then says how far they were written, each counted by the writer.
    uint32_t *startBlock()
    {
        sendRun();
        tokens.makeRoom(80);
        return tokens.end();
    }

    void endBlock(const uint32_t *end) { tokens.setEnd(end); }
    std::array<uint32_t, 256> &counts() { return tokens.countsOf(0); }

    void endsInZeros()
    {
        if (++m_run == LongestEobRun)
            sendRun();
    }

    // The run of blocks that ended in zeros so far, if any, as one symbol.
    void sendRun()
    {
        if (!m_run)
            return;
        tokens.makeRoom(1);
        tokens.addPacked(eobRunToken(m_run));
        m_run = 0;
    }

    Tokens tokens;

private:
    const ScanOrderMasks &m_scanOrder;
    const AcValueTokens &m_values;
    std::array<uint32_t, 256> m_otherCounts{}; // the other half of block()'s counts, added in at the end
    bool m_sixteenLanes = false;
    bool m_eightLanes = false;
    int m_run = 0;
};

// The blocks of a sampling unit in the order a scan of the components sends them: each
// component's, row by row of its sampling.
struct UnitBlock
{
    int component;
    int h; // the block's place in the unit, across and down
    int v;
    int hSampling;
    int vSampling;
};

struct UnitBlocks
{
    UnitBlock blocks[3 * 16];
    int count = 0;
};

UnitBlocks unitBlocksOf(const std::vector<Component> &components)
{
    UnitBlocks unit;
    for (size_t c = 0; c < components.size(); ++c) {
        const Component &component = components[c];
        for (int v = 0; v < component.vSampling; ++v) {
            for (int h = 0; h < component.hSampling; ++h)
                unit.blocks[unit.count++] = UnitBlock{int(c), h, v, component.hSampling, component.vSampling};
        }
    }
    return unit;
}

// Room for the symbols of an AC scan: printed pages send a few a block. Memory set aside but not
// written costs nothing, while growing copies what was gathered.
size_t acTokensExpected(size_t blocks)
{
    return 4 * blocks;
}

// The DC scan, a band at a time (a row of sampling units: as many rows of each component's blocks as
// its vertical sampling), several components interleaved unit by unit (each unit the component's
// sampling in blocks, across the padded picture); with one component a unit is one block. Blocks
// of a unit beyond the component's own blocks repeat the last DC sent (difference 0); decoders
// drop them.
class DcScan
{
public:
    DcScan(const std::vector<Component> &components, size_t blocks)
        : tokens(blocks), m_components(components), m_predictions(components.size(), 0)
    {
    }

    // rows[c][v]: the DC coefficients of the blocks of the band's row v of component c, one after
    // the other (null past the component's rows).
    bool band(int unitsAcross, const int16_t *(&rows)[3][4])
    {
        // The blocks of a unit in the order they are sent, worked out once for the band.
        struct Slot
        {
            const int16_t *row;
            int first; // the slot's block across in unit 0, then hSampling further each unit
            int step;
            int width; // the component's own blocks across
            int component;
        };
        const UnitBlocks unit = unitBlocksOf(m_components);
        Slot slots[3 * 16];
        const int count = unit.count;
        for (int i = 0; i < count; ++i) {
            const UnitBlock &block = unit.blocks[i];
            slots[i] = Slot{rows[block.component][size_t(block.v)], block.h, block.hSampling,
                            m_components[size_t(block.component)].widthInBlocks, block.component};
        }
        int predictions[3] = {};
        std::copy(m_predictions.begin(), m_predictions.end(), predictions);
        const int tables[3] = {m_components[0].tables, m_components.size() > 1 ? m_components[1].tables : 0,
                               m_components.size() > 2 ? m_components[2].tables : 0};
        tokens.makeRoom(size_t(unitsAcross) * size_t(count));
        if (count == 1 && slots[0].row && unitsAcross <= slots[0].width)
            return single(unitsAcross, slots[0].row, tables[0]);
        for (int ux = 0; ux < unitsAcross; ++ux) {
            for (int i = 0; i < count; ++i) {
                const Slot &slot = slots[i];
                const int bx = ux * slot.step + slot.first;
                int difference = 0;
                if (slot.row && bx < slot.width) {
                    const int value = slot.row[bx];
                    difference = value - predictions[slot.component];
                    predictions[slot.component] = value;
                }
                const int bits = category(difference);
                if (bits > DcCategories)
                    return false;
                tokens.add(tables[slot.component], bits, bits, valueBits(difference, bits));
            }
        }
        std::copy(predictions, predictions + m_predictions.size(), m_predictions.begin());
        return true;
    }

    Tokens tokens;

private:
    // A band of one component: a row of blocks, one a unit. Zero differences in a row (the blank
    // paper of most of a page) go as runs, as the reader of a source's scan sends them: the bits
    // written are the same, from far fewer symbols.
    bool single(int blocks, const int16_t *row, int table)
    {
        int prediction = m_predictions[0];
        uint32_t *out = tokens.end();
        std::array<uint32_t, 256> &counts = tokens.countsOf(table);
        uint32_t zeros = 0;
        int run = 0;
        const auto sendRun = [&] {
            if (run)
                *out++ = run == 1 ? Tokens::token(table, 0, 0, 0) : Tokens::zeroRun(table, run);
            zeros += uint32_t(run);
            run = 0;
        };
        for (int bx = 0; bx < blocks; ++bx) {
#ifdef __SSE2__
            // Sixteen blocks of the value before, as paper is, at once: the same runs are sent as
            // one by one.
            if (bx + 16 <= blocks) {
                const __m128i before = _mm_set1_epi16(int16_t(prediction));
                const __m128i same = _mm_and_si128(
                    _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + bx)), before),
                    _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + bx + 8)), before));
                if (_mm_movemask_epi8(same) == 0xFFFF) {
                    static_assert(16 % Tokens::LongestZeroRun == 0, "whole runs in sixteen blocks");
                    for (int i = 0; i < 16 / Tokens::LongestZeroRun; ++i)
                        *out++ = Tokens::zeroRun(table, Tokens::LongestZeroRun);
                    zeros += 16;
                    bx += 15;
                    continue;
                }
            }
#endif
            const int value = row[bx];
            const int difference = value - prediction;
            prediction = value;
            if (difference == 0) {
                if (++run == Tokens::LongestZeroRun)
                    sendRun();
                continue;
            }
            sendRun();
            const int bits = category(difference);
            if (bits > DcCategories) {
                tokens.setEnd(out);
                counts[0] += zeros;
                return false;
            }
            *out++ = Tokens::token(table, bits, bits, valueBits(difference, bits));
            ++counts[size_t(bits)];
        }
        sendRun();
        tokens.setEnd(out);
        counts[0] += zeros;
        m_predictions[0] = prediction;
        return true;
    }

    const std::vector<Component> &m_components;
    std::vector<int> m_predictions;
};

// The scans are gathered side by side, a band at a time, so that each block is read from memory
// once: each component's rows of the band into its AC scan, row by row as memory holds them, then
// the band's DC coefficients from the cache into the DC scan.
class ScanCoder
{
public:
    ScanCoder(const std::vector<Component> &components, const BlockRows &rows, size_t blocks)
        : dc(components, blocks), m_components(components), m_rows(rows)
    {
        for (size_t c = 0; c < components.size(); ++c)
            ac.emplace_back(acTokensExpected(blocks));
    }

    bool band(int uy, int unitsAcross)
    {
        for (size_t c = 0; c < m_components.size(); ++c) {
            const Component &component = m_components[c];
            for (int v = 0; v < component.vSampling; ++v) {
                const int by = uy * component.vSampling + v;
                if (by >= component.heightInBlocks) {
                    m_bandRows[c][size_t(v)] = nullptr;
                    continue;
                }
                StageClock asked;
                const BlockRow row = m_rows(c, by);
                asked.lap(stageTimes.coefficients);
                if (!row.coefficients)
                    return false;
                m_bandRows[c][size_t(v)] = row.dc ? row.dc : dcOf(row.coefficients, c, v, component.widthInBlocks);
                if (!acRow(ac[c], row, component.widthInBlocks))
                    return false;
            }
        }
        return dc.band(unitsAcross, m_bandRows);
    }

    DcScan dc;
    std::vector<AcScan> ac;

private:
    // The blocks of a row into the AC scan, 64 at a time: those known to have no AC coefficient
    // are counted into the run of blocks that end in zeros without being read.
    static bool acRow(AcScan &scan, const BlockRow &row, int blocks)
    {
        for (int from = 0; from < blocks; from += 64) {
            const int count = std::min(64, blocks - from);
            const uint64_t all = count == 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
            uint64_t coded = row.acFree ? ~row.acFree[from / 64] & all : all;
            const int16_t *first = row.coefficients + size_t(from) * 64;
            int next = 0; // the block after the one coded last
            while (coded) {
                const int i = __builtin_ctzll(coded);
                coded &= coded - 1;
                if (i > next)
                    scan.blocksEndInZeros(i - next);
                next = i + 1;
                // The rows are read once, block after block: fetched a few blocks ahead.
                __builtin_prefetch(first + size_t(i + 8) * 64);
                __builtin_prefetch(first + size_t(i + 8) * 64 + 32);
                const int16_t *block = first + size_t(i) * 64;
                if (!(row.inScanOrder ? scan.blockInScanOrder(block) : scan.block(block)))
                    return false;
            }
            if (count > next)
                scan.blocksEndInZeros(count - next);
        }
        return true;
    }

    // The DC coefficients of a row's blocks, one after the other, into the band's row v of c.
    const int16_t *dcOf(const int16_t *coefficients, size_t c, int v, int blocks)
    {
        std::vector<int16_t> &dc = m_dc[c][size_t(v)];
        dc.resize(size_t(blocks));
        for (int bx = 0; bx < blocks; ++bx)
            dc[size_t(bx)] = coefficients[size_t(bx) * 64];
        return dc.data();
    }

    const std::vector<Component> &m_components;
    const BlockRows &m_rows;
    const int16_t *m_bandRows[3][4] = {};
    std::vector<int16_t> m_dc[3][4];
};

// Marker segments.
void putWord(FileBytes &bytes, unsigned value)
{
    bytes.push_back(uint8_t(value >> 8));
    bytes.push_back(uint8_t(value));
}

void putMarker(FileBytes &bytes, uint8_t marker, size_t length)
{
    bytes.push_back(0xFF);
    bytes.push_back(marker);
    putWord(bytes, unsigned(length + 2));
}

void putJfif(FileBytes &bytes)
{
    static const uint8_t body[] = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    putMarker(bytes, 0xE0, sizeof body);
    bytes.append(body, sizeof body);
}

void putQuantisation(FileBytes &bytes, int index, const std::array<uint16_t, 64> &table)
{
    const bool wide = *std::max_element(table.begin(), table.end()) > 255;
    putMarker(bytes, 0xDB, 1 + 64 * (wide ? 2 : 1));
    bytes.push_back(uint8_t((wide ? 0x10 : 0) | index));
    for (int k = 0; k < 64; ++k) {
        const uint16_t value = table[ZigZag[k]];
        if (wide)
            bytes.push_back(uint8_t(value >> 8));
        bytes.push_back(uint8_t(value));
    }
}

void putHuffman(FileBytes &bytes, int classAndIndex, const HuffmanTable &table)
{
    putMarker(bytes, 0xC4, 17 + table.symbols.size());
    bytes.push_back(uint8_t(classAndIndex));
    bytes.append(table.counts.data() + 1, 16);
    bytes.append(table.symbols.data(), table.symbols.size());
}

void putFrame(FileBytes &bytes, int width, int height, const std::vector<Component> &components)
{
    putMarker(bytes, 0xC2, 6 + 3 * components.size());
    bytes.push_back(8);
    putWord(bytes, unsigned(height));
    putWord(bytes, unsigned(width));
    bytes.push_back(uint8_t(components.size()));
    for (size_t c = 0; c < components.size(); ++c) {
        bytes.push_back(uint8_t(c + 1));
        bytes.push_back(uint8_t(components[c].hSampling << 4 | components[c].vSampling));
        bytes.push_back(uint8_t(components[c].tables));
    }
}

// A scan's header: the components by index, the band of coefficients from first to last.
void putScanHeader(FileBytes &bytes, const std::vector<Component> &components,
                   const std::vector<size_t> &indices, int first, int last)
{
    putMarker(bytes, 0xDA, 4 + 2 * indices.size());
    bytes.push_back(uint8_t(indices.size()));
    for (const size_t c : indices) {
        bytes.push_back(uint8_t(c + 1));
        const int tables = components[c].tables;
        bytes.push_back(uint8_t(tables << 4 | tables));
    }
    bytes.push_back(uint8_t(first));
    bytes.push_back(uint8_t(last));
    bytes.push_back(0);
}

int blocksFor(int samples, int sampling, int largest)
{
    const int componentSamples = (samples * sampling + largest - 1) / largest;
    return (componentSamples + 7) / 8;
}

// True when the components are one grey or three YCbCr whose blocks and rows match the size.
bool fits(int width, int height, const std::vector<Component> &components)
{
    if ((components.size() != 1 && components.size() != 3) || width < 1 || height < 1 || width > 65535
        || height > 65535)
        return false;
    int largestH = 1;
    int largestV = 1;
    for (const Component &c : components) {
        if (c.hSampling < 1 || c.hSampling > 4 || c.vSampling < 1 || c.vSampling > 4 || c.tables < 0 || c.tables > 1)
            return false;
        largestH = std::max(largestH, c.hSampling);
        largestV = std::max(largestV, c.vSampling);
    }
    if (components.size() == 1 && (largestH != 1 || largestV != 1))
        return false;
    for (const Component &c : components) {
        if (c.widthInBlocks != blocksFor(width, c.hSampling, largestH)
            || c.heightInBlocks != blocksFor(height, c.vSampling, largestV))
            return false;
        if (std::any_of(c.quantisation.begin(), c.quantisation.end(), [](uint16_t q) { return q == 0; }))
            return false;
    }
    return true;
}

// How the page's blocks are laid out: units across and down (of the largest sampling; with one
// component a unit is one block) and the blocks of all components.
struct Layout
{
    int unitsAcross = 0;
    int unitsDown = 0;
    size_t blocks = 0;
};

// The layout of components that fit the size, or nothing (blocks 0) for components that do not, or
// whose tables are not Y's luma and Cb's and Cr's shared chroma ones.
Layout layoutOf(int width, int height, const std::vector<Component> &components)
{
    if (!fits(width, height, components))
        return Layout();
    const bool colour = components.size() == 3;
    // Cb and Cr share their quantisation.
    if (components[0].tables != 0 || (colour && (components[1].tables != 1 || components[2].tables != 1
                                                 || components[1].quantisation != components[2].quantisation)))
        return Layout();
    int largestH = 1;
    int largestV = 1;
    Layout layout;
    for (const Component &c : components) {
        largestH = std::max(largestH, c.hSampling);
        largestV = std::max(largestV, c.vSampling);
        layout.blocks += size_t(c.widthInBlocks) * size_t(c.heightInBlocks);
    }
    const bool single = components.size() == 1;
    layout.unitsAcross = single ? components[0].widthInBlocks : (width + 8 * largestH - 1) / (8 * largestH);
    layout.unitsDown = single ? components[0].heightInBlocks : (height + 8 * largestV - 1) / (8 * largestV);
    return layout;
}

// The whole file from the symbols gathered: the DC scan's, then each component's AC scan's (ac
// holds them in component order, perhaps more than are written). Room is made for expectedBytes
// at first, when known, else for what printed pages take: about two bytes a block.
QByteArray assemble(int width, int height, const std::vector<Component> &components, size_t blocks,
                    const Tokens &dc, std::vector<AcScan> &ac, size_t expectedBytes = 0)
{
    const bool colour = components.size() == 3;
    StageClock clock;
    FileBytes bytes(expectedBytes ? expectedBytes : blocks * 2 + 4096);
    bytes.push_back(0xFF);
    bytes.push_back(0xD8);
    putJfif(bytes);
    putQuantisation(bytes, 0, components[0].quantisation);
    if (colour)
        putQuantisation(bytes, 1, components[1].quantisation);
    putFrame(bytes, width, height, components);
    // Every scan gets the tables made for what it sends, defined just before it.
    Codes codes[2];
    HuffmanTable tables[2];
    clock.lap(stageTimes.bits);
    for (int i = 0; i < (colour ? 2 : 1); ++i) {
        tables[i] = optimalTable(dc.counts(i));
        codes[i] = codesOf(tables[i]);
    }
    clock.lap(stageTimes.tables);
    for (int i = 0; i < (colour ? 2 : 1); ++i)
        putHuffman(bytes, 0x00 | i, tables[i]);
    std::vector<size_t> all;
    for (size_t c = 0; c < components.size(); ++c)
        all.push_back(c);
    putScanHeader(bytes, components, all, 0, 0);
    BitSink sink(bytes);
    dc.sendDcTo(sink, codes);
    sink.finish();
    for (size_t c = 0; c < components.size(); ++c) {
        AcScan &scan = ac[c];
        scan.finish();
        clock.lap(stageTimes.bits);
        const HuffmanTable table = optimalTable(scan.tokens.counts(0));
        codes[0] = codesOf(table);
        clock.lap(stageTimes.tables);
        putHuffman(bytes, 0x10 | components[c].tables, table);
        putScanHeader(bytes, components, {c}, 1, 63);
        BitSink acSink(bytes);
        scan.tokens.sendTo(acSink, codes);
        acSink.finish();
    }
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    QByteArray file = bytes.take();
    clock.lap(stageTimes.bits);
    stageTimes.fileBytes += size_t(file.size());
    ++stageTimes.pages;
    return file;
}

// A string of bits at the top of the reader's buffer: the bits, and a mask of as many. One that
// is never found has a mask of none and a bit set.
struct BitPattern
{
    uint64_t bits = 1;
    uint64_t mask = 0;
    int length = 0;
};

// A value read with its category: values below half the category's range are negative, their
// bits the one's complement.
inline int extended(uint32_t raw, int bits)
{
    return bits && raw < (1u << (bits - 1)) ? int(raw) - int((1u << bits) - 1) : int(raw);
}

// A Huffman table of the scan read, for decoding: codes up to FastBits long are looked up at once,
// longer ones found by the largest code of each length.
struct DecodingTable
{
    static constexpr int FastBits = 10;
    uint16_t fast[1 << FastBits] = {}; // length << 8 | symbol; 0 where the code is longer
    // For the AC symbols a block can hold (a coefficient of up to AcCategories bits, a ZRL, the
    // end of the block): how many bits code and value take together, and the symbol's token with
    // a mask of its value's bits where the token holds them. Length 0 where the code is longer,
    // or the symbol is one no block holds (read the long way, which refuses it). Apart and small,
    // five bytes an entry, so that the tables of a colour page's components stay in the nearest
    // cache beside the symbols being written.
    uint8_t acLength[1 << FastBits] = {};
    uint32_t acToken[1 << FastBits] = {};
    // For DC symbols, the difference a code and its value bits give where both fit in the bits
    // looked at, and the bits they take; length 0 where they do not, or the symbol is beyond what
    // 8-bit samples give (read the long way, which refuses it).
    struct DcEntry
    {
        int16_t difference;
        uint8_t length;
    };
    DcEntry dc[1 << FastBits] = {};
    int32_t largest[17] = {};          // the largest code of each length, -1 where there is none
    int32_t offset[17] = {};           // a code of length l is symbol offset[l] + code
    uint8_t symbols[256] = {};
    // The code of symbol 0 (a DC difference of zero, an AC block's end) and its length, 0 where
    // the table has none.
    uint32_t zeroCode = 0;
    int zeroLength = 0;

    // False for a table libjpeg refuses: more than 256 codes, codes that do not fit their lengths
    // (or a length used up to the code of all ones), DC symbols beyond 15.
    bool set(const HuffmanDefinition &table, bool isDc)
    {
        int total = 0;
        for (int l = 1; l <= 16; ++l)
            total += table.counts[size_t(l)];
        if (total > 256)
            return false;
        uint32_t code = 0;
        int k = 0;
        for (int l = 1; l <= 16; ++l) {
            offset[l] = k - int32_t(code);
            for (int i = 0; i < table.counts[size_t(l)]; ++i, ++k, ++code) {
                const uint8_t symbol = table.symbols[size_t(k)];
                if (isDc && symbol > 15)
                    return false;
                symbols[k] = symbol;
                if (symbol == 0 && !zeroLength) {
                    zeroCode = code;
                    zeroLength = l;
                }
                if (l <= FastBits) {
                    const uint32_t first = code << (FastBits - l);
                    for (uint32_t j = 0; j < (1u << (FastBits - l)); ++j) {
                        fast[first + j] = uint16_t(l << 8 | symbol);
                        const int size = symbol & 15;
                        const bool inBlock = size ? size <= AcCategories : symbol == 0 || symbol == 0xF0;
                        if (!isDc && inBlock) {
                            acLength[first + j] = uint8_t(l + size);
                            acToken[first + j] = Tokens::token(0, symbol, size, (1u << size) - 1);
                        }
                        if (isDc && symbol <= DcCategories && l + size <= FastBits) {
                            const uint32_t value = (j >> (FastBits - l - size)) & ((1u << size) - 1);
                            dc[first + j] = DcEntry{int16_t(extended(value, size)), uint8_t(l + size)};
                        }
                    }
                }
            }
            largest[l] = table.counts[size_t(l)] ? int32_t(code) - 1 : -1;
            if (code >= (1u << l))
                return false;
            code <<= 1;
        }
        return true;
    }
};

// A scan's entropy-coded bytes with the zero byte stuffed after each 0xFF dropped, up to the first
// marker or the end of the data, then zeros: reading them needs no test for either, byte by byte.
// They are copied into memory the coders keep for their next pages.
class ScanBytes
{
public:
    static constexpr size_t Zeros = 16;

    ScanBytes(const uint8_t *data, size_t size) : m_bytes(size + Zeros)
    {
        m_begin = m_bytes.data();
        uint8_t *out = m_bytes.data();
        const uint8_t *at = data;
        const uint8_t *end = data + size;
        // 0xFF is rare in coded data: the stretches between are copied whole.
        while (at < end) {
            const auto *mark = static_cast<const uint8_t *>(std::memchr(at, 0xFF, size_t(end - at)));
            const uint8_t *stop = mark ? mark : end;
            std::memcpy(out, at, size_t(stop - at));
            out += stop - at;
            at = stop;
            if (!mark || end - mark < 2 || mark[1] != 0)
                break;
            *out++ = 0xFF;
            at += 2;
        }
        std::memset(out, 0, Zeros);
        m_end = out;
        m_stop = at;
        m_stopEnd = end;
    }

    const uint8_t *begin() const { return m_begin; }
    // Past the last byte a reader may start a word from: it stays there, in the zeros.
    const uint8_t *limit() const { return m_end + 8; }
    size_t bits() const { return 8 * size_t(m_end - m_begin); }
    // True when the end-of-image marker is where the bytes stopped.
    bool endsAtImageEnd() const { return m_stopEnd - m_stop >= 2 && m_stop[0] == 0xFF && m_stop[1] == 0xD9; }

private:
    PageBytes m_bytes; // goes back to the keep
    const uint8_t *m_begin;
    const uint8_t *m_end;
    const uint8_t *m_stop; // in the scan's data: the marker, or its end
    const uint8_t *m_stopEnd;
};

// The bits of a scan's bytes, most significant first, from a buffer topped up before each symbol
// without a branch: a word is read wherever the next byte not wholly in the buffer is, and the
// bytes it fills in skipped. Past the bytes it goes on with zeros, so that a scan that needed them
// (cut short) shows at the end.
class ScanBits
{
public:
    explicit ScanBits(const ScanBytes &bytes) : m_at(bytes.begin()), m_limit(bytes.limit()) {}

    // At least 56 bits in the buffer: a DC code of 16 and the 11 bits of its value, then an AC code
    // of 16 and its 10. Bits of a byte partly in it stay below those counted, and are put in
    // again, the same, as the byte is read whole.
    void refill()
    {
        uint64_t word;
        std::memcpy(&word, m_at, 8);
        m_buffer |= __builtin_bswap64(word) >> m_count;
        m_at = std::min(m_at + ((unsigned(m_count) ^ 63u) >> 3), m_limit); // 63 - m_count, unsigned
        m_count |= 56;
    }

    uint32_t peek(int bits) const { return uint32_t(m_buffer >> (64 - bits)); }

    // True when the bits in the buffer begin with the pattern (which has as many bits or fewer).
    bool startsWith(const BitPattern &pattern) const { return (m_buffer & pattern.mask) == pattern.bits; }

    // How many of the first bits are those of bits (a pattern of 63 at most).
    int matching(uint64_t bits) const { return __builtin_clzll((m_buffer ^ bits) | 1); }

    void skip(int bits)
    {
        m_buffer <<= bits;
        m_count -= bits;
    }

    uint32_t take(int bits)
    {
        if (!bits)
            return 0;
        const uint32_t value = peek(bits);
        skip(bits);
        return value;
    }

    // A symbol of the table, -1 for a code it does not have.
    int decode(const DecodingTable &table)
    {
        const int entry = table.fast[peek(DecodingTable::FastBits)];
        if (entry) {
            skip(entry >> 8);
            return entry & 0xFF;
        }
        for (int l = DecodingTable::FastBits + 1; l <= 16; ++l) {
            const int32_t code = int32_t(peek(l));
            if (code <= table.largest[l]) {
                skip(l);
                return table.symbols[table.offset[l] + code];
            }
        }
        return -1;
    }

    // An AC symbol of the table with its value bits, as a token, the buffer topped up on the way
    // (FastBits in it are enough to start with); false for a code the table does not have or a
    // symbol no block holds. The symbol is looked up before the bits put in are there, so that
    // the lookup, on which the next one waits, does not wait for them.
    __attribute__((always_inline)) bool decodeAc(const DecodingTable &table, uint32_t &token)
    {
        const unsigned at = peek(DecodingTable::FastBits);
        const int length = table.acLength[at];
        const uint32_t entry = table.acToken[at];
        refill();
        if (__builtin_expect(length != 0, 1)) {
            // The value's bits shifted to where the token holds them: past the code's and the
            // value's bits, less the 13 below them in the token (length is 26 at most).
            constexpr uint32_t Low = (1u << 13) - 1;
            token = (entry & Low) | (uint32_t(m_buffer >> (51 - length)) & entry & ~Low);
            skip(length);
            return true;
        }
        const int symbol = decode(table);
        const int size = symbol & 15;
        if (symbol < 0 || size > AcCategories || (size == 0 && symbol != 0 && symbol != 0xF0))
            return false;
        token = Tokens::token(0, symbol, size, take(size));
        return true;
    }

    // True once bits past the scan's bytes were taken.
    bool overrun(const ScanBytes &bytes) const { return taken(bytes) > bytes.bits(); }

    // True after the last block when the scan's bits were all there and end in the byte read, and
    // the end-of-image marker follows at once.
    bool endsWithImage(const ScanBytes &bytes) const
    {
        return taken(bytes) <= bytes.bits() && bytes.bits() - taken(bytes) < 8 && bytes.endsAtImageEnd();
    }

private:
    // Once the reader stays at its limit, more than all the bytes count as taken.
    size_t taken(const ScanBytes &bytes) const { return 8 * size_t(m_at - bytes.begin()) - size_t(m_count); }

    const uint8_t *m_at;
    const uint8_t *m_limit;
    uint64_t m_buffer = 0;
    int m_count = 0;
};

// A row of a band below its first, read before the rows above it are all read: its symbols are
// kept apart (counted into its scan's counts as they come), with the blocks that end in zeros
// before its first symbol and after its last, so that the row joins its scan in one copy once the
// rows above are in, those blocks adding to the runs of the rows around it. A row is far shorter
// than the longest run, which only its scan needs to split.
class KeptRow
{
public:
    explicit KeptRow(std::array<uint32_t, 256> &counts) : m_counts(&counts) {}

    uint32_t *startBlock()
    {
        if (!m_started) {
            m_leading = m_run;
            m_started = true;
        } else if (m_run) {
            const uint32_t token = eobRunToken(m_run);
            makeRoom(1);
            m_tokens[m_size++] = token;
            ++(*m_counts)[token & 0xFF];
        }
        m_run = 0;
        makeRoom(80);
        return m_tokens.data() + m_size;
    }

    void endBlock(const uint32_t *end) { m_size = size_t(end - m_tokens.data()); }
    std::array<uint32_t, 256> &counts() { return *m_counts; }
    void endsInZeros() { ++m_run; }
    void blocksEndInZeros(int count) { m_run += count; }

    // The row at the end of its scan, and this one empty for the next band.
    void appendTo(AcScan &scan)
    {
        if (m_started) {
            scan.blocksEndInZeros(m_leading);
            scan.sendRun();
            scan.tokens.makeRoom(m_size);
            scan.tokens.addCounted(m_tokens.data(), m_size);
        }
        scan.blocksEndInZeros(m_run);
        m_size = 0;
        m_run = 0;
        m_started = false;
    }

private:
    void makeRoom(size_t count)
    {
        if (m_size + count > m_tokens.size())
            m_tokens.resize(2 * (m_size + count));
    }

    std::array<uint32_t, 256> *m_counts;
    std::vector<uint32_t> m_tokens;
    size_t m_size = 0;
    int m_leading = 0; // blocks ending in zeros before the first symbol
    int m_run = 0;     // since the last symbol (all the row's blocks while it has none)
    bool m_started = false;
};

// Where the symbols of a block past the component's own blocks go: nowhere.
struct DroppedRow
{
    uint32_t *startBlock() { return scratch; }
    void endBlock(const uint32_t *) {}
    std::array<uint32_t, 256> &counts() { return scratchCounts; }
    void endsInZeros() {}
    void blocksEndInZeros(int) {}

    uint32_t scratch[80];
    std::array<uint32_t, 256> scratchCounts{};
};

// Reads a sequential scan block by block, gathering what the progressive scans send: each block's
// AC symbols go to its component's AC scan as read (ZRLs only before a coefficient, blocks that end
// in zeros counted into runs), in the order of the component's rows; in a band of several rows of
// a component, the rows below the first are kept apart until the band is read. The DC scan sends
// the blocks in the order they are read, so each DC difference goes straight into it; only where
// blocks past a component's own came between (which the DC scan sends as repeating the DC before
// them) is the difference worked out again. A page that may turn out grey keeps Y's DC
// coefficients, as its DC scan then sends Y's blocks row by row.
//
// Most blocks of a printed page have a DC difference of zero and no AC coefficient: the codes of
// such a block are one string of bits, which is looked for before a block is read symbol by
// symbol, and those of a whole sampling unit of them, looked for as many units at once as the bits
// read hold.
class SequentialReader
{
public:
    SequentialReader(const std::vector<Component> &components, const SequentialScan &scan, const Layout &layout,
                     bool keepLumaDc)
        : dc(layout.blocks), m_components(components), m_layout(layout), m_unit(unitBlocksOf(components)),
          m_bytes(scan.data, scan.size),
          m_lumaDcBytes(keepLumaDc ? 2 * size_t(components[0].widthInBlocks) * size_t(components[0].heightInBlocks) : 0)
    {
        // Each scan's room is its own component's blocks': sized by the page's, the room of an A4
        // colour page was twice what it sends, and four pages at once no longer fit the keep.
        for (const Component &component : components)
            ac.emplace_back(acTokensExpected(size_t(component.widthInBlocks) * size_t(component.heightInBlocks)));
        for (size_t c = 0; c < components.size(); ++c) {
            for (int v = 1; v < components[c].vSampling; ++v)
                m_kept[c][v].reset(new KeptRow(ac[c].counts()));
        }
        // Every block's slot is filled as the block is read.
        lumaDc = reinterpret_cast<int16_t *>(m_lumaDcBytes.data());
        m_tablesOk = scan.dc.size() == components.size() && scan.ac.size() == components.size();
        for (size_t c = 0; m_tablesOk && c < components.size(); ++c) {
            m_tablesOk = tableFor(scan.dc, c, true, m_dcTables, m_dc) && tableFor(scan.ac, c, false, m_acTables, m_ac);
        }
        if (m_tablesOk)
            setEmptyPatterns();
    }

    // Every block of the scan read, interleaved by units across the padded picture. The bits are
    // read by a local reader, which the compiler can keep in registers (the symbols stored on the
    // way could otherwise be a member's). Bits taken past the data show at the end, and a band at a
    // time for an early stop.
    bool read()
    {
        if (!m_tablesOk)
            return false;
        ScanBits in(m_bytes);
        for (int uy = 0; uy < m_layout.unitsDown; ++uy) {
            dc.makeRoom(size_t(m_layout.unitsAcross) * size_t(m_unit.count));
            const int inside = bandInside(uy) ? m_unitsInside : 0;
            int empty = 0; // units found empty, not yet sent
            for (int ux = 0; ux < m_layout.unitsAcross;) {
                if (ux < inside && !m_outOfStep) {
                    in.refill();
                    const int found = std::min<int>(m_emptyUnitsIn[in.matching(m_emptyUnits)], inside - ux);
                    if (found) {
                        in.skip(found * m_emptyUnitBits);
                        empty += found;
                        ux += found;
                        continue;
                    }
                }
                if (empty) {
                    emptyUnits(ux - empty, uy, empty);
                    empty = 0;
                }
                if (!unit(in, ux, uy))
                    return false;
                ++ux;
            }
            if (empty)
                emptyUnits(m_layout.unitsAcross - empty, uy, empty);
            appendKeptRows();
            if (in.overrun(m_bytes))
                return false;
        }
        return in.endsWithImage(m_bytes);
    }

    // True when no block of Cb or Cr had a coefficient set.
    bool chromaEmpty() const
    {
        if (m_chromaDcSet)
            return false;
        for (size_t c = 1; c < m_components.size(); ++c) {
            // Every symbol of a coefficient has its size in its low bits; runs of zeros alone have none.
            const std::array<uint32_t, 256> &counts = ac[c].tokens.counts(0);
            for (int symbol = 0; symbol < 256; ++symbol) {
                if ((symbol & 15) && counts[size_t(symbol)])
                    return false;
            }
        }
        return true;
    }

    // True when the DC scan of the components as read can be sent: no difference from blocks
    // past a component's own beyond what 8-bit samples give.
    bool dcFits() const { return !m_dcTooWide; }

    Tokens dc;
    std::vector<AcScan> ac;
    int16_t *lumaDc = nullptr; // Y's DC coefficients, row by row, where kept

private:
    // The strings of bits of an empty block of each component and of a unit of them, as many units
    // repeated as the buffer holds.
    void setEmptyPatterns()
    {
        for (size_t c = 0; c < m_components.size(); ++c) {
            const DecodingTable &dcTable = *m_dc[c];
            const DecodingTable &acTable = *m_ac[c];
            if (!dcTable.zeroLength || !acTable.zeroLength)
                return;
            BitPattern &pattern = m_emptyBlock[c];
            pattern.length = dcTable.zeroLength + acTable.zeroLength;
            pattern.mask = ~uint64_t(0) << (64 - pattern.length);
            pattern.bits = (uint64_t(dcTable.zeroCode) << acTable.zeroLength | acTable.zeroCode) << (64 - pattern.length);
        }
        uint64_t unitBits = 0;
        int length = 0;
        for (int i = 0; i < m_unit.count; ++i) {
            const BitPattern &block = m_emptyBlock[m_unit.blocks[i].component];
            length += block.length;
            if (length > 56)
                return;
            unitBits |= block.bits >> (length - block.length);
        }
        const int units = 56 / length;
        for (int i = 0; i < units; ++i)
            m_emptyUnits |= unitBits >> (i * length);
        m_emptyUnitBits = length;
        for (int bits = 0; bits < 64; ++bits)
            m_emptyUnitsIn[bits] = uint8_t(std::min(bits / length, units));
        m_unitsInside = std::numeric_limits<int>::max();
        for (const Component &component : m_components)
            m_unitsInside = std::min(m_unitsInside, component.widthInBlocks / component.hSampling);
        // The zero differences of a unit's blocks, those of one table in a row as runs.
        for (int i = 0; i < m_unit.count;) {
            const int table = m_components[size_t(m_unit.blocks[i].component)].tables;
            int count = 1;
            while (i + count < m_unit.count && count < Tokens::LongestZeroRun
                   && m_components[size_t(m_unit.blocks[i + count].component)].tables == table)
                ++count;
            m_emptyUnitDc[m_emptyUnitDcCount++] = count == 1 ? Tokens::token(table, 0, 0, 0) : Tokens::zeroRun(table, count);
            i += count;
        }
    }

    // Component c's decoding table of the definitions: the one of a component before it with the
    // same definition (Cb and Cr share theirs in most files), so that fewer tables take room in the
    // cache, else its own made from it; false for a definition that is refused.
    static bool tableFor(const std::vector<HuffmanDefinition> &definitions, size_t c, bool isDc,
                         DecodingTable (&tables)[3], const DecodingTable *(&of)[3])
    {
        const HuffmanDefinition &definition = definitions[c];
        for (size_t before = 0; before < c; ++before) {
            if (sameDefinition(definitions[before], definition)) {
                of[c] = of[before];
                return true;
            }
        }
        of[c] = &tables[c];
        return tables[c].set(definition, isDc);
    }

    static bool sameDefinition(const HuffmanDefinition &a, const HuffmanDefinition &b)
    {
        if (a.counts != b.counts)
            return false;
        int total = 0;
        for (int l = 1; l <= 16; ++l)
            total += a.counts[size_t(l)];
        return total <= 256 && std::equal(a.symbols.begin(), a.symbols.begin() + total, b.symbols.begin());
    }

    // True when every block of the band's units belongs to its component.
    bool bandInside(int uy) const
    {
        for (const Component &component : m_components) {
            if ((uy + 1) * component.vSampling > component.heightInBlocks)
                return false;
        }
        return true;
    }

    // Units found empty, from unit ux0 on: each block's DC difference zero, and its AC scan's run
    // of blocks ending in zeros longer.
    void emptyUnits(int ux0, int uy, int units)
    {
        uint32_t *out = dc.end();
        if (m_unit.count == 1) {
            // Units of one block: the run goes on from unit to unit.
            const int table = m_components[0].tables;
            int left = units;
            for (; left >= Tokens::LongestZeroRun; left -= Tokens::LongestZeroRun)
                *out++ = Tokens::zeroRun(table, Tokens::LongestZeroRun);
            if (left)
                *out++ = left == 1 ? Tokens::token(table, 0, 0, 0) : Tokens::zeroRun(table, left);
        } else {
            for (int u = 0; u < units; ++u) {
                for (int i = 0; i < m_emptyUnitDcCount; ++i)
                    *out++ = m_emptyUnitDc[i];
            }
        }
        dc.setEnd(out);
        for (size_t c = 0; c < m_components.size(); ++c) {
            const Component &component = m_components[c];
            dc.countsOf(component.tables)[0] += uint32_t(units * component.hSampling * component.vSampling);
            ac[c].blocksEndInZeros(units * component.hSampling);
            for (int v = 1; v < component.vSampling; ++v)
                m_kept[c][v]->blocksEndInZeros(units * component.hSampling);
        }
        if (lumaDc) {
            const Component &luma = m_components[0];
            for (int v = 0; v < luma.vSampling; ++v) {
                int16_t *row = lumaDc + size_t(uy * luma.vSampling + v) * size_t(luma.widthInBlocks);
                std::fill_n(row + ux0 * luma.hSampling, units * luma.hSampling, int16_t(m_predictions[0]));
            }
        }
    }

    // The blocks of one unit, each read in full unless it is found empty.
    __attribute__((always_inline)) bool unit(ScanBits &in, int ux, int uy)
    {
        for (int i = 0; i < m_unit.count; ++i) {
            const UnitBlock &block = m_unit.blocks[i];
            const size_t c = size_t(block.component);
            const Component &component = m_components[c];
            const int bx = ux * block.hSampling + block.h;
            const int by = uy * block.vSampling + block.v;
            bool read;
            if (bx >= component.widthInBlocks || by >= component.heightInBlocks) {
                read = dropped(in, c);
            } else {
                int16_t *lumaSlot = c == 0 && lumaDc
                                        ? &lumaDc[size_t(by) * size_t(component.widthInBlocks) + size_t(bx)]
                                        : nullptr;
                if (block.v == 0)
                    read = ownBlock(in, c, ac[c], lumaSlot);
                else
                    read = ownBlock(in, c, *m_kept[c][block.v], lumaSlot);
            }
            if (!read)
                return false;
        }
        return true;
    }

    // A block of the component's own: its DC difference sent as the DC scan sends it, its AC
    // symbols to the row.
    template <typename Row>
    __attribute__((always_inline)) bool ownBlock(ScanBits &in, size_t c, Row &row, int16_t *lumaSlot)
    {
        in.refill();
        const int table = m_components[c].tables;
        if (!(m_outOfStep >> c & 1) && in.startsWith(m_emptyBlock[c])) {
            in.skip(m_emptyBlock[c].length);
            dc.add(table, 0, 0, 0);
            if (lumaSlot)
                *lumaSlot = int16_t(m_predictions[c]);
            row.endsInZeros();
            return true;
        }
        int value = 0;
        if (!readDc(in, c, value))
            return false;
        const int difference = value - m_sent[c];
        m_sent[c] = value;
        m_outOfStep &= ~(1u << c);
        const int bits = category(difference);
        if (bits > DcCategories) {
            m_dcTooWide = true;
            dc.add(table, 0, 0, 0);
        } else {
            dc.add(table, bits, bits, valueBits(difference, bits));
        }
        if (c > 0 && value)
            m_chromaDcSet = true;
        if (lumaSlot)
            *lumaSlot = int16_t(value);
        return acOf(in, *m_ac[c], row);
    }

    // A block past the component's own: read, sent to the DC scan as repeating the DC before it.
    bool dropped(ScanBits &in, size_t c)
    {
        in.refill();
        int value = 0;
        if (!readDc(in, c, value))
            return false;
        if (value != m_sent[c])
            m_outOfStep |= 1u << c;
        else
            m_outOfStep &= ~(1u << c);
        dc.add(m_components[c].tables, 0, 0, 0);
        return acOf(in, *m_ac[c], m_dropped);
    }

    // The block's DC coefficient, from its difference to the component's last.
    __attribute__((always_inline)) bool readDc(ScanBits &in, size_t c, int &value)
    {
        const DecodingTable &table = *m_dc[c];
        const DecodingTable::DcEntry &entry = table.dc[in.peek(DecodingTable::FastBits)];
        int difference = 0;
        if (entry.length) {
            in.skip(entry.length);
            difference = entry.difference;
        } else {
            const int bits = in.decode(table);
            if (bits < 0 || bits > DcCategories)
                return false;
            difference = extended(in.take(bits), bits);
        }
        value = m_predictions[c] + difference;
        if (value < -32768 || value > 32767)
            return false;
        m_predictions[c] = value;
        return true;
    }

    // The block's AC coefficients as the progressive scan sends them. Most blocks that have any
    // have many: the loop has a function of its own, its reader a local copy, so that what it
    // works with stays in registers. Before the block's first coefficient, where its run of blocks
    // ending in zeros is not yet sent, ZRLs are counted; after it, each goes out at once and is
    // taken back if no coefficient follows.
    template <typename Row>
    static __attribute__((noinline)) bool acOf(ScanBits &bits, const DecodingTable &table, Row &row)
    {
        constexpr uint32_t Zrl = Tokens::token(0, 0xF0, 0, 0);
        ScanBits in = bits;
        int k = 1;
        int zeroRuns = 0;
        uint32_t token = 0;
        for (;;) {
            if (!in.decodeAc(table, token))
                return false;
            if (token & 15) // a coefficient, after a run of zeros
                break;
            if (token != Zrl) { // the end of a block without any
                row.endsInZeros();
                bits = in;
                return true;
            }
            ++zeroRuns;
            k += 16;
            if (k >= 64) { // ZRLs alone to the end
                row.endsInZeros();
                bits = in;
                return true;
            }
        }
        std::array<uint32_t, 256> &counts = row.counts();
        uint32_t *out = row.startBlock();
        for (; zeroRuns > 0; --zeroRuns) {
            *out++ = Zrl;
            ++counts[0xF0];
        }
        bool zerosAtEnd = true;
        for (;;) {
            if (token & 15) {
                // The coefficient's place, one past it.
                k += int(token >> 4 & 15) + 1;
                *out++ = token;
                ++counts[token & 0xFF];
                if (k >= 64) {
                    if (k > 64)
                        return false;
                    zerosAtEnd = false;
                    break;
                }
            } else if (token == Zrl) {
                *out++ = Zrl;
                ++counts[0xF0];
                k += 16;
                if (k >= 64)
                    break;
            } else {
                break; // the end of the block
            }
            if (!in.decodeAc(table, token))
                return false;
        }
        for (; out[-1] == Zrl; --out)
            --counts[0xF0];
        row.endBlock(out);
        if (zerosAtEnd)
            row.endsInZeros();
        bits = in;
        return true;
    }

    // The rows below the first of the band, sent in order once the band is read.
    void appendKeptRows()
    {
        for (size_t c = 0; c < m_components.size(); ++c) {
            for (int v = 1; v < m_components[c].vSampling; ++v)
                m_kept[c][v]->appendTo(ac[c]);
        }
    }

    const std::vector<Component> &m_components;
    const Layout m_layout;
    const UnitBlocks m_unit;
    ScanBytes m_bytes;
    PageBytes m_lumaDcBytes;
    int m_predictions[3] = {}; // the last DC coefficient read of each component
    int m_sent[3] = {};        // the last one the DC scan sent
    unsigned m_outOfStep = 0;  // a bit for each component whose two differ
    bool m_dcTooWide = false;
    bool m_chromaDcSet = false;
    std::unique_ptr<KeptRow> m_kept[3][4];
    DroppedRow m_dropped;
    DecodingTable m_dcTables[3];
    DecodingTable m_acTables[3];
    const DecodingTable *m_dc[3] = {}; // each component's, perhaps one before it's
    const DecodingTable *m_ac[3] = {};
    bool m_tablesOk = false;
    BitPattern m_emptyBlock[3];
    uint64_t m_emptyUnits = 0;     // the bits of as many empty units as the buffer holds
    int m_emptyUnitBits = 0;       // of one unit; 0 where they do not fit the buffer
    uint8_t m_emptyUnitsIn[64] = {}; // how many units so many matching bits make
    int m_unitsInside = 0;         // units across whose blocks are all the components' own
    uint32_t m_emptyUnitDc[3 * 16] = {}; // the DC symbols of an empty unit
    int m_emptyUnitDcCount = 0;
};

// The DC scan of the planes of DC coefficients, one value a block, laid out as layout says.
bool dcScanOf(const std::vector<Component> &components, const Layout &layout,
              const int16_t *const *planes, DcScan &scan)
{
    const bool single = components.size() == 1;
    for (int uy = 0; uy < layout.unitsDown; ++uy) {
        const int16_t *rows[3][4] = {};
        for (size_t c = 0; c < components.size(); ++c) {
            const Component &component = components[c];
            const int v = single ? 1 : component.vSampling;
            for (int i = 0; i < v; ++i) {
                const int by = uy * v + i;
                if (by < component.heightInBlocks)
                    rows[c][size_t(i)] = planes[c] + size_t(by) * size_t(component.widthInBlocks);
            }
        }
        if (!scan.band(layout.unitsAcross, rows))
            return false;
    }
    return true;
}

} // namespace

namespace {
std::atomic<bool> wideVectors{true};
} // namespace

void releaseKeptMemory()
{
    Keep::process().releaseAll();
}

size_t keptMemory()
{
    return Keep::process().keptBytes();
}

size_t keptMemoryBudget()
{
    return Keep::Budget;
}

void allowWideVectors(bool allowed)
{
    wideVectors = allowed;
}

bool wideVectorsAllowed()
{
    return wideVectors;
}

StageTimes takeStageTimes()
{
    StageTimes taken = stageTimes;
    stageTimes = StageTimes();
    return taken;
}

QByteArray write(int width, int height, const std::vector<Component> &components, const Rows &rows)
{
    if (!rows)
        return QByteArray();
    return write(width, height, components, BlockRows([&rows](size_t c, int row) { return BlockRow{rows(c, row)}; }));
}

QByteArray write(int width, int height, const std::vector<Component> &components, const BlockRows &rows)
{
    const Layout layout = layoutOf(width, height, components);
    if (!layout.blocks || !rows)
        return QByteArray();
    StageClock clock;
    const double asked = stageTimes.coefficients;
    ScanCoder coder(components, rows, layout.blocks);
    for (int uy = 0; uy < layout.unitsDown; ++uy) {
        if (!coder.band(uy, layout.unitsAcross))
            return QByteArray();
    }
    // The rows asked for were timed on their own.
    clock.lap(stageTimes.symbols);
    stageTimes.symbols -= stageTimes.coefficients - asked;
    stageTimes.coefficientBytes += layout.blocks * 128;
    return assemble(width, height, components, layout.blocks, coder.dc.tokens, coder.ac);
}

QByteArray rewrite(int width, int height, const std::vector<Component> &components, const SequentialScan &scan,
                   bool neutralAsGrey)
{
    const Layout layout = layoutOf(width, height, components);
    if (!layout.blocks || !scan.data)
        return QByteArray();
    const bool mayBeGrey = neutralAsGrey && components.size() == 3;
    StageClock clock;
    SequentialReader reader(components, scan, layout, mayBeGrey);
    const bool read = reader.read();
    clock.lap(stageTimes.sourceScan);
    stageTimes.sourceScanBytes += scan.size;
    if (!read)
        return QByteArray();
    // The same coefficients with tables made for them take about three quarters of the source's
    // bytes: room made for more, so that the file is not copied to grow on the way.
    const size_t expected = scan.size - scan.size / 8 + 4096;
    if (mayBeGrey && reader.chromaEmpty()) {
        std::vector<Component> grey(1, components[0]);
        grey[0].hSampling = 1;
        grey[0].vSampling = 1;
        const Layout greyLayout = layoutOf(width, height, grey);
        DcScan dc(grey, greyLayout.blocks);
        const int16_t *const planes[1] = {reader.lumaDc};
        const bool sent = greyLayout.blocks && dcScanOf(grey, greyLayout, planes, dc);
        clock.lap(stageTimes.symbols);
        if (!sent)
            return QByteArray();
        return assemble(width, height, grey, greyLayout.blocks, dc.tokens, reader.ac, expected);
    }
    if (!reader.dcFits())
        return QByteArray();
    return assemble(width, height, components, layout.blocks, reader.dc, reader.ac, expected);
}

} // namespace ProgressiveJpeg
