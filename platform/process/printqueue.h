#pragma once

#include <QString>
#include <QStringList>

namespace vorn {

// A print job for a queue of the print system: a finished PDF file handed to its lp command, run
// with an argument list (never through a shell). The print system takes a copy of the file before
// lp ends, so the caller may remove its file once print() has returned.
class PrintQueue
{
public:
    enum class Sides { OneSided, LongEdge, ShortEdge };

    // The print system's command found on PATH; empty when the print system's client is not there.
    static QString program();

    // The arguments lp is given for file.
    QStringList arguments(const QString &file) const;

    // Hands file to the queue and waits until lp has ended. False with the reason in error (lp's
    // exit code and what it wrote to its standard error) when the print system did not take it.
    bool print(const QString &file, QString *error = nullptr) const;

    QString printer;
    int copies = 1;
    bool collate = true;
    Sides sides = Sides::OneSided;
    QString title;
    // Further job options of the print system, name and value in turn (pages per sheet, odd or
    // even pages, banner pages, priority, a time to print at), as the print dialog chose them;
    // each goes as "-o name=value" after the options above.
    QStringList options;
};

} // namespace vorn
