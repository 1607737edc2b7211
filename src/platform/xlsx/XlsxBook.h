#pragma once

#include <QHash>
#include <optional>

#include "platform/xlsx/WorkbookBook.h"
#include "platform/xlsx/ZipPackage.h"

namespace lumetra::workbook {

// Office Open XML workbooks read from the package as streams: relationships with relative or
// absolute targets, shared or inline strings, with or without a shared-strings part. Sheets and
// shared strings are parsed by expat, which hands texts over in pieces; a sheet's cells go into
// the compact form as they are parsed; only cells present are kept, so a far cell
// costs one entry, not the rectangle up to it.
class XlsxBook final : public WorkbookBook {
public:
    // False with the message (which names the path).
    bool load(const QString& path, QString& error);
    WorkbookFormat format() const override { return WorkbookFormat::Xlsx; }
    QStringList sheetNames() const override { return m_names; }

private:
    bool readCells(int sheet, SheetCells& out, QString& error) override;
    enum class Read { Ok, Damaged, TooLarge, TooManyTexts, TooManyCells, TooDeep };
    class PartXml;
    Read readRelationships(const QString& part, QHash<QString, QString>& byId, QStringList& types,
                           QStringList& targets) const;
    Read readWorkbook(const QString& part);
    Read readSharedStrings(const QString& part);
    Read readStyles(const QString& part);
    Read readSheet(const QString& part, SheetCells& out);
    // Streams a part through Qt's XML reader: `parse` reads it from a PartXml; the stream's
    // failure wins over the reader's.
    template <typename Parse>
    Read streamPart(const QString& part, Parse&& parse) const;
    template <typename Handler>
    Read expatPart(const QString& part, Handler& handler) const;
    // What reading a part came to: the stream's failure, or else what the parse made of it.
    static Read finished(const ZipPartStream& stream, Read parsed);
    QString message(Read r, const QString& sheet) const;

    QString m_path;
    ZipPackage m_zip;
    QStringList m_names;
    QStringList m_sheetParts;
    qint64 m_sharedCount = 0;  // shared strings are the first texts of the store
    bool m_hasSharedStrings = false;
    std::vector<bool> m_dateStyles;
    bool m_date1904 = false;
};

}  // namespace lumetra::workbook
