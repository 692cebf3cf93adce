/*
 * Runs the table set-ups in turn and gathers their results. The calls stand to the left of "&&
 * ok", so a failure does not short-circuit the later ones.
 */
#include "databasetables.h"

#include "dictmapper.h"
#include "entrymapper.h"
#include "projectqcmodel.h"
#include "sqlitetool.h"
#include "templatecolumnmapper.h"
#include "templatemapper.h"

bool createMissingDatabaseTables()
{
    ProjectQcModel projects; // its construction creates t_project_qc when missing
    bool ok = SqliteTool::tableExists(QStringLiteral("t_project_qc"));
    ok = DictMapper::instance()->initTable() && ok;
    ok = TemplateMapper::instance()->initTable() && ok;
    // One mapper instance serves both column tables, and this static name selects which, so it
    // must be set before initTable.
    TemplateColumnMapper::tableName = templateColumnTable;
    ok = TemplateColumnMapper::instance()->initTable() && ok;
    ok = EntryMapper::instance()->initTable() && ok;
    TemplateColumnMapper::tableName = entryColumnTable;
    ok = TemplateColumnMapper::instance()->initTable() && ok;
    return ok;
}
