#pragma once

#include "cataloguetestsupport.h"

#include "entryoptdialog.h"
#include "querysupport.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>
#include <QTemporaryDir>

// The seeded templates libraries are made from.
inline const QString volumeTemplate = QStringLiteral("文书档案案卷库"); // type 0, linked to 文书档案卷内库
inline const QString singleTemplate = QStringLiteral("文书一文一件");  // type 2

// Creates a library through the create dialog, as the operator would; whether it was accepted.
inline bool createLibrary(const QString &name, const QString &templateName)
{
    EntryOptDialog dialog(0, -1);
    setText(&dialog, "edit_entryName", name);
    auto *templates = child<QComboBox>(&dialog, "comboBox_template");
    templates->setCurrentIndex(templates->findText(templateName));
    click(&dialog, "btn_confirm");
    return dialog.result() == QDialog::Accepted;
}

// Holds the clock that the stores read at a second of the test's choice while it lives.
struct FixedClock
{
    explicit FixedClock(qint64 second) { setSecondsClock([second] { return second; }); }
    ~FixedClock() { setSecondsClock({}); }
};

// A seeded database whose clock stands at 1700000000, the second of the first library.
struct EntryHome : CatalogueHome
{
    FixedClock clock{1700000000};

    // The traditional library 传统库 (key 1700000000, catalogues 1 and 2) and the
    // one-document-one-item library 一文一件库 (key 1700000001, catalogue 3).
    bool makeTwoLibraries() const
    {
        return createLibrary(QStringLiteral("传统库"), volumeTemplate)
               && createLibrary(QStringLiteral("一文一件库"), singleTemplate);
    }
};

// The workbooks of make_entry_workbooks.py, made in a folder of their own.
struct EntryWorkbooks
{
    QTemporaryDir dir;
    bool made = false;
    EntryWorkbooks()
    {
        made = QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral(VORN_TEST_SOURCE_DIR "/make_entry_workbooks.py"), dir.path()})
               == 0;
    }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
};

// A workbook as openpyxl reads it: {"sheets": [...], "rows": {sheet: [[cell, ...], ...]}}.
inline QJsonValue readWithOpenpyxl(const QString &path)
{
    const QString script = QStringLiteral(
        "import json, sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "rows = {ws.title: [list(r) for r in ws.iter_rows(values_only=True)] for ws in wb.worksheets}\n"
        "print(json.dumps({'sheets': wb.sheetnames, 'rows': rows}, ensure_ascii=False, default=str))\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return QJsonValue();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}
