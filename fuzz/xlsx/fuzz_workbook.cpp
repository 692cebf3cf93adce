// A workbook: opened, and every cell of every sheet read, by stored and by read value, as the
// catalogue and QC imports, the split by list and the report's Excel source read it.
#include "fuzztarget.h"
#include "xlsxdocument.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Xlsx::Document document(FuzzTarget::write(data, size, QStringLiteral("input.xlsx")));
    // Two cells far apart span a range of billions: the reads stop at a few million, as many as
    // the reader itself holds cells.
    qint64 reads = 4 << 20;
    for (const QString &name : document.sheetNames()) {
        Xlsx::Worksheet *sheet = document.sheet(name);
        if (!sheet)
            continue;
        const Xlsx::CellRange range = sheet->dimension();
        for (int row = range.firstRow; range.isValid() && row <= range.lastRow && reads > 0; ++row) {
            for (int column = range.firstColumn; column <= range.lastColumn && reads > 0; ++column, --reads) {
                sheet->read(row, column);
                if (const Xlsx::Cell *cell = sheet->cellAt(row, column))
                    cell->value(), cell->text();
            }
        }
    }
    return 0;
}
