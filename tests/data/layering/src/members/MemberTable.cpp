#include "members/MemberTable.h"

#include <QString>
#include <QTableWidget>
