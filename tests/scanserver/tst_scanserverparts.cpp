// The scan server's request format, naming rule, page encoders and filing, each on real files.
#include "filenaming.h"
#include "jpegpages.h"
#include "pageencoder.h"
#include "scanacquisition.h"
#include "scanauth.h"
#include "replacingfile.h"
#include "scanjob.h"
#include "stepjournal.h"
#include "scanrequest.h"
#include "serverstate.h"
#include "writertesting.h"

#include "../platform/scanner/sanetestbackend.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>
#include <functional>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A request that parseScanRequest takes as complete. The tests copy it and remove or change single
// fields, so a different result comes from that change. Its scan_parameter object is empty, which
// is how readsScanParameters sees the defaults.
QJsonObject fullRequest()
{
    return QJsonObject{{"scanner_opt", 1}, {"scanner_path", "/tmp"}, {"scanner_sel_file", ""},
                       {"scanner_code_num", 1}, {"scanner_code_len", 3}, {"scanner_code_prefix", "A"},
                       {"scanner_code_suffix", ""}, {"scanner_file_format", 200},
                       {"scan_parameter", QJsonObject{}}};
}

// The compact bytes of an object, used as the datagram given to the parser. No code is added, so
// openScanMessage refuses such a message, as signsWithAPrivateKey checks.
QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The naming part of a request: prefix, code padded to len digits, suffix. With ("A-", 4, "-b")
// the number 7 becomes A-0007-b. The code starts at 1 and scanner_opt is left for the caller, so a
// test that files pages sets the operation itself and changes scanner_code_num when it needs
// another first name.
stScannerOpt naming(const QString &prefix, int len, const QString &suffix, const QString &folder = QString())
{
    stScannerOpt o;
    o.scanner_code_num = 1;
    o.scanner_code_prefix = prefix;
    o.scanner_code_len = len;
    o.scanner_code_suffix = suffix;
    o.scanner_path = folder;
    return o;
}

// Replaces what the file held before. A failed QVERIFY in here marks the test as failed but
// returns from this helper alone, so the caller runs on unless it asks QTest::currentTestFailed().
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A missing or unreadable file gives the same empty array as an empty one. Comparing with content
// that is not empty therefore also proves that the file exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder as "name=content" lines, sorted, hidden files included.
QStringList folderContents(const QString &folder)
{
    QStringList out;
    // Folders are not listed, so a test may block a name with a folder (A004.jpg,
    // .temp2.jpg.scanning) and still compare the files alone. Names sort by character, not by
    // number: A004.jpg comes before A2.jpg, and A002.jpg before A01.jpg, and the expected lists
    // are written in that order.
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        out << fi.fileName() + QLatin1Char('=') + QString::fromUtf8(readFile(fi.absoluteFilePath()));
    return out;
}

// What a tool such as tiffinfo, qpdf or pdfinfo printed. Its exit code is not looked at, and a
// tool that cannot be started gives an empty string, so on a machine without it the comparison of
// the output fails instead of being skipped.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Checks a page read back against testPage: size, resolution, dark block and light paper.
void compareWithTestPage(const QImage &back, int dpi)
{
    QCOMPARE(back.size(), QSize(120, 90));
    // Image files hold whole dots per metre or round them in their own way, so the resolution is
    // compared after rounding back to dpi: 150 dpi is stored as 5906 dots per metre, and 5906 *
    // 0.0254 is 150.01, which gives 150.
    QCOMPARE(qRound(back.dotsPerMeterX() * 0.0254), dpi);
    // The point (40, 40) lies inside the dark block of testPage (x 10 to 69, y 20 to 59) and (100,
    // 80) outside it. The block's grey value is 58 and the paper's 255, so a limit of 128 leaves
    // room for what JPEG changes and still finds an inverted or shifted picture.
    QVERIFY(qGray(back.pixel(40, 40)) < 128);
    QVERIFY(qGray(back.pixel(100, 80)) > 128);
}

// White paper of 120 x 90 pixels with one dark blue block, which compareWithTestPage looks for. It
// is drawn in RGB and then converted, so the colour, grey and line art pages show the same picture
// and one check serves for them.
QImage testPage(QImage::Format format, int dpi)
{
    QImage rgb(120, 90, QImage::Format_RGB888);
    rgb.fill(Qt::white);
    for (int y = 20; y < 60; ++y)
        for (int x = 10; x < 70; ++x)
            rgb.setPixelColor(x, y, QColor(20, 40, 200));
    // The threshold makes the block solid black in line art. Qt's default dithering would scatter
    // white dots through it, and the one pixel that compareWithTestPage reads could then be white.
    QImage page = format == QImage::Format_Mono ? rgb.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
                                                : rgb.convertToFormat(format);
    // A QImage keeps its resolution in dots per metre, so 300 dpi becomes 11811. It is set after
    // the conversion, on the image that is returned.
    const int dpm = qRound(dpi / 0.0254);
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    return page;
}

// A page whose every sample differs from its neighbours: JPEG cannot encode it twice unchanged.
QImage noisyPage(quint32 seed)
{
    // The same seed gives the same samples, so the noise of a failing run can be made again. Its
    // size is that of testPage, but it has no dark block, so compareWithTestPage cannot be used on
    // it.
    QImage page(120, 90, QImage::Format_RGB888);
    QRandomGenerator random(seed);
    for (int y = 0; y < page.height(); ++y) {
        uchar *line = page.scanLine(y);
        for (int x = 0; x < page.width() * 3; ++x)
            line[x] = uchar(random.bounded(256));
    }
    const int dpm = qRound(150 / 0.0254);
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    return page;
}

// What a scan of format killed while writing its fourth page leaves at part (and its journal).
void writeKilledMultiPageScan(const QString &part, int format, const QImage &page = QImage())
{
    // The writing is done in a child process that leaves by _exit, so no destructor or exit
    // handler can complete or remove the unfinished file. The parent waits for the child's end,
    // after which the files lie as a killed server leaves them.
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        // Allocated and left alone on purpose: finish() is not called and the destructor does not
        // run, because either could tidy up the state this helper is there to make.
        auto *writer = new vorn::PageFileWriter(part, pageEncodingForFormat(format, 80));
        writer->setPageJournal(part + QStringLiteral("s"));
        // Three complete pages, the number that compareSalvagedPages and the other salvage tests
        // expect to get back. Without a page of the caller's own they are colour test pages at 150
        // dpi, the resolution those checks ask for.
        for (int i = 0; i < 3; ++i)
            writer->addPage(page.isNull() ? testPage(QImage::Format_RGB888, 150) : page);
        // 5000 bytes of no meaning after the third page stand for a fourth page cut off while it
        // was written. Salvaging has to stop before them and still keep the three pages in front.
        QFile file(part);
        if (file.open(QIODevice::Append))
            file.write(QByteArray(5000, 'x'));
        file.close();
        ::_exit(0);
    }
    // The child's exit status is not examined, just that it ended. A page it could not write shows
    // later, when the salvaged file holds fewer than three.
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
}

// Runs step in a child process in which the listed system calls fail with the paired error
// numbers. 0 when step returned true, 1 when not, 77 when the machine cannot set such a process up.
int runWithFailingCalls(const std::vector<std::pair<int, int>> &failing, const std::function<bool()> &step)
{
#if defined(__x86_64__)
    // The system call filter cannot be taken off a process again, so it is put on a child. What
    // step changes in memory stays in that child: variables captured by reference keep their old
    // values in the parent, and results come back through files and the return value.
    const pid_t pid = ::fork();
    if (pid < 0)
        return 77;
    if (pid == 0) {
        // The filter first looks at the architecture of the call. Call numbers have another
        // meaning on another architecture, so there the jump is not taken and the next statement
        // lets the call pass; on x86-64 the jump skips that statement and the call number is
        // loaded.
        std::vector<sock_filter> filter = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        };
        // Two statements for each pair: the comparison runs into the return statement when the
        // number matches and jumps over it (0, 1) when not. With EIO for fdatasync, that call
        // returns EIO without being carried out, and other numbers go on to the next pair.
        for (const auto &call : failing) {
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(call.first), 0, 1));
            filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | unsigned(call.second)));
        }
        // Reached when no pair matched. Without this last statement the program would have no
        // result for ordinary calls, and the kernel refuses a filter that does not end in a
        // return.
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        sock_fprog program = {static_cast<unsigned short>(filter.size()), filter.data()};
        // The kernel takes a filter from an unprivileged process only once it has given up gaining
        // privileges, so the order of the two calls matters. If either fails the child ends with
        // 77, which the callers turn into a skipped test.
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
            || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(77);
        ::_exit(step() ? 0 : 1);
    }
    // A child that crashed or could not be waited for counts as 1, the same as a step that
    // returned false, so a crash during filing fails the test instead of passing for a skip.
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return 1;
    return WEXITSTATUS(status);
#else
    // The filter is written for x86-64 call numbers. Elsewhere 77 is returned without running
    // step, so a caller must check for it before it looks at the files step would have made.
    Q_UNUSED(failing)
    Q_UNUSED(step)
    return 77;
#endif
}

// Runs step as runWithFailingCalls does, in a process in which, as on FAT, exFAT and some network
// mounts, renameat2 takes no flags (EINVAL) and no hard link can be made (EPERM).
int runWithoutRenameFlagsOrLinks(const std::function<bool()> &step)
{
    // Both link calls are refused because a library may use either. The refusal covers the whole
    // renameat2 call whatever its flags are; an ordinary rename goes by another call number and
    // still works, as it does on such file systems.
    return runWithFailingCalls({{__NR_renameat2, EINVAL}, {__NR_link, EPERM}, {__NR_linkat, EPERM}}, step);
}


// A scan folder whose filing job of format was killed while it wrote its three-page file.
struct KilledScan
{
    // Must stay the first member: the paths below are initialised from it, and members are
    // initialised in the order of their declaration. The folder and what lies in it are removed
    // together with the struct.
    QTemporaryDir root;
    QString scan = root.filePath(QStringLiteral("vorn_img"));
    QString keep = root.filePath(QStringLiteral("unfiled"));
    // The extension with its dot, such as ".tif", as fileExtensionForFormat gives it.
    QString extension;
    // The hidden name the multi-page file has while it is written: .temp.tif.part for format 905.
    // The page journal is a folder of the same name with an s added, .temp.pdf.parts for a PDF.
    QString part;
};

// Brings a scan folder to the state just after a kill; the test's next prepareScanFolder then
// plays the following start. QVERIFY in here returns to the caller and not out of the test, which
// is why the callers ask currentTestFailed() before they go on.
void killMultiPageScan(KilledScan &killed, int format, const QImage &page = QImage())
{
    QVERIFY(prepareScanFolder(killed.scan, killed.keep));
    // This marks the pages as belonging to a job that files them. Without the mark the next
    // prepareScanFolder would empty the folder as it does after a preview, and nothing would be
    // salvaged.
    beginFilingJob(killed.scan, format, 80);
    killed.extension = fileExtensionForFormat(format);
    killed.part = killed.scan + QStringLiteral("/.temp") + killed.extension + QStringLiteral(".part");
    writeKilledMultiPageScan(killed.part, format, page);
}

// The one file of the one folder the pages were kept in.
QString onlyKeptFile(const QString &keep)
{
    // An empty string when the pages lie in several folders, in none, or when the folder holds
    // more or less than one file. The callers compare the file's name or content, so a page kept
    // twice fails there.
    const QStringList folders = QDir(keep).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (folders.size() != 1)
        return QString();
    const QString folder = keep + QLatin1Char('/') + folders.first();
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    return files.size() == 1 ? folder + QLatin1Char('/') + files.first() : QString();
}

