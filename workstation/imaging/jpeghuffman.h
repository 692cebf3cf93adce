#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The Huffman tables JPEG writers make for the symbols they are about to code.
namespace JpegHuffman {

// A Huffman table as a JPEG file defines it: how many codes of each length from 1 to 16 bits
// (counts[0] is unused), and the symbols in order of their codes.
struct HuffmanTable
{
    std::array<uint8_t, 17> counts{};
    std::vector<uint8_t> symbols;
};

// The code of each symbol of a table, and its length (0 for a symbol the table has not).
struct Codes
{
    uint32_t code[256] = {};
    uint8_t length[256] = {};
};

// The canonical codes of a table, as a JPEG decoder reads them from it.
Codes codesOf(const HuffmanTable &table);

// The shortest code for the symbols counted, none longer than 16 bits and none all ones (which
// would read as the fill before a marker).
HuffmanTable optimalTable(const std::array<uint32_t, 256> &counted);

} // namespace JpegHuffman
