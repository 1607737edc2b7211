#pragma once

#include <QObject>

namespace lumetra {

// Tells the windows that show the organisation tree that it changed; the member hub refills
// its tree on RebuildHubOrgTree.
class OrganisationNotifier : public QObject {
    Q_OBJECT
signals:
    void RebuildHubOrgTree();
};

OrganisationNotifier& organisationNotifier();

}  // namespace lumetra
