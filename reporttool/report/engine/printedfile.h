#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QPrinter;
class ReplacingFile;

namespace Tabulon {

// A printer that prints into a file (a PDF the operator chose in the print dialog) writes it through
// the suite's one writer, like every other file: the pages go to a temporary file beside the chosen
// one, which takes its name only once the print run has ended complete, replacing a link there as a
// name and keeping a replaced file's permissions. A file Qt's printer engine wrote has its text
// layer mended before it takes its name, as an exported one has. A printer that prints to paper, or
// into a file of the writer already, is left as it is.
class PrintedFile
{
public:
    explicit PrintedFile(QPrinter *printer);
    ~PrintedFile();
    PrintedFile(const PrintedFile &) = delete;
    PrintedFile &operator=(const PrintedFile &) = delete;

    // False when the file's temporary could not be made; errorString says why.
    bool isOpen() const;
    // Whether the pages may be written into the file as bytes, by a writer of their own, in place of
    // the printer's engine: a printer into a PDF file whose temporary is open.
    bool takesBytes() const;
    // Appends to the file's temporary; false when not all of it was written.
    bool write(const QByteArray &bytes);
    // After the run (its painter ended): puts the file in place when the run printed every page, the
    // file is complete and, printed by the printer's engine, its text is mended; false, the earlier
    // file kept, otherwise.
    bool finish(bool printed);
    QString errorString() const { return m_error; }

private:
    QPrinter *m_printer;
    QString m_name;
    std::unique_ptr<ReplacingFile> m_file;
    QString m_error;
    // Whether the pages came as bytes (the library's own writer) rather than from the engine.
    bool m_tookBytes = false;
};

// A PDF that was written to its end closes with its end-of-file mark; one cut short (a full disk, a
// write error) does not.
bool endsAsPdf(const QString &path);

} // namespace Tabulon
