/*
 * Thin guards between UI commands and the object layer's senders; a null layer or a failed
 * condition drops the request silently, as nothing is returned.
 */
#include "client/ingame/UiRequests.h"

#include "client/world/ObjLayer.h"

#include <cstring>

namespace uirequest {

void SendGroupInvite(CObjLayer* layer, int charId)
{
    if (layer)
        layer->SendGroupInvite(charId);
}

void SendExpelMember(CObjLayer* layer)
{
    if (!layer)
        return;
    layer->SendExpelMember(layer->m_nSelectedMember);
    // Cleared only after the send, which takes the selection as its argument.
    layer->m_nSelectedMember = 0;
}

void SendChangeLeader(CObjLayer* layer)
{
    if (!layer)
        return;
    layer->SendChangeLeader(layer->m_nSelectedMember);
    layer->m_nSelectedMember = 0;
}

void SendDeathmatchChallenge(CObjLayer* layer, int charId, const char* name)
{
    if (!layer || !layer->FindChar(charId))
        return;
    // The profile's name field need not end in NUL.
    char bounded[13] = {};
    // Copying at most 12 bytes into the zeroed 13 keeps a terminating NUL; a null name sends an
    // empty string.
    if (name)
        std::memcpy(bounded, name, strnlen(name, 12));
    layer->SendDeathmatchChallenge(charId, bounded);
}

void AcceptDeathmatch(CObjLayer* layer, int money)
{
    // A stake equal to the money is accepted.
    if (layer && layer->GetChallengerId() != 0 && layer->GetChallengeStake() <= money)
        layer->SendDeathmatchAccept(layer->GetChallengerId());
}

}  // namespace uirequest
