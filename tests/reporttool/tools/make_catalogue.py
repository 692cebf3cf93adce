"""A catalogue of the given number of entries (档号, 题名, 页数) under a header row, as an openpyxl
workbook with the entries on a sheet of the given name, or, for a path ending in ".db", as an SQLite
database with the entries in a table of that name.
Usage: make_catalogue.py out.xlsx|out.db rows [sheet]"""
import sqlite3
import sys

from openpyxl import Workbook

path, rows = sys.argv[1], int(sys.argv[2])
sheet_name = sys.argv[3] if len(sys.argv) > 3 else "目录"
header = ["档号", "题名", "页数"]
entries = ([f"A001-{i:05d}", f"关于第{i}号档案的整理报告", i % 97 + 1] for i in range(1, rows + 1))
if path.endswith(".db"):
    database = sqlite3.connect(path)
    database.execute(f'CREATE TABLE "{sheet_name}" ("档号" TEXT, "题名" TEXT, "页数" INTEGER)')
    database.executemany(f'INSERT INTO "{sheet_name}" VALUES (?, ?, ?)', entries)
    database.commit()
    database.close()
    sys.exit(0)
workbook = Workbook()
sheet = workbook.active
sheet.title = sheet_name
sheet.append(header)
for entry in entries:
    sheet.append(entry)
# Wide enough for whole cells, so a spreadsheet program prints them unclipped.
for column, width in (("A", 14), ("B", 40), ("C", 8)):
    sheet.column_dimensions[column].width = width
workbook.create_sheet("其他").append(["空"])
workbook.save(path)
