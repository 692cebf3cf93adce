"""The rows of the report shapes of the render benchmark, and the same rows laid out for a
spreadsheet program to print.

  make_shapes.py data SHAPE out.xlsx|out.db ROWS [FOLDER]
      The shape's rows for the report: a sheet (or, for a path ending in ".db", a table) named
      "目录". Master-detail puts its volumes there and their items in the table "卷内" of
      FOLDER/items.db; pictures lie in FOLDER/pictures.
  make_shapes.py print SHAPE out.xlsx ROWS [FOLDER]
      The same rows as a workbook styled as the report prints them: the same columns, borders,
      number and date formats, group and detail lines, totals, pictures and barcodes, the column
      headers repeated on every page, "Page N of M" at the foot, A4 with 10 mm margins.

Shapes: bordered, plain, groups, masterdetail, pictures, cjk. ROWS counts the printed entries (the
items of master-detail: five to a volume)."""
import datetime
import hashlib
import io
import os
import re
import sqlite3
import sys
import zipfile

from openpyxl import Workbook
from openpyxl.drawing.image import Image
from openpyxl.styles import Alignment, Border, Font, Side

SHEET = "目录"
ITEMS_PER_VOLUME = 5
GROUP_SIZE = 40
PICTURES = 16


def number(i):
    return f"A001-{i:06d}"


def title(i):
    return f"关于第{i}号档案的整理报告"


def day(i):
    return datetime.date(2000, 1, 1) + datetime.timedelta(days=i % 9000)


def pages(i):
    return i % 97 + 1


def price(i):
    return (i * 37 % 100000) / 100


def category(i):
    return f"第{(i - 1) // GROUP_SIZE + 1:05d}类"


def long_title(i):
    # 40 to 80 characters: one to three lines in the title column.
    return f"关于第{i}号档案" + "馆藏纸质档案数字化加工、整理、著录与质量检查工作" * (1 + i % 3) + "的报告"


def author(i):
    return f"档案馆第{i % 50 + 1}科"


def note(i):
    return f"原件存于第{i % 30 + 1}库房，保管期限永久"


def picture_path(folder, i):
    return os.path.join(folder, "pictures", f"p{i % PICTURES:02d}.png")


# ---- the rows of each shape, as the report reads them ----

def columns(shape):
    if shape in ("bordered", "plain"):
        return ["档号", "题名", "日期", "页数", "价格"]
    if shape == "groups":
        return ["类别", "档号", "题名", "页数", "价格"]
    if shape == "masterdetail":
        return ["vol", "题名", "件数"]
    if shape == "pictures":
        return ["档号", "题名", "图片"]
    if shape == "cjk":
        return ["档号", "题名", "责任者", "备注"]
    raise SystemExit(f"unknown shape {shape}")


def rows(shape, count, folder):
    if shape in ("bordered", "plain"):
        return ([number(i), title(i), day(i), pages(i), price(i)] for i in range(1, count + 1))
    if shape == "groups":
        return ([category(i), number(i), title(i), pages(i), price(i)] for i in range(1, count + 1))
    if shape == "masterdetail":
        volumes = count // ITEMS_PER_VOLUME
        return ([f"V{v:06d}", f"第{v}卷 文书档案", ITEMS_PER_VOLUME] for v in range(1, volumes + 1))
    if shape == "pictures":
        return ([number(i), title(i), picture_path(folder, i)] for i in range(1, count + 1))
    if shape == "cjk":
        return ([number(i), long_title(i), author(i), note(i)] for i in range(1, count + 1))
    raise SystemExit(f"unknown shape {shape}")


def items(count):
    for i in range(1, count + 1):
        volume = (i - 1) // ITEMS_PER_VOLUME + 1
        yield [f"V{volume:06d}", number(i), title(i), pages(i)]


