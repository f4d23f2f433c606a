// The patch protocol's requests and replies, and the checks that turn the
// server's archive list into the members to download and the members to keep.
#pragma once

#include "updater/archive/ResFileMgr.h"

#include <cstdint>
#include <vector>

constexpr int kPatchPort = 7687;
constexpr int kRequestSize = 20;
constexpr int kMemberRequestSize = 52;
constexpr int kInfoReplySize = 8;
constexpr int kListRecordSize = 60;
constexpr int kMaxListEntries = 3000;

enum PatchCommand : uint32_t {
    kCmdBramwoldInfo = 1,
    kCmdBramwoldFile = 2,
    kCmdZarnInfo = 3,
    kCmdZarnFile = 4,
    kCmdListInfo = 5,
    kCmdList = 6,
    kCmdMember = 7,
};

// Command 1-6: the 20-byte request.
void BuildRequest(uint32_t command, uint8_t (&out)[kRequestSize]);
// Command 7 with the member's name (at most 31 bytes are sent, the rest zero).
void BuildMemberRequest(const char* name, uint8_t (&out)[kMemberRequestSize]);

// An 8-byte reply: stamp and size (commands 1 and 3) or count and size (5).
struct InfoReply {
    uint32_t first = 0;
    int32_t size = 0;
};
InfoReply ParseInfoReply(const uint8_t (&bytes)[kInfoReplySize]);

// The announced list shape is usable: 0 <= count <= 3000 and count records fit
// in the announced size.
bool IsListShapeValid(int32_t count, int32_t size);
// Reads `count` records out of the list and checks them: every name
// NUL-terminated, one the archive can hold and find (IsResMemberName), unique
// under the archive's name order; no negative size. False (and nothing in
// `out`) for a list that breaks any rule.
bool ParsePatchList(const uint8_t* bytes, size_t size, int32_t count, std::vector<ResIndexRecord>& out);

// Which listed members are kept from the installed archive and which are
// downloaded, and the bytes that come with them.
struct ListComparison {
    std::vector<int> kept;      // positions in the installed archive's index
    std::vector<int> download;  // positions in the list
    int64_t keptBytes = 0;
    int64_t downloadBytes = 0;
};
// A listed member is kept when an installed record has an equal name and both
// stamp words equal (the first such record in index order is the one kept);
// otherwise it is downloaded.
ListComparison CompareResList(const CResFileMgr& installed, const std::vector<ResIndexRecord>& list);
// The archive that would be built fits the format's 32-bit offsets.
bool NewArchiveFits(const ListComparison& comparison);
