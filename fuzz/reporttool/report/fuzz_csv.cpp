// The CSV text of a template's data source, read as a report reads it: every row, its first
// columns by name. The first byte of the input chooses the separator, the second whether the first
// row names the columns.
#include "datasourceintf.h"
#include "datasourcemanager.h"
#include "fuzztarget.h"
#include "testprompter.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const char *const separators[] = {",", ";", "\\t", "\t", "|", "", "::", "\"", "\n"};
    const QString separator = QString::fromLatin1(separators[data[0] % (sizeof separators / sizeof *separators)]);
    const bool header = data[1] & 1;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), int(size - 2));
    vorn::TestPrompter prompter;
    Tabulon::DataSourceManager manager;
    manager.addCSV(QStringLiteral("rows"), text, separator, header);
    Tabulon::IDataSource *source = manager.dataSource(QStringLiteral("rows"));
    if (!source)
        return 0;
    const int columns = qMin(source->columnCount(), 64);
    for (source->first(); !source->eof(); source->next()) {
        for (int c = 0; c < columns; ++c)
            source->data(source->columnNameByIndex(c));
    }
    return 0;
}
