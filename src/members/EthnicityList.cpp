/*
 * Supplies two choice lists for personal data, one read from an ini file at each call and one
 * fixed in code.
 */
#include "members/EthnicityList.h"

#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

namespace lumetra {

QStringList FillEthnicityList() {
    const QString groups = IniFile::read(ProgramFolder::file(QStringLiteral("ini/minzu.ini")),
                                         QStringLiteral("民族列表"), QStringLiteral("民族"));
    // Splitting an empty string would give a list with one blank entry, not an empty list.
    if (groups.isEmpty()) return {};
    return groups.split(QLatin1Char('|'));
}

const QStringList& politicalAffiliations() {
    static const QStringList items{"中共党员", "中共预备党员",   "共青团员",   "民革会员",   "民盟盟员",
                                   "民建会员", "民促会员",       "农工党党员", "致公党党员", "九三学社社员",
                                   "台盟盟员", "无党派民主人士", "群众"};
    return items;
}

}  // namespace lumetra
