DROP TABLE IF EXISTS "t_dict";
CREATE TABLE "t_dict" (
  "id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  "type_name" varchar(63) NOT NULL,
  "name" varchar(127) NOT NULL,
  "value" varchar(63) NOT NULL,
  "block_up" INTEGER DEFAULT 0,
  "order" INTEGER,
  "created" INTEGER,
  "creator" INTEGER,
  "modified" INTEGER,
  "modifier" INTEGER,
  "status" INTEGER NOT NULL,
  "memo" varchar(255)
);
INSERT INTO "t_dict" VALUES (1, '保管期限', '永久', 'Y', 0, 22, 1657245600, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_dict" VALUES (2, '保管期限', '长期', 'C', 0, 23, 1657245600, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_dict" VALUES (3, '保管期限', '短期', 'D', 0, 24, 1657245600, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_dict" VALUES (4, '保管期限', '5年', '5', 0, 25, 1657245600, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_dict" VALUES (5, '保管期限', '10年', '10', 0, 26, 1657245600, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_dict" VALUES (6, '保管期限', '15年', '15', 0, 27, 1657245600, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_dict" VALUES (7, '保管期限', '20年', '20', 0, 28, 1657245600, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_dict" VALUES (8, '保管期限', '25年', '25', 0, 29, 1657245600, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_dict" VALUES (9, '保管期限', '30年', '30', 0, 30, 1657245600, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_dict" VALUES (10, '密级', '公开', 'GK', 0, 31, 1657245600, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_dict" VALUES (11, '密级', '内部', 'NB', 0, 33, 1657245600, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_dict" VALUES (12, '密级', '秘密', 'MM', 0, 34, 1657245600, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_dict" VALUES (13, '密级', '机密', 'JM', 0, 35, 1657245600, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_dict" VALUES (14, '密级', '绝密', 'UM', 0, 36, 1657245600, NULL, NULL, NULL, 0, NULL);
UPDATE "sqlite_sequence" SET seq = 14 WHERE name = 't_dict';
