DROP TABLE IF EXISTS "t_archive_template_column";
CREATE TABLE "t_archive_template_column" (
  "id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  "template_id" INTEGER NOT NULL,
  "field_name" varchar(63) NOT NULL,
  "display_label" varchar(63) NOT NULL,
  "data_size" INTEGER,
  "fill_size" INTEGER,
  "show_mode" INTEGER,
  "multi_line" INTEGER,
  "default_value" varchar(127),
  "field_code" integer,
  "field_property" integer,
  "dict_quote" text,
  "order" INTEGER,
  "use_index" INTEGER,
  "auto_select" INTEGER,
  "font_color" varchar,
  "created" INTEGER,
  "creator" INTEGER,
  "modified" INTEGER,
  "modifier" INTEGER,
  "status" INTEGER NOT NULL,
  "memo" varchar(255)
);
INSERT INTO "t_archive_template_column" VALUES (1, 1, 'QZH', '全宗号', 12, 0, 1, 0, '', 1, 0, '', 2, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (2, 1, 'DH', '档号', 50, 0, 1, 0, '', 0, 2, '', 1, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (3, 1, 'MLH', '目录号', 12, 0, 1, 0, '', 1, 0, '', 3, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (4, 1, 'FLH', '分类号', 16, 0, 1, 0, '', 0, 0, '', 5, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (5, 1, 'XMBH', '项目编号', 32, 0, 1, 0, '', 0, 0, '', 6, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (6, 1, 'AJH', '案卷号', 12, 0, 1, 0, '', 1, 0, '', 4, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (7, 1, 'AJTM', '案卷题名', 500, 0, 1, 1, '', 0, 0, '', 7, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (8, 1, 'ZRZ', '责任者', 300, 0, 1, 0, '', 0, 0, '', 8, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (9, 1, 'ND', '年度', 12, 0, 1, 0, '', 0, 0, '', 9, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (10, 1, 'BGQX', '保管期限', 32, 0, 1, 0, '', 0, 0, '保管期限', 10, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (11, 1, 'MJ', '密级', 32, 0, 1, 0, '', 0, 0, '密级', 11, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (12, 1, 'QSSJ', '起始时间', 16, 0, 1, 0, '', 0, 0, '', 12, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (13, 1, 'ZZSJ', '终止时间', 16, 0, 1, 0, '', 0, 0, '', 13, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (14, 1, 'ZYS', '总页数', 12, 0, 1, 0, '', 0, 0, '', 14, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (15, 1, 'FS', '卷内份数', 16, 0, 1, 0, '', 0, 0, '', 15, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (16, 1, 'LJR', '立卷人', 32, 0, 2, 0, '', 0, 0, '', 16, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (17, 1, 'LJSJ', '立卷时间', 16, 0, 1, 0, '', 0, 0, '', 17, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (18, 1, 'BZ', '备注', 2, 0, 1, 0, '', 0, 0, '', 18, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (19, 2, 'QZH', '全宗号', 12, 0, 1, 0, '', 1, 0, '', 21, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (20, 2, 'AJH', '案卷号', 12, 0, 1, 0, '', 1, 0, '', 22, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (21, 2, 'JNXXH', '卷内顺序号', 16, 0, 1, 0, '', 0, 0, '', 24, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (22, 2, 'WJBH', '文件编号', 50, 0, 1, 0, '', 0, 0, '', 25, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (23, 2, 'WJBT', '文件标题', 500, 0, 1, 1, '', 0, 0, '', 26, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (24, 2, 'ZRZ', '责任者', 300, 0, 1, 0, '', 0, 0, '', 27, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (25, 2, 'ND', '年度', 12, 0, 1, 0, '', 0, 0, '', 28, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (26, 2, 'CWRQ', '成文日期', 16, 0, 1, 0, '', 0, 0, '', 29, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (27, 2, 'FLH', '分类号', 16, 0, 1, 0, '', 0, 0, '', 30, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (28, 2, 'BGQX', '保管期限', 32, 0, 1, 0, '', 0, 0, '', 31, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (29, 2, 'MJ', '密级', 32, 0, 1, 0, '', 0, 0, '', 32, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (30, 2, 'YS', '页数', 12, 0, 1, 0, '', 0, 0, '', 33, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (31, 2, 'YH', '页号', 16, 0, 1, 0, '', 0, 0, '', 34, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (32, 2, 'ZTC', '主题词', 50, 0, 1, 0, '', 0, 0, '', 35, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (33, 2, 'BZ', '备注', 2, 0, 1, 0, '', 0, 0, '', 36, 0, 0, '黑色', NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (34, 3, 'DH', '档号', 255, 0, 1, 0, '', 0, 2, '', 37, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (35, 3, 'YH', '页号', 255, 4, 1, 0, '', 0, 4, '', 46, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (36, 3, 'YS', '页数', 255, 0, 1, 0, '', 0, 3, '', 47, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (37, 2, 'DH', '档号', 255, 0, 1, 0, '', 0, 2, '', 20, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (38, 2, 'AJDH', '案卷档号', 255, 0, 1, 0, '', 0, 1, '', 19, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (39, 3, 'QZH', '全宗号', 255, 0, 1, 0, '', 1, 0, '', 38, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (40, 3, 'DAML', '档案门类', 255, 0, 1, 0, '', 1, 0, '', 39, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (41, 3, 'ND', '年度', 255, 0, 1, 0, '', 1, 0, '', 40, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (42, 3, 'BGQX', '保管期限', 255, 0, 1, 0, '', 0, 0, '保管期限', 41, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (43, 3, 'JH', '件号', 255, 0, 1, 0, '', 0, 0, '', 42, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (44, 3, 'WJBH', '文件编号', 255, 0, 1, 0, '', 0, 0, '', 43, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (45, 3, 'ZTM', '正题名', 255, 0, 1, 1, '', 0, 0, '', 44, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (46, 3, 'ZRZ', '责任者', 255, 0, 1, 0, '', 0, 0, '', 45, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (47, 3, 'XCSJ', '形成时间', 255, 0, 1, 0, '', 0, 0, '', 48, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (48, 3, 'MJ', '密级', 255, 0, 1, 0, '', 0, 0, '密级', 49, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (49, 3, 'HH', '盒号', 255, 0, 1, 0, '', 0, 0, '', 50, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (50, 3, 'SSRM', '所涉人名', 255, 0, 1, 0, '', 0, 0, '', 51, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (51, 3, 'FJ', '附件', 255, 0, 1, 0, '', 0, 0, '', 52, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (52, 3, 'BZ', '备注', 255, 0, 1, 0, '', 0, 0, '', 53, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
INSERT INTO "t_archive_template_column" VALUES (53, 2, 'MLH', '目录号', 255, 0, 1, 0, '', 1, 0, '', 23, 0, 0, '黑色', NULL, '', NULL, NULL, 0, NULL);
UPDATE "sqlite_sequence" SET seq = 53 WHERE name = 't_archive_template_column';
