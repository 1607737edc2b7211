#pragma once

#include <QString>

class QWidget;

namespace lumetra {

// The check in front of every guarded menu item and button (see OperatorHoldsRight); a
// refusal shows `refusal` and returns false.
bool CheckRight(QWidget* parent, const QString& rightName, const QString& refusal, bool globalPasses = false);

}  // namespace lumetra
