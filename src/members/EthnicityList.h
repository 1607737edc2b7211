#pragma once

#include <QStringList>

namespace lumetra {

// The ethnic groups of ini/minzu.ini in the program folder (key 民族 of section 民族列表, split
// at "|"), in their order; empty when the file lacks them.
QStringList FillEthnicityList();

// The thirteen political affiliations offered wherever a person's 政治面貌 is chosen.
const QStringList& politicalAffiliations();

}  // namespace lumetra
