#!/usr/bin/python3
"""Writes import-formats-*.xlsx/.xls: member rows whose number cells are shown through their
number formats, as an office keeps zero-padded numbers.

Sheet 会员: 会员编号 12 under 0000 (shown 0012), 姓名 a text, 邮政编码 21000 under 000000 (021000),
会员证号 7 under "HY"00000 (HY00007); a second row 会员编号 100 under 0000 (0100), 邮政编码 100 under
General, 会员证号 a text. Sheet 拒绝: the same first row with 邮政编码 0.5 under # ?/?, a format
whose text the program does not read. Written by Debian's python3-openpyxl, then by LibreOffice
(libreoffice-calc-nogui) as .xlsx and .xls. Run from tests/data:
    /usr/bin/python3 make-import-format-fixtures.py
"""
import os
import shutil
import subprocess
import tempfile

import openpyxl

TITLES = ["会员编号", "姓名", "邮政编码", "会员证号"]


def sheet(ws, rows):
    ws.append(TITLES)
    for r, row in enumerate(rows, start=2):
        for c, (value, code) in enumerate(row, start=1):
            cell = ws.cell(r, c, value)
            if code:
                cell.number_format = code


def main():
    wb = openpyxl.Workbook()
    members = wb.active
    members.title = "会员"
    sheet(members, [[(12, "0000"), ("张三", "@"), (21000, "000000"), (7, '"HY"00000')],
                    [(100, "0000"), ("李四", "@"), (100, None), ("HY00100", "@")]])
    sheet(wb.create_sheet("拒绝"), [[(12, "0000"), ("张三", "@"), (0.5, "# ?/?"), (7, '"HY"00000')]])
    wb.save("import-formats-openpyxl.xlsx")
    with tempfile.TemporaryDirectory() as tmp:
        for kind in ("xlsx", "xls"):
            out = os.path.join(tmp, kind)
            os.mkdir(out)
            subprocess.run(["soffice", "--headless", "--convert-to", kind, "--outdir", out,
                            "import-formats-openpyxl.xlsx"], check=True, stdout=subprocess.DEVNULL)
            shutil.copy(os.path.join(out, "import-formats-openpyxl." + kind), "import-formats-libreoffice." + kind)


if __name__ == "__main__":
    main()
