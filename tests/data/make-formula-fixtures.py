#!/usr/bin/python3
"""Writes the formula workbooks: formula cells without stored results, as openpyxl and xlwt
write them (Debian's python3-openpyxl 3.0 and python3-xlwt 1.3), and the early dates.

Run from tests/data with /usr/bin/python3; then let LibreOffice compute and store the results:
    soffice --headless --convert-to xls --outdir lo formulas-openpyxl.xlsx
    soffice --headless --convert-to xlsx --outdir lo formulas-openpyxl.xlsx
    mv lo/formulas-openpyxl.xls formulas-libreoffice.xls
    mv lo/formulas-openpyxl.xlsx formulas-libreoffice.xlsx
    soffice --headless --convert-to xls --outdir lo formulas-many-openpyxl.xlsx
    mv lo/formulas-many-openpyxl.xls formulas-many-libreoffice.xls; rm formulas-many-openpyxl.xlsx
    soffice --headless --convert-to xls --outdir lo formulas-errors-openpyxl.xlsx
    soffice --headless --convert-to xlsx --outdir lo formulas-errors-openpyxl.xlsx
    mv lo/formulas-errors-openpyxl.xls formulas-errors-libreoffice.xls
    mv lo/formulas-errors-openpyxl.xlsx formulas-errors-libreoffice.xlsx; rm formulas-errors-openpyxl.xlsx
"""
import datetime

import openpyxl
import xlwt

TITLES = ["会员编号", "姓名", "工作部门", "会费计算基数", "入会时间", "在职", "备注"]


def openpyxl_workbook():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "会员"
    ws.append(TITLES)
    ws.append(["0012", "张三", '=B2&"部"', "=2*1000.25", "=DATE(1980,5,6)", "=1=1", '=IF(1=1,"","x")'])
    ws.append(["0100", "李四", '=REPT("长",300)', "=D2+1", "=DATE(2016,3,5)", "=1=2", "x"])
    ws["E2"].number_format = "yyyy-mm-dd"
    ws["E3"].number_format = "yyyy-mm-dd"
    dates = wb.create_sheet("日期")
    dates.append(["日期"])
    for d in (datetime.datetime(1900, 1, 1), datetime.datetime(1900, 2, 28), datetime.datetime(1900, 3, 1)):
        dates.append([d])
        dates.cell(dates.max_row, 1).number_format = "yyyy-mm-dd"
    return wb


def xlwt_workbook():
    wb = xlwt.Workbook()
    ws = wb.add_sheet("会员")
    for c, t in enumerate(TITLES[:4]):
        ws.write(0, c, t)
    ws.write(1, 0, "0012")
    ws.write(1, 1, "张三")
    ws.write(1, 2, xlwt.Formula('B2&"部"'))
    ws.write(1, 3, 2000.5)
    return wb


def many_workbook():
    # 600 members whose 工作部门 and 会费计算基数 are formulas: enough distinct texts for the
    # shared strings of an .xls to go on over several records.
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "会员"
    ws.append(["会员编号", "姓名", "工作部门", "会费计算基数"])
    for i in range(1, 601):
        r = i + 1
        ws.append(["GH%04d" % i, "会员%d号" % i, '=B%d&"的部门"' % r, "=%d*1.5" % i])
    return wb


def errors_workbook():
    # Formulas whose results are error values: #DIV/0! in C2, #N/A in D3.
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "会员"
    ws.append(TITLES[:4])
    ws.append(["0012", "张三", "=1/0", 2000.5])
    ws.append(["0100", "李四", "部门", "=NA()"])
    return wb


def main():
    errors_workbook().save("formulas-errors-openpyxl.xlsx")
    many_workbook().save("formulas-many-openpyxl.xlsx")
    openpyxl_workbook().save("formulas-openpyxl.xlsx")
    xlwt_workbook().save("formulas-xlwt.xls")


if __name__ == "__main__":
    main()