// Hidden entries, folders and broken links count as content too, so a forgotten part file or
// journal folder is found. A folder that does not exist passes as empty.
bool emptyFolder(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

// The three pages of a salvaged killed scan, read back.
void compareSalvagedPages(const QString &salvaged, int format)
{
    // A PDF is checked by its page count, read by qpdf. The pages of a TIFF are decoded and
    // compared with testPage at 150 dpi, so this check does not fit a scan that was written with a
    // page of the caller's own.
    if (format == 251) {
        QCOMPARE(run(QStringLiteral("qpdf"), {"--show-npages", salvaged}).trimmed(), QStringLiteral("3"));
        return;
    }
    QImageReader reader(salvaged);
    QCOMPARE(reader.imageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(reader.jumpToImage(i));
        compareWithTestPage(reader.read(), 150);
    }
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the rows for the test
// of the same name. The tests work on real files in temporary folders of their own; the scanner
// configuration folder is shared by those that acquire pages, because the library reads it once
// per process. Filing tests build Folders, call fileAcquiredPages and compare folder contents;
// recovery tests leave the files of a killed job and then call prepareScanFolder or
// recoverLeftPages as the next start.
class TestScanServerParts : public QObject
{
    Q_OBJECT

private slots:
    void encodesJpegPagesLineByLine_data();
    void encodesJpegPagesLineByLine();
    void completesAShortSheetInWhite();
    void parsesRequests_data();
    void parsesRequests();
    void readsScanParameters();
    void writesReplies();
    void derivesExtensions_data();
    void derivesExtensions();
    void checksRequestSafety_data();
    void checksRequestSafety();
    void refusesControlCharactersAndOutOfBoundsNumbers_data();
    void refusesControlCharactersAndOutOfBoundsNumbers();
    void listsNonNumericNumberFields();
    void readsCodesByTheNamingRule_data();
    void readsCodesByTheNamingRule();
    void buildsNames_data();
    void buildsNames();
    void ordersAcquiredFilesNaturally();

    void encodesTiffPages_data();
    void encodesTiffPages();
    void encodesSinglePageFormats_data();
    void encodesSinglePageFormats();
    void encodesPdfPages();

    void appendsPages_data();
    void appendsPages();
    void insertsPagesAndShiftsTheRest();
    void insertSkipsNamesOutsideTheRule();
    void insertFailingPartWayKeepsEveryPage();
    void insertNeedsTheSelectedFile();
    void insertOnAFileOutsideTheRuleMovesNothing();
    void insertWhoseShiftCannotBeMadeChangesNothing_data();
    void insertWhoseShiftCannotBeMadeChangesNothing();
    void renamesOutsideTheChainAreSingleOnes();
    void replacesPagesKeepingNames();
    void replaceTouchesOnlyScannedPagesOfItsNaming_data();
    void replaceTouchesOnlyScannedPagesOfItsNaming();
    void insertReadsCodesOfPrefixesWithADot();
    void insertReadsCodesInAnyDecimalDigits_data();
    void insertReadsCodesInAnyDecimalDigits();
    void replaceFailingKeepsTheOriginal();
    void replacedPagesKeepTheirProtectionsAndNames_data();
    void replacedPagesKeepTheirProtectionsAndNames();
    void linkPlantedUnderAPageNameIsNeverWrittenThrough_data();
    void linkPlantedUnderAPageNameIsNeverWrittenThrough();
    void filesWhereTheFileSystemHasNoLinks();
    void filesFlushedPagesWithoutWaitingForTheDisk();
    void replaceAfterAnInterruptedOneWorks();
    void pageFiledByAKilledReplaceStandsAlone();
    void previewLeavesPagesInTheScanFolder();
    void preparesTheScanFolder();
    void salvagesAKilledMultiPageScan_data();
    void salvagesAKilledMultiPageScan();
    void salvageKilledPartWayIsTakenUpAgain_data();
    void salvageKilledPartWayIsTakenUpAgain();
    void salvageKeepsTiffPagesAsWritten_data();
    void salvageKeepsTiffPagesAsWritten();
    void aPdfNamedBeforeTheKillIsKeptOnce();
    void filingInterruptedLeavesEveryPageOnce_data();
    void filingInterruptedLeavesEveryPageOnce();
    void aReplacedPagesStagingCopyBehindALinkIsRemoved();
    void aJournalBegunWhenKilledLeavesNothing();
    void aKillBeforeTheFirstPageLeavesNothing_data();
    void aKillBeforeTheFirstPageLeavesNothing();
    void signsWithAPrivateKey();
    void takesEachRequestOnceWhileFresh_data();
    void takesEachRequestOnceWhileFresh();
    void forgetsOnlyNoncesOutOfTheWindow();
    void tracesRequestsWithoutTheirCode();
    void selectsServiceModeExactly_data();
    void selectsServiceModeExactly();

    void acquiresIntoTheScanFolder_data();
    void acquiresIntoTheScanFolder();
    void acquiresNothingFromAnUnknownSource();
    void pagesAFullScanFolderCannotTakeKeepTheirEncoding();

private:
    // A scan folder with the named acquired pages (content = name) and an empty target folder.
    struct Folders
    {
        QTemporaryDir root;
        QString scan;
        QString target;
        // A path alone: makeFolders does not create this folder, so a test can tell by its absence
        // that no page was kept.
        QString keep;
    };
    static void makeFolders(Folders *f, const QStringList &acquired, const QStringList &existing);
    void useTestScanner();

    // The scanner library reads its configuration folder once per process.
    QTemporaryDir m_scannerConfig;
};

// The content names the file it was made for, "new temp.jpg" for a scanned page and "old A001.jpg"
// for one already filed. After an insert or a replace, the content under a name therefore tells
// which page arrived there, which the names alone could not.
void TestScanServerParts::makeFolders(Folders *f, const QStringList &acquired, const QStringList &existing)
{
    QVERIFY(f->root.isValid());
    f->scan = f->root.filePath(QStringLiteral("scan"));
    f->target = f->root.filePath(QStringLiteral("target"));
    f->keep = f->root.filePath(QStringLiteral("keep"));
    QVERIFY(QDir().mkpath(f->scan));
    QVERIFY(QDir().mkpath(f->target));
    for (const QString &name : acquired)
        writeFile(f->scan + QLatin1Char('/') + name, "new " + name.toUtf8());
    for (const QString &name : existing)
        writeFile(f->target + QLatin1Char('/') + name, "old " + name.toUtf8());
}

// The opt column is checked for refused datagrams as well: a request without scanner_sel_file is
// refused but its operation 1 has been read, while one without an operation, or no object at all,
// leaves -1.
void TestScanServerParts::parsesRequests_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("opt");

    QTest::newRow("not json") << QByteArray("hello") << false << -1;
    QTest::newRow("array") << QByteArray("[1,2]") << false << -1;
    QJsonObject noSel = fullRequest();
    noSel.remove("scanner_sel_file");
    QTest::newRow("no selected file") << json(noSel) << false << 1;
    QJsonObject noOpt = fullRequest();
    noOpt.remove("scanner_opt");
    QTest::newRow("no operation") << json(noOpt) << false << -1;
    QTest::newRow("complete") << json(fullRequest()) << true << 1;
    // A fraction or a text in scanner_opt does not refuse the request; the operation becomes -1.
    // previewLeavesPagesInTheScanFolder shows what follows from that: the pages are scanned and
    // nothing is filed.
    QJsonObject fraction = fullRequest();
    fraction["scanner_opt"] = 1.5;
    QTest::newRow("fractional operation") << json(fraction) << true << -1;
    QJsonObject text = fullRequest();
    text["scanner_opt"] = "2";
    QTest::newRow("operation as text") << json(text) << true << -1;
}

void TestScanServerParts::parsesRequests()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, valid);
    QFETCH(int, opt);
    // Fresh for each row, so the -1 expected for a datagram that is no JSON is what an untouched
    // or refused request holds and not a value from the row before.
    stScannerOpt parsed;
    QCOMPARE(parseScanRequest(datagram, &parsed), valid);
    QCOMPARE(parsed.scanner_opt, opt);
}

void TestScanServerParts::readsScanParameters()
{
    stScannerOpt parsed;
    QVERIFY(parseScanRequest(json(fullRequest()), &parsed));
    // Without scan parameters the double feed check is on and the resolution is 0, which the range
    // check accepts as the source's own.
    QCOMPARE(parsed.check_double_feed, true);
    QCOMPARE(parsed.dpi, 0.f);
    QCOMPARE(parsed.scanner_code_prefix, QStringLiteral("A"));

    QJsonObject request = fullRequest();
    request["scanner_code_len"] = "3";
    request["scan_parameter"] = QJsonObject{{"source", "S"}, {"dpi", 299.9}, {"angle", 90.5},
                                            {"feeder_enabled", true}, {"pixel_type", 1.5},
                                            {"check_double_feed", false}, {"scanQuality", 80}};
    // The same struct is parsed into a second time, so fields must be set anew and not just when
    // the value is good: scanner_code_len held 3 from the first request and has to become -1 for
    // the text "3". A pixel type of 1.5 falls back to 0.
    QVERIFY(parseScanRequest(json(request), &parsed));
    QCOMPARE(parsed.scanner_code_len, -1);
    QCOMPARE(parsed.pixel_type, 0);
    const AcquisitionSettings s = acquisitionSettingsFromRequest(parsed);
    QCOMPARE(s.source, QStringLiteral("S"));
    // Fractions are cut, not rounded: 299.9 dpi becomes 299 and an angle of 90.5 becomes 90.
    QCOMPARE(s.dpi, 299);
    QCOMPARE(s.rotation, 90);
    QVERIFY(s.feeder);
    QVERIFY(!s.doubleFeed);
    QCOMPARE(s.jpegQuality, 80);
}

void TestScanServerParts::writesReplies()
{
    // The arguments are operation, status, count, while the object lists its keys by the alphabet.
    // The comparison is byte for byte, with the indent of four spaces and the newline at the end,
    // so a change in layout that a JSON reader would accept still fails here.
    QCOMPARE(buildScanReply(2, 1, 3),
             QByteArray("{\n    \"opt\": 2,\n    \"scan_count\": 3,\n    \"scan_status\": 1\n}\n"));
}

void TestScanServerParts::derivesExtensions_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("multiPage");
    // The last column says whether the pages of a job go into one file. The code 0, as well as
    // 1300, gives a single-page .jpg, so an unset format still leads to a usable file type.
    const QList<std::tuple<int, const char *, bool>> rows = {
        {200, ".jpg", false}, {600, ".tif", false}, {500, ".tif", false}, {803, ".tif", false},
        {700, ".tif", false}, {800, ".tif", false}, {100, ".bmp", false}, {900, ".tif", true},
        {906, ".tif", true}, {905, ".tif", true}, {901, ".tif", true}, {902, ".tif", true},
        {251, ".pdf", true}, {250, ".pdf", true}, {1300, ".jpg", false}, {0, ".jpg", false}};
    for (const auto &r : rows)
        QTest::newRow(qPrintable(QString::number(std::get<0>(r))))
            << std::get<0>(r) << QString::fromLatin1(std::get<1>(r)) << std::get<2>(r);
}

void TestScanServerParts::derivesExtensions()
{
    QFETCH(int, code);
    QFETCH(QString, extension);
    QFETCH(bool, multiPage);
    // Extension and encoding are looked up by separate functions from the same code. They are
    // checked together because a multi-page job takes its file name from one and its writer from
    // the other.
    QCOMPARE(fileExtensionForFormat(code), extension);
    QCOMPARE(pageEncodingForFormat(code, 90).multiPage, multiPage);
}

void TestScanServerParts::checksRequestSafety_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("safe");

    // The rows for insert and replace show the rule for the selected file: it must lie directly in
    // the target folder. One that climbs out with .. is refused, and so is one in a subfolder.
    // Append does not use the selection, so there a path elsewhere does no harm.
    QTest::newRow("append") << 1 << "/data/box" << "" << "A" << "-b" << true;
    QTest::newRow("relative folder") << 1 << "data/box" << "" << "A" << "" << false;
    QTest::newRow("empty folder") << 4 << "" << "" << "" << "" << false;
    QTest::newRow("prefix with slash") << 1 << "/data/box" << "" << "../A" << "" << false;
    QTest::newRow("prefix with backslash") << 1 << "/data/box" << "" << "A\\" << "" << false;
    QTest::newRow("suffix with dots") << 1 << "/data/box" << "" << "A" << "..x" << false;
    QTest::newRow("insert inside") << 2 << "/data/box" << "/data/box/A001.jpg" << "A" << "" << true;
    QTest::newRow("insert outside") << 2 << "/data/box" << "/data/other/A001.jpg" << "A" << "" << false;
    QTest::newRow("replace climbing out") << 3 << "/data/box" << "/data/box/../A001.jpg" << "A" << ""
                                          << false;
    QTest::newRow("replace in subfolder") << 3 << "/data/box" << "/data/box/sub/A001.jpg" << "A" << ""
                                          << false;
    QTest::newRow("append ignores selection") << 1 << "/data/box" << "/etc/passwd" << "A" << "" << true;
}

void TestScanServerParts::checksRequestSafety()
{
    QFETCH(int, op);
    QFETCH(QString, path);
    QFETCH(QString, selected);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(bool, safe);
    // The code number 1 and the length 3 are within their bounds, so the strings of the row alone
    // decide the result.
    stScannerOpt o = naming(prefix, 3, suffix, path);
    o.scanner_opt = op;
    o.scanner_sel_file = selected;
    QString reason;
    QCOMPARE(isSafeScanRequest(o, &reason), safe);
    // A refusal must come with a reason and an accepted request without one, so callers may log
    // the reason without asking again why.
    QCOMPARE(reason.isEmpty(), safe);
}

void TestScanServerParts::refusesControlCharactersAndOutOfBoundsNumbers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("safe");
    const QString nul = QStringLiteral("catalogue.xlsx") + QChar(0);
    QTest::newRow("prefix with NUL") << "prefix" << QVariant(nul) << false;
    QTest::newRow("prefix with tab") << "prefix" << QVariant(QStringLiteral("A\t")) << false;
    QTest::newRow("prefix with DEL") << "prefix" << QVariant(QStringLiteral("A\x7f")) << false;
    QTest::newRow("suffix with newline") << "suffix" << QVariant(QStringLiteral("-b\n")) << false;
    QTest::newRow("folder with escape") << "path" << QVariant(QStringLiteral("/data/\x1b[2Jbox")) << false;
    QTest::newRow("selected with NUL") << "selected" << QVariant(QStringLiteral("/data/box/A001.jpg") + QChar(0))
                                       << false;
    QTest::newRow("plain prefix") << "prefix" << QVariant(QStringLiteral("卷-A")) << true;
    // The number rows stand on both sides of each limit: a code length of 99 passes and 100 does
    // not, a code of 999,999,999 passes and 1,000,000,000 does not. When a limit is moved, both
    // rows of the pair have to move with it.
    QTest::newRow("code length 0") << "len" << QVariant(0) << false;
    QTest::newRow("code length 99") << "len" << QVariant(99) << true;
    QTest::newRow("code length 100") << "len" << QVariant(100) << false;
    QTest::newRow("code length 100,000,000") << "len" << QVariant(100000000) << false;
    QTest::newRow("code -1") << "num" << QVariant(-1) << false;
    QTest::newRow("code 999,999,999") << "num" << QVariant(999999999) << true;
    QTest::newRow("code 1,000,000,000") << "num" << QVariant(1000000000) << false;
    QTest::newRow("dpi 0 (the source's own)") << "dpi" << QVariant(0.0) << true;
    QTest::newRow("dpi 1200") << "dpi" << QVariant(1200.0) << true;
    QTest::newRow("dpi negative") << "dpi" << QVariant(-300.0) << false;
    QTest::newRow("dpi 1e30") << "dpi" << QVariant(1e30) << false;
    QTest::newRow("quality 101") << "quality" << QVariant(101) << false;
    QTest::newRow("brightness 5000") << "brightness" << QVariant(5000.0) << false;
    QTest::newRow("pixel type 3") << "pixel" << QVariant(3) << false;
    QTest::newRow("angle 720") << "angle" << QVariant(720.0) << false;
}

