// Prints the figures of cataloguing mode at archive scale, in one run: entering the mode on a
// traditional library of 50,000 records (10,000 volumes with 4 items each, 12 columns per
// catalogue), set beside the sqlite3 shell reading the same two tables whole (one process, one
// core, as the window's read on its GUI thread); 1,000 folder changes; and the OCR of a small
// screen region (a 400 x 80 picture of a date). Every output is checked.
#include "databasetables.h"
#include "entryrecodesetdialog.h"
#include "mainwindow.h"
#include "ocrengine.h"
#include "sqlitetool.h"
#include "ui_mainwindow.h"
#include "uihelper.h"
#include "imageconversions.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// The expected totals come from here: 10,000 volumes with one row each plus four items each make
// volumes * (1 + itemsPerVolume) = 50,000, which both the shell's line count and the window's
// cache must reach.
constexpr int volumes = 10000;
constexpr int itemsPerVolume = 4;
constexpr int columns = 12;
// Folder f belongs to volume f * (volumes / folderChanges), here f * 10, so the folders cover
// volumes 0 to 9,990. The division is an integer one: with more folder changes than volumes the
// step would be 0 and each folder would be volume 0.
constexpr int folderChanges = 1000;
// One key ties the two catalogues into one library: it is the entry_id of both, part of both table
// names, and the data by which the settings dialog's combo box is searched.
constexpr qint64 libraryKey = 1700000000;

QTextStream out(stdout);

// Ends the program at the first wrong result. The figures are printed at the very end of main, so
// a run that fails a check prints none.
void fail(const QString &what)
{
    out << "FAILED: " << what << "\n";
    out.flush();
    std::exit(1);
}

// Pads to five digits, so volume 30 is A1-2024-00030. The same text is the volume's key, the AJDH
// of its items and the name of its folder, so the three must keep coming from this function.
QString volumeNo(int v)
{
    return QStringLiteral("A1-2024-%1").arg(v, 5, 10, QLatin1Char('0'));
}

// Registers a catalogue in three parts: its row in t_archive_entry, a row per column in
// t_archive_entry_column, and the data table itself. The columns are DH, AJDH and F2 to F11.
void makeCatalogue(int id, int type, const QString &table)
{
    SqliteTool::exec(QStringLiteral("INSERT INTO t_archive_entry (id, entry_id, name, type, link_table_name, status) "
                                    "VALUES (%1, %2, 'bench', %3, '%4', 0)").arg(id).arg(libraryKey).arg(type).arg(table));
    QStringList fields;
    for (int c = 0; c < columns; ++c) {
        const QString field = c == 0 ? QStringLiteral("DH") : c == 1 ? QStringLiteral("AJDH") : QStringLiteral("F%1").arg(c);
        // DH gets property 2 in both catalogues. AJDH gets 1 just in the type 1 (item) catalogue,
        // where fillTables puts the volume number in it; in the volume catalogue it is an ordinary
        // text column.
        const int property = c == 0 ? 2 : (c == 1 && type == 1) ? 1 : 0;
        SqliteTool::exec(QStringLiteral("INSERT INTO t_archive_entry_column (template_id, field_name, display_label, show_mode, "
                                        "multi_line, field_code, field_property, \"order\", fill_size, status) "
                                        "VALUES (%1, '%2', '%2', 1, 0, 0, %3, %4, 0, 0)").arg(id).arg(field).arg(property).arg(c));
        fields << field + QStringLiteral(" TEXT");
    }
    // Replaces the plain "DH TEXT" the loop put first. The column order must stay as it is,
    // because fillTables inserts by position without naming columns.
    fields[0] = QStringLiteral("DH TEXT NOT NULL PRIMARY KEY");
    SqliteTool::exec(QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(table, fields.join(QStringLiteral(", "))));
}

void fillTables(const QString &volumeTable, const QString &itemTable)
{
    // A single transaction holds all 50,000 inserts; without it SQLite would commit each insert on
    // its own. The two prepared statements use the same connection, so they belong to that
    // transaction.
    QSqlDatabase db = SqliteTool::getDatabase();
    db.transaction();
    QSqlQuery volume(db);
    QSqlQuery item(db);
    // Splitting the twelve question marks on an empty separator gives single characters with an
    // empty part at each end; those are skipped, and the join yields "?,?,...,?" with one mark per
    // column.
    const QString marks = QStringLiteral("?").repeated(columns).split(QString(), Qt::SkipEmptyParts).join(QLatin1Char(','));
    volume.prepare(QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(volumeTable, marks));
    item.prepare(QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(itemTable, marks));
    for (int v = 0; v < volumes; ++v) {
        const QString no = volumeNo(v);
        volume.bindValue(0, no);
        for (int c = 1; c < columns; ++c)
            volume.bindValue(c, QStringLiteral("卷%1值%2").arg(v).arg(c));
        volume.exec();
        for (int i = 1; i <= itemsPerVolume; ++i) {
            // The item key extends the volume's: item 1 of volume 30 is A1-2024-00030-001, which
            // keeps the primary key unique across volumes.
            item.bindValue(0, no + QStringLiteral("-%1").arg(i, 3, 10, QLatin1Char('0')));
            item.bindValue(1, no);
            for (int c = 2; c < columns; ++c)
                item.bindValue(c, QStringLiteral("件%1值%2").arg(i).arg(c));
            item.exec();
        }
    }
    db.commit();
}

// Times the shell from its start until its whole output is in memory, so process start and text
// formatting count. The shell prints one line per row and the filled values hold no line breaks,
// so counting newlines counts rows.
double shellReadMs(const QString &db, const QString &volumeTable, const QString &itemTable, int *lines)
{
    QElapsedTimer clock;
    clock.start();
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"),
                {db, QStringLiteral("SELECT * FROM \"%1\"; SELECT * FROM \"%2\";").arg(volumeTable, itemTable)});
    shell.waitForFinished(-1);
    const QByteArray output = shell.readAllStandardOutput();
    const double ms = clock.nsecsElapsed() / 1e6;
    *lines = output.count('\n');
    return ms;
}

