/*
 * Turns commands into fixed-size requests and the server's bytes into checked records, then
 * compares those with the installed archive. ParsePatchList must have accepted a list before
 * CompareResList uses it, because the sizes are summed there without a further check.
 * NewArchiveFits then judges the sums.
 */
#include "updater/PatchProtocol.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Least significant byte first: 0x01020304 becomes 04 03 02 01. Get32 reads the same order back.
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

}  // namespace

void BuildRequest(uint32_t command, uint8_t (&out)[kRequestSize]) {
    std::memset(out, 0, sizeof out);
    Put32(out, command);
}

void BuildMemberRequest(const char* name, uint8_t (&out)[kMemberRequestSize]) {
    std::memset(out, 0, sizeof out);
    Put32(out, kCmdMember);
    // The name starts at byte 20 and fills at most bytes 20 to 50, so byte 51 stays zero and ends
    // it.
    size_t n = strnlen(name, 31);
    std::memcpy(out + kRequestSize, name, n);
}

InfoReply ParseInfoReply(const uint8_t (&bytes)[kInfoReplySize]) {
    return InfoReply{Get32(bytes), (int32_t)Get32(bytes + 4)};
}

// 3000 records need 180000 bytes. An announced size above what the records take is accepted, and
// ParsePatchList leaves the rest unread.
bool IsListShapeValid(int32_t count, int32_t size) {
    return count >= 0 && count <= kMaxListEntries && size >= 0 && (int64_t)count * kListRecordSize <= size;
}

bool ParsePatchList(const uint8_t* bytes, size_t size, int32_t count, std::vector<ResIndexRecord>& out) {
    out.clear();
    // Clamping keeps a huge size from turning negative in the conversion; the second test uses the
    // true size.
    if (!IsListShapeValid(count, (int32_t)std::min<size_t>(size, std::numeric_limits<int32_t>::max())) ||
        (size_t)count * kListRecordSize > size)
        return false;
    std::vector<ResIndexRecord> list((size_t)count);
    for (size_t i = 0; i < list.size(); ++i) {
        ResIndexRecord& r = list[i];
        // A name the archive cannot find again would only fail the finished archive's check.
        if (!ParseResRecord(bytes + i * kListRecordSize, kListRecordSize, r) || !IsResMemberName(r.szName) ||
            r.nSize < 0)
            return false;
    }
    // Two names the archive cannot tell apart would make one member unreachable.
    std::vector<const char*> names;
    names.reserve(list.size());
    for (const ResIndexRecord& r : list) names.push_back(r.szName);
    // Sorting puts equal names side by side, so comparing neighbours finds duplicates without
    // testing all pairs.
    std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return CompareResNames(a, b) < 0; });
    for (size_t i = 1; i < names.size(); ++i)
        if (CompareResNames(names[i - 1], names[i]) == 0) return false;
    // Handed over after the last check, so a refused list leaves `out` empty.
    out = std::move(list);
    return true;
}

ListComparison CompareResList(const CResFileMgr& installed, const std::vector<ResIndexRecord>& list) {
    ListComparison result;
    for (size_t i = 0; i < list.size(); ++i) {
        const ResIndexRecord& listed = list[i];
        int match = -1;
        for (int k = 0; k < installed.GetCount(); ++k) {
            const ResIndexRecord* r = installed.GetRecord(k);
            if (r && CompareResNames(r->szName, listed.szName) == 0 && r->dwStamp1 == listed.dwStamp1 &&
                r->dwStamp2 == listed.dwStamp2) {
                match = k;
                break;
            }
        }
        if (match >= 0) {
            result.kept.push_back(match);
            // A negative size in the installed index counts as 0 instead of lowering the sum.
            result.keptBytes += std::max<int32_t>(0, installed.GetRecord(match)->nSize);
        } else {
            result.download.push_back((int)i);
            result.downloadBytes += listed.nSize;
        }
    }
    return result;
}

bool NewArchiveFits(const ListComparison& c) {
    int64_t members = (int64_t)(c.kept.size() + c.download.size());
    // The same sum that ValidateNewArchive expects as the file's length, kept in 64 bits so that
    // it cannot wrap before the comparison.
    int64_t end = kResHeaderSize + c.keptBytes + c.downloadBytes + 8 + members * kResRecordSize + 1 + 8;
    return end <= std::numeric_limits<int32_t>::max();
}
