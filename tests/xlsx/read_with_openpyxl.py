#!/usr/bin/python3
"""Prints what openpyxl reads from a workbook, as JSON, for the xlsx tests to compare."""
import datetime
import json
import sys

import openpyxl


def value_of(cell):
    v = cell.value
    if isinstance(v, (datetime.date, datetime.datetime, datetime.time)):
        return v.isoformat()
    if hasattr(v, "text"):  # formula objects of newer versions
        return str(v)
    return v


def main():
    wb = openpyxl.load_workbook(sys.argv[1])
    out = {"sheets": wb.sheetnames, "cells": {}, "styles": {}, "widths": {}, "heights": {}, "merged": {}}
    for ws in wb.worksheets:
        cells, styles = {}, {}
        for row in ws.iter_rows():
            for cell in row:
                cells[cell.coordinate] = [value_of(cell), cell.data_type]
                font, fill, border, align = cell.font, cell.fill, cell.border, cell.alignment
                styles[cell.coordinate] = {
                    "bold": bool(font.b),
                    "color": font.color.rgb if font.color is not None and isinstance(font.color.rgb, str) else None,
                    "size": float(font.sz) if font.sz else None,
                    "name": font.name,
                    "fill": fill.fgColor.rgb if fill.fill_type == "solid" else None,
                    "border": border.left.style,
                    "horizontal": align.horizontal,
                    "vertical": align.vertical,
                }
        out["cells"][ws.title] = cells
        out["styles"][ws.title] = styles
        out["widths"][ws.title] = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
        out["heights"][ws.title] = {str(k): d.height for k, d in ws.row_dimensions.items() if d.height}
        out["merged"][ws.title] = sorted(str(r) for r in ws.merged_cells.ranges)
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