def write_pictures(folder):
    from PIL import Image as Picture, ImageDraw

    os.makedirs(os.path.join(folder, "pictures"), exist_ok=True)
    for n in range(PICTURES):
        picture = Picture.new("RGB", (120, 90), (255, 255, 255))
        draw = ImageDraw.Draw(picture)
        draw.rectangle([4, 4, 115, 85], outline=(0, 0, 0))
        for line in range(6):
            y = 14 + line * 11
            draw.line([12, y, 12 + (n * 7 + line * 13) % 90, y], fill=(40 + n * 10, 40, 120), width=3)
        picture.save(picture_path(folder, n))


def write_items_database(path, count):
    if os.path.exists(path):
        os.remove(path)
    database = sqlite3.connect(path)
    database.execute('CREATE TABLE "卷内" ("卷号" TEXT, "件号" TEXT, "题名" TEXT, "页数" INTEGER)')
    database.executemany('INSERT INTO "卷内" VALUES (?, ?, ?, ?)', items(count))
    database.execute('CREATE INDEX "卷内_卷号" ON "卷内" ("卷号")')
    database.commit()
    database.close()


def write_data(shape, path, count, folder):
    if shape == "pictures":
        write_pictures(folder)
    if shape == "masterdetail":
        write_items_database(os.path.join(folder, "items.db"), count)
    header = columns(shape)
    if path.endswith(".db"):
        if os.path.exists(path):
            os.remove(path)
        database = sqlite3.connect(path)
        kinds = {"日期": "TEXT", "页数": "INTEGER", "价格": "REAL", "件数": "INTEGER"}
        fields = ", ".join(f'"{name}" {kinds.get(name, "TEXT")}' for name in header)
        database.execute(f'CREATE TABLE "{SHEET}" ({fields})')
        marks = ", ".join("?" for _ in header)
        converted = ([value.isoformat() if isinstance(value, datetime.date) else value for value in row]
                     for row in rows(shape, count, folder))
        database.executemany(f'INSERT INTO "{SHEET}" VALUES ({marks})', converted)
        database.commit()
        database.close()
        return
    workbook = Workbook(write_only=True)
    sheet = workbook.create_sheet(SHEET)
    sheet.append(header)
    for row in rows(shape, count, folder):
        sheet.append(row)
    workbook.save(path)


# ---- the same rows styled for printing ----

THIN = Side(style="thin", color="000000")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
NO_BOX = Border()
LATIN = "DejaVu Sans"
# LibreOffice prints a column one character wide (openpyxl's unit, over its default font) as
# 7 points: measured from the cells' places in its PDF. A little less, so that columns adding up
# to the width between the margins are not pushed to a page of their own by rounding.
MM_PER_CHARACTER = 7 * 25.4 / 72 * 1.002
CJK = "Noto Sans CJK SC"


def code128(text):
    """The bar widths of a Code 128 B symbol, start to stop."""
    patterns = [
        "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
        "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
        "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
        "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
        "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
        "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
        "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
        "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
        "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
        "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
        "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
        "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"]
    codes = [104] + [ord(c) - 32 for c in text]
    check = (codes[0] + sum(i * c for i, c in enumerate(codes[1:], 1))) % 103
    return "".join(patterns[c] for c in codes + [check, 106])


def barcode_png(text):
    from PIL import Image as Picture, ImageDraw

    widths = [int(w) for w in code128(text)]
    module = 2
    picture = Picture.new("1", ((sum(widths) + 20) * module, 60), 1)
    draw = ImageDraw.Draw(picture)
    x = 10 * module
    for n, width in enumerate(widths):
        if n % 2 == 0:
            draw.rectangle([x, 0, x + width * module - 1, 59], fill=0)
        x += width * module
    out = io.BytesIO()
    picture.save(out, "PNG")
    out.seek(0)
    return out


