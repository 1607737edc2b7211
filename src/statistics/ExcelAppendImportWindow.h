#pragma once

#include "statistics/ExcelImportWindow.h"

namespace lumetra {

// 从EXCEL导入新数据: every data row of the range becomes a new row of the target table, the
// first chosen field being importKeyField, with new member numbers on request.
class ExcelAppendImportWindow : public ExcelImportWindow {
    Q_OBJECT
public:
    explicit ExcelAppendImportWindow(QWidget* parent = nullptr);
    void ImportNewRows();

protected:
    void Execute() override { ImportNewRows(); }
};

}  // namespace lumetra
