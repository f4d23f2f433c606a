// The kingdom's messages to the game server: the whole state (112/50, 328
// bytes), one building record (111/1, 36 bytes) and a building's removal (4
// bytes), and the layout of a kingdom the server sends back.
#pragma once

#include "platform/Windows.h"

#include <cstddef>

class CMySocket;
class CKingdom;
class CKingdomPolicy;
class CColonyObject;

constexpr size_t kKingdomStateSize = 328;
constexpr size_t kBuildingRecordSize = 36;
constexpr size_t kBuildingRemovalSize = 4;
// A received kingdom: the state body (the state message from its byte 4 on),
// the entry count at 324, then entries of 32 bytes (records from their byte 4 on).
constexpr size_t kReceivedBodySize = 324;
constexpr size_t kReceivedEntriesAt = 328;
constexpr size_t kReceivedEntrySize = 32;

// The connection the kingdom's messages go out on; without it nothing is sent.
extern CMySocket* g_pKingdomSocket;

// The messages' bytes (the senders send exactly these).
void BuildKingdomState(BYTE out[kKingdomStateSize], const CKingdom& kingdom, const CKingdomPolicy& policy);
void BuildBuildingRecord(BYTE out[kBuildingRecordSize], const CColonyObject& object);
void BuildBuildingRemoval(BYTE out[kBuildingRemovalSize], const CColonyObject& object);
