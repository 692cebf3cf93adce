#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Writes quantised DCT coefficients as a progressive JPEG: a scan of every component's DC
// coefficients, then one scan of each component's AC coefficients, each coefficient sent whole (no
// successive approximation), runs of blocks that end in zeros sent as one symbol. The coefficients
// are read once, band by band; what each scan sends is gathered as symbols first, so that every
// scan gets Huffman tables made for it. No restart markers. Safe on worker threads.
namespace ProgressiveJpeg {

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

// A row of a component's blocks: widthInBlocks blocks of 64 coefficients in natural (row by row)
// order. The page is coded a band at a time (a row of sampling units: as many rows of each
// component's blocks as its vertical sampling); each row is asked for once, band after band, and
// needs to stay valid only until a row of the next band is asked for, so that rows can be made as
// they are needed. Null fails the writing.
using Rows = std::function<const int16_t *(size_t component, int row)>;

// The whole file, from its start marker to its end marker: one component is grey, three are Y, Cb
// and Cr. Empty when a coefficient is beyond what 8-bit samples give or the components do not fit
// the size.
QByteArray write(int width, int height, const std::vector<Component> &components, const Rows &rows);

} // namespace ProgressiveJpeg
