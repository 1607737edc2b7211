#pragma once
#include <QDialog>
#include <QString>

#include "members/MemberTable.h"
