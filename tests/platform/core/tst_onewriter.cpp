// Every file of the user's is written through ReplacingFile (platform/core): this test reads the
// sources of the three programs and their libraries and fails on code that opens a file for writing
// any other way, unless the place is one of the few listed below with the reason it may.
#include "sourcecode.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QtTest>

namespace {

using SourceCode::codeOf;
using SourceCode::root;
using SourceCode::sources;

// The writer itself.
const QStringList writerFiles = {"platform/core/replacingfile.cpp"};

using SourceCode::Rule;

// (A quote in a pattern is written \x22: moc reads raw strings as plain ones.)
const QList<Rule> &rules()
{
    // Built once, on the first call, so that each pattern is compiled a single time for the whole
    // run. A rule's name is also its key: the lists of allowed places, harmless and the rows of
    // theRulesCatchEachWayAround_data spell it again, so a renamed rule must be renamed there too.
    // The patterns read what codeOf leaves: a literal of more than four characters is blanks by
    // then, while a mode such as "wb" is still there. Where a pattern has a group 1 that matched,
    // harmless takes it for the name of the object the call is made on.
    static const QList<Rule> all = {
        {"QSaveFile", QRegularExpression(R"(\bQSaveFile\b)")},
        {"QTemporaryFile", QRegularExpression(R"(\bQTemporaryFile\b)")},
        {"QFile::copy", QRegularExpression(R"(\bQFile::copy\s*\()")},
        {"printer output", QRegularExpression(R"(setOutputFileName\s*\((?![^;]*writablePath\s*\())")},
        {"QPdfWriter", QRegularExpression(R"(\bQPdfWriter\b)")},
        {"imwrite", QRegularExpression(R"(\bimwrite(?:multi)?\s*\(|\bVideoWriter\b)")},
        {"Magick write to a path",
         QRegularExpression(R"(\.write\s*\(\s*(?:magickPath\s*\(|[\w.>-]*toStdString\s*\(|std::string\s*\())")},
        // A Magick image written to a name held in a variable (an image declared in the file).
        {"Magick image written by name", QRegularExpression(R"((\b\w+)\s*(?:\.|->)\s*write\s*\(\s*(?![&)\s\d])(?![^;]*,))")},
        {"Magick writeImages", QRegularExpression(R"(Magick::writeImages\s*\(|\bwriteImages\s*\([^;]*?\bc?begin\s*\()")},
        {"image saved to a path", QRegularExpression(R"((?:\.|->)\s*save\s*\(\s*(?![&)\s]))")},
        {"QImageWriter on a path", QRegularExpression(R"(\bQImageWriter\s*(?:\w+\s*)?[({]\s*(?![&)}]))")},
        // A writing device told its file by name after it was made.
        {"file name given to a writer", QRegularExpression(R"((\b\w+)\s*(?:\.|->)\s*setFileName\s*\()")},
        {"QSvgGenerator", QRegularExpression(R"(\bQSvgGenerator\b)")},
        {"QTextDocumentWriter", QRegularExpression(R"(\bQTextDocumentWriter\b)")},
        {"process output to a file",
         QRegularExpression(R"(\bsetStandard(?:Output|Error)File\s*\((?!\s*QProcess::nullDevice\s*\(\s*\)\s*[,)]))")},
        {"sqlite3_open", QRegularExpression(R"(\bsqlite3_open\w*\s*\()")},
        {"file system copy", QRegularExpression(R"(\bcopy_file\s*\(|std::filesystem::copy\s*\()")},
        // A file written under another name and then renamed over the user's name.
        {"rename(2)", QRegularExpression(R"((?:\bstd|(?<![\w>]))::rename(?:at2?)?\s*\(|\b(?:filesystem|fs)::rename\s*\()")},
        // A file cut short or lengthened by its name, in place.
        {"file resized by name",
         QRegularExpression(R"(\bQFile::resize\s*\(|(?<![\w.>])(?:::)?truncate(?:64)?\s*\(|\bresize_file\s*\()")},
        // A QFile told to copy or resize itself (a file declared in the file).
        {"file copied or resized", QRegularExpression(R"((\b\w+)\s*(?:\.|->)\s*(?:copy|resize)\s*\(\s*(?!\)))")},
        // An SQLite database made where none is yet: a database given its file by name.
        {"database file", QRegularExpression(R"((\b\w+)\s*(?:\.|->)\s*setDatabaseName\s*\()")},
        {"temporary file made by name", QRegularExpression(R"(\bmk(?:o?s)?temps?\s*\()")},
        {"HPDF_SaveToFile", QRegularExpression(R"(\bHPDF_SaveToFile\s*\()")},
        {"fopen for writing",
         QRegularExpression(R"(\b(?:fopen(?:64)?|freopen)\s*\([^;]*?,\s*(?:\s*\x22[^\x22]*[wa+]|(?!\s*\x22)))")},
        {"ofstream", QRegularExpression(R"(\b(?:w?o|w?)fstream\b)")},
        {"open(2) for writing",
         QRegularExpression(R"((?:^|[^\w.>])(?:::)?open(?:at|64|at64)?\s*\([^;]*?\bO_(?:WRONLY|RDWR|CREAT|TRUNC|APPEND)\b)")},
        // Flags that come from elsewhere: whatever they are, the open is searched where they are given.
        {"open(2) by flags given",
         QRegularExpression(R"((?:^|[^\w.>])::open(?:64)?\s*\((?:[^;,()]|\([^()]*\))*,\s*(?!O_)[A-Za-z_]\w*\s*[,|)])")},
        {"creat", QRegularExpression(R"(\bcreat\s*\()")},
        {"TIFFOpen for writing", QRegularExpression(R"(\bTIFFOpen(?!Options)\w*\s*\([^,;]*,(?:\s*\x22[wa]|(?!\s*\x22)))")},
        // A settings file that QSettings itself writes (read and changed through one object).
        {"QSettings on a file",
         QRegularExpression(R"((?:QSettings\s+(\w+)\s*\(|make_unique<QSettings>\s*\(|\bnew\s+QSettings\s*\()[^;]*?\b(?:IniFormat|NativeFormat)\b)"
                            R"(|\bQSettings\s*\([^;]*?\b(?:IniFormat|NativeFormat)\b[^;]*?\)\s*\.\s*(?:setValue|remove|clear|sync)\s*\()")},
        // A QFile (or any device but a buffer) opened for writing.
        // (On the descriptor of a writer's temporary file it writes that file.)
        {"opened for writing",
         QRegularExpression(
             R"((\b\w+|\))\s*(?:\.|->)\s*open\s*\((?![^;{}]*descriptor\s*\(\))[^;{}]*?\b(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b)")},
        // A file opened in place (a journal, a log) to be written.
        {"opened in place for writing", QRegularExpression(R"(\bopenRegularFile\s*\([^;]*?\bO_(?:WRONLY|RDWR|CREAT|TRUNC|APPEND)\b)")},
    };
    return all;
}

// The places that may, each with its reason: a file, a rule, and how many times.
using SourceCode::Allowed;

// An entry covers a file and a rule, not a line, so the code may move within its file. The count
// must be exact and hold all the finds of that pair: a second entry for the same pair would be
// compared with the same total. With "rename(2)" listed three times for durablefiles.cpp, a fourth
// rename there still passes unexplained, as the pair is listed, and is reported by stale as "4
// found, 3 listed".
const QList<Allowed> allowed = {
    {"platform/core/durablefiles.cpp", "open(2) for writing", 4,
     "the writer's lower steps: copies made exclusively under names no file has, a scanned page's "
     "content into its part name in the private scan folder, a name reserved exclusively"},
    {"platform/core/durablefiles.cpp", "open(2) by flags given", 1,
     "opens a journal or log in place only where its name is a file itself; what opens it so to "
     "write is searched by its own rule"},
    {"platform/core/durablefiles.cpp", "rename(2)", 3,
     "the writer's lower steps: renames that never replace a name (renameat2, or over a name reserved "
     "exclusively), and renameReplacing, which no program calls"},
    {"reporttool/report/serialization/xmlwriter.cpp", "image saved to a path", 2,
     "a serializer saves a value into the XML tree in memory; the template file is written through the writer"},
    {"xlsx/xlsxdocument.cpp", "image saved to a path", 2,
     "the workbook's save, which writes its package through the writer"},
    {"platform/core/dailylog.cpp", "opened in place for writing", 1,
     "the day's log in the program's own log folder is added to, line by line, only where its name "
     "is a file itself (never through a link, never waiting on a FIFO)"},
    {"platform/core/stepjournal.cpp", "opened in place for writing", 1,
     "a long job's journal (a batch's in the user's backup folder, a split's, a scan job's) is "
     "appended to and flushed record by record; it is begun through the writer"},
    {"workstation/db/sqlitetool.cpp", "database file", 1,
     "the program's own database beside the program"},
    {"reporttool/report/data/datasourcemanager_sql.cpp", "database file", 1,
     "a report's SQLite data source, opened only once it is found (never made)"},
    {"workstation/imaging/tiffpages.cpp", "TIFFOpen for writing", 1,
     "opens a TIFF in the mode its caller gives; its one caller reads"},
    {"platform/core/settingsfile.cpp", "QTemporaryFile", 2,
     "the private copy QSettings changes, in the user's own temporary folder"},
    {"platform/core/settingsfile.h", "QTemporaryFile", 2,
     "the private copy QSettings changes, in the user's own temporary folder"},
    {"platform/core/settingsfile.cpp", "QSettings on a file", 1,
     "QSettings changes the private copy, which the writer then puts in place"},
    {"reporttool/report/engine/storedpages.cpp", "QTemporaryFile", 3,
     "prepared pages spooled to a temporary file in the user's own temporary folder"},
    {"workstation/imaging/pdfwriters.cpp", "QTemporaryFile", 3,
     "a double-layer document's pictures spooled to a temporary file in the user's own temporary folder "
     "until the document is saved"},
    {"reporttool/report/engine/printedfile.cpp", "printer output", 1,
     "gives a printer that printed through the writer its own output name back"},
    {"reporttool/report/tabulondialogs.cpp", "printer output", 1,
     "a print dialog's answered choice of a PDF file; the print run writes it through PrintedFile"},
    {"workstation/imaging/pageencoder.cpp", "QImageWriter on a path", 1,
     "scanned pages into their hidden part names in the scan server's private scan folder"},
    {"workstation/imaging/pageencoder.cpp", "opened for writing", 1,
     "a PDF's journal pages in the scan server's private scan folder"},
    {"workstation/imaging/pageencoder.cpp", "HPDF_SaveToFile", 1,
     "a scanned PDF into its hidden part name in the scan server's private scan folder"},
    {"workstation/imaging/pageencoder.cpp", "TIFFOpen for writing", 1,
     "a scanned TIFF into its hidden part name in the scan server's private scan folder"},
    {"workstation/ofd/ofdfile.cpp", "opened for writing", 1,
     "a seal's package unpacked into a fresh folder of the user's own temporary folder"},
    {"workstation/ofd/ofdpackage.cpp", "opened for writing", 1,
     "entries of a package unpacked into a folder of the user's own temporary folder"},
    {"platform/pictures/render-pictures.cpp", "QImageWriter on a path", 1,
     "a build step drawing the programs' pictures into the build tree"},
    {"platform/pictures/render-pictures.cpp", "QFile::copy", 1,
     "a build step copying the programs' pictures into the build tree"},
    {"workstation/tools/images/pdftooldlg.cpp", "opened for writing", 1,
     "opens an existing export only to learn whether it may be replaced, writing nothing"},
};

// Whether a match is no write after all: a buffer in memory opened for writing, or settings that are
// only read.
bool harmless(const QString &rule, const QRegularExpressionMatch &match, const QString &code, const QSet<QString> &buffers)
{
    // Group 1 is the word before ".open(", or the bracket that closes a temporary, as in
    // QFile(path).open(...). The bracket is never among the buffer names, so such an opening
    // counts as a write.
    if (rule == QLatin1String("opened for writing"))
        return buffers.contains(match.captured(1));
    // Setting a file name is no write on a QFile, which has the same method, so the call counts
    // only where the same source declares the object as one of the writing classes below.
    if (rule == QLatin1String("file name given to a writer")) {
        // The captured name goes into the pattern unescaped, which works because the group takes
        // word characters only. For "QImageWriter w; w.setFileName(path);" it is "w", the
        // declaration is found, and the match stays a write; "file.setFileName(path)" without such
        // a declaration is dropped.
        const QRegularExpression writer(
            QStringLiteral(R"(\b(?:QImageWriter|QSvgGenerator|QTextDocumentWriter|QPdfWriter|QPrinter)\s*\*?\s*%1\b)")
                .arg(match.captured(1)));
        // The sense is turned round here and in the returns below: a declaration or a changing
        // call that is found means a write, hence not harmless.
        return !writer.match(code).hasMatch();
    }
    // Rules that find a call on an object: a write only where the file declares the object of the
    // kind that writes a file.
    static const QMap<QString, QString> writingKinds = {
        {"Magick image written by name", R"((?<![\w])(?:Magick::)?Image)"},
        {"file copied or resized", R"(\bQFile)"},
        {"database file", R"(\bQSqlDatabase)"},
    };
    // These rules match method names that other classes have as well: "page.copy(rect)" may be a
    // picture and "name.resize(3)" a string. The table gives, for each rule, the start of the
    // declaration that makes the object a file, an image or a database. Its keys must be spelled
    // as in rules(); a rule without an entry goes on to the checks below.
    if (writingKinds.contains(rule)) {
        // Both places are filled by one call of arg, so that nothing in the first text is taken
        // for a place of the second. For a match on "f" of "file copied or resized" the pattern
        // becomes \bQFile\s*(?:\*|&)?\s*f\b, which finds "QFile f", "QFile *f" and "QFile &f".
        const QRegularExpression declared(
            QStringLiteral(R"(%1\s*(?:\*|&)?\s*%2\b)").arg(writingKinds.value(rule), match.captured(1)));
        return !declared.match(code).hasMatch();
    }
    // Group 1 is filled only by the form that declares a named object, "QSettings ini(". Settings
    // made with new or make_unique, or changed in the same expression, leave it empty and count as
    // a write at once, with no search for a later change.
    if (rule == QLatin1String("QSettings on a file") && !match.captured(1).isEmpty()) {
        // A named settings object is a write only if the source also calls one of these four
        // methods on it: "ini.value(k)" alone is a read, "ini.setValue(k, v)" makes the
        // declaration a find. The find is the declaration, so several changes through one object
        // count once.
        const QRegularExpression written(QStringLiteral(R"(\b%1\s*(?:\.|->)\s*(?:setValue|remove|clear|sync)\s*\()")
                                             .arg(match.captured(1)));
        return !written.match(code).hasMatch();
    }
    // For a rule not named above the match itself is the write, so a new rule needs an entry in
    // this function only if its pattern also hits innocent code.
    return false;
}

// Names the file declares as buffers or fresh temporaries, whose opening writes no user's file.
QSet<QString> inMemoryDevices(const QString &code)
{
    QSet<QString> names;
    // Takes the name after the type, with or without a star: "QBuffer buffer(&bytes)" gives
    // "buffer". Only QBuffer declarations are collected; a QFile must not get in here, or its
    // opening for writing would pass unseen.
    static const QRegularExpression declared(R"(\bQBuffer\s*\*?\s*(\w+))");
    // The loop has no step of its own because next() moves the iterator on.
    for (auto it = declared.globalMatch(code); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

} // namespace

// Two tests search the sources, the first for files written around the writer, the second for
// folders made around makeFolderBelow; the third tries the rules on short samples, since a pattern
// that matched nothing would otherwise look like sources with nothing to find. All three search
// the text codeOf gives, and the first and third share rules() and harmless, so a change to either
// function shows in both.
class TestOneWriter : public QObject
{
    Q_OBJECT

private slots:
    // Each source is stripped by codeOf, searched by each rule, and rid of its harmless matches;
    // what is left is compared with the allowed list in both directions. A failed check ends the
    // test, so finds in places not listed are reported before counts that have changed.
    void noCodeWritesAroundTheWriter()
    {
        const QStringList files = sources();
        // A wrong root gives few files or none, and a search of nothing finds nothing to complain
        // of. The bound makes that a failure which prints the folder searched; it is a floor, not
        // the expected number.
        QVERIFY2(files.size() > 500, qPrintable(root));
        QList<SourceCode::Found> found;
        for (const QString &file : files) {
            // The writer's own source is left out as a whole, by its path relative to root, which
            // is the form sources() returns.
            if (writerFiles.contains(file))
                continue;
            QFile source(root + '/' + file);
            // A source that can't be read fails the test instead of passing as one without finds.
            QVERIFY(source.open(QIODevice::ReadOnly));
            // Newlines inside block comments are kept by codeOf, so line numbers counted in the
            // stripped text still fit the source file.
            const QString code = codeOf(QString::fromUtf8(source.readAll()));
            // Gathered once for each file, before the rules run, as harmless needs the names
            // declared anywhere in it and not just those above a match.
            const QSet<QString> buffers = inMemoryDevices(code);
            for (const Rule &rule : rules()) {
                // Every match that does not overlap the one before it is a find of its own, so the
                // counts in the allowed list are matches, not lines: two calls on one line count
                // as two.
                for (auto it = rule.pattern.globalMatch(code); it.hasNext();) {
                    const QRegularExpressionMatch match = it.next();
                    if (!harmless(QLatin1String(rule.name), match, code, buffers))
                        found.append({file, QString::fromLatin1(rule.name), SourceCode::lineAt(code, match.capturedStart())});
                }
            }
        }
        // The namespace has to be spelled out: the variable hides the function of the same name
        // already in its own initializer.
        const QStringList unexplained = SourceCode::unexplained(found, allowed);
        QVERIFY2(unexplained.isEmpty(),
                 qPrintable("written around ReplacingFile:\n" + unexplained.join('\n')));
        // Reached only when each find has an entry, so what fails here is a number. If
        // stepjournal.cpp opened a second file in place, the line would end "2 found, 1 listed";
        // if its one opening went away, "0 found, 1 listed", and the entry has to go as well.
        const QStringList stale = SourceCode::stale(found, allowed);
        QVERIFY2(stale.isEmpty(), qPrintable(stale.join('\n')));
    }

    // The tools' jobs make the folders they write into below the one the operator chose through
    // vorn::makeFolderBelow, which never takes a link there for a folder.
    void jobFoldersAreMadeBelowTheChosenOne()
    {
        // Three forms are searched: mkpath on whatever object, mkdir called through "." or "->",
        // and mkdir as a free function. The look-behind keeps the last from matching the tail of a
        // longer name. A call of makeFolderBelow matches none of them.
        static const QRegularExpression made(R"(\bmkpath\s*\(|(?:\.|->)\s*mkdir\s*\(|(?<![\w.>])(?:::)?mkdir\s*\()");
        // The rule name "folder made" is not in rules(); it only has to be the same here and where
        // the finds are added below, since the two are matched by file and rule name.
        static const QList<Allowed> places = {
            {"workstation/tools/files/splitcopy.cpp", "folder made", 1, "the destination the operator chose"},
            {"workstation/tools/files/foldercreatordlg.cpp", "folder made", 1,
             "the folder creator makes the folders the operator named and writes nothing into them"},
        };
        QList<SourceCode::Found> found;
        for (const QString &file : sources()) {
            // The slash at the end keeps the search to that folder and what lies below it, and
            // leaves out a neighbour whose name merely begins the same way.
            if (!file.startsWith(QLatin1String("workstation/tools/")))
                continue;
            QFile source(root + '/' + file);
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QString code = codeOf(QString::fromUtf8(source.readAll()));
            // There is no harmless step here: a folder made is a find whatever object makes it,
            // and only the list above can excuse it.
            for (auto it = made.globalMatch(code); it.hasNext();)
                found.append({file, QStringLiteral("folder made"), SourceCode::lineAt(code, it.next().capturedStart())});
        }
        const QStringList unexplained = SourceCode::unexplained(found, places);
        QVERIFY2(unexplained.isEmpty(), qPrintable("folders made around vorn::makeFolderBelow:\n" + unexplained.join('\n')));
        // This also stands in for the check on the number of files in the first test: had the
        // search come upon no sources, both entries would be reported as "0 found, 1 listed".
        const QStringList stale = SourceCode::stale(found, places);
        QVERIFY2(stale.isEmpty(), qPrintable(stale.join('\n')));
    }

    // The rules find what they are meant to find.
    void theRulesCatchEachWayAround_data()
    {
        // Each row holds a line or two of code and the name of the rule that must match it. The
        // name has to be spelled as in rules(), or no rule is tried and the row fails. Several
        // rows may aim at one rule, to reach different branches of its pattern.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("rule");
        QTest::newRow("save file") << "QSaveFile file(path);" << "QSaveFile";
        QTest::newRow("file opened") << "QFile f(path);\nif (!f.open(QIODevice::WriteOnly |\n QIODevice::Text))" << "opened for writing";
        QTest::newRow("file appended") << "file->open(QFile::Append)" << "opened for writing";
        QTest::newRow("printer") << "printer.setOutputFileName(fileName);" << "printer output";
        QTest::newRow("opencv") << "cv::imwrite(path.toStdString(), page);" << "imwrite";
        QTest::newRow("magick") << "image.write(magickPath(path));" << "Magick write to a path";
        QTest::newRow("magick by string") << "image.write(path.toStdString());" << "Magick write to a path";
        QTest::newRow("picture") << "picture.save(draft)" << "image saved to a path";
        QTest::newRow("picture writer") << "QImageWriter writer(path, \"bmp\");" << "QImageWriter on a path";
        QTest::newRow("libharu") << "HPDF_SaveToFile(pdf, name)" << "HPDF_SaveToFile";
        // The mode has two characters, so codeOf keeps it and the pattern can find the "w" behind
        // the quote. A "+" counts too, so "r+" is caught, while "rb" among the innocent lines
        // below is not.
        QTest::newRow("stdio") << "FILE *f = std::fopen(name, \"wb\");" << "fopen for writing";
        QTest::newRow("system call") << "int fd = ::open(name, O_WRONLY | O_CREAT, 0644);" << "open(2) for writing";
        QTest::newRow("copy") << "QFile::copy(a, b);" << "QFile::copy";
        QTest::newRow("settings") << "QSettings ini(path, QSettings::IniFormat);\nini.setValue(k, v);" << "QSettings on a file";
        QTest::newRow("native settings") << "QSettings ini(path, QSettings::NativeFormat);\nini.remove(k);" << "QSettings on a file";
        QTest::newRow("picture by pointer") << "image->save(path, \"PNG\");" << "image saved to a path";
        QTest::newRow("picture writer made") << "auto *w = new QImageWriter(path);" << "QImageWriter on a path";
        QTest::newRow("picture writer named later") << "QImageWriter w;\nw.setFileName(path);" << "file name given to a writer";
        QTest::newRow("drawing") << "QSvgGenerator svg;" << "QSvgGenerator";
        QTest::newRow("document") << "QTextDocumentWriter w(path);" << "QTextDocumentWriter";
        // There is no variable here: the pattern takes the closing bracket of QFile(path) in place
        // of a name.
        QTest::newRow("file made and opened") << "QFile(path).open(QIODevice::WriteOnly);" << "opened for writing";
        QTest::newRow("process output") << "p.setStandardOutputFile(path);" << "process output to a file";
        QTest::newRow("sqlite") << "sqlite3_open_v2(name, &db, flags, nullptr);" << "sqlite3_open";
        QTest::newRow("filesystem") << "std::filesystem::copy_file(a, b);" << "file system copy";
        QTest::newRow("renamed over") << "std::rename(part, name);" << "rename(2)";
        // The global form is told from a class's own by what stands before the colons: with a word
        // there, as in QFile::rename, the rule does not match.
        QTest::newRow("renamed at") << "::renameat(dir, part, dir, name);" << "rename(2)";
        QTest::newRow("stdio reopened") << "std::freopen(name, \"w\", stdout);" << "fopen for writing";
        QTest::newRow("stream") << "std::fstream f(name, std::ios::out);" << "ofstream";
        QTest::newRow("system call at") << "int fd = ::openat(dir, name, O_WRONLY | O_CREAT, 0644);" << "open(2) for writing";
        QTest::newRow("mkstemp") << "int fd = mkstemp(name);" << "temporary file made by name";
        QTest::newRow("opencv pages") << "cv::imwritemulti(name, pages);" << "imwrite";
        QTest::newRow("opencv video") << "cv::VideoWriter out(name, fourcc, 25, size);" << "imwrite";
        // The declaration stands in the row because, in a real source, harmless would drop the
        // call without it.
        QTest::newRow("magick by a name held") << "Magick::Image page(size, colour);\npage.write(name);"
                                              << "Magick image written by name";
        QTest::newRow("magick list") << "writeImages(frames.begin(), frames.end(), name);" << "Magick writeImages";
        QTest::newRow("filesystem rename") << "std::filesystem::rename(part, name);" << "rename(2)";
        QTest::newRow("file resized by name") << "QFile::resize(name, 0);" << "file resized by name";
        QTest::newRow("file truncated") << "::truncate(name, 0);" << "file resized by name";
        QTest::newRow("file copied") << "QFile page(name);\npage.copy(other);" << "file copied or resized";
        // The object is a pointer, which the declaration pattern in harmless allows for with its
        // optional star.
        QTest::newRow("file resized") << "QFile *f = files.value(k);\nf->resize(0);" << "file copied or resized";
        QTest::newRow("database made") << "QSqlDatabase db = QSqlDatabase::addDatabase(driver);\ndb.setDatabaseName(path);"
                                       << "database file";
        // With no quote after the comma the mode can't be read, so the call is caught whatever the
        // variable holds; the TIFFOpen row below rests on the same branch.
        QTest::newRow("stdio by a mode held") << "FILE *f = fopen(name, mode);" << "fopen for writing";
        QTest::newRow("tiff by a mode held") << "TIFF *t = TIFFOpen(name, mode);" << "TIFFOpen for writing";
        QTest::newRow("settings made") << "auto *ini = new QSettings(path, QSettings::IniFormat);" << "QSettings on a file";
        // This goes through the second branch of the pattern, where the change follows the
        // temporary directly and group 1 stays empty.
        QTest::newRow("settings for one change") << "QSettings(path, QSettings::IniFormat).setValue(k, v);"
                                                 << "QSettings on a file";
        QTest::newRow("new file") << "file.open(QIODevice::NewOnly);" << "opened for writing";
        QTest::newRow("opened in place") << "int fd = vorn::openRegularFile(path, O_WRONLY | O_TRUNC);"
                                         << "opened in place for writing";
        // The second argument is a name that does not begin with "O_", which is what this rule
        // looks for; flags written out are left to "open(2) for writing".
        QTest::newRow("system call by flags") << "int fd = ::open(name, flags, 0644);" << "open(2) by flags given";
    }
    void theRulesCatchEachWayAround()
    {
        QFETCH(QString, code);
        QFETCH(QString, rule);
        bool caught = false;
        // Only the named rule is asked, and only its pattern: harmless has no part in this half,
        // so a row shows that the code is noticed, not that it would be reported.
        for (const Rule &r : rules())
            caught = caught || (QLatin1String(r.name) == rule && r.pattern.match(codeOf(code)).hasMatch());
        QVERIFY2(caught, qPrintable(code));
        // A buffer in memory, a read, a blob and a painter's state are not writes of a file.
        const QString innocent = "QBuffer buffer(&bytes);\nbuffer.open(QIODevice::WriteOnly);\n"
                                 "image.save(&buffer, \"PNG\");\npainter.save();\nimage.write(&blob);\n"
                                 "std::fopen(name, \"rb\");\nfile.open(QIODevice::ReadOnly);\n"
                                 "// QSaveFile in a comment\nqDebug() << \"HPDF_SaveToFile\";\n"
                                 "QSettings ini(path, QSettings::IniFormat);\nini.value(k);\n"
                                 "QFile device;\ndevice.open(file.descriptor(), QIODevice::WriteOnly);\n"
                                 "painter->save();\nfile.setFileName(path);\np.setStandardOutputFile(QProcess::nullDevice());\n"
                                 "std::copy(a, b, c);\nQFile::rename(a, b);\n"
                                 "Magick::Image frame;\nframe.write(0, 0, w, h, \"RGB\", Magick::CharPixel, data);\n"
                                 "frame.write(&blob, \"PNG\");\nQImage part = page.copy(rect);\nname.resize(3);\n"
                                 "connection->setDatabaseName(path);\nTIFFOpen(name, \"r\");\n"
                                 "QSettings(path, QSettings::IniFormat).value(k);\n"
                                 "int in = vorn::openRegularFile(path, O_RDONLY);\nint fd = ::open(name, O_RDONLY);\n";
        // The innocent lines may be spared in two ways, by a pattern that does not match them or
        // by harmless. They are searched as one source, so their declarations act on each other: a
        // "QFile page;" added to them would turn "page.copy(rect)" into a hit. This half does not
        // depend on the row and runs again for each.
        for (const Rule &r : rules()) {
            // Stripping is part of what is tried: the comment naming QSaveFile is dropped, and the
            // 15 characters of "HPDF_SaveToFile" in quotes become 15 blanks, being more than four.
            const QString code = codeOf(innocent);
            bool hit = false;
            for (auto it = r.pattern.globalMatch(code); it.hasNext();)
                hit = hit || !harmless(QLatin1String(r.name), it.next(), code, inMemoryDevices(code));
            // The message is the name of the rule that hit, not the line it hit, which has to be
            // looked for among the innocent ones.
            QVERIFY2(!hit, r.name);
        }
    }
};

// The guiless main makes a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestOneWriter)
#include "tst_onewriter.moc"
