#include "jpeghuffman.h"

#include <algorithm>

namespace JpegHuffman {

namespace {

// Merges the two least frequent symbols (the later one first among equals) until one is left,
// each merge making the codes of both one bit longer: others chains the symbols merged into one.
// Only the symbols still counted are looked through, in their order: a scan sends a few dozen of
// the 257.
void mergeLeast(uint64_t *frequency, int *codeSize, int *others)
{
    constexpr int Symbols = 257;
    int counted[Symbols];
    int count = 0;
    for (int i = 0; i < Symbols; ++i) {
        if (frequency[i])
            counted[count++] = i;
    }
    for (;;) {
        int least = -1;
        for (int j = 0; j < count; ++j) {
            const int i = counted[j];
            if (least < 0 || frequency[i] <= frequency[least])
                least = i;
        }
        int next = -1;
        int nextAt = 0;
        for (int j = 0; j < count; ++j) {
            const int i = counted[j];
            if (i != least && (next < 0 || frequency[i] <= frequency[next])) {
                next = i;
                nextAt = j;
            }
        }
        if (next < 0)
            return;
        frequency[least] += frequency[next];
        frequency[next] = 0;
        std::copy(counted + nextAt + 1, counted + count, counted + nextAt);
        --count;
        for (int i = least;; i = others[i]) {
            ++codeSize[i];
            if (others[i] < 0) {
                others[i] = next;
                break;
            }
        }
        for (int i = next; i >= 0; i = others[i])
            ++codeSize[i];
    }
}

// The table of the code sizes found (the reserved symbol 256 among them), no code longer than 16
// bits: longer ones are shortened in pairs, a shorter code lengthened for each.
HuffmanTable tableOfSizes(const int *codeSize)
{
    constexpr int Reserved = 256;
    int lengths[33] = {};
    for (int i = 0; i <= Reserved; ++i) {
        if (codeSize[i])
            ++lengths[codeSize[i]];
    }
    for (int i = 32; i > 16; --i) {
        while (lengths[i] > 0) {
            int j = i - 2;
            while (lengths[j] == 0)
                --j;
            lengths[i] -= 2;
            lengths[i - 1] += 1;
            lengths[j + 1] += 2;
            lengths[j] -= 1;
        }
    }
    int longest = 16;
    while (lengths[longest] == 0)
        --longest;
    --lengths[longest]; // the reserved symbol's code
    HuffmanTable table;
    for (int i = 1; i <= 16; ++i)
        table.counts[size_t(i)] = uint8_t(lengths[i]);
    for (int size = 1; size <= 32; ++size) {
        for (int i = 0; i < Reserved; ++i) {
            if (codeSize[i] == size)
                table.symbols.push_back(uint8_t(i));
        }
    }
    return table;
}

} // namespace

// The shortest code for the symbols counted, none longer than 16 bits and none all ones (which
// would read as the fill before a marker): the procedure of the JPEG standard's annex K, with a
// reserved symbol of the least frequency taking the longest code, dropped at the end.
HuffmanTable optimalTable(const std::array<uint32_t, 256> &counted)
{
    constexpr int Reserved = 256;
    uint64_t frequency[257];
    int codeSize[257] = {};
    int others[257];
    uint32_t scaled[256];
    std::copy(counted.begin(), counted.end(), scaled);
    // Codes longer than 32 bits (from counts far apart) are beyond the shortening below: the counts
    // are halved, those above zero kept above it, until none is.
    for (bool deep = true; deep;) {
        for (int i = 0; i < 256; ++i)
            frequency[i] = scaled[i];
        frequency[Reserved] = 1;
        std::fill(others, others + 257, -1);
        std::fill(codeSize, codeSize + 257, 0);
        mergeLeast(frequency, codeSize, others);
        deep = *std::max_element(codeSize, codeSize + 257) > 32;
        for (uint32_t &count : scaled)
            count = (count + 1) / 2;
    }
    return tableOfSizes(codeSize);
}

Codes codesOf(const HuffmanTable &table)
{
    Codes codes;
    uint32_t code = 0;
    size_t next = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < table.counts[size_t(length)]; ++i) {
            const uint8_t symbol = table.symbols[next++];
            codes.code[symbol] = code++;
            codes.length[symbol] = uint8_t(length);
        }
        code <<= 1;
    }
    return codes;
}

} // namespace JpegHuffman
