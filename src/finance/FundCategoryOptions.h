#pragma once

#include "reference/OptionLists.h"

namespace lumetra {

// The fund categories of the finance file (经费类别表), kept in the named-option window.
const NamedOptionList& fundCategoryOptions();

}  // namespace lumetra