class Printed:
    def __init__(self, shape, widths_mm):
        self.workbook = Workbook()
        self.sheet = self.workbook.active
        self.sheet.title = SHEET
        self.shape = shape
        # The report's column widths. Columns wider together than the 190 mm between the margins
        # would go to pages of their own (LibreOffice prints at 100 %, columns it cannot fit on
        # the page after the others).
        for n, width in enumerate(widths_mm):
            self.sheet.column_dimensions[chr(ord("A") + n)].width = width / MM_PER_CHARACTER
        self.row = 0

    def line(self, values, height_mm=5.5, bold=False, border=True, fonts=None, formats=None, wrap=False,
             merge=False):
        self.row += 1
        r = self.row
        for n, value in enumerate(values):
            cell = self.sheet.cell(row=r, column=n + 1, value=value)
            family = fonts[n] if fonts else (LATIN if not isinstance(value, str) or value.isascii() else CJK)
            cell.font = Font(name=family, size=10, bold=bold)
            if border:
                cell.border = BOX
            if formats and formats[n]:
                cell.number_format = formats[n]
            if wrap:
                cell.alignment = Alignment(wrap_text=True, vertical="top")
        if merge and len(values) > 0:
            self.sheet.merge_cells(start_row=r, start_column=1, end_row=r, end_column=merge)
        if height_mm:
            self.sheet.row_dimensions[r].height = height_mm * 72 / 25.4
        return r

    # The absolute form: LibreOffice repeats no rows named "1:1".
    def save(self, path, title_rows="$1:$1"):
        sheet = self.sheet
        sheet.print_title_rows = title_rows
        sheet.oddHeader.center.text = "档案目录"
        sheet.oddHeader.center.font = CJK
        sheet.oddFooter.center.text = "Page &P of &N"
        sheet.page_setup.paperSize = sheet.PAPERSIZE_A4
        sheet.page_setup.orientation = "portrait"
        margins = sheet.page_margins
        margins.left = margins.right = 10 / 25.4
        # The report's body: from 22 mm below the top (10 mm margin, a 12 mm page header) to
        # 16 mm above the bottom (10 mm margin, a 6 mm page footer).
        margins.top = 22 / 25.4
        margins.bottom = 16 / 25.4
        margins.header = margins.footer = 10 / 25.4
        self.workbook.save(path)


def share_media(path):
    """Makes the pictures of the same bytes one part of the package, as a spreadsheet program
    saves them. openpyxl writes a part for every picture placed, and LibreOffice opens no package of
    more than 65,535 parts (those need the zip64 form): 50,000 rows with a picture and a barcode
    each would not open at all."""
    with zipfile.ZipFile(path) as package:
        names = package.namelist()
        kept, same = {}, {}
        for name in names:
            if name.startswith("xl/media/"):
                digest = hashlib.sha1(package.read(name)).digest()
                same[name] = kept.setdefault(digest, name)
        parts = [(name, package.read(name)) for name in names if same.get(name, name) == name]
    if len(parts) == len(names):
        return

    def target(match):
        return b'Target="/' + same.get(match.group(1).decode(), match.group(1).decode()).encode() + b'"'

    temporary = path + ".part"
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as package:
        for name, data in parts:
            if name.endswith(".rels"):
                data = re.sub(rb'Target="/(xl/media/[^"]+)"', target, data)
            package.writestr(name, data)
    os.replace(temporary, path)


def write_print(shape, path, count, folder):
    if shape in ("bordered", "plain"):
        bordered = shape == "bordered"
        out = Printed(shape, [30, 90, 25, 15, 30])
        out.line(columns(shape), border=bordered, bold=bordered)
        formats = [None, None, "yyyy-mm-dd", None, "0.00"] if bordered else None
        total_pages, total_price = 0, 0.0
        for i in range(1, count + 1):
            out.line([number(i), title(i), day(i), pages(i), price(i)], border=bordered, formats=formats)
            total_pages += pages(i)
            total_price += price(i)
        if bordered:
            r = out.line([f"共 {count} 件", None, None, str(total_pages), round(total_price, 2)],
                         formats=[None, None, None, None, "0.00"])
            # Seven digits are wider than the column: the report prints them across its left edge,
            # as a spreadsheet prints a text into the empty cell beside it (a number it would not
            # print at all, only "###").
            out.sheet.cell(row=r, column=4).alignment = Alignment(horizontal="right")
        else:
            out.line([f"Total {total_pages}"], border=False)
    elif shape == "groups":
        out = Printed(shape, [30, 40, 75, 15, 30])
        out.line(["档号", "题名", None, "页数", "价格"], bold=True)
        subtotal, subcount, grand = 0.0, 0, 0.0
        for i in range(1, count + 1):
            if (i - 1) % GROUP_SIZE == 0:
                out.line([f"类别：{category(i)}", None, None, None, None], bold=True, merge=5)
            out.line([number(i), title(i), None, pages(i), price(i)], formats=[None, None, None, None, "0.00"])
            subtotal += price(i)
            subcount += 1
            grand += price(i)
            if i % GROUP_SIZE == 0 or i == count:
                out.line([f"小计 {subcount} 件", None, None, None, round(subtotal, 2)], bold=True,
                         formats=[None, None, None, None, "0.00"])
                subtotal, subcount = 0.0, 0
        out.line([f"合计 {count} 件", None, None, None, round(grand, 2)], bold=True,
                 formats=[None, None, None, None, "0.00"])
    elif shape == "masterdetail":
        # As the report: a volume's line and its items' lines in the same three columns.
        out = Printed(shape, [30, 130, 30])
        out.line(["卷号", "件号", "页数"], bold=True)
        for i in range(1, count + 1):
            volume = (i - 1) // ITEMS_PER_VOLUME + 1
            if (i - 1) % ITEMS_PER_VOLUME == 0:
                out.line([f"V{volume:06d}", f"第{volume}卷 文书档案", f"{ITEMS_PER_VOLUME} 件"], bold=True)
            out.line([number(i), title(i), pages(i)])
    elif shape == "pictures":
        out = Printed(shape, [30, 70, 20, 70])
        out.line(["档号", "题名", "图片", "条码"], bold=True)
        for i in range(1, count + 1):
            r = out.line([number(i), title(i), None, None], height_mm=15)
            # The report's sizes (pixels at 96 per inch): the picture 16 by 12 mm, the barcode
            # 66 by 13 mm.
            picture = Image(picture_path(folder, i))
            picture.width, picture.height = 60, 45
            out.sheet.add_image(picture, f"C{r}")
            code = Image(barcode_png(number(i)))
            code.width, code.height = 249, 49
            out.sheet.add_image(code, f"D{r}")
    elif shape == "cjk":
        out = Printed(shape, [30, 90, 30, 40])
        faces = [LATIN, "Noto Serif CJK SC", "Noto Sans CJK SC", "AR PL UKai CN"]
        out.line(columns(shape), bold=True, fonts=faces)
        for i in range(1, count + 1):
            # LibreOffice keeps a workbook's row heights: the report's own for as many lines as the
            # title wraps to (25 ideographs to a line of the column), 13.68 points a line.
            lines = (len(long_title(i)) + 24) // 25
            out.line([number(i), long_title(i), author(i), note(i)], height_mm=(0.55 + 13.68 * lines) * 25.4 / 72,
                     fonts=faces, wrap=True)
        out.line([f"共 {count} 件"], border=False)
    else:
        raise SystemExit(f"unknown shape {shape}")
    out.save(path)
    if shape == "pictures":
        share_media(path)


def main():
    if len(sys.argv) < 5:
        raise SystemExit(__doc__)
    what, shape, path, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    folder = sys.argv[5] if len(sys.argv) > 5 else os.path.dirname(os.path.abspath(path))
    if what == "data":
        write_data(shape, path, count, folder)
    elif what == "print":
        if shape == "pictures":
            write_pictures(folder)
        write_print(shape, path, count, folder)
    else:
        raise SystemExit(__doc__)


main()
