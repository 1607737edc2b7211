#include "members/EthnicityList.h"

#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

namespace lumetra {

QStringList FillEthnicityList() {
    const QString groups = IniFile::read(ProgramFolder::file(QStringLiteral("ini/minzu.ini")),
                                         QStringLiteral("民族列表"), QStringLiteral("民族"));
    if (groups.isEmpty()) return {};
    return groups.split(QLatin1Char('|'));
}

}  // namespace lumetra
