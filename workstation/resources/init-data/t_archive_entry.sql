DROP TABLE IF EXISTS "t_archive_entry";
CREATE TABLE "t_archive_entry" (
  "id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  "entry_id" INTEGER NOT NULL,
  "name" varchar NOT NULL,
  "type" INTEGER NOT NULL,
  "mode" integer,
  "link_table_name" text,
  "archive_rule" TEXT,
  "order_rule" varchar(127),
  "order" INTEGER,
  "created" INTEGER,
  "creator" INTEGER,
  "modified" INTEGER,
  "modifier" INTEGER,
  "status" INTEGER NOT NULL,
  "memo" varchar(255)
);