"""A catalogue workbook made by openpyxl: a header row (档号, 题名, 页数) and the given number of
entries, on a sheet of the given name. Usage: make_catalogue.py out.xlsx rows [sheet]"""
import sys

from openpyxl import Workbook

path, rows = sys.argv[1], int(sys.argv[2])
sheet_name = sys.argv[3] if len(sys.argv) > 3 else "目录"
workbook = Workbook()
sheet = workbook.active
sheet.title = sheet_name
sheet.append(["档号", "题名", "页数"])
for i in range(1, rows + 1):
    sheet.append([f"A001-{i:05d}", f"关于第{i}号档案的整理报告", i % 97 + 1])
# Wide enough for whole cells, so a spreadsheet program prints them unclipped.
for column, width in (("A", 14), ("B", 40), ("C", 8)):
    sheet.column_dimensions[column].width = width
workbook.create_sheet("其他").append(["空"])
workbook.save(path)