void TestScanServerParts::refusesControlCharactersAndOutOfBoundsNumbers()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, safe);
    stScannerOpt o = naming("A", 3, "", "/data/box");
    // Replace is chosen because it uses the selected file; with append the row "selected with NUL"
    // would test nothing, as append ignores the selection. The request is acceptable as built
    // here, and one field is then overwritten with the row's value.
    o.scanner_opt = SCAN_MODE_REPLACE;
    o.scanner_sel_file = "/data/box/A001.jpg";
    if (field == "prefix")
        o.scanner_code_prefix = value.toString();
    else if (field == "suffix")
        o.scanner_code_suffix = value.toString();
    else if (field == "path")
        o.scanner_path = value.toString();
    else if (field == "selected")
        o.scanner_sel_file = value.toString();
    else if (field == "len")
        o.scanner_code_len = value.toInt();
    else if (field == "num")
        o.scanner_code_num = value.toInt();
    else if (field == "dpi")
        o.dpi = float(value.toDouble());
    else if (field == "quality")
        o.scanQuality = value.toInt();
    else if (field == "brightness")
        o.brightness = float(value.toDouble());
    else if (field == "pixel")
        o.pixel_type = value.toInt();
    else if (field == "angle")
        o.angle = float(value.toDouble());
    QString reason;
    QCOMPARE(isSafeScanRequest(o, &reason), safe);
    // The reason for the log never carries the control character itself.
    for (const QChar c : reason)
        QVERIFY(c.unicode() >= 0x20 && c.unicode() != 0x7f);
}

void TestScanServerParts::listsNonNumericNumberFields()
{
    QJsonObject request = fullRequest();
    request["scanner_code_len"] = "3";
    request["scanner_code_num"] = true;
    request["scan_parameter"] = QJsonObject{{"dpi", "300"}, {"angle", 90.5}, {"pixel_type", 1.5}};
    stScannerOpt parsed;
    QStringList nonNumeric;
    QVERIFY(parseScanRequest(json(request), &parsed, &nonNumeric));
    // A field is listed when its value is no number at all: the text "3", true and the text "300".
    // The fractions 90.5 and 1.5 are numbers and stay out, although pixel_type cannot use its
    // fraction. The expected order has the code number before the length, which is not the
    // alphabetical order of the JSON keys.
    QCOMPARE(nonNumeric, QStringList({"scanner_code_num", "scanner_code_len", "dpi"}));
    // The list is passed in again with its three names still in it, so the parser has to empty it
    // first.
    QVERIFY(parseScanRequest(json(fullRequest()), &parsed, &nonNumeric));
    QVERIFY(nonNumeric.isEmpty());
    // A long datagram reaches the log only in part.
    const QByteArray big(65000, 'x');
    QVERIFY(logExcerpt(big).size() < 600);
    // A short datagram is given back unchanged, without a mark or an ellipsis.
    QCOMPARE(logExcerpt("short"), QByteArray("short"));
}

void TestScanServerParts::readsCodesByTheNamingRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    // The name is given without its extension. It must be the prefix, exactly as many digits as
    // the code length, and the suffix; otherwise the result is empty. The code comes back as it
    // was written, so full-width digits stay full-width, and scanCodeValue turns them into a
    // number.
    QTest::newRow("match") << "A012" << "012";
    QTest::newRow("too short") << "A12" << "";
    QTest::newRow("wrong prefix") << "B012" << "";
    QTest::newRow("not digits") << "A0x2" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("other digits") << QString::fromUtf8("A０１２") << QString::fromUtf8("０１２");
}

void TestScanServerParts::readsCodesByTheNamingRule()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    QCOMPARE(getFileTailNoByScannerOpt(name, naming("A", 3, "")), code);
    // The suffix has to match as well: with "-b" in the naming A012-b gives 012, and A012-c gives
    // nothing.
    QCOMPARE(getFileTailNoByScannerOpt(QStringLiteral("A012-b"), naming("A", 3, "-b")), QStringLiteral("012"));
    QCOMPARE(getFileTailNoByScannerOpt(QStringLiteral("A012-c"), naming("A", 3, "-b")), QString());
}

void TestScanServerParts::buildsNames_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("len");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("padded") << "A-" << 4 << "-b" << qint64(7) << "A-0007-b";
    // The length is a minimum: 123 at a width of 2 keeps its three digits. Cutting it would give
    // 23 and so the name of another page.
    QTest::newRow("longer than width") << "" << 2 << "" << qint64(123) << "123";
    QTest::newRow("short") << "" << 2 << "" << qint64(5) << "05";
}

void TestScanServerParts::buildsNames()
{
    QFETCH(QString, prefix);
    QFETCH(int, len);
    QFETCH(QString, suffix);
    QFETCH(qint64, number);
    QFETCH(QString, name);
    QCOMPARE(scanFileBaseName(naming(prefix, len, suffix), number), name);
}

void TestScanServerParts::ordersAcquiredFilesNaturally()
{
    QFileInfoList files = {QFileInfo("/s/temp10.jpg"), QFileInfo("/s/temp.jpg"), QFileInfo("/s/temp2.jpg"),
                           QFileInfo("/s/page.jpg")};
    // Digits compare as numbers, so temp2 comes before temp10, and temp.jpg, the first sheet of a
    // scan, before both. Pages are filed in this order, and with a plain comparison of characters
    // the tenth sheet would be filed second.
    std::sort(files.begin(), files.end(), naturalFileLess);
    QStringList names;
    for (const QFileInfo &fi : files)
        names << fi.fileName();
    QCOMPARE(names, QStringList({"page.jpg", "temp.jpg", "temp2.jpg", "temp10.jpg"}));
}

void TestScanServerParts::encodesTiffPages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("bits");
    const QList<std::tuple<int, const char *, int>> codes = {
        {900, "None", 8}, {906, "LZW", 8}, {905, "JPEG", 8}, {901, "CCITT Group 3", 1}, {902, "CCITT Group 4", 1}};
    const QList<std::pair<const char *, QImage::Format>> formats = {
        {"colour", QImage::Format_RGB888}, {"grey", QImage::Format_Grayscale8}, {"line art", QImage::Format_Mono}};
    for (const auto &c : codes) {
        for (const auto &f : formats) {
            // The bit depth follows from page and code together. Line art stays at 1 bit except as
            // JPEG (905), which stores 8-bit samples; the two fax codes 901 and 902 give 1 bit
            // even for a colour page. So "900 line art" expects 1, "905 line art" 8 and "901
            // colour" 1.
            const int bits = f.second == QImage::Format_Mono && std::get<0>(c) != 905 ? 1 : std::get<2>(c);
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(std::get<0>(c)).arg(f.first)))
                << std::get<0>(c) << int(f.second) << QString::fromLatin1(std::get<1>(c)) << bits;
        }
    }
}

void TestScanServerParts::encodesTiffPages()
{
    QFETCH(int, code);
    QFETCH(int, format);
    QFETCH(QString, scheme);
    QFETCH(int, bits);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.tif"));
    vorn::PageFileWriter writer(path, pageEncodingForFormat(code, 85));
    // Three resolutions in one file: each page of a TIFF has its own directory, and a writer that
    // set the resolution once for the file would fail the check on tiffinfo's output below.
    for (int dpi : {150, 200, 300})
        QVERIFY(writer.addPage(testPage(QImage::Format(format), dpi)));
    QVERIFY(writer.finish());

    const QString info = run(QStringLiteral("tiffinfo"), {path});
    // A count of three means one line for each page. The newline in the searched text makes the
    // name end there, so a scheme whose name merely starts the same is not counted.
    QCOMPARE(info.count(QStringLiteral("Compression Scheme: ") + scheme + QLatin1Char('\n')), 3);
    QCOMPARE(info.count(QStringLiteral("Bits/Sample: %1\n").arg(bits)), 3);
    for (int dpi : {150, 200, 300})
        QVERIFY2(info.contains(QStringLiteral("Resolution: %1, %1 pixels/inch").arg(dpi)), qPrintable(info));

    // Qt reads every page back with its size and resolution.
    QImageReader reader(path);
    QCOMPARE(reader.imageCount(), 3);
    // The dark block stays dark and the paper stays light through every compression.
    compareWithTestPage(reader.read(), 150);
}

void TestScanServerParts::encodesSinglePageFormats_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("scheme");
    // Here scheme is the name of Qt's reader for the file and not a compression as in
    // encodesTiffPages_data. Each code gets at least two kinds of page, since line art may take
    // another way through the encoder than grey or colour.
    for (int code : {600, 500, 803, 700, 800}) {
        QTest::newRow(qPrintable(QString::number(code) + " colour")) << code << int(QImage::Format_RGB888) << "tiff";
        QTest::newRow(qPrintable(QString::number(code) + " line art")) << code << int(QImage::Format_Mono) << "tiff";
    }
    for (int code : {200, 1300}) {
        QTest::newRow(qPrintable(QString::number(code) + " grey")) << code << int(QImage::Format_Grayscale8) << "jpeg";
        QTest::newRow(qPrintable(QString::number(code) + " line art")) << code << int(QImage::Format_Mono) << "jpeg";
    }
    for (QImage::Format f : {QImage::Format_RGB888, QImage::Format_Grayscale8, QImage::Format_Mono})
        QTest::newRow(qPrintable(QStringLiteral("100 format %1").arg(int(f)))) << 100 << int(f) << "bmp";
}

void TestScanServerParts::encodesSinglePageFormats()
{
    QFETCH(int, code);
    QFETCH(int, format);
    QFETCH(QString, scheme);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page") + fileExtensionForFormat(code));
    const vorn::PageEncoding encoding = pageEncodingForFormat(code, 90);
    // The page is written in one call and read back below. The writer made after it goes to a
    // second file and just shows that a single-page encoding refuses another page, where a silent
    // success would lose a scanned sheet.
    QVERIFY(vorn::writePageFile(path, testPage(QImage::Format(format), 240), encoding));
    // A single-page file takes no second page.
    vorn::PageFileWriter writer(dir.filePath(QStringLiteral("second") + fileExtensionForFormat(code)), encoding);
    QVERIFY(writer.addPage(testPage(QImage::Format(format), 240)));
    QVERIFY(!writer.addPage(testPage(QImage::Format(format), 240)));

    QImageReader reader(path);
    QCOMPARE(QString::fromLatin1(reader.format()), scheme);
    // A count of 0 passes as well as 1; what matters is that the file does not hold a second page.
    QCOMPARE(reader.imageCount() <= 1, true);
    compareWithTestPage(reader.read(), 240);
}

void TestScanServerParts::encodesPdfPages()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.pdf"));
    vorn::PageFileWriter writer(path, pageEncodingForFormat(251, 90));
    QVERIFY(writer.addPage(testPage(QImage::Format_RGB888, 150)));
    QVERIFY(writer.addPage(testPage(QImage::Format_Mono, 300)));
    QVERIFY(writer.finish());
    // Asking for pages 1 to 2 makes pdfinfo print a size line for each of them. That is needed
    // because the two pages have the same pixels and different resolutions, so their sizes in
    // points must differ.
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                        QStringLiteral("-l"), QStringLiteral("2"), path});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\n"))), qPrintable(info));
    // 120 x 90 pixels at 150 dpi is 57.6 x 43.2 points; at 300 dpi half of that.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+57.6 x 43.2 pts"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+28.8 x 21.6 pts"))), qPrintable(info));
    const QString images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    // The images keep their 120 x 90 pixels and the resolution is carried by the size on the page;
    // the line art page is stored as a grey image. A writer that resampled both pages to one
    // resolution would fail here.
    QVERIFY2(images.contains(QRegularExpression(QStringLiteral("120\\s+90\\s+rgb.*150\\s+150"))), qPrintable(images));
    QVERIFY2(images.contains(QRegularExpression(QStringLiteral("120\\s+90\\s+gray.*300\\s+300"))), qPrintable(images));
}

void TestScanServerParts::appendsPages_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("filed");
    QTest::addColumn<QStringList>("unfiled");
    QTest::newRow("free names") << QStringList()
                                << QStringList({"A008.jpg=new temp.jpg", "A009.jpg=new temp2.jpg",
                                                "A010.jpg=new temp3.jpg"})
                                << QStringList();
    // The name A009.jpg exists, so the second page is not filed, and the third still takes
    // A010.jpg. A taken name thus costs one page and not the rest of the job, and the numbering
    // leaves a place for the sheet that is missing.
    QTest::newRow("a name taken") << QStringList({"A009.jpg"})
                                  << QStringList({"A008.jpg=new temp.jpg", "A009.jpg=old A009.jpg",
                                                  "A010.jpg=new temp3.jpg"})
                                  << QStringList({"temp2.jpg=new temp2.jpg"});
}

void TestScanServerParts::appendsPages()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, filed);
    QFETCH(QStringList, unfiled);
    Folders f;
    makeFolders(&f, {"temp.jpg", "temp2.jpg", "temp3.jpg"}, existing);
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_APPEND;
    o.scanner_code_num = 8;
    // Starting at code 8 the three pages are meant for A008, A009 and A010 in their scanned order.
    // Filed pages leave the scan folder, so what the folder holds afterwards is the list of pages
    // not filed.
    const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
    // Only the pages filed count, and a page not filed makes the job a failure.
    QCOMPARE(out.status, unfiled.isEmpty() ? 1 : 5);
    QCOMPARE(out.count, 3 - unfiled.size());
    QCOMPARE(folderContents(f.target), filed);
    QCOMPARE(folderContents(f.scan), unfiled);
    // A page that found its name taken is kept where the next job does not empty it.
    const QString kept = keepUnfiledPages(f.scan, f.keep);
    // No folder is made when nothing is left to keep, so an empty path means that each page was
    // filed.
    QCOMPARE(kept.isEmpty(), unfiled.isEmpty());
    if (kept.isEmpty())
        return;
    QVERIFY(kept.startsWith(f.keep + QLatin1Char('/')));
    // The next job begins by emptying the scan folder; the pages in the keep folder have to
    // survive that.
    QVERIFY(prepareScanFolder(f.scan, f.keep));
    QCOMPARE(folderContents(kept), unfiled);
}

