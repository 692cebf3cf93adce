#pragma once

// Creates every missing table of the workstation database, as the main window's start-up does:
// first the quality-check project table (t_project_qc), then, in this fixed order, t_dict,
// t_archive_template, t_archive_template_column, t_archive_entry and t_archive_entry_column, each
// seeded from its script among the resources when it is created. Tables that exist are left
// unchanged (an empty t_archive_template is seeded again). Leaves TemplateColumnMapper::tableName
// on t_archive_entry_column. Returns whether every table exists afterwards; start-up goes on
// either way.
bool createMissingDatabaseTables();
