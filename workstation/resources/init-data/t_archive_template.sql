DROP TABLE IF EXISTS "t_archive_template";
CREATE TABLE "t_archive_template" (
  "id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  "name" varchar NOT NULL,
  "type" INTEGER NOT NULL,
  "mode" INTEGER,
  "link_table_id" INTEGER,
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
INSERT INTO "t_archive_template" VALUES (1, '文书档案案卷库', 0, 1, 2, NULL, NULL, 1, NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template" VALUES (2, '文书档案卷内库', 1, 1, 0, NULL, NULL, 2, NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template" VALUES (3, '文书一文一件', 2, 0, 0, NULL, NULL, 3, NULL, NULL, NULL, NULL, 0, NULL);
UPDATE "sqlite_sequence" SET seq = 3 WHERE name = 't_archive_template';
