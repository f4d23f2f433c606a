// The kingdom's building tree: which building types may be built now, from
// the standing buildings of other classes and two tests of the policy.
#pragma once

#include "client/colony/Economy.h"

// The two policy tests of the kingdom record g_KingdomPolicy: each of the four
// spending shares above 60 and opinion above 50 (opinion lies about 0..1, so
// this never passes); each share above 30. Both strict.
bool CheckPolicyHigh();
bool CheckPolicyLow();
// The prerequisites of a building type 1-52 (the CanBuild answer of its class);
// false for another number.
bool MeetsPrerequisites(int type);
// The standing count of the class of a type number 1-51; 0 for another number.
int GetStandingCountOfType(int type);
