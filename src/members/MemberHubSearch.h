#pragma once

#include <QList>
#include <QString>

namespace lumetra {

// The five search buttons of the hub's query panel.
struct HubSearch {
    QString control;
    QString caption;
    int queryMode;     // 1 keywords, 2 period, 3 period and keywords
    int keywordCount;  // keyword conditions the search stores (0 for the period alone)
};
const QList<HubSearch>& hubSearches();

// What the operator entered for a search: the three field combos, keyword boxes and the two
// date edit boxes.
struct HubSearchInput {
    QString fields[3];
    QString keywords[3];
    QString periodStart;
    QString periodEnd;
};

// The message of the first failed check of the search, empty when it may run.
QString hubSearchRefusal(const HubSearch& search, const HubSearchInput& input);

}  // namespace lumetra
