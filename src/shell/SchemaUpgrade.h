#pragma once

class QWidget;

namespace lumetra {

class Connection;

// Brings the database `connection` has just opened to this program's schema version: an older
// one is upgraded in one transaction after the operator is told so; a newer one is refused. When
// the database cannot be used the operator is told why, the connection is closed and false is
// returned.
bool PrepareDatabaseSchema(QWidget* parent, Connection& connection);

}  // namespace lumetra
