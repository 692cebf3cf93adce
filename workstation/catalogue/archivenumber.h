#pragma once

#include <QString>
#include <QStringList>

struct stArchiveEntryInfo;

// The input of one generation run of archive numbers.
struct stEntryBuildInfo
{
    QString prefix; // placed before the number, separators included as typed
    QString suffix; // placed after the number
    int startNo = 1;
    int fixLen = 4; // digit count: the number is padded with "0" to it, never cut
    int total = 0;  // how many numbers
};

// The rule of consecutive archive numbers and the run that writes them into a catalogue's data
// table. No widget in here: the generation dialog gathers the input, the entry data pane runs it.
namespace ArchiveNumber {

// prefix + k padded to fixLen digits + suffix.
QString archiveNumber(const stEntryBuildInfo &info, qint64 k);
// The archive number cut at every run of characters other than ASCII letters and digits, empty
// pieces dropped: J110-001-0030 gives J110, 001 and 0030.
QStringList components(const QString &archiveNumber);
// "<first>  至  <last>" of the run.
QString preview(const stEntryBuildInfo &info);

// Outcome of a run. failedNumber names the number whose row could not be written.
struct RunResult
{
    bool ok = false;
    QString failedNumber; // empty when no row failed (no archive-number column, a failed commit)

};

// Writes one row per number of the run into the catalogue's data table, in one transaction: every
// number or none. A row holds the number in the archive-number column and, when the components
// fit the component columns one to one, the components there too. A number that exists already
// fails the run: generating must never overwrite a row somebody has catalogued.
RunResult generate(const stArchiveEntryInfo &catalogue, const stEntryBuildInfo &info);

} // namespace ArchiveNumber