void TestScanServerParts::insertsPagesAndShiftsTheRest()
{
    Folders f;
    makeFolders(&f, {"temp.jpg", "temp2.jpg"}, {"A001.jpg", "A002.jpg", "A003.jpg"});
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_INSERT;
    // The position comes from the selected file and not from scanner_code_num, which naming sets
    // to 1. Two new pages at A002 move the later ones by two: A002 goes to A004 and A003 to A005,
    // which frees A002 and A003.
    o.scanner_sel_file = f.target + QStringLiteral("/A002.jpg");
    const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
    QCOMPARE(out.status, 1);
    QCOMPARE(out.count, 2);
    QCOMPARE(folderContents(f.target),
             QStringList({"A001.jpg=old A001.jpg", "A002.jpg=new temp.jpg", "A003.jpg=new temp2.jpg",
                          "A004.jpg=old A002.jpg", "A005.jpg=old A003.jpg"}));
}

void TestScanServerParts::insertSkipsNamesOutsideTheRule()
{
    Folders f;
    // A2.jpg has one digit where the naming asks for three, so it is left where it is. The others
    // move by the one page inserted even where there is a gap: A003 goes to A004 although A002.jpg
    // was free.
    makeFolders(&f, {"temp.jpg"}, {"A001.jpg", "A2.jpg", "A003.jpg"});
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_INSERT;
    o.scanner_sel_file = f.target + QStringLiteral("/A001.jpg");
    QCOMPARE(fileAcquiredPages(o, acquiredFiles(f.scan)).status, 1);
    QCOMPARE(folderContents(f.target),
             QStringList({"A001.jpg=new temp.jpg", "A002.jpg=old A001.jpg", "A004.jpg=old A003.jpg",
                          "A2.jpg=old A2.jpg"}));
}

void TestScanServerParts::insertFailingPartWayKeepsEveryPage()
{
    // The page for A002.jpg finds that name taken by a file of another type than the selected one.
    Folders f;
    makeFolders(&f, {"temp.jpg", "temp2.jpg"}, {"A002.jpg", "A002.tif"});
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_INSERT;
    o.scanner_sel_file = f.target + QStringLiteral("/A002.tif");
    const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
    QCOMPARE(out.status, 5);
    QCOMPARE(out.count, 0);
    // The flag says that the job got as far as filing, which tells this failure from one that is
    // refused beforehand, as in insertNeedsTheSelectedFile.
    QVERIFY(out.filing);
    // The shift covers the selected file's type: A002.tif moved by two to A004.tif, and A002.jpg
    // stayed and blocked the first new page. The second page is not filed under the free A003.jpg
    // either, for then the inserted pages would stand there with one missing. The shift itself is
    // not taken back.
    QCOMPARE(folderContents(f.target), QStringList({"A002.jpg=old A002.jpg", "A004.tif=old A002.tif"}));
    const QString kept = keepUnfiledPages(f.scan, f.keep);
    QCOMPARE(folderContents(kept), QStringList({"temp.jpg=new temp.jpg", "temp2.jpg=new temp2.jpg"}));
}

void TestScanServerParts::insertNeedsTheSelectedFile()
{
    Folders f;
    makeFolders(&f, {"temp.jpg"}, {"A001.jpg"});
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_sel_file = f.target + QStringLiteral("/A009.jpg");
    // Both operations run on the same folders, which works because a refused job must leave scan
    // folder and target as they were; the second round would show a change made by the first.
    for (int op : {int(SCAN_MODE_INSERT), int(SCAN_MODE_REPLACE)}) {
        o.scanner_opt = op;
        const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
        QCOMPARE(out.status, 5);
        QVERIFY(!out.filing);
        QCOMPARE(folderContents(f.target), QStringList({"A001.jpg=old A001.jpg"}));
        QCOMPARE(folderContents(f.scan), QStringList({"temp.jpg=new temp.jpg"}));
    }
}

// The selected file gives the insert its code: one outside the naming rule refuses the insert
// before any later page has been renamed.
void TestScanServerParts::insertOnAFileOutsideTheRuleMovesNothing()
{
    Folders f;
    // A001a.jpg has a letter after its code and so no code to insert at. It sorts between A001.jpg
    // and A002.jpg, so a job that shifted the files after the selected one before reading the code
    // would have renamed A002.jpg.
    makeFolders(&f, {"temp.jpg"}, {"A001.jpg", "A001a.jpg", "A002.jpg"});
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_INSERT;
    o.scanner_sel_file = f.target + QStringLiteral("/A001a.jpg");
    const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
    QCOMPARE(out.status, 5);
    QCOMPARE(out.count, 0);
    QCOMPARE(folderContents(f.target),
             QStringList({"A001.jpg=old A001.jpg", "A001a.jpg=old A001a.jpg", "A002.jpg=old A002.jpg"}));
    QCOMPARE(folderContents(f.scan), QStringList({"temp.jpg=new temp.jpg"}));
}

void TestScanServerParts::insertWhoseShiftCannotBeMadeChangesNothing_data()
{
    // The undo must work both with a filing job open for the scan folder and when
    // fileAcquiredPages is called without one.
    QTest::addColumn<bool>("journaled");
    QTest::newRow("in a filing job") << true;
    QTest::newRow("filing on its own") << false;
}

// The shift of the later pages is made whole or not at all: a rename it cannot make (a folder
// holds the name A004.jpg) undoes the ones made before it, and the insert keeps its pages.
void TestScanServerParts::insertWhoseShiftCannotBeMadeChangesNothing()
{
    QFETCH(bool, journaled);
    Folders f;
    makeFolders(&f, {"temp.jpg", "temp2.jpg"}, {"A001.jpg", "A002.jpg", "A003.jpg"});
    QVERIFY(QDir().mkpath(f.target + QStringLiteral("/A004.jpg")));
    // Two new pages shift by two: A003 can go to A005, but A002 cannot go to A004 because the
    // folder holds that name. The expected target has A003.jpg back under its old name. The folder
    // itself does not show in folderContents.
    if (journaled)
        beginFilingJob(f.scan);
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_INSERT;
    o.scanner_sel_file = f.target + QStringLiteral("/A002.jpg");
    const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
    QCOMPARE(out.status, 5);
    QCOMPARE(out.count, 0);
    QCOMPARE(folderContents(f.target),
             QStringList({"A001.jpg=old A001.jpg", "A002.jpg=old A002.jpg", "A003.jpg=old A003.jpg"}));
    // Pages left by an open job are taken over by endFilingJob, those filed without one by
    // keepUnfiledPages. Either way both pages end up kept and the scan folder holds no file.
    const QString kept = journaled ? endFilingJob(f.scan, f.keep) : keepUnfiledPages(f.scan, f.keep);
    QCOMPARE(folderContents(kept), QStringList({"temp.jpg=new temp.jpg", "temp2.jpg=new temp2.jpg"}));
    QCOMPARE(folderContents(f.scan), QStringList());
}

// Renames in the scan server's sources: renames of several pages in a row (the shift of an
// insert) go through the renaming chain (vorn::runRenamingChain); only these rename one file.
void TestScanServerParts::renamesOutsideTheChainAreSingleOnes()
{
    // The expected number of lines with a rename in each source file. A new rename fails this test
    // on purpose: raise the number once it is certain that it moves a single file, and use the
    // chain when it is one of several that belong together.
    const QMap<QString, int> single{
        {QStringLiteral("scanacquisition.cpp"), 3}, // a page file under its name; an unfinished one set aside, salvaged
        {QStringLiteral("scanjob.cpp"), 2},         // a page's staged copy under its name: filed, or an insert's new page
    };
    // Matches the name of a rename function followed by a parenthesis, so a definition counts like
    // a call, and two calls on one line count once.
    const QRegularExpression rename(QStringLiteral(R"(\b(rename|renameat2|renameNoReplace|renameReplacing)\s*\()"));
    // The sources are read when the test runs, from the path fixed when it was built. Without the
    // source tree nothing is found and the comparison fails.
    const QString root = QStringLiteral(VORN_TEST_SOURCE_DIR "/../../scanserver/");
    QMap<QString, int> found;
    for (const QFileInfo &fi : QDir(root).entryInfoList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files)) {
        QFile source(fi.absoluteFilePath());
        QVERIFY(source.open(QIODevice::ReadOnly));
        for (const QString &line : QString::fromUtf8(source.readAll()).split('\n')) {
            // Just lines that begin with // are passed over; a rename named with a parenthesis in
            // a comment behind code is counted.
            if (!line.trimmed().startsWith(QLatin1String("//")) && rename.match(line).hasMatch())
                ++found[fi.fileName()];
        }
    }
    QCOMPARE(found, single);
}

void TestScanServerParts::replacesPagesKeepingNames()
{
    Folders f;
    // The selected page is spelled .JPEG and the next one .jpg: both are the same kind of page, so
    // the second is replaced too, and each keeps the name as it was written.
    makeFolders(&f, {"temp.jpg", "temp2.jpg", "temp3.jpg"}, {"A001.JPEG", "A002.jpg"});
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_REPLACE;
    o.scanner_sel_file = f.target + QStringLiteral("/A001.JPEG");
    const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
    // The third page has no file to replace: it is kept, and the job says two of three were filed.
    QCOMPARE(out.status, 5);
    QCOMPARE(out.count, 2);
    QCOMPARE(folderContents(f.target), QStringList({"A001.JPEG=new temp.jpg", "A002.jpg=new temp2.jpg"}));
    QCOMPARE(folderContents(keepUnfiledPages(f.scan, f.keep)), QStringList({"temp3.jpg=new temp3.jpg"}));
}

void TestScanServerParts::replacedPagesKeepTheirProtectionsAndNames_data()
{
    QTest::addColumn<QString>("shape");
    QTest::newRow("private page") << "private";
    QTest::newRow("page with a second name") << "two names";
    QTest::newRow("this user's link to a page") << "linked";
}

// A rescan that replaces a page edits it as every edit does: a private page stays private, a page
// with a second name (a hard link) is refused rather than split from it, and this user's link is
// followed into the page it leads to, which keeps its permissions.
void TestScanServerParts::replacedPagesKeepTheirProtectionsAndNames()
{
    QFETCH(QString, shape);
    Folders f;
    makeFolders(&f, {"temp.jpg"}, {"A001.jpg", "A002.jpg"});
    const QString page = f.target + QStringLiteral("/A001.jpg");
    const QString elsewhere = f.root.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    // The path of the file that holds the page's content. It is the page itself except in the
    // linked case, where the page's name is a link and the content lies in another folder.
    QString file = page;
    if (shape == "private") {
        QVERIFY(::chmod(QFile::encodeName(page).constData(), 0600) == 0);
    } else if (shape == "two names") {
        // The second name lies outside the target folder, so the link count is the sign by which a
        // rescan can notice it.
        QVERIFY(::link(QFile::encodeName(page).constData(), QFile::encodeName(elsewhere + "/also.jpg").constData()) == 0);
    } else {
        file = elsewhere + QStringLiteral("/A001.jpg");
        QVERIFY(QFile::rename(page, file));
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
        QVERIFY(QFile::link(file, page));
    }
    struct stat before {};
    // Taken before the job and through the link, so that the permissions of the file with the
    // content can be compared with those after it.
    QVERIFY(::stat(QFile::encodeName(file).constData(), &before) == 0);
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_REPLACE;
    o.scanner_sel_file = page;
    const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
    struct stat after {};
    QVERIFY(::stat(QFile::encodeName(file).constData(), &after) == 0);
    if (shape == "two names") {
        // Putting a new file in the page's place would leave the second name with the old picture.
        // So the job fails, both names still show the old page, the count stays 2 and the scanned
        // page waits in the scan folder.
        QCOMPARE(out.status, SCAN_STATUS_FAILED);
        QCOMPARE(readFile(page), QByteArray("old A001.jpg"));
        QCOMPARE(readFile(elsewhere + "/also.jpg"), QByteArray("old A001.jpg"));
        QCOMPARE(int(after.st_nlink), 2);
        QCOMPARE(folderContents(f.scan), QStringList{"temp.jpg=new temp.jpg"});
    } else {
        QCOMPARE(out.status, SCAN_STATUS_DONE);
        QCOMPARE(readFile(file), QByteArray("new temp.jpg"));
        // A scanned page is a new file with default permissions; for the private page that would
        // open 0600 to others. A link count of 1 shows that the filed page does not share its file
        // with the copy from the scan folder.
        QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
        QCOMPARE(int(after.st_nlink), 1);
    }
    if (shape == "linked")
        QCOMPARE(QFileInfo(page).symLinkTarget(), file);
    // Hidden entries are listed as well, so a staging copy left beside the page would show.
    QCOMPARE(QDir(f.target).entryList(QDir::Files | QDir::Hidden | QDir::System), (QStringList{"A001.jpg", "A002.jpg"}));
}

void TestScanServerParts::linkPlantedUnderAPageNameIsNeverWrittenThrough_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("append onto the planted name") << int(SCAN_MODE_APPEND);
    QTest::newRow("replace of the planted name") << int(SCAN_MODE_REPLACE);
}

