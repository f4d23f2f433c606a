// Whole "Bramwold.dat" files: the client's index reader and every way it reads
// a member, the nested "bindfile.dat", and the updater's reader of the same
// file, which must agree with the client on what can be opened and read.
#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzCheck.h"
#include "updater/archive/ResFileMgr.h"

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Members looked up by name inside the nested archive (the seeds use them).
const char* const kProbeNames[] = {"a.bin", "b.wav", "c.bmp", "bindfile.dat", "data\\a.bin"};

// Reads a whole member in pieces of varying size, then its last byte, its first
// by a peek, and past its end.
std::vector<uint8_t> ReadWhole(int handle, uint8_t step)
{
    std::vector<uint8_t> out;
    const long length = ResLength(handle);
    FUZZ_CHECK(ResSeek(handle, 0, SEEK_SET) == 0);
    size_t piece = size_t(step % 61) + 1;
    for (;;) {
        std::vector<uint8_t> buf(piece);
        size_t got = ResRead(buf.data(), 1, piece, handle);
        out.insert(out.end(), buf.begin(), buf.begin() + long(got));
        if (got < piece) break;
        piece = piece * 3 % 67 + 1;
    }
    // Every byte of a member lies inside the file the index was checked against.
    FUZZ_CHECK(long(out.size()) == length);
    if (length > 0) {
        FUZZ_CHECK(ResSeek(handle, -1, SEEK_END) == 0);
        FUZZ_CHECK(ResGetc(handle) == out.back());
        FUZZ_CHECK(ResGetc(handle) == EOF);
        ResSeek(handle, 0, SEEK_SET);
        FUZZ_CHECK(uint8_t(ResPeek(0, 1, 1, handle)) == out[0]);
        ResPeekNext(-1, 4, 1, handle);
    }
    ResSeek(handle, length + 3, SEEK_SET);
    uint8_t b;
    FUZZ_CHECK(ResRead(&b, 1, 1, handle) == 0);
    FUZZ_CHECK(ResSeek(handle, -1, SEEK_SET) == -1);
    return out;
}

bool SameName(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
        if (fold(*a) != fold(*b)) return false;
        if (*a == 0) return true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool clientOpen = fuzz::UseArchive(data, size);
    CResFileMgr mgr;
    const bool updaterOpen = mgr.Open(fuzz::ArchivePath().c_str()) == 1;
    FUZZ_CHECK(clientOpen == updaterOpen);
    if (!clientOpen) return 0;
    FUZZ_CHECK(mgr.GetCount() == g_nResEntries);

    const uint8_t step = size ? data[size - 1] : 0;
    for (int i = 0; i < g_nResEntries && i < 64; ++i) {
        const char* name = GetResEntryName(i);
        FUZZ_CHECK(name != nullptr && std::strlen(name) <= 30);
        // The search gives a member of that bare name (the part after the last
        // backslash) or none: an unsorted index may hide it.
        const char* slash = std::strrchr(name, '\\');
        const int found = FindResEntry(name);
        FUZZ_CHECK(found < 0 || SameName(GetResEntryName(found), slash ? slash + 1 : name));
        const std::vector<uint8_t> bytes = ReadWhole(i, uint8_t(step + i));

        // The updater reads the same bytes wherever the client gives any.
        const ResIndexRecord* r = mgr.GetRecord(i);
        FUZZ_CHECK(r != nullptr);
        if (!bytes.empty()) {
            std::vector<uint8_t> other(bytes.size());
            FUZZ_CHECK(mgr.ReadEntry(other.data(), 1, int(other.size()), i) == int(other.size()));
            FUZZ_CHECK(other == bytes);
        }
    }
    // Handles read on from where the last read of that member stopped: after the comparison.
    for (int i = 0; i < g_nResEntries && i < 64; ++i) {
        auto handle = mgr.OpenHandle();
        if (handle->Open(GetResEntryName(i))) {
            uint8_t head[16];
            handle->Read(head, sizeof head);
        }
    }
    CResFile file;
    if (g_nResEntries > 0 && file.Open(GetResEntryName(0), RES_MODE_READ)) {
        uint8_t head[32];
        file.Read(head, sizeof head);
        file.Seek(-2, SEEK_END);
        file.Read(head, sizeof head);
        file.Close();
    }
    if (FindResEntry("a.bin") >= 0) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr && chdir(fuzz::Folder().c_str()) == 0) {
            ExtractResFile("a.bin");
            std::remove("a.bin");
            FUZZ_CHECK(chdir(cwd) == 0);
        }
    }
    if (OpenBindFile()) {
        for (const char* probe : kProbeNames) {
            int h = FindBindEntry(probe);
            uint8_t buf[64];
            while (h >= 0 && ReadBindEntry(buf, 1, sizeof buf, h) == sizeof buf) {
            }
            ReadBindEntry(buf, 3, 5, h);
        }
    }
    return 0;
}
