// The object layer's requests that the UI commands send, with the conditions the
// commands put on them.
#pragma once

class CObjLayer;

namespace uirequest {

// Invites the character the profile window shows.
void SendGroupInvite(CObjLayer* layer, int charId);
// Expels the member the group panel selected, or makes it the leader; the selection is cleared.
void SendExpelMember(CObjLayer* layer);
void SendChangeLeader(CObjLayer* layer);
// Challenges the character the profile window shows, when it is present.
void SendDeathmatchChallenge(CObjLayer* layer, int charId, const char* name);
// Accepts a received challenge whose stake the own money covers.
void AcceptDeathmatch(CObjLayer* layer, int money);

}  // namespace uirequest
