#pragma once
#include <QtWidgets/QComboBox>

#include "platform/Connection.h"
#include "platform/ui/DataGrid.h"
