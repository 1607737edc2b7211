#include "statistics/StatisticsHubOpeners.h"

#include "platform/ui/Desktop.h"
#include "statistics/MemberStatisticsChartWindow.h"
#include "statistics/MemberStatisticsTableWindow.h"

namespace lumetra {

void registerStatisticsHubOpeners(HubOpenerTable& hubOpeners) {
    hubOpeners.set(QStringLiteral("超级按钮_会员统计图"), [](QWidget* hub, bool) {
        MemberStatisticsChartWindow window(hub);
        Desktop::runModal(window);
    });
    hubOpeners.set(QStringLiteral("超级按钮_会员统计表"), [](QWidget* hub, bool) {
        MemberStatisticsTableWindow window(hub);
        Desktop::runModal(window);
    });
}

}  // namespace lumetra
