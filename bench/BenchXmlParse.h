#pragma once

#include <expat.h>

#include <QString>
#include <memory>
#include <vector>

#include "platform/xlsx/ZipPackage.h"

// The sheet and shared-strings parts of a package inflated and parsed by the reader's XML parser
// (expat), nothing kept: the floor a workbook read is measured against. The elements parsed, or
// -1 when the package or a part cannot be read.
inline qint64 benchBareParse(const QString& path) {
    lumetra::ZipPackage zip;
    if (zip.open(path) != lumetra::ZipPackage::Status::Ok) return -1;
    qint64 elements = 0;
    for (const char* part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
        const auto stream =
            zip.stream(QString::fromLatin1(part), qint64(1) << 40, nullptr, lumetra::ZipPartStream::Tokens::AsIs);
        if (!stream) continue;
        const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreateNS(nullptr, '\x01'),
                                                                                  &XML_ParserFree);
        XML_SetUserData(parser.get(), &elements);
        XML_SetElementHandler(
            parser.get(), [](void* n, const XML_Char*, const XML_Char**) { ++*static_cast<qint64*>(n); },
            [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(parser.get(), [](void*, const XML_Char*, int) {});
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const qint64 n = stream->read(buffer.data(), qint64(buffer.size()));
            if (n < 0 || XML_Parse(parser.get(), buffer.data(), int(n), n == 0) != XML_STATUS_OK) return -1;
            if (n == 0) break;
        }
    }
    return elements;
}
