/*
 * Supplies the single description that sets up the shared named-option window for fund categories,
 * with its table, column, texts and database; it is built at the first call and handed out by
 * reference afterwards.
 */
#include "finance/FundCategoryOptions.h"

namespace lumetra {

const NamedOptionList& fundCategoryOptions() {
    static const NamedOptionList l{QStringLiteral("FundCategoryOptionsWindow"),
                                   QStringLiteral("经费类别设置"),
                                   QStringLiteral("经费类别表"),
                                   QStringLiteral("经费类别"),
                                   QStringLiteral("经费类别"),
                                   QStringLiteral("编辑框_经费类别"),
                                   true,
                                   NamedOptionList::Database::Finance,
                                   false};
    return l;
}

}  // namespace lumetra
