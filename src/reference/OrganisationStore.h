#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "reference/OrganisationTree.h"

namespace lumetra {

class Connection;

// The highest 本ID + 1, or 1 for an empty table; none when the read fails (the save, which
// checks the number under the table's lock, then refuses a taken one).
std::optional<int> NextOrganisationId(Connection& connection);
// The first row whose 本ID is id; false when there is none.
bool ReadOrganisation(Connection& connection, int id, Organisation& row);
// The organisation path of the first node numbered id: the names from the top level down,
// joined without separator; empty when there is no such node.
QString OrganisationPath(const QList<Organisation>& rows, int id);
// The same for the node of rows[index].
QString OrganisationPathOfRow(const QList<Organisation>& rows, int index);

// A node as the editor saves it. Texts come without blanks.
struct OrganisationEdit {
    bool add = true;
    int rowId = 0;       // modify: ID of the row loaded
    int originalId = 0;  // modify: 本ID the node had when loaded
    int id = 0;          // 本ID to store
    QString number;      // the number as typed, the last part of TreeCode
    int parentId = 0;    // 0: a top-level node
    QString name;
    QString person;
    QString phone;
    QString fax;
    QString postcode;
    QString address;
    bool renameMemberPaths = false;  // members' 所属工会 follow a changed path
};

struct OrganisationSaveOutcome {
    enum Result { Saved, IdTaken, PathTaken, ParentInsideNode, ParentMissing, MembersKeepOldPath, Failed };
    Result result = Failed;
    QString takenPath;         // PathTaken: the path the node or a descendant would share
    int membersOnOldPath = 0;  // MembersKeepOldPath: members whose 所属工会 is a path that changes
    QString oldPath;           // MembersKeepOldPath: the node's path before the save
    int rowId = 0;             // ID of the saved row
    QString treeCode;          // its TreeCode
    QString error;
    bool saved() const { return result == Saved; }
};

// Saves the node in one transaction that locks the table and keeps the tree whole: the number
// must be free, the parent must exist and lie outside the node's own branch, and neither the
// node nor a descendant may get the path of another node; when the node gets another number
// or parent its descendants' 父ID and TreeCode follow; when its path changes, operators'
// 所属部门 and members' 所属工会 naming a path of the branch are rewritten. Operators and members
// never part: a path change that members hold, not asked to rewrite theirs, saves nothing and
// says how many members hold it (MembersKeepOldPath).
OrganisationSaveOutcome SaveOrganisationNode(Connection& connection, const OrganisationEdit& edit);

enum class OrganisationDeleteResult { Deleted, HasChildren, Failed };
// Deletes the first node numbered id unless some node names it as parent.
OrganisationDeleteResult DeleteOrganisation(Connection& connection, int id);

}  // namespace lumetra
