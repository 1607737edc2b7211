#pragma once

class QWidget;

namespace lumetra {

// Asks, then empties the members, their records, payments, option lists and the organisation
// tree in one transaction, and tells the outcome.
void InitialiseSystem(QWidget* parent);

}  // namespace lumetra