QImage datePicture()
{
    QImage picture(400, 80, QImage::Format_RGB888);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("2024年3月5日"));
    return picture;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // Set before the window or SqliteTool is used, so that the database lands in the temporary
    // folder; shellReadMs later opens vorn_single.db in that same folder.
    qputenv("VORN_HOME", home.path().toLocal8Bit());
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    // Qt expects the runtime folder to be accessible to its owner alone and warns about other
    // permissions.
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toLocal8Bit());
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
        if (type == QtFatalMsg)
            std::abort();
    });
    UiHelper::TestPrompter prompter;
    auto window = std::make_unique<MainWindow>();

    const QString volumeTable = QStringLiteral("tb_archive_entry_%1_11").arg(libraryKey);
    const QString itemTable = QStringLiteral("tb_archive_entry_%1_12").arg(libraryKey);
    makeCatalogue(11, 0, volumeTable);
    makeCatalogue(12, 1, itemTable);
    fillTables(volumeTable, itemTable);
    QTemporaryDir root;
    for (int f = 0; f < folderChanges; ++f)
        QDir(root.path()).mkpath(volumeNo(f * (volumes / folderChanges)));

    int lines = 0;
    const double shellMs = shellReadMs(home.path() + QStringLiteral("/vorn_single.db"), volumeTable, itemTable, &lines);
    if (lines != volumes * (1 + itemsPerVolume))
        fail(QStringLiteral("the shell read %1 rows").arg(lines));

    // The settings dialog is answered as soon as it shows; entering is timed from the click.
    auto *answer = new QTimer;
    // The dialog opens while the click on the mode button is still being handled, so it has to be
    // answered from the event loop: the timer looks for it every millisecond and must be running
    // before the click.
    answer->setInterval(1);
    QObject::connect(answer, &QTimer::timeout, [answer, &root] {
        auto *dialog = qobject_cast<EntryRecodeSetDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the confirm button is clicked, so a timeout handled during that click
        // cannot answer the dialog a second time.
        answer->stop();
        dialog->findChild<QLineEdit *>(QStringLiteral("edit_path"))->setText(root.path());
        auto *entries = dialog->findChild<QComboBox *>(QStringLiteral("combox_entry"));
        entries->setCurrentIndex(entries->findData(libraryKey));
        dialog->findChild<QPushButton *>(QStringLiteral("btn_confirm"))->click();
    });
    answer->start();
    QElapsedTimer clock;
    clock.start();
    window->ui->btn_mode_recode->click();
    const double enterMs = clock.nsecsElapsed() / 1e6;
    delete answer;
    // 11 and 12 are the catalogue ids given to makeCatalogue. Together their cached records must
    // make 50,000, and the button must still be checked, or the time measured was not that of a
    // full entry.
    const int cached = window->archiveCache.records.value(11).size() + window->archiveCache.records.value(12).size();
    if (!window->ui->btn_mode_recode->isChecked() || cached != volumes * (1 + itemsPerVolume))
        fail(QStringLiteral("entering cached %1 records").arg(cached));

    double worstMs = 0;
    double totalMs = 0;
    for (int f = 0; f < folderChanges; ++f) {
        const QString path = root.path() + QLatin1Char('/') + volumeNo(f * (volumes / folderChanges));
        clock.restart();
        window->currentFolderPath = path;
        window->loadFolder(path);
        // The time is taken before the row counts are compared, so checking does not count. No
        // events are processed in between: both tables must already hold the folder's one volume
        // and four items when loadFolder returns.
        const double ms = clock.nsecsElapsed() / 1e6;
        worstMs = std::max(worstMs, ms);
        totalMs += ms;
        if (window->ui->tb_entry_jn->model()->rowCount() != itemsPerVolume
            || window->ui->tb_entry_aj->model()->rowCount() != 1)
            fail(QStringLiteral("folder %1 shows the wrong records").arg(f));
    }

    // Starting the engine and converting the picture happen before the clock restarts, so the OCR
    // figure covers the recognition call alone.
    if (!vorn::processOcrEngine().init(QStringLiteral(VORN_BIN_DIR)))
        fail(QStringLiteral("the OCR engine did not start"));
    const cv::Mat region = QImage2CvMat(datePicture());
    clock.restart();
    const QString text = ocrMatText(region, QString());
    const double ocrMs = clock.nsecsElapsed() / 1e6;
    if (!text.contains(QStringLiteral("2024")))
        fail(QStringLiteral("the region read %1 characters without the year").arg(text.size()));

    out << "cataloguing mode, " << volumes * (1 + itemsPerVolume) << " records x " << columns << " columns\n";
    out << QStringLiteral("  sqlite3 shell reading both tables: %1 ms\n").arg(shellMs, 0, 'f', 1);
    out << QStringLiteral("  entering the mode (dialog answered, tables read, panels built): %1 ms (%2x the shell; target < 2000 ms, < 10x)\n")
               .arg(enterMs, 0, 'f', 1).arg(enterMs / shellMs, 0, 'f', 2);
    out << QStringLiteral("  folder change: mean %1 ms, worst %2 ms over %3 (target < 50 ms)\n")
               .arg(totalMs / folderChanges, 0, 'f', 2).arg(worstMs, 0, 'f', 2).arg(folderChanges);
    out << QStringLiteral("  OCR of a 400 x 80 region: %1 ms (target < 1000 ms)\n").arg(ocrMs, 0, 'f', 1);
    return 0;
}
