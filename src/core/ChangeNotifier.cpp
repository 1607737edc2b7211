/*
 * Holds the one notifier that senders and listening windows share.
 */
#include "core/ChangeNotifier.h"

namespace lumetra {

ChangeNotifier& changeNotifier() {
    static ChangeNotifier notifier;
    return notifier;
}

}  // namespace lumetra
