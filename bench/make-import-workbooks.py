#!/usr/bin/python3
"""Writes the large member workbooks bench_import reads, into the folder given (default: .):
members-openpyxl.xlsx, 160,000 members x 30 columns written by Debian's python3-openpyxl (inline
strings, no shared strings), and members-libreoffice.xlsx, the same re-saved by LibreOffice
(shared strings). A second argument sets the number of members. Run:
    /usr/bin/python3 bench/make-import-workbooks.py /tmp/workbooks [members]
then point LUMETRA_BENCH_WORKBOOKS at that folder.
"""
import datetime
import os
import subprocess
import sys

import openpyxl

TITLES = ["会员编号", "姓名", "性别", "民族", "身份证号", "联系电话", "籍贯", "出生日期", "入会时间",
          "参加工作时间", "月固定收入", "会费计算基数", "每月应缴会费", "家庭人口数", "工作单位", "职务",
          "邮政编码", "备注", "所属工会", "在册状态", "政治面貌", "文化程度", "技术职称", "移动电话",
          "现居住地", "工作岗位", "工作部门", "婚姻状况", "当前身份", "档案所在"]


def row(r):
    born = datetime.datetime(1960, 1, 1) + datetime.timedelta(days=r % 15000)
    return ["GH%06d" % r, "会员%d" % r, "男" if r % 2 else "女", "汉族", "110105197%d%010d" % (r % 10, r),
            "0%d" % (13800000000 + r), "北京", born, "2010-%d-%d" % (r % 12 + 1, r % 28 + 1),
            "1985/%d/%d" % (r % 12 + 1, r % 28 + 1), 3000 + r % 997 + 0.5, 2800 + r % 500, 14.25, r % 6,
            "单位%d" % (r % 40), "职员", "010%03d" % (r % 1000), "备注%d" % r if r % 3 else None, "总工会机关工会",
            "在册", "群众", "大学", "工程师", "139%08d" % r, "北京市某区某街%d号" % (r % 500), "岗位%d" % (r % 30),
            "部门%d" % (r % 25), "已婚", "在职会员", "本单位"]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 160000
    os.makedirs(folder, exist_ok=True)
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Sheet1")
    ws.append(TITLES)
    for r in range(1, rows + 1):
        ws.append(row(r))
    path = os.path.join(folder, "members-openpyxl.xlsx")
    wb.save(path)
    lo = os.path.join(folder, "lo")
    subprocess.run(["soffice", "--headless", "--convert-to", "xlsx", "--outdir", lo, path], check=True)
    os.replace(os.path.join(lo, "members-openpyxl.xlsx"), os.path.join(folder, "members-libreoffice.xlsx"))
    os.rmdir(lo)


if __name__ == "__main__":
    main()
