#!/usr/bin/python3
"""Writes the workbooks made by a second writer (Debian's python3-openpyxl 3.0).

openpyxl writes relationship targets as absolute part names ("/xl/worksheets/sheet1.xml"),
every text cell as an inline string and no shared-strings part. Run from tests/data:
    /usr/bin/python3 make-openpyxl-fixtures.py
"""
import datetime
import io
import zipfile

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904


def members_workbook():
    # The same cells as workbook.fods.
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "会员"
    ws.append(["会员编号", "姓名", "出生日期", "会费", "备注"])
    ws.append(["0012", "张三", datetime.datetime(1980, 5, 6), 12.5, None])
    ws.append([])
    ws.append(["0100", "李四", datetime.datetime(1975, 11, 30), 30, "退休"])
    ws.append(["A-7", "王五", None, 0, "中文备注"])
    ws2 = wb.create_sheet("Sheet2")
    ws2["B1"] = "列二"
    ws2["A2"] = 1
    ws2["B2"] = 2
    return wb


def save(wb):
    out = io.BytesIO()
    wb.save(out)
    return out.getvalue()


def without_member(data, member):
    """The package with one member left out (a sheet its workbook names but that is missing)."""
    src = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            if info.filename != member:
                dst.writestr(info, src.read(info.filename))
    return out.getvalue()


def main():
    members = save(members_workbook())
    with open("openpyxl.xlsx", "wb") as f:
        f.write(members)
    with open("openpyxl-nosheet.xlsx", "wb") as f:
        f.write(without_member(members, "xl/worksheets/sheet1.xml"))
    far = openpyxl.Workbook()
    far.active.title = "会员"
    far.active["A1"] = "会员编号"
    far.active["XFD1048576"] = "末"
    with open("openpyxl-farcell.xlsx", "wb") as f:
        f.write(save(far))
    # Inline strings with Office's escapes, as a spreadsheet program leaves them in a multi-line
    # cell (_x000D_ for its carriage return) and for a literal "_x0041_" (_x005F_ first).
    escapes = openpyxl.Workbook()
    escapes.active.title = "会员"
    escapes.active.append(["备注"])
    escapes.active.append(["第一行_x000D_\n第二行"])
    escapes.active.append(["_x005F_x0041_与_x0041_"])
    with open("openpyxl-escapes.xlsx", "wb") as f:
        f.write(save(escapes))
    # The 1904 date system, with a plain serial under a date title.
    mac = openpyxl.Workbook()
    mac.epoch = CALENDAR_MAC_1904
    mac.active.title = "会员"
    mac.active.append(["会员编号", "入会时间"])
    mac.active.append(["0012", 42430])
    with open("openpyxl-1904.xlsx", "wb") as f:
        f.write(save(mac))


if __name__ == "__main__":
    main()