// In a shared folder another user planted a link under a page's name: the scan files nothing
// through it, and that user's file stays byte for byte.
void TestScanServerParts::linkPlantedUnderAPageNameIsNeverWrittenThrough()
{
    QFETCH(int, mode);
    Folders f;
    makeFolders(&f, {"temp.jpg"}, {"A001.jpg"});
    // A QTemporaryDir can be entered by its owner alone, so the other user's process could not
    // reach the shared folder inside it without this.
    WriterTesting::openToOthers(f.root.path());
    const QString shared = f.root.filePath(QStringLiteral("shared"));
    WriterTesting::PlantedLink planted;
    if (!WriterTesting::plantLink(shared, QStringLiteral("A002.jpg"), planted))
        QSKIP("no process can run as another user here");
    stScannerOpt o = naming("A", 3, "", shared);
    o.scanner_opt = mode;
    // Two fields lead the two modes to the same planted name: append builds A002.jpg from the code
    // 2, and replace goes by the selected file.
    o.scanner_code_num = 2;
    o.scanner_sel_file = planted.link;
    const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
    QCOMPARE(out.status, SCAN_STATUS_FAILED);
    QCOMPARE(WriterTesting::contentOf(planted.theirFile), planted.theirContent);
    // The link has to be there still, since replacing it would remove something that belongs to
    // the other user. The listing at the end also shows that no staging copy was left in the
    // shared folder.
    QVERIFY(QFileInfo(planted.link).isSymLink());
    QCOMPARE(folderContents(f.scan), QStringList{"temp.jpg=new temp.jpg"});
    QCOMPARE(QDir(shared).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"A002.jpg"});
}

void TestScanServerParts::replaceTouchesOnlyScannedPagesOfItsNaming_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("filedCount");
    QTest::addColumn<QStringList>("after");
    // Two scanned JPEG pages replace from the selected page on; what sorts between or after it but is
    // of another kind than the selected page or outside the naming is skipped or left.
    QTest::newRow("notes after the page") << QStringList({"A001.jpg", "notes.pdf"}) << "A001.jpg" << 1
                                          << QStringList({"A001.jpg=new temp.jpg", "notes.pdf=old notes.pdf"});
    QTest::newRow("other kind between") << QStringList({"A001.jpg", "A002.tif", "A003.jpg"}) << "A001.jpg" << 2
                                        << QStringList({"A001.jpg=new temp.jpg", "A002.tif=old A002.tif",
                                                        "A003.jpg=new temp2.jpg"});
    QTest::newRow("outside the naming between") << QStringList({"A001.jpg", "A001b.jpg", "A01.jpg", "A002.jpg"})
                                                << "A001.jpg" << 2
                                                << QStringList({"A001.jpg=new temp.jpg", "A001b.jpg=old A001b.jpg",
                                                                "A002.jpg=new temp2.jpg", "A01.jpg=old A01.jpg"});
    // The kind that counts is that of the selected page and not of the scan: A001.pdf is replaced
    // by the scanned page, and A002.jpg, although a JPEG like the scan, is left alone.
    QTest::newRow("selected of another kind") << QStringList({"A001.pdf", "A002.jpg"}) << "A001.pdf" << 1
                                              << QStringList({"A001.pdf=new temp.jpg", "A002.jpg=old A002.jpg"});
    QTest::newRow("selected outside the naming") << QStringList({"cover.jpg", "notes.jpg"}) << "cover.jpg" << 0
                                                 << QStringList({"cover.jpg=old cover.jpg", "notes.jpg=old notes.jpg"});
}

void TestScanServerParts::replaceTouchesOnlyScannedPagesOfItsNaming()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, selected);
    QFETCH(int, filedCount);
    QFETCH(QStringList, after);
    Folders f;
    makeFolders(&f, {"temp.jpg", "temp2.jpg"}, existing);
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_REPLACE;
    o.scanner_sel_file = f.target + QLatin1Char('/') + selected;
    const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
    QCOMPARE(out.status, filedCount == 2 ? 1 : 5);
    // When the selected file is outside the naming no page is a candidate, and the count is -1
    // instead of 0. The status is 1 just when both scanned pages found a page to replace.
    QCOMPARE(out.count, filedCount == 0 ? -1 : filedCount);
    QCOMPARE(folderContents(f.target), after);
}

void TestScanServerParts::insertReadsCodesOfPrefixesWithADot()
{
    Folders f;
    // The base name must be cut at the last dot. Cut at the first, B.7.0002-s.jpg would give "B",
    // which holds no code, and the insert would be refused.
    makeFolders(&f, {"temp.jpg", "temp2.jpg"}, {"B.7.0001-s.jpg", "B.7.0002-s.jpg"});
    stScannerOpt o = naming("B.7.", 4, "-s", f.target);
    o.scanner_opt = SCAN_MODE_INSERT;
    o.scanner_sel_file = f.target + QStringLiteral("/B.7.0002-s.jpg");
    const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
    QCOMPARE(out.status, 1);
    QCOMPARE(out.count, 2);
    QCOMPARE(folderContents(f.target),
             QStringList({"B.7.0001-s.jpg=old B.7.0001-s.jpg", "B.7.0002-s.jpg=new temp.jpg",
                          "B.7.0003-s.jpg=new temp2.jpg", "B.7.0004-s.jpg=old B.7.0002-s.jpg"}));
}

// A code written in full-width or Arabic-Indic digits keeps its number when it is shifted and when
// it is the selected file's, as the naming check already reads it.
void TestScanServerParts::insertReadsCodesInAnyDecimalDigits_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("after");
    // The code 0002 in full-width digits; the next line has 0003 in Arabic-Indic digits. A shifted
    // page gets its new name in ASCII digits, so the first becomes A0003.jpg and the second
    // A0004.jpg after one page is inserted at A0001.jpg.
    const QString fullWidth = QStringLiteral("A\uFF10\uFF10\uFF10\uFF12.jpg");
    const QString arabicIndic = QStringLiteral("A\u0660\u0660\u0660\u0663.jpg");
    QTest::newRow("shifted") << QStringList({"A0001.jpg", fullWidth, arabicIndic}) << QStringLiteral("A0001.jpg")
                             << QStringList({"A0001.jpg=new temp.jpg", "A0002.jpg=old A0001.jpg",
                                             "A0003.jpg=old " + fullWidth, "A0004.jpg=old " + arabicIndic});
    QTest::newRow("selected") << QStringList({"A0001.jpg", fullWidth}) << fullWidth
                              << QStringList({"A0001.jpg=old A0001.jpg", "A0002.jpg=new temp.jpg",
                                              "A0003.jpg=old " + fullWidth});
}

void TestScanServerParts::insertReadsCodesInAnyDecimalDigits()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, selected);
    QFETCH(QStringList, after);
    Folders f;
    makeFolders(&f, {"temp.jpg"}, existing);
    // Zero, zero, four, two in full-width digits: the value is 42, with leading zeros and the form
    // of the digits gone.
    QCOMPARE(scanCodeValue(QStringLiteral("\uFF10\uFF10\uFF14\uFF12")), qint64(42));
    stScannerOpt o = naming("A", 4, "", f.target);
    o.scanner_opt = SCAN_MODE_INSERT;
    o.scanner_sel_file = f.target + '/' + selected;
    const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
    QCOMPARE(out.status, 1);
    QCOMPARE(out.count, 1);
    QCOMPARE(folderContents(f.target), after);
}

void TestScanServerParts::replaceFailingKeepsTheOriginal()
{
    Folders f;
    makeFolders(&f, {"temp.jpg", "temp2.jpg"}, {"A001.jpg", "A002.jpg"});
    // Something holds the name the second page would land under before it takes A002's place.
    QVERIFY(QDir().mkpath(f.target + QStringLiteral("/.temp2.jpg.scanning")));
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_REPLACE;
    o.scanner_sel_file = f.target + QStringLiteral("/A001.jpg");
    const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
    QCOMPARE(out.status, 5);
    // The first page stays replaced when the second cannot be: a replace works page by page,
    // unlike the shift of an insert, which is undone as a whole. The count of 1 says how far it
    // came.
    QCOMPARE(out.count, 1);
    QCOMPARE(folderContents(f.target), QStringList({"A001.jpg=new temp.jpg", "A002.jpg=old A002.jpg"}));
    QCOMPARE(folderContents(keepUnfiledPages(f.scan, f.keep)), QStringList({"temp2.jpg=new temp2.jpg"}));
}

void TestScanServerParts::filesWhereTheFileSystemHasNoLinks()
{
    // Append, insert and replace, each in a process where no file can be renamed without replacing
    // or linked: the taken name A009.jpg is still never overwritten.
    Folders f;
    makeFolders(&f, {"temp.jpg", "temp2.jpg", "temp3.jpg"}, {"A009.jpg"});
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_APPEND;
    o.scanner_code_num = 8;
    ScanJobOutcome out;
    // Runs three jobs in one child. Append files temp as A008 and temp3 as A010, with A009 taken;
    // the insert at A009 moves A009 to A010 and A010 to A011; the replace then writes A008. The
    // changes to out and o stay in the child, so the parent judges by the return value and the
    // files.
    const int result = runWithoutRenameFlagsOrLinks([&]() {
        out = fileAcquiredPages(o, acquiredFiles(f.scan));
        if (out.count != 2)
            return false;
        // The page that append could not file is removed, so that the insert has one page and
        // shifts by one. Left there, it would be inserted as a second page.
        QFile::remove(f.scan + QStringLiteral("/temp2.jpg"));
        writeFile(f.scan + QStringLiteral("/temp.jpg"), "inserted");
        o.scanner_opt = SCAN_MODE_INSERT;
        o.scanner_sel_file = f.target + QStringLiteral("/A009.jpg");
        if (fileAcquiredPages(o, acquiredFiles(f.scan)).status != SCAN_STATUS_DONE)
            return false;
        writeFile(f.scan + QStringLiteral("/temp.jpg"), "replaced");
        o.scanner_opt = SCAN_MODE_REPLACE;
        o.scanner_sel_file = f.target + QStringLiteral("/A008.jpg");
        return fileAcquiredPages(o, acquiredFiles(f.scan)).status == SCAN_STATUS_DONE;
    });
    if (result == 77)
        QSKIP("this machine cannot run a process without hard links and rename flags");
    QCOMPARE(result, 0);
    QCOMPARE(folderContents(f.target),
             QStringList({"A008.jpg=replaced", "A009.jpg=inserted", "A010.jpg=old A009.jpg",
                          "A011.jpg=new temp3.jpg"}));
    QVERIFY(folderContents(f.scan).isEmpty());
}

void TestScanServerParts::filesFlushedPagesWithoutWaitingForTheDisk()
{
    // In a process whose flushes of files all fail: the page the scan reported flushed is filed, and
    // one it did not report is not (its flush is still waited for), by append and by insert.
    Folders f;
    makeFolders(&f, {"temp.jpg", "temp2.jpg"}, {"A001.jpg"});
    const QString flushed = f.scan + QStringLiteral("/temp.jpg");
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_APPEND;
    o.scanner_code_num = 2;
    // The third argument names the pages whose content the scan has already flushed. With
    // fdatasync failing, temp.jpg goes through on that word alone and temp2.jpg does not, hence a
    // count of 1 with a failed status.
    const int result = runWithFailingCalls({{__NR_fdatasync, EIO}}, [&]() {
        const ScanJobOutcome appended = fileAcquiredPages(o, acquiredFiles(f.scan), {flushed});
        if (appended.count != 1 || appended.status != SCAN_STATUS_FAILED
            || !QFile::remove(f.scan + QStringLiteral("/temp2.jpg")))
            return false;
        writeFile(flushed, "inserted");
        o.scanner_opt = SCAN_MODE_INSERT;
        o.scanner_sel_file = f.target + QStringLiteral("/A001.jpg");
        // The first insert runs without the list and has to fail. The second one then succeeds and
        // finds the target as append left it: in the expected files the old pages have moved by
        // one, not by two, so the failed insert left no shift behind.
        const ScanJobOutcome unflushed = fileAcquiredPages(o, acquiredFiles(f.scan));
        return unflushed.status == SCAN_STATUS_FAILED
            && fileAcquiredPages(o, acquiredFiles(f.scan), {flushed}).status == SCAN_STATUS_DONE;
    });
    if (result == 77)
        QSKIP("this machine cannot run a process whose flushes fail");
    QCOMPARE(result, 0);
    QCOMPARE(folderContents(f.target),
             QStringList({"A001.jpg=inserted", "A002.jpg=old A001.jpg", "A003.jpg=new temp.jpg"}));
    QVERIFY(folderContents(f.scan).isEmpty());

    // When the folder's new names cannot be flushed the job fails, and its pages stay in the scan
    // folder: until the names are on the disk they are all there is of the pages.
    writeFile(flushed, "appended");
    o.scanner_opt = SCAN_MODE_APPEND;
    o.scanner_code_num = 4;
    // Now fsync fails, the call that puts a folder's new names on the disk. The code 4 is free
    // after A001 to A003, so a taken name cannot be the cause of the failure. No check for 77 is
    // needed, as the first child has shown that a filter can be set.
    const int folderFailing = runWithFailingCalls({{__NR_fsync, EIO}}, [&]() {
        return fileAcquiredPages(o, acquiredFiles(f.scan), {flushed}).status == SCAN_STATUS_FAILED;
    });
    QCOMPARE(folderFailing, 0);
    QCOMPARE(folderContents(f.scan), QStringList{"temp.jpg=appended"});
}

void TestScanServerParts::replaceAfterAnInterruptedOneWorks()
{
    // A replace killed part-way left half a copy beside the file; the original is untouched.
    Folders f;
    makeFolders(&f, {"temp.jpg"}, {"A001.jpg"});
    writeFile(f.target + QStringLiteral("/.temp.jpg.scanning"), "half of a");
    // A leftover of a page this job does not have: the scan has one sheet and no temp7.jpg. It
    // must go too, so cleaning by the names of the present pages would not be enough.
    writeFile(f.target + QStringLiteral("/.temp7.jpg.scanning"), "half of another");
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_REPLACE;
    o.scanner_sel_file = f.target + QStringLiteral("/A001.jpg");
    const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
    QCOMPARE(out.status, 1);
    QCOMPARE(out.count, 1);
    QCOMPARE(folderContents(f.target), QStringList({"A001.jpg=new temp.jpg"}));
    QVERIFY(folderContents(f.scan).isEmpty());
}

