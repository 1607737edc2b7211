#pragma once

#include <QString>

namespace lumetra {

// The shortest decimal text of a real: no thousands separators, no trailing zeros, no exponent
// (0.5, 1500, -12.25). How grids, edit boxes and report parameters show a real.
QString NumberText(double value);

}  // namespace lumetra
