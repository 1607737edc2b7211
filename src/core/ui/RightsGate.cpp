/*
 * Puts a rights check in front of a user action, telling the operator in a message when it is
 * refused.
 */
#include "core/ui/RightsGate.h"

#include "core/Rights.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

bool CheckRight(QWidget* parent, const QString& rightName, const QString& refusal, bool globalPasses) {
    if (OperatorHoldsRight(rightName, globalPasses)) return true;
    prompter().information(parent, refusal);
    return false;
}

}  // namespace lumetra