void TestScanServerParts::pageFiledByAKilledReplaceStandsAlone()
{
    // Killed after the scanned page had replaced A001.jpg but before it left the scan folder: the
    // next start keeps the left page, and the filed page stays a file of its own that the next
    // replace (and any edit) can write.
    Folders f;
    makeFolders(&f, {}, {"A001.jpg"});
    QVERIFY(prepareScanFolder(f.scan, f.keep));
    // Opens the job that the kill will leave unfinished; the call of prepareScanFolder below then
    // treats the remaining page as one to keep.
    beginFilingJob(f.scan, 200, 80);
    writeFile(f.scan + QStringLiteral("/temp.jpg"), "new temp.jpg");
    // Called directly and not by way of fileAcquiredPages, which would go on to take the page out
    // of the scan folder. This gives the state between those two steps.
    QVERIFY(fileScannedPage(f.scan + QStringLiteral("/temp.jpg"), f.target + QStringLiteral("/A001.jpg"), true));
    QVERIFY(prepareScanFolder(f.scan, f.keep));
    struct stat filed {};
    QCOMPARE(::stat(QFile::encodeName(f.target + QStringLiteral("/A001.jpg")).constData(), &filed), 0);
    // A single name: had the page been filed as a hard link to the scanned file, the kept page
    // would share it, and the next replace would refuse a page with a second name.
    QCOMPARE(int(filed.st_nlink), 1);
    const QStringList keptFolders = QDir(f.keep).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(keptFolders.size(), 1);
    QCOMPARE(folderContents(f.keep + QLatin1Char('/') + keptFolders.first()), QStringList{"temp.jpg=new temp.jpg"});

    writeFile(f.scan + QStringLiteral("/temp.jpg"), "newer");
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_REPLACE;
    o.scanner_sel_file = f.target + QStringLiteral("/A001.jpg");
    const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
    QCOMPARE(out.status, 1);
    QCOMPARE(folderContents(f.target), QStringList{"A001.jpg=newer"});
    // The kept page still has its old content after the second replace, so the two files are
    // independent of each other.
    QCOMPARE(folderContents(f.keep + QLatin1Char('/') + keptFolders.first()), QStringList{"temp.jpg=new temp.jpg"});
}

void TestScanServerParts::previewLeavesPagesInTheScanFolder()
{
    Folders f;
    makeFolders(&f, {"temp.jpg", "temp2.jpg"}, {"A001.jpg"});
    stScannerOpt o = naming("A", 3, "", f.target);
    // The value -1 is what the parser makes of an operation that is no whole number, and 7 is no
    // known one. Both must act like a preview: report the scanned pages as a success and touch no
    // file, so a garbled request cannot write into the target.
    for (int op : {int(SCAN_MODE_PREVIEW), -1, 7}) {
        o.scanner_opt = op;
        const ScanJobOutcome out = fileAcquiredPages(o, acquiredFiles(f.scan));
        QCOMPARE(out.status, 1);
        QCOMPARE(out.count, 2);
        QVERIFY(!out.filing);
        QCOMPARE(folderContents(f.scan), QStringList({"temp.jpg=new temp.jpg", "temp2.jpg=new temp2.jpg"}));
        QCOMPARE(folderContents(f.target), QStringList({"A001.jpg=old A001.jpg"}));
    }
}

