#pragma once

#include <expat.h>

#include <QString>
#include <memory>
#include <vector>

#include "platform/xlsx/ZipPackage.h"

// Every part a workbook read parses (the package's and the workbook's relationships, the
// workbook, styles, shared strings and the first sheet) inflated and parsed by a plain expat
// parser (no namespace processing, no validation, elements counted, nothing kept): the floor a
// workbook read is measured against. The elements parsed, or -1 when the package or a part cannot
// be read.
inline qint64 benchBareParse(const QString& path) {
    lumetra::ZipPackage zip;
    if (zip.open(path) != lumetra::ZipPackage::Status::Ok) return -1;
    qint64 elements = 0;
    for (const char* part : {"_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                             "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
        const auto stream =
            zip.stream(QString::fromLatin1(part), qint64(1) << 40, nullptr, lumetra::ZipPartStream::Tokens::AsIs);
        if (!stream) continue;
        const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                                  &XML_ParserFree);
        XML_SetUserData(parser.get(), &elements);
        XML_SetStartElementHandler(parser.get(),
                                   [](void* n, const XML_Char*, const XML_Char**) { ++*static_cast<qint64*>(n); });
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const qint64 n = stream->read(buffer.data(), qint64(buffer.size()));
            if (n < 0 || XML_Parse(parser.get(), buffer.data(), int(n), n == 0) != XML_STATUS_OK) return -1;
            if (n == 0) break;
        }
    }
    return elements;
}
