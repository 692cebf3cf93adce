#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Writes quantised DCT coefficients as a progressive JPEG in one pass over the blocks: a scan of
// every component's DC coefficients, then one scan of each component's AC coefficients, each
// coefficient sent whole (no successive approximation) and every block closed by its own end of
// block, so that the given Huffman tables (the usual ones of the JPEG standard serve) code every
// scan and no statistics need gathering first. No restart markers. Safe on worker threads.
namespace ProgressiveJpeg {

// A Huffman table as a JPEG file defines it: how many codes of each length from 1 to 16 bits
// (counts[0] is unused), and the symbols in order of their codes.
struct HuffmanTable
{
    std::array<uint8_t, 17> counts{};
    std::vector<uint8_t> symbols;
};

// One colour component: its sampling, the blocks that belong to it and its quantisation. Y is
// written with the luma tables (0), Cb and Cr with the chroma ones (1), which they share.
struct Component
{
    int hSampling = 1;
    int vSampling = 1;
    int widthInBlocks = 0;
    int heightInBlocks = 0;
    std::array<uint16_t, 64> quantisation{}; // natural order, 1..65535
    int tables = 0;
};

// The Huffman tables of the two kinds of component: index 0 luma (or grey), 1 chroma.
struct Tables
{
    HuffmanTable dc[2];
    HuffmanTable ac[2];
};

// A row of a component's blocks: widthInBlocks blocks of 64 coefficients in natural (row by row)
// order. The page is coded a band at a time (a row of sampling units: as many rows of each
// component's blocks as its vertical sampling); each row is asked for once, band after band, and
// needs to stay valid only until a row of the next band is asked for, so that rows can be made as
// they are needed. Null fails the writing.
using Rows = std::function<const int16_t *(size_t component, int row)>;

// The whole file, from its start marker to its end marker: one component is grey, three are Y, Cb
// and Cr. Empty when the tables cannot code a coefficient (a value beyond the 8-bit range) or the
// components do not fit the size.
QByteArray write(int width, int height, const std::vector<Component> &components, const Tables &tables,
                 const Rows &rows);

} // namespace ProgressiveJpeg