void TestScanServerParts::preparesTheScanFolder()
{
    QTemporaryDir root;
    const QString scan = root.filePath(QStringLiteral("vorn_img"));
    const QString keep = root.filePath(QStringLiteral("unfiled"));
    // The first call creates the scan folder; the later ones find it with content.
    QVERIFY(prepareScanFolder(scan, keep));
    QVERIFY(QFileInfo(scan).isDir());
    writeFile(scan + QStringLiteral("/temp.jpg"), "x");
    QVERIFY(QDir().mkpath(scan + QStringLiteral("/sub/deeper")));
    writeFile(scan + QStringLiteral("/sub/deeper/page.tif"), "x");
    QVERIFY(prepareScanFolder(scan, keep));
    QVERIFY(QDir(scan).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // A preview's pages go; nothing was kept.
    QVERIFY(!QFileInfo::exists(keep));

    // The pages of a filing job that ended with its server are kept, never emptied away.
    beginFilingJob(scan);
    writeFile(scan + QStringLiteral("/temp.jpg"), "scanned");
    writeFile(scan + QStringLiteral("/.temp2.jpg.part"), "half");
    QVERIFY(prepareScanFolder(scan, keep));
    const QStringList kept = QDir(keep).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(kept.size(), 1);
    // Just the complete page is kept. The hidden part file of the second sheet is half written and
    // is dropped, and the folder is still emptied as after a preview.
    QCOMPARE(folderContents(keep + QLatin1Char('/') + kept.first()), QStringList({"temp.jpg=scanned"}));
    QVERIFY(QDir(scan).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void TestScanServerParts::salvagesAKilledMultiPageScan_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("multi-page TIFF") << 900;
    QTest::newRow("multi-page TIFF, Group 4") << 902;
    QTest::newRow("multi-page TIFF, JPEG") << 905;
    QTest::newRow("PDF") << 251;
}

void TestScanServerParts::encodesJpegPagesLineByLine_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("dotsPerMeter");
    QTest::addColumn<int>("quality");
    // 11811 dots per metre are 300 dpi; 4000 are 40 dots per centimetre, no whole number of dpi.
    QTest::newRow("colour, 300 dpi, quality 75") << int(QImage::Format_RGB888) << 11811 << 75;
    QTest::newRow("grey, 300 dpi, quality 90") << int(QImage::Format_Grayscale8) << 11811 << 90;
    QTest::newRow("colour, 40 dots per cm, default quality") << int(QImage::Format_RGB888) << 4000 << -1;
    // Line art has no form of its own in JPEG and goes in as grey. The quality -1 in the row above
    // leaves the choice to the encoder, which must agree with Qt's default.
    QTest::newRow("black and white, 200 dpi") << int(QImage::Format_Mono) << 7874 << 75;
}

// The lines given in chunks of any size, from rows padded beyond the page's width, make the same
// page that Qt's JPEG writer makes of the whole image, with the page's resolution.
void TestScanServerParts::encodesJpegPagesLineByLine()
{
    QFETCH(int, format);
    QFETCH(int, dotsPerMeter);
    QFETCH(int, quality);
    QImage page = testPage(QImage::Format(format), 300);
    page.setDotsPerMeterX(dotsPerMeter);
    page.setDotsPerMeterY(dotsPerMeter);
    // The line encoder takes 8-bit samples in one or three channels, so the packed bits of line
    // art are widened to grey first.
    const QImage lines = page.format() == QImage::Format_Mono ? page.convertToFormat(QImage::Format_Grayscale8) : page;
    const int channels = lines.format() == QImage::Format_Grayscale8 ? 1 : 3;
    // Rows of the width and 13 bytes more, as a scanner may deliver them.
    const int stride = lines.width() * channels + 13;
    // The padding is filled with a value that is neither black nor white. If the encoder took the
    // rows as lying close together, 0x5a bytes would enter the picture and the comparison would
    // fail. For a colour page a row is 120 * 3 + 13 = 373 bytes apart from the next.
    QByteArray padded(stride * lines.height(), char(0x5a));
    for (int y = 0; y < lines.height(); ++y)
        memcpy(padded.data() + y * stride, lines.constScanLine(y), size_t(lines.width() * channels));
    vorn::JpegPageEncoder encoder;
    QVERIFY(encoder.begin(lines.width(), lines.height(), channels, dotsPerMeter, dotsPerMeter, quality));
    int y = 0;
    // The last chunk is larger than what is left and is cut: 1, 7 and 30 lines, then 52 instead of
    // 1000, which makes the 90 lines of the page.
    for (const int chunk : {1, 7, 30, 1000}) {
        const int count = std::min(chunk, lines.height() - y);
        encoder.addLines(reinterpret_cast<const uchar *>(padded.constData()) + y * stride, count, stride);
        y += count;
    }
    QCOMPARE(encoder.linesAdded(), lines.height());
    QVERIFY(encoder.finish());
    const QByteArray ours = encoder.jpeg();

    QByteArray whole;
    QVERIFY(vorn::encodeJpegPage(page, quality, &whole));
    // The encoder for a whole page must give the very same bytes as the one fed by lines, so it
    // does not matter which of the two wrote a page.
    QCOMPARE(whole, ours);

    QByteArray qt;
    QBuffer buffer(&qt);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    QVERIFY(writer.write(lines));
    QImage expected;
    QVERIFY(expected.loadFromData(qt, "jpeg"));
    QImage got;
    QVERIFY(got.loadFromData(ours, "jpeg"));
    QCOMPARE(got.size(), page.size());
    QCOMPARE(got.format(), expected.format());
    // Against Qt's writer the decoded samples are compared, not the bytes, as two writers may
    // arrange their headers differently.
    QCOMPARE(got, expected);
    QCOMPARE(got.dotsPerMeterX(), expected.dotsPerMeterX());
    QCOMPARE(got.dotsPerMeterY(), expected.dotsPerMeterY());
    // JPEG holds the density as whole numbers, so the value read back may differ a little. Half a
    // percent is allowed: 20 dots per metre at 4000 and 59 at 11811.
    QVERIFY(std::abs(got.dotsPerMeterX() - dotsPerMeter) <= dotsPerMeter / 200);
}

// A sheet that ends before its announced lines still makes a whole page, white where no line came.
void TestScanServerParts::completesAShortSheetInWhite()
{
    const QImage page = testPage(QImage::Format_RGB888, 300);
    vorn::JpegPageEncoder encoder;
    // Announces 130 lines where 90 will come.
    QVERIFY(encoder.begin(page.width(), page.height() + 40, 3, 11811, 11811, 90));
    encoder.addLines(page.constBits(), page.height(), page.bytesPerLine());
    QVERIFY(encoder.finish());
    QImage got;
    QVERIFY(got.loadFromData(encoder.jpeg(), "jpeg"));
    QCOMPARE(got.size(), QSize(page.width(), page.height() + 40));
    // Row 90, the first without a scanned line, lies in the JPEG block of rows 88 to 95 together
    // with scanned rows, and compression may tint its white. The check starts at row 98, clear of
    // that block, and accepts 250 for white.
    for (int y = page.height() + 8; y < got.height(); ++y) {
        for (int x = 0; x < got.width(); x += 7)
            QVERIFY2(qGray(got.pixel(x, y)) >= 250, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
    }
    QCOMPARE(got.pixelColor(40, 40).blue() > 150, true);
    // The encoder takes the next page afresh.
    QVERIFY(encoder.begin(page.width(), page.height(), 3, 11811, 11811, 90));
    encoder.addLines(page.constBits(), page.height(), page.bytesPerLine());
    QVERIFY(encoder.finish());
    QVERIFY(got.loadFromData(encoder.jpeg(), "jpeg"));
    QCOMPARE(got.size(), page.size());
}

void TestScanServerParts::salvagesAKilledMultiPageScan()
{
    QFETCH(int, format);
    KilledScan killed;
    killMultiPageScan(killed, format);
    if (QTest::currentTestFailed())
        return;
    // Makes sure that the kill left something, or the test would prove nothing. A TIFF leaves its
    // unfinished file; for a PDF the complete pages are in the journal folder.
    QVERIFY(QFileInfo::exists(killed.part) || QFileInfo::exists(killed.part + QStringLiteral("s")));

    QVERIFY(prepareScanFolder(killed.scan, killed.keep));
    const QStringList kept = QDir(killed.keep).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(kept.size(), 1);
    const QString folder = killed.keep + QLatin1Char('/') + kept.first();
    // One file under the plain name: temp.tif and not the hidden part name, and no unfinished file
    // or journal page next to it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"temp" + killed.extension}));
    const QString salvaged = folder + QStringLiteral("/temp") + killed.extension;
    compareSalvagedPages(salvaged, format);
    if (QTest::currentTestFailed())
        return;
    if (format == 251) {
        QVERIFY(run(QStringLiteral("qpdf"), {"--check", salvaged}).contains(QStringLiteral("No syntax or stream encoding errors")));
    } else {
        // The pages keep their job's compression.
        const QString tags = run(QStringLiteral("tiffinfo"), {salvaged});
        QCOMPARE(tags.count(format == 902 ? "Compression Scheme: CCITT Group 4" : format == 905 ? "Compression Scheme: JPEG" : "Compression Scheme: None"), 3);
    }
    QVERIFY(QDir(killed.scan).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void TestScanServerParts::salvageKilledPartWayIsTakenUpAgain_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("salvagedPartWritten");
    QTest::newRow("multi-page TIFF, killed once set aside") << 900 << false;
    QTest::newRow("multi-page TIFF, killed writing the salvaged file") << 900 << true;
    QTest::newRow("PDF, killed once set aside") << 251 << false;
    QTest::newRow("PDF, killed writing the salvaged file") << 251 << true;
}

// A server killed again while it salvaged a killed scan at its start leaves the unfinished file
// set aside, and maybe part of the salvaged one under the hidden name: the start after that still
// keeps every complete page.
void TestScanServerParts::salvageKilledPartWayIsTakenUpAgain()
{
    QFETCH(int, format);
    QFETCH(bool, salvagedPartWritten);
    KilledScan killed;
    killMultiPageScan(killed, format);
    if (QTest::currentTestFailed())
        return;
    // Does by hand what a first salvage had done when it was killed: the unfinished file is set
    // aside under .old, and its hidden name is free for the salvaged file.
    if (QFileInfo::exists(killed.part))
        QVERIFY(QFile::rename(killed.part, killed.part + QStringLiteral(".old")));
    // The start of a salvaged file with no page in it. It lies under the name where an unfinished
    // scan is looked for, so the next start must not take it for the scan and lose the pages in
    // the file set aside.
    if (salvagedPartWritten)
        writeFile(killed.part, QByteArray(format == 251 ? "%PDF-1.3\n" : "II*\0"));

    QVERIFY(prepareScanFolder(killed.scan, killed.keep));
    const QStringList kept = QDir(killed.keep).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(kept.size(), 1);
    const QString salvaged = killed.keep + QLatin1Char('/') + kept.first() + QStringLiteral("/temp") + killed.extension;
    QVERIFY(QFileInfo::exists(salvaged));
    compareSalvagedPages(salvaged, format);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir(killed.scan).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void TestScanServerParts::salvageKeepsTiffPagesAsWritten_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("JPEG") << 905;
    QTest::newRow("Group 4") << 902;
    QTest::newRow("LZW") << 906;
}

// The complete pages of a killed multi-page TIFF are kept as they were written: a JPEG page is not
// encoded a second time, so it reads back to the very samples it had.
void TestScanServerParts::salvageKeepsTiffPagesAsWritten()
{
    QFETCH(int, format);
    KilledScan killed;
    // Noise shows a second encoding at once, which the flat areas of testPage could come through
    // unchanged.
    killMultiPageScan(killed, format, noisyPage(11));
    if (QTest::currentTestFailed())
        return;
    const QString written = killed.root.filePath(QStringLiteral("as-written.tif"));
    // Copied before prepareScanFolder, which clears the scan folder. The copy still has the broken
    // end of the fourth page, and its three complete pages are the samples to compare with.
    QVERIFY(QFile::copy(killed.part, written));
    QVERIFY(prepareScanFolder(killed.scan, killed.keep));
    const QString salvaged = onlyKeptFile(killed.keep);
    QCOMPARE(QFileInfo(salvaged).fileName(), QStringLiteral("temp.tif"));
    QImageReader back(salvaged, "tiff");
    QImageReader before(written, "tiff");
    QCOMPARE(back.imageCount(), 3);
    QCOMPARE(before.imageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(back.jumpToImage(i) && before.jumpToImage(i));
        const QImage page = back.read();
        QVERIFY(!page.isNull());
        QCOMPARE(page, before.read());
    }
    QVERIFY(emptyFolder(killed.scan));
}

// A PDF that took its name in the scan folder before the kill, its journal pages not yet removed:
// kept once.
void TestScanServerParts::aPdfNamedBeforeTheKillIsKeptOnce()
{
    KilledScan killed;
    QVERIFY(prepareScanFolder(killed.scan, killed.keep));
    beginFilingJob(killed.scan, 251, 80);
    const QString part = killed.scan + QStringLiteral("/.temp.pdf.part");
    // A child writes the PDF to its end and leaves by _exit while the writer is still in scope, so
    // the writer's destructor cannot remove the journal pages.
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        vorn::PageFileWriter writer(part, pageEncodingForFormat(251, 80));
        writer.setPageJournal(part + QStringLiteral("s"));
        for (int i = 0; i < 3; ++i)
            writer.addPage(testPage(QImage::Format_RGB888, 150));
        ::_exit(writer.finish() ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Gives the complete file its name as the server would have done next. The following check
    // confirms that the journal folder is still there; without it the test would not show the
    // doubling it is meant for.
    QVERIFY(QFile::rename(part, killed.scan + QStringLiteral("/temp.pdf")));
    QVERIFY(QFileInfo(part + QStringLiteral("s")).isDir());

    QVERIFY(prepareScanFolder(killed.scan, killed.keep));
    const QString kept = onlyKeptFile(killed.keep);
    QCOMPARE(QFileInfo(kept).fileName(), QStringLiteral("temp.pdf"));
    // The named PDF holds the three pages, and so does the journal. Just one file may be kept, so
    // the recovery must not build a second PDF from the journal.
    QCOMPARE(run(QStringLiteral("qpdf"), {"--show-npages", kept}).trimmed(), QStringLiteral("3"));
    QVERIFY(emptyFolder(killed.scan));
}

// A replaced page is staged beside the file its name leads to (this user's link into another
// folder): the staging copy a kill left there goes at the next start as well.
void TestScanServerParts::aReplacedPagesStagingCopyBehindALinkIsRemoved()
{
    Folders f;
    makeFolders(&f, {"temp.jpg"}, {});
    const QString elsewhere = f.root.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    writeFile(elsewhere + QStringLiteral("/A001.jpg"), "old A001.jpg");
    QVERIFY(QFile::link(elsewhere + QStringLiteral("/A001.jpg"), f.target + QStringLiteral("/A001.jpg")));
    beginFilingJob(f.scan, 200, 80);
    // The journal entry names the page by its path in the target, which is the link. The recovery
    // has to follow that link to find the folder with the staging copy; looking beside the name in
    // the target would miss it.
    QVERIFY(vorn::StepJournal(f.scan + QStringLiteral("/.filing"))
                .append({QStringLiteral("file"), f.scan + QStringLiteral("/temp.jpg"), f.target + QStringLiteral("/A001.jpg")}));
    writeFile(elsewhere + QStringLiteral("/.temp.jpg.scanning"), "new temp.jpg");
    QVERIFY(prepareScanFolder(f.scan, f.keep));
    QVERIFY(!QFileInfo::exists(elsewhere + QStringLiteral("/.temp.jpg.scanning")));
    // The old page is untouched, since the scanned one had not yet taken its place, and the
    // scanned page is kept from the scan folder.
    QCOMPARE(readFile(elsewhere + QStringLiteral("/A001.jpg")), QByteArray("old A001.jpg"));
    QCOMPARE(readFile(onlyKeptFile(f.keep)), QByteArray("new temp.jpg"));
}

// A server killed while it wrote a job's journal leaves the writer's unfinished copy of it in the
// scan folder: the next start removes it.
void TestScanServerParts::aJournalBegunWhenKilledLeavesNothing()
{
    Folders f;
    makeFolders(&f, {}, {});
    // The name is built from the prefix ReplacingFile itself reports for the journal, so the test
    // follows a change of that naming; the ending is an arbitrary example.
    const QString unfinished =
        QString::fromLocal8Bit(ReplacingFile::temporaryPrefix(f.scan + QStringLiteral("/.filing"))) + QStringLiteral("Ab3dE9");
    writeFile(unfinished, "open\tfiling");
    QVERIFY(recoverLeftPages(f.scan, f.keep).isEmpty());
    QVERIFY(!QFileInfo::exists(unfinished));
}

void TestScanServerParts::filingInterruptedLeavesEveryPageOnce_data()
{
    QTest::addColumn<bool>("renamed");
    // The pages had their names in the target; the server was killed before it removed them from
    // the scan folder.
    QTest::newRow("filed, not yet taken from the scan folder") << true;
    // Their staging copies were in the target; the server was killed before they took their names.
    QTest::newRow("staged, not yet named") << false;
}

// A filing job interrupted (its server killed) at either step: at the next start every page is
// once in the target or once kept, and nothing else of the job is left anywhere.
void TestScanServerParts::filingInterruptedLeavesEveryPageOnce()
{
    QFETCH(bool, renamed);
    Folders f;
    makeFolders(&f, {"temp.jpg", "temp2.jpg", "temp3.jpg"}, {});
    beginFilingJob(f.scan, 200, 80);
    stScannerOpt o = naming("A", 3, "", f.target);
    o.scanner_opt = SCAN_MODE_APPEND;
    // The calls a killed server never made fail: the files stay as such a server leaves them.
    std::vector<std::pair<int, int>> failing{{__NR_unlink, EIO}, {__NR_unlinkat, EIO}};
    // With renameat2 refused the staging copies cannot take their names. As the unlink calls fail
    // too, the job cannot tidy them away either, just as a killed server could not.
    if (!renamed)
        failing.push_back({__NR_renameat2, EIO});
    // The step returns true whatever the filing said: with these calls failing its outcome is
    // bound to be bad and does not matter, just the files it leaves do.
    const int filed = runWithFailingCalls(failing, [&] {
        fileAcquiredPages(o, acquiredFiles(f.scan));
        return true;
    });
    if (filed == 77)
        QSKIP("this machine cannot make system calls fail in a child");
    QCOMPARE(filed, 0);
    QCOMPARE(QDir(f.scan).entryList(QDir::Files).size(), 3);
    // At this point the pages exist twice, three files in the scan folder and three in the target,
    // under their names or as staging copies. The recovery has to decide which of the two stays.
    QCOMPARE(QDir(f.target).entryList(QDir::Files | QDir::Hidden).size(), 3);

    const QString kept = recoverLeftPages(f.scan, f.keep);
    const QStringList pages{"new temp.jpg", "new temp2.jpg", "new temp3.jpg"};
    if (renamed) {
        // Filed pages count as done: their copies in the scan folder are removed and nothing is
        // kept, so the path is empty. In the other case the staging copies go and the pages are
        // kept from the scan folder.
        QCOMPARE(kept, QString());
        QCOMPARE(folderContents(f.target), QStringList({"A001.jpg=" + pages.at(0), "A002.jpg=" + pages.at(1),
                                                        "A003.jpg=" + pages.at(2)}));
        QVERIFY(!QFileInfo::exists(f.keep) || emptyFolder(f.keep));
    } else {
        QVERIFY(emptyFolder(f.target));
        QCOMPARE(QDir(f.keep).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        QCOMPARE(folderContents(kept), QStringList({"temp.jpg=" + pages.at(0), "temp2.jpg=" + pages.at(1),
                                                    "temp3.jpg=" + pages.at(2)}));
    }
    QVERIFY(emptyFolder(f.scan));
}

void TestScanServerParts::aKillBeforeTheFirstPageLeavesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // The length is given because the content holds NUL bytes; without it the array would end at
    // the first one.
    QTest::newRow("TIFF with its header only") << ".temp.tif.part" << QByteArray("II*\0\0\0\0\0", 8);
    QTest::newRow("PDF cut before its first byte") << ".temp.pdf.part" << QByteArray();
    QTest::newRow("PDF journal without a page") << ".temp.pdf.parts/" << QByteArray();
}

// A job killed before its first page was complete, and just after it had made a folder for pages
// it could not file: no file without a page and no empty folder is kept.
void TestScanServerParts::aKillBeforeTheFirstPageLeavesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    KilledScan killed;
    QVERIFY(prepareScanFolder(killed.scan, killed.keep));
    // The job is opened with a format that fits the leftover: 251 for the PDF names and 905 for
    // the TIFF. A name ending in a slash stands for a folder.
    beginFilingJob(killed.scan, name.contains(QLatin1String("pdf")) ? 251 : 905, 80);
    if (name.endsWith(QLatin1Char('/')))
        QVERIFY(QDir().mkpath(killed.scan + QLatin1Char('/') + name));
    else
        writeFile(killed.scan + QLatin1Char('/') + name, content);
    // An empty keep folder, as a job makes one just before it moves pages there. No page follows,
    // so the next start has to remove it.
    QVERIFY(QFileInfo(makeKeepFolder(killed.keep, killed.scan)).isDir());

    QVERIFY(prepareScanFolder(killed.scan, killed.keep));
    QCOMPARE(QDir(killed.keep).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(emptyFolder(killed.scan));
}

void TestScanServerParts::signsWithAPrivateKey()
{
    QTemporaryDir config;
    QVERIFY(config.isValid());
    // The key is looked for just in a folder that others cannot change, which the end of this test
    // checks with 0777, so the folder must be private before the first call.
    QVERIFY(::chmod(QFile::encodeName(config.path()).constData(), 0700) == 0);
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Puts the variable back even when a check fails half-way, since QVERIFY returns from the
    // function and later tests run in the same process.
    auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", previous); });
    const QString path = scanAuthKeyPath();
    QCOMPARE(path, config.path() + QStringLiteral("/vorn-scan.key"));

    // Eight programs that find no key make it at the same moment: all end with the one key.
    QList<pid_t> children;
    for (int i = 0; i < 8; ++i) {
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // The children share no memory with the parent, so each writes the key it got to a
            // file of its own. A child that got no key writes nothing and ends with 1.
            QFile out(config.filePath(QStringLiteral("seen%1").arg(i)));
            const QByteArray key = scanAuthKey();
            const bool written = out.open(QIODevice::WriteOnly) && out.write(key.toHex()) > 0 && out.flush();
            ::_exit(written ? 0 : 1);
        }
        children << pid;
    }
    for (pid_t pid : children) {
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QByteArray key = scanAuthKey();
    QCOMPARE(key.size(), 32);
    // Each child must have got the key that is on the disk in the end. A child that had made a key
    // and lost the race would otherwise sign messages nobody else can open.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(readFile(config.filePath(QStringLiteral("seen%1").arg(i))), key.toHex());
    struct stat st {};
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 07777), 0600);
    // The pattern also finds names that begin with the key's, so a temporary file left by one of
    // the eight would show.
    QCOMPARE(QDir(config.path()).entryList({QStringLiteral("vorn-scan.key*")}, QDir::Files | QDir::Hidden),
             QStringList({"vorn-scan.key"}));

    // A signed message opens under its key only, and only unchanged.
    const QJsonObject message{{"opt", 1}, {"scan_count", 10}, {"scan_status", 1}};
    const QByteArray datagram = signScanMessage(message, key);
    QJsonObject opened;
    QVERIFY(openScanMessage(datagram, key, &opened));
    QCOMPARE(opened, message);
    // The count 10 becomes 11 while the message stays well-formed JSON, so the refusal comes from
    // the code. The next lines refuse another key, an empty key, and a message without a code.
    QVERIFY(!openScanMessage(QByteArray(datagram).replace("10", "11"), key));
    QVERIFY(!openScanMessage(datagram, QByteArray(32, 'k')));
    QVERIFY(!openScanMessage(datagram, QByteArray()));
    QVERIFY(!openScanMessage(json(message), key));

    // A key that others may read, or a link in its place, is not taken.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    QString error;
    QVERIFY(scanAuthKey(&error).isEmpty());
    QVERIFY(!error.isEmpty());
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    // The key file behind the link has the right content and permissions 0600; it is refused for
    // being reached through a link.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".real")));
    QVERIFY(QFile::link(path + QStringLiteral(".real"), path));
    QVERIFY(scanAuthKey().isEmpty());
    // In a configuration folder where others can change names, the key is not looked for.
    QVERIFY(::chmod(QFile::encodeName(config.path()).constData(), 0777) == 0);
    QVERIFY(!scanAuthKeyPath().startsWith(config.path()));
    QVERIFY(::chmod(QFile::encodeName(config.path()).constData(), 0700) == 0);
}

// The server takes a signed request once, and only while it is fresh: not sent before the server
// started, and within a minute of the server's clock either way.
void TestScanServerParts::takesEachRequestOnceWhileFresh_data()
{
    QTest::addColumn<QJsonValue>("nonce");
    QTest::addColumn<qint64>("sentAt");  // against the server's clock of 1,000,000 ms, started at 900,000
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("again");
    const QString fresh = newScanNonce();
    QTest::newRow("fresh") << QJsonValue(fresh) << qint64(999000) << int(ScanRequestGuard::Fresh)
                           << int(ScanRequestGuard::Seen);
    QTest::newRow("a minute ahead") << QJsonValue(newScanNonce()) << qint64(1060000) << int(ScanRequestGuard::Fresh)
                                    << int(ScanRequestGuard::Seen);
    // The window is a minute either way with its edge included: 1,060,000 is 60,000 ms ahead and
    // passes, 1,060,001 does not. In the same way 939,999 is 60,001 ms old and refused.
    QTest::newRow("too far ahead") << QJsonValue(newScanNonce()) << qint64(1060001)
                                   << int(ScanRequestGuard::OutsideWindow) << int(ScanRequestGuard::OutsideWindow);
    QTest::newRow("older than a minute") << QJsonValue(newScanNonce()) << qint64(939999)
                                         << int(ScanRequestGuard::OutsideWindow)
                                         << int(ScanRequestGuard::OutsideWindow);
    // This time is also more than a minute old, yet the answer is BeforeStart: the start of the
    // server is compared before the window.
    QTest::newRow("before the start") << QJsonValue(newScanNonce()) << qint64(899999)
                                      << int(ScanRequestGuard::BeforeStart) << int(ScanRequestGuard::BeforeStart);
    QTest::newRow("no nonce") << QJsonValue() << qint64(999000) << int(ScanRequestGuard::NoNonce)
                              << int(ScanRequestGuard::NoNonce);
    // A nonce is 32 lower-case hexadecimal digits. One digit fewer, capitals, or a number instead
    // of a text count as no nonce, in time or not.
    QTest::newRow("short nonce") << QJsonValue(fresh.left(31)) << qint64(999000) << int(ScanRequestGuard::NoNonce)
                                 << int(ScanRequestGuard::NoNonce);
    QTest::newRow("capital nonce") << QJsonValue(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"))
                                   << qint64(999000) << int(ScanRequestGuard::NoNonce)
                                   << int(ScanRequestGuard::NoNonce);
    QTest::newRow("number nonce") << QJsonValue(12345) << qint64(999000) << int(ScanRequestGuard::NoNonce)
                                  << int(ScanRequestGuard::NoNonce);
}

void TestScanServerParts::takesEachRequestOnceWhileFresh()
{
    QFETCH(QJsonValue, nonce);
    QFETCH(qint64, sentAt);
    QFETCH(int, first);
    QFETCH(int, again);
    ScanRequestGuard guard(900000);
    QJsonObject request = fullRequest();
    if (!nonce.isUndefined() && !nonce.isNull())
        request.insert(ScanNonceKey, nonce);
    request.insert(ScanTimeKey, double(sentAt));
    QCOMPARE(int(guard.admit(request, 1000000)), first);
    // The same request again at the same moment: a fresh one is now Seen, and a refused one gets
    // the same refusal as before.
    QCOMPARE(int(guard.admit(request, 1000000)), again);
    // A time that is no number is no request either.
    request.insert(ScanTimeKey, QString::number(sentAt));
    // A new guard, so that the nonce cannot be refused as Seen. The time is the right number
    // written as text, and that alone makes it NoNonce.
    QCOMPARE(int(ScanRequestGuard(900000).admit(request, 1000000)), int(ScanRequestGuard::NoNonce));
}

// Nonces are kept as long as their time is within the window, then forgotten: such a request is
// refused by its time by then, and the memory stays small.
void TestScanServerParts::forgetsOnlyNoncesOutOfTheWindow()
{
    ScanRequestGuard guard(0);
    QJsonObject request = fullRequest();
    request.insert(ScanNonceKey, newScanNonce());
    request.insert(ScanTimeKey, 100000.0);
    QCOMPARE(guard.admit(request, 100000), ScanRequestGuard::Fresh);
    // Exactly 60,000 ms later the time is still within the window, so the nonce must still be
    // remembered. One millisecond later the time itself refuses the request and the nonce can go;
    // forgetting it earlier would let the request in twice.
    QCOMPARE(guard.admit(request, 160000), ScanRequestGuard::Seen);
    QCOMPARE(guard.remembered(), 1);
    QCOMPARE(guard.admit(request, 160001), ScanRequestGuard::OutsideWindow);
    QCOMPARE(guard.remembered(), 0);
    // Signed by the client's own helper: fresh, with a new nonce each time.
    QJsonObject opened;
    const QByteArray key(32, 'k');
    QVERIFY(openScanMessage(signScanRequest(fullRequest(), key), key, &opened));
    // The request above was signed before this guard exists, so the guard's start is set one
    // second back. With the present time it could answer BeforeStart.
    ScanRequestGuard now(scanClockMs() - 1000);
    QCOMPARE(now.admit(opened, scanClockMs()), ScanRequestGuard::Fresh);
    QJsonObject second;
    QVERIFY(openScanMessage(signScanRequest(fullRequest(), key), key, &second));
    QVERIFY(scanNonceOf(second) != scanNonceOf(opened));
    QCOMPARE(now.admit(second, scanClockMs()), ScanRequestGuard::Fresh);
}

// The log traces a request by its first fields and nonce, never the whole signed datagram.
void TestScanServerParts::tracesRequestsWithoutTheirCode()
{
    QJsonObject request = fullRequest();
    request.insert("scanner_sel_file", "/tmp/卷/A001.jpg");
    QString nonce;
    const QByteArray datagram = signScanRequest(request, QByteArray(32, 'k'), &nonce);
    const QString code = QJsonDocument::fromJson(datagram).object().value("hmac").toString();
    // The code is read from the datagram and its length checked first, so that its absence from
    // the trace below is known to mean something.
    QCOMPARE(code.size(), 64);
    const QString trace = requestTrace(datagram);
    QVERIFY2(trace.contains(nonce) && trace.contains("opt=1") && trace.contains("path=/tmp")
                 && trace.contains("A001.jpg"),
             qPrintable(trace));
    QVERIFY(!trace.contains(code));
    // The selected file is traced by its name without its folder, which the trace would otherwise
    // show twice with the target path.
    QVERIFY(!trace.contains("/tmp/卷/"));
}

void TestScanServerParts::selectsServiceModeExactly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ipc");
    QTest::newRow("ipc") << QStringList({"-ipc"}) << true;
    QTest::newRow("none") << QStringList() << false;
    // The mode needs "-ipc" as the one and only argument, in lower case. A further argument turns
    // it off instead of being ignored.
    QTest::newRow("second argument") << QStringList({"-ipc", "x"}) << false;
    QTest::newRow("capitals") << QStringList({"-IPC"}) << false;
}

void TestScanServerParts::selectsServiceModeExactly()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, ipc);
    QCOMPARE(selectsIpcMode(arguments), ipc);
}

