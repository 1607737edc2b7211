#!/usr/bin/python3
"""Writes number-formats-*.xlsx/.xls: number cells under number formats, beside the text
LibreOffice shows for each.

Sheet 格式: column A the format's code (a text), B the number under that format, C the text
LibreOffice shows for B ("saved as shown" in its CSV export), D "拒绝" where the program does
not read that format's text. Written by Debian's python3-openpyxl, then by LibreOffice
(libreoffice-calc-nogui) as .xlsx and .xls. Run from tests/data:
    /usr/bin/python3 make-number-format-fixtures.py
"""
import csv
import os
import shutil
import subprocess
import tempfile

import openpyxl

# (format, number, refused)
CASES = [
    ("General", 12, False),
    ("General", 12.5, False),
    ("General", 0.1 + 0.2, False),
    ("General", 123456789012, False),
    ("General", -7, False),
    ("General", 0.0001, False),
    ("0", 12, False),
    ("0", 2.5, False),
    ("0", -2.5, False),
    ("0", 0.4, False),
    ("0", 1234567.6, False),
    ("0.00", 1.005, False),
    ("0.00", 2.675, False),
    ("0.00", 12, False),
    ("0.0", 9.96, False),
    ("0.000", -0.0005, False),
    ("#,##0", 1234567, False),
    ("#,##0", 999.5, False),
    ("#,##0", 0, False),
    ("#,##0.00", 1234.5, False),
    ("#,##0.00", -1234567.891, False),
    ("0000", 12, False),
    ("0000", 7, False),
    ("0000", 12345, False),
    ("000000", 21000, False),
    ('"HY"00000', 7, False),
    ('"HY"00000', -7, False),
    ("\\H\\Y00000", 7, False),
    ('0"号"', 12, False),
    ('"第"000"号"', 5, False),
    ("@", 12.5, False),
    ("# ?/?", 0.5, True),
    ("0.00E+00", 1234, True),
    ("0%", 0.5, True),
    ("0;-0", 12, True),
    ("[Red]0", 12, True),
    ("[$-804]0", 12, True),
    ("[DBNum1]0", 12, True),
    ("#,##0,", 12000, True),
    ("0.##", 1.5, True),
    ("000-0000", 1234567, True),
    ("0_ ", 12, True),
]


def workbook(shown):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "格式"
    ws.append(["格式", "数字", "显示", "拒绝"])
    for i, (code, number, refused) in enumerate(CASES):
        r = i + 2
        ws.cell(r, 1, code).number_format = "@"
        ws.cell(r, 2, number).number_format = code
        if shown is not None:
            ws.cell(r, 3, shown[i]).number_format = "@"
        if refused:
            ws.cell(r, 4, "拒绝")
    return wb


def convert(source, kind, folder):
    subprocess.run(["soffice", "--headless", "--convert-to", kind, "--outdir", folder, source],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, os.path.splitext(os.path.basename(source))[0] + "." + kind.split(":")[0])


def main():
    with tempfile.TemporaryDirectory() as tmp:
        first = os.path.join(tmp, "shown.xlsx")
        workbook(None).save(first)
        with open(convert(first, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true", tmp), encoding="utf-8") as f:
            shown = [row[1] for row in list(csv.reader(f))[1:]]
        workbook(shown).save("number-formats-openpyxl.xlsx")
        lo = os.path.join(tmp, "number-formats-libreoffice.xlsx")
        shutil.copy("number-formats-openpyxl.xlsx", lo)
        # LibreOffice writes the workbook it read again: its own styles part, and the .xls form.
        out = os.path.join(tmp, "out")
        os.mkdir(out)
        shutil.copy(convert(lo, "xlsx", out), "number-formats-libreoffice.xlsx")
        shutil.copy(convert(lo, "xls", out), "number-formats-libreoffice.xls")


if __name__ == "__main__":
    main()
