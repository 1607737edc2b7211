/*
 * Gives senders and listeners one shared notifier, created on first use.
 */
#include "shell/OrganisationNotifier.h"

namespace lumetra {

OrganisationNotifier& organisationNotifier() {
    static OrganisationNotifier notifier;
    return notifier;
}

}  // namespace lumetra
