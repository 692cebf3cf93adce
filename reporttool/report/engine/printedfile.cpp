/*
 * Points a PDF printer at a temporary path for one print run and moves the result into place at
 * the end. The constructor swaps the output name, the pages arrive through the printer's engine or
 * through write, finish checks, mends and commits them, and the destructor gives the printer its
 * old name back.
 */
#include "printedfile.h"

#include "pdftextlayer.h"
#include "replacingfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

namespace Tabulon {

bool endsAsPdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 5)
        return false;
    // Reads at most the last 64 bytes: a file of 1000 bytes is read from 936, one of 40 from 0.
    file.seek(qMax<qint64>(0, file.size() - 64));
    return file.readAll().contains("%%EOF");
}

PrintedFile::PrintedFile(QPrinter *printer) : m_printer(printer), m_name(printer->outputFileName())
{
    if (printer->outputFormat() != QPrinter::PdfFormat || m_name.isEmpty() || ReplacingFile::isWriterPath(m_name))
        return;
    m_file = std::make_unique<ReplacingFile>(QFileInfo(m_name).absoluteFilePath());
    if (m_file->isOpen())
        printer->setOutputFileName(m_file->writablePath());
    else
        m_error = m_file->errorString();
}

PrintedFile::~PrintedFile()
{
    if (m_file)
        m_printer->setOutputFileName(m_name);
}

bool PrintedFile::isOpen() const
{
    return !m_file || m_file->isOpen();
}

bool PrintedFile::takesBytes() const
{
    return m_file && m_file->isOpen();
}

bool PrintedFile::write(const QByteArray &bytes)
{
    // Set before the outcome is known, so even a failed write makes finish skip the mending.
    m_tookBytes = true;
    return takesBytes() && m_file->write(bytes);
}

bool PrintedFile::finish(bool printed)
{
    if (!m_file)
        return printed;
    if (!printed) {
        m_file->discard();
        return false;
    }
    // Checked before mending and committing, so a truncated file is discarded while the earlier
    // one still stands.
    if (!endsAsPdf(m_file->writablePath())) {
        m_error = QCoreApplication::translate("Tabulon::PDFExporter", "the disk is full or the file was cut short");
        m_file->discard();
        return false;
    }
    // Qt's engine names a glyph a face shares with a radical by the radical: the text is mended.
    if (!m_tookBytes && !PdfTextLayer::mend(*m_file, &m_error)) {
        m_file->discard();
        return false;
    }
    if (!m_file->commit()) {
        m_error = m_file->errorString();
        return false;
    }
    return true;
}

} // namespace Tabulon
