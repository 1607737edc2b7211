#pragma once

#include "statistics/ExcelImportWindow.h"

namespace lumetra {

// 从EXCEL导入数据: each data row of the range updates the rows of the target table whose
// condition field holds its condition value, or becomes a new row (with a new record number on
// request) when there is none.
class ExcelUpdateImportWindow : public ExcelImportWindow {
    Q_OBJECT
public:
    explicit ExcelUpdateImportWindow(QWidget* parent = nullptr);
    void ImportInsertOrUpdate();

protected:
    void Execute() override { ImportInsertOrUpdate(); }
};

}  // namespace lumetra
