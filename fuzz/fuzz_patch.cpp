// The patch server's replies without a socket: the 8-byte info reply, then the
// member list it announces, compared against an installed archive; and the
// "version" file's reader. The input is the reply followed by the list bytes.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFolder.h"
#include "updater/PatchProtocol.h"
#include "updater/VersionFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

CResFileMgr g_installed;

// Stamps the archive keeps and the seeds' lists mention.
struct InstalledMember {
    const char* name;
    uint32_t stamp1, stamp2;
};
const InstalledMember kInstalled[] = {{"a.bin", 1, 2}, {"Town.mid", 3, 4}, {"b.wav", 5, 6}, {"z.slr", 7, 8}};

void CheckVersionFile(const uint8_t* data, size_t size)
{
    FILE* f = std::tmpfile();
    if (f == nullptr) return;
    std::fwrite(data, 1, size, f);
    std::rewind(f);
    uint32_t stamps[2] = {};
    ReadVersionStamps(f, stamps);
    std::fclose(f);
    // What the updater writes back reads as the same stamps.
    const std::string text = FormatVersionStamps(stamps);
    f = std::tmpfile();
    if (f == nullptr) return;
    std::fputs(text.c_str(), f);
    std::rewind(f);
    uint32_t again[2] = {};
    ReadVersionStamps(f, again);
    std::fclose(f);
    FUZZ_CHECK(again[0] == stamps[0] && again[1] == stamps[1]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CResFileMgr builder;
    const std::string path = fuzz::Folder() + "/Bramwold.dat";
    bool ok = builder.CreateArchive(path.c_str()) == 1;
    for (const InstalledMember& m : kInstalled) ok = ok && builder.AddEntry("xyz", m.name, 3, m.stamp1, m.stamp2) == 1;
    ok = ok && builder.FinishArchive() == 1 && g_installed.Open(path.c_str()) == 1;
    FUZZ_CHECK(ok);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckVersionFile(data, size);
    if (size < kInfoReplySize) return 0;
    uint8_t head[kInfoReplySize];
    std::memcpy(head, data, sizeof head);
    const InfoReply reply = ParseInfoReply(head);
    // The list as the updater holds it: exactly the announced bytes, when they came.
    const size_t rest = size - kInfoReplySize;
    int32_t count = int32_t(reply.first);
    size_t listSize = rest;
    if (IsListShapeValid(count, reply.size) && size_t(reply.size) <= rest)
        listSize = size_t(reply.size);
    else
        count = int32_t(std::min<size_t>(rest / kListRecordSize, kMaxListEntries));
    const std::vector<uint8_t> list(data + kInfoReplySize, data + kInfoReplySize + listSize);

    std::vector<ResIndexRecord> records;
    if (!ParsePatchList(list.data(), list.size(), count, records)) {
        FUZZ_CHECK(records.empty());
        return 0;
    }
    FUZZ_CHECK(records.size() == size_t(count));
    for (size_t i = 0; i < records.size(); ++i) {
        FUZZ_CHECK(IsResMemberName(records[i].szName) && records[i].nSize >= 0);
        for (size_t k = 0; k < i; ++k)
            FUZZ_CHECK(CompareResNames(records[i].szName, records[k].szName) != 0);
    }
    const ListComparison c = CompareResList(g_installed, records);
    FUZZ_CHECK(c.kept.size() + c.download.size() == records.size());
    FUZZ_CHECK(c.keptBytes >= 0 && c.downloadBytes >= 0);
    for (int k : c.kept)
        FUZZ_CHECK(g_installed.GetRecord(k) != nullptr);
    for (int d : c.download)
        FUZZ_CHECK(d >= 0 && size_t(d) < records.size());
    NewArchiveFits(c);
    return 0;
}
