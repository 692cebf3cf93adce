#!/usr/bin/python3
"""Writes one workbook with openpyxl, as the split tests describe it.

Run by the tests: /usr/bin/python3 make_workbook.py <path> <description as JSON>

  {"sheets": [{"name": "条目", "rows": [["案卷档号", "档号", "页号", "页数"], ["A1", "A1-1", 1, 3]],
               "styled_blank_rows": 2}]}

Each row is written from column A; null leaves the cell out. styled_blank_rows adds that many rows
below the data whose cells (as many as the widest row) carry a fill but no value, as a sheet
formatted beyond its data has. A sheet with no rows is empty.
"""
import json
import sys

import openpyxl
from openpyxl.styles import PatternFill

path, description = sys.argv[1], json.loads(sys.argv[2])
workbook = openpyxl.Workbook()
workbook.remove(workbook.active)
fill = PatternFill(start_color="FFFF00", end_color="FFFF00", fill_type="solid")
for sheet in description["sheets"]:
    ws = workbook.create_sheet(sheet["name"])
    rows = sheet.get("rows", [])
    for r, row in enumerate(rows, start=1):
        for c, value in enumerate(row, start=1):
            if value is not None:
                ws.cell(row=r, column=c, value=value)
    width = max((len(row) for row in rows), default=1)
    for r in range(len(rows) + 1, len(rows) + 1 + sheet.get("styled_blank_rows", 0)):
        for c in range(1, width + 1):
            ws.cell(row=r, column=c).fill = fill
workbook.save(path)