void TestScanServerParts::useTestScanner()
{
    // Sets the test scanner up unless SANE_CONFIG_DIR already names this object's folder. The
    // tests that acquire pages call it first, so they can run alone or in any order.
    if (qEnvironmentVariable("SANE_CONFIG_DIR") != m_scannerConfig.path())
        QVERIFY(useSaneTestBackend(m_scannerConfig.path()));
}

void TestScanServerParts::acquiresIntoTheScanFolder_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("feeder");
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QSize>("size");
    // A5 on the 200 mm test area at 20 dpi: 148 x 200 mm.
    QTest::newRow("as scanned") << 0 << false << 200 << QStringList({"temp.jpg"}) << QSize(117, 157);
    QTest::newRow("quarter turn") << 90 << false << 200 << QStringList({"temp.jpg"}) << QSize(157, 117);
    QTest::newRow("half turn") << 180 << false << 100 << QStringList({"temp.bmp"}) << QSize(117, 157);
    QTest::newRow("three quarters") << 270 << false << 600 << QStringList({"temp.tif"}) << QSize(157, 117);
    QTest::newRow("automatic") << 360 << false << 200 << QStringList({"temp.jpg"}) << QSize(117, 157);
    QStringList sheets = {"temp.jpg"};
    // The second sheet is temp2.jpg: there is no temp1.jpg, as the first sheet is plain temp.jpg.
    for (int i = 2; i <= 10; ++i)
        sheets << QStringLiteral("temp%1.jpg").arg(i);
    QTest::newRow("feeder") << 0 << true << 200 << sheets << QSize(117, 157);
    QTest::newRow("feeder in one file") << 90 << true << 905 << QStringList({"temp.tif"}) << QSize(157, 117);
}

void TestScanServerParts::acquiresIntoTheScanFolder()
{
    QFETCH(int, rotation);
    QFETCH(bool, feeder);
    QFETCH(int, format);
    QFETCH(QStringList, files);
    QFETCH(QSize, size);
    useTestScanner();
    QTemporaryDir scan;
    AcquisitionSettings s;
    s.source = QStringLiteral("Noname frontend-tester (test:0)");
    s.dpi = 20;
    s.paperSize = 5;
    s.pixelType = 2;
    s.rotation = rotation;
    s.feeder = feeder;
    s.fileFormat = format;
    s.jpegQuality = 90;
    acquireToFolder(s, scan.path());
    QStringList names = QDir(scan.path()).entryList(QDir::Files);
    // The folder listing would put temp10.jpg before temp2.jpg, so the names are sorted by the
    // rule that filing uses before they are compared with the list of sheets.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return naturalFileLess(QFileInfo(a), QFileInfo(b));
    });
    QCOMPARE(names, files);
    const QImage first(scan.filePath(files.first()));
    // One pixel of difference is allowed, as lengths in millimetres do not come out as whole
    // pixels at this resolution.
    QVERIFY(std::abs(first.width() - size.width()) <= 1);
    QVERIFY(std::abs(first.height() - size.height()) <= 1);
    QCOMPARE(qRound(first.dotsPerMeterX() * 0.0254), 20);
}

void TestScanServerParts::acquiresNothingFromAnUnknownSource()
{
    useTestScanner();
    QTemporaryDir scan;
    AcquisitionSettings s;
    s.source = QStringLiteral("Nobody scanner (none:0)");
    s.dpi = 20;
    acquireToFolder(s, scan.path());
    // A source that cannot be opened must leave no file, not even an empty one, for the file would
    // pass as a scanned page.
    QVERIFY(QDir(scan.path()).entryList(QDir::Files).isEmpty());
}

// A multi-page TIFF of JPEG pages that the scan folder cannot take whole (a small tmpfs) goes on in
// a folder of kept pages: the pages written before the disk filled come along as they were written,
// so every page reads back as the same scan into a roomy folder gives it.
void TestScanServerParts::pagesAFullScanFolderCannotTakeKeepTheirEncoding()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    useTestScanner();
    AcquisitionSettings s;
    s.source = QStringLiteral("Noname frontend-tester (test:0)");
    s.dpi = 50;
    s.pixelType = 2;
    s.feeder = true;
    s.fileFormat = 905;
    s.jpegQuality = 75;
    QTemporaryDir roomy;
    // The same scan into a folder with room enough gives the pages to compare with, and its file
    // size tells how small the other file system must be.
    acquireToFolder(s, roomy.path());
    const QString whole = roomy.filePath(QStringLiteral("temp.tif"));
    QCOMPARE(QImageReader(whole, "tiff").imageCount(), 10);

    QTemporaryDir root;
    const QString scan = root.filePath(QStringLiteral("scan"));
    QVERIFY(QDir().mkpath(scan));
    // Half the size of the whole file, so the space runs out after some pages are written and
    // before the last. It is taken from the reference and not fixed, so it still fits when the
    // encoder's output changes.
    const QString size = QString::number(QFileInfo(whole).size() / 2);
    QCOMPARE(QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", scan}), 0);
    // Declared after root and so run before root is removed; the other way round the temporary
    // folder would be deleted with a file system still mounted in it. It also runs when a check
    // below fails.
    auto unmount = qScopeGuard([&] { QProcess::execute("umount", {"-l", scan}); });
    const AcquisitionOutcome outcome = acquireToFolder(s, scan, root.filePath(QStringLiteral("unfiled")));
    QVERIFY(!outcome.keptElsewhere.isEmpty());
    QImageReader kept(outcome.keptElsewhere + QStringLiteral("/temp.tif"), "tiff");
    QImageReader expected(whole, "tiff");
    // The ten pages must be in one file in the keep folder, those written before the space ran out
    // together with those after.
    QCOMPARE(kept.imageCount(), 10);
    for (int i = 0; i < 10; ++i) {
        QVERIFY(kept.jumpToImage(i) && expected.jumpToImage(i));
        const QImage page = kept.read();
        QVERIFY(!page.isNull());
        QVERIFY2(page == expected.read(), qPrintable(QStringLiteral("page %1").arg(i + 1)));
    }
}

QTEST_MAIN(TestScanServerParts)
#include "tst_scanserverparts.moc"
