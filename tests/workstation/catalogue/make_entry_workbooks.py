#!/usr/bin/python3
"""Makes the workbooks of the entry import and export tests in the folder given, with openpyxl.

Run by the tests: /usr/bin/python3 make_entry_workbooks.py <folder>

  labels.xlsx     sheet "目录": headers 档号, 文件题名, 案卷题名, 年度, 者任责, 第一责任者, 日期 and
                  four rows (a numeric 年度 3, a date, two rows of archive number A-2, one blank row);
                  sheet "仅表头": the header row only; sheet "从C列": headers from column C
  headeronly.xlsx one sheet holding only its header row
  styled.xlsx     first sheet "甲" with headers 档号, a styled empty header cell, 题名; a second sheet
                  "乙" of the same layout
  nokey.xlsx      a row without archive number between two good rows
  oversized.xlsx  labels.xlsx with a 64 MiB part of spaces (a zip bomb by ratio)
  truncated.xlsx  the first half of labels.xlsx
  notzip.xlsx     plain text
"""
import datetime
import os
import sys
import zipfile

import openpyxl
from openpyxl.styles import PatternFill

out = sys.argv[1]


def save(workbook, name):
    workbook.save(os.path.join(out, name))


wb = openpyxl.Workbook()
ws = wb.active
ws.title = "目录"
ws.append(["档号", "文件题名", "案卷题名", "年度", "者任责", "第一责任者", "日期"])
ws.append(["A-1", "文一", "卷一", 3, "x", "张三", datetime.date(2024, 1, 1)])
ws.append(["A-2", "文二旧", "卷二", 2020, None, "李四", None])
ws.append([None, None, None, None, None, None, None])
ws.append(["A-2", "文二新", "卷三", 2021, None, None, None])
only = wb.create_sheet("仅表头")
only.append(["档号", "题名"])
fromc = wb.create_sheet("从C列")
fromc["C1"] = "档号"
fromc["D1"] = "题名"
fromc["E1"] = "年度"
fromc["C2"] = "C-1"
fromc["D2"] = "丙"
save(wb, "labels.xlsx")

wb = openpyxl.Workbook()
wb.active.append(["档号", "题名"])
save(wb, "headeronly.xlsx")

wb = openpyxl.Workbook()
for title in ("甲", "乙"):
    ws = wb.active if title == "甲" else wb.create_sheet(title)
    ws.title = title
    ws["A1"] = "档号"
    ws["B1"].fill = PatternFill("solid", fgColor="FFFF00")  # exists, holds no value
    ws["C1"] = "题名"
    ws["A2"] = title + "-1"
    ws["C2"] = title + "题"
save(wb, "styled.xlsx")

wb = openpyxl.Workbook()
ws = wb.active
ws.append(["档号", "题名"])
ws.append(["K-1", "好"])
ws.append([None, "无档号"])
ws.append(["K-2", "也好"])
save(wb, "nokey.xlsx")

with zipfile.ZipFile(os.path.join(out, "labels.xlsx")) as source, \
        zipfile.ZipFile(os.path.join(out, "oversized.xlsx"), "w", zipfile.ZIP_DEFLATED) as target:
    for item in source.infolist():
        target.writestr(item, source.read(item.filename))
    target.writestr("xl/media/padding.bin", b" " * (64 << 20))

data = open(os.path.join(out, "labels.xlsx"), "rb").read()
open(os.path.join(out, "truncated.xlsx"), "wb").write(data[: len(data) // 2])
open(os.path.join(out, "notzip.xlsx"), "w").write("档号,题名\nA-1,甲\n")
