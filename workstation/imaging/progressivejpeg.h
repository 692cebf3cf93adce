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

// Where the k-th coefficient in the order a scan sends them sits in a block stored row by row.
inline constexpr uint8_t ZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                       12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                       35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                       58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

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

// A row of blocks together with the blocks known to have no AC coefficient set (bit bx % 64 of
// word bx / 64, null when none is known): those need only their DC coefficient filled in. A page
// made from its pixels' bits knows its flat blocks, most of a printed page, without looking at 63
// coefficients each. With inScanOrder each block holds its coefficients in the order a scan sends
// them (zig-zag, the DC coefficient first as in natural order), as a maker that works them out one
// by one may as well place them, sparing the coder the reordering. With dc the blocks' DC
// coefficients are there, one after the other, and those in the blocks are not read.
struct BlockRow
{
    const int16_t *coefficients = nullptr;
    const uint64_t *acFree = nullptr;
    bool inScanOrder = false;
    const int16_t *dc = nullptr;
};
using BlockRows = std::function<BlockRow(size_t component, int row)>;

// The whole file, from its start marker to its end marker: one component is grey, three are Y, Cb
// and Cr. Empty when a coefficient is beyond what 8-bit samples give or the components do not fit
// the size.
QByteArray write(int width, int height, const std::vector<Component> &components, const Rows &rows);
QByteArray write(int width, int height, const std::vector<Component> &components, const BlockRows &rows);

// The coders keep the memory of their last pages for their next ones (some megabytes a page for A4
// scans), one keep for all threads within a budget of a few pages' worth. This lets it all go; for
// the end of a document, so that nothing is held while the job's threads wait for work. Any thread
// may call it at any time.
void releaseKeptMemory();
// The bytes kept now, and the most that are kept.
size_t keptMemory();
size_t keptMemoryBudget();

// Whether the coders of the page library take the widest vectors the processor has (they do unless
// told otherwise). The plainer code makes the same bytes; the switch lets the two be compared on
// one machine. Set it before work starts, not while pages are being coded.
void allowWideVectors(bool allowed);
bool wideVectorsAllowed();

// Where the coders of the calling thread spent their time, summed over the pages coded since the
// last call, which clears them: for the benchmark of the page library. Seconds of each stage, and
// the bytes each worked through.
struct StageTimes
{
    double sourceScan = 0;   // rewrite: the source's scan read symbol by symbol into the new scans' symbols
    double coefficients = 0; // write: the caller making the rows of blocks asked for
    double symbols = 0;      // write: the coefficients gathered into the scans' symbols
    double tables = 0;       // the Huffman tables made for the scans' symbols
    double bits = 0;         // the file's bytes: the symbols' codes and bits, the segments between
    size_t sourceScanBytes = 0;
    size_t coefficientBytes = 0; // 128 a block
    size_t fileBytes = 0;
    int pages = 0;
};
StageTimes takeStageTimes();

// A Huffman table as a file defines it: how many codes there are of each length from 1 to 16 bits
// (counts[0] is unused), then the symbols in the order of their codes.
struct HuffmanDefinition
{
    std::array<uint8_t, 17> counts{};
    std::array<uint8_t, 256> symbols{};
};

// The one scan of a sequential Huffman-coded JPEG without restart markers, every component in it,
// in the frame's order, each block of a unit coded with its component's tables.
struct SequentialScan
{
    const uint8_t *data = nullptr; // the first byte after the scan's header
    size_t size = 0;               // to the end of the file
    std::vector<HuffmanDefinition> dc; // each component's tables
    std::vector<HuffmanDefinition> ac;
};

// The file write() makes of the scan's coefficients, which are read symbol by symbol straight into
// the progressive scans' symbols, no block of coefficients ever made: components give the frame's
// quantisation (which the coefficients keep) and sampling. With neutralAsGrey a colour page none of
// whose Cb and Cr blocks has a coefficient set is written as its Y component alone. Empty when the
// scan does not read cleanly: a code its table lacks, a coefficient past its block, a value beyond
// what 8-bit samples give, a marker or the end of the data before the last block, or anything but
// the end-of-image marker right after it; the caller then reads the file another way.
QByteArray rewrite(int width, int height, const std::vector<Component> &components, const SequentialScan &scan,
                   bool neutralAsGrey);

} // namespace ProgressiveJpeg
