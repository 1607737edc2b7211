#!/usr/bin/python3
"""Writes small packages that unpack to very large parts, from a workbook written by Debian's
python3-openpyxl 3.0 (installed only to make them). Run from tests/data:
    /usr/bin/python3 make-hostile-fixtures.py

openpyxl-blanks.xlsx: the sheet part holds 500 MB of blanks between two rows (about 500 KB
packed). openpyxl-strings.xlsx: a shared-strings part of 20 million one-letter strings that
states no count (about 800 KB packed). openpyxl-longtext.xlsx: one cell holds a text of
5,000,000 characters, far past what a cell can hold; openpyxl-longtag.xlsx: a cell's tag carries
an attribute of 5,000,000 characters. openpyxl-statedsize.xlsx: the sheet part
states of itself that it unpacks to 3.75 GB. openpyxl-manychars.xlsx: 300 shared strings of a
million characters each.
"""
import io
import struct
import zipfile

import openpyxl

MB = 1024 * 1024


def members(rows=(["0012", "张三"], ["0100", "李四"])):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "会员"
    ws.append(["会员编号", "姓名"])
    for row in rows:
        ws.append(row)
    out = io.BytesIO()
    wb.save(out)
    return out.getvalue()


def repacked(data, change, extra=()):
    """The package with each member's bytes passed through change(name, bytes), plus extra members
    given as (name, chunks)."""
    src = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as dst:
        for info in src.infolist():
            dst.writestr(info.filename, change(info.filename, src.read(info.filename)),
                         zipfile.ZIP_DEFLATED, 9)
        for name, chunks in extra:
            info = zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_DEFLATED
            with dst.open(info, "w", force_zip64=True) as part:
                for chunk in chunks:
                    part.write(chunk)
    return out.getvalue()


def blanks():
    def change(name, body):
        if name != "xl/worksheets/sheet1.xml":
            return body
        text = body.decode()
        at = text.index("</row>") + len("</row>")
        return (text[:at] + " " * (500 * MB) + text[at:]).encode()
    return repacked(members(), change)


def shared_strings(items):
    """The package with a shared-strings part of the given <si> items (chunks of bytes)."""
    def change(name, body):
        text = body.decode()
        if name == "xl/_rels/workbook.xml.rels":
            text = text.replace("</Relationships>",
                                '<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/'
                                'officeDocument/2006/relationships/sharedStrings" '
                                'Target="/xl/sharedStrings.xml"/></Relationships>')
        elif name == "[Content_Types].xml":
            text = text.replace("</Types>",
                                '<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                                'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
                                "</Types>")
        return text.encode()

    def chunks():
        yield b'<?xml version="1.0" encoding="UTF-8"?>'
        yield b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
        yield from items
        yield b"</sst>"
    return repacked(members(), change, [("xl/sharedStrings.xml", chunks())])


def strings():
    return shared_strings(b"<si><t>a</t></si>" * 100000 for _ in range(200))


def many_characters():
    return shared_strings(b"<si><t>" + b"a" * 1000000 + b"</t></si>" for _ in range(300))


def long_text():
    def change(name, body):
        if name != "xl/worksheets/sheet1.xml":
            return body
        return body.replace(b"&#24352;&#19977;", b"a" * 5000000)  # 张三, as openpyxl writes it
    return repacked(members([["0012", "张三"]]), change)


def long_tag():
    def change(name, body):
        if name != "xl/worksheets/sheet1.xml":
            return body
        return body.replace(b'<c r="A2"', b'<c r="A2" x="' + b"a" * 5000000 + b'"')
    return repacked(members(), change)


def stated_size():
    """The package with the unpacked size of its sheet part set to 0xF0000000 in both headers."""
    data = bytearray(members())
    name = b"xl/worksheets/sheet1.xml"
    for signature, size_at, name_at in ((b"PK\x03\x04", 22, 30), (b"PK\x01\x02", 24, 46)):
        at = data.find(signature)
        while at >= 0:
            length = struct.unpack_from("<H", data, at + name_at - (4 if signature == b"PK\x03\x04" else 18))[0]
            if data[at + name_at:at + name_at + length] == name:
                struct.pack_into("<I", data, at + size_at, 0xF0000000)
            at = data.find(signature, at + 4)
    return bytes(data)


def main():
    for name, make in (("openpyxl-blanks.xlsx", blanks), ("openpyxl-strings.xlsx", strings),
                       ("openpyxl-longtext.xlsx", long_text), ("openpyxl-longtag.xlsx", long_tag),
                       ("openpyxl-statedsize.xlsx", stated_size), ("openpyxl-manychars.xlsx", many_characters)):
        with open(name, "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
