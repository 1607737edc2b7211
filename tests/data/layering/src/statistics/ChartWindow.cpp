#include <QChartView>

#include "core/ui/RightsGate.h"
#include "members/MemberTable.h"
#include "platform/ui/ChartPanel.h"
