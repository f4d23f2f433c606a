// Member lookup in a full archive, and building a 100 MB archive measured against
// a plain copy of 100 MB in the same run (the builder should reach at least 80 %
// of the copy's bytes per second). "BuildInTurn" times the update's own build (every
// member copied out of an installed archive into a new one, index and trailer
// written) and a plain copy of the installed archive one after the other in each
// iteration, so that a busy machine slows both alike: its ratio is the one to judge by.
#include "client/res/ResFile.h"
#include "updater/archive/ResFileMgr.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The member count for the lookup benchmark alone; the build benchmarks derive theirs from the two
// sizes below, 100 MB / 256 KB = 400 members.
constexpr int kMembers = 3000;
constexpr size_t kBuildBytes = 100u << 20;
constexpr size_t kMemberBytes = 256u << 10;

std::string TempDir()
{
    // mkdtemp writes the unique suffix over the X's, so this must be a writable array and not a
    // pointer to a literal. The returned string copies the path before the array goes out of
    // scope.
    char tmpl[] = "/tmp/bench-archive-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

void RemoveDir(const std::string& dir)
{
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) std::perror("rm");
}

// 7919 and 100000 share no factor, so names stay distinct for i below 100000, while their order
// looks scattered: 12 gives 95028 and 13 gives 102947, cut to 2947. The product fits an int for
// the at most 3000 members used here.
std::string MemberName(int i) { return "member_" + std::to_string(i * 7919 % 100000) + ".slr"; }

// Builds an archive of 3000 one-byte members, opens it through the client's own reader and times
// single lookups by name. Set-up and clean-up lie outside the loop and are not measured.
void BM_FindResEntry(benchmark::State& state)
{
    std::string dir = TempDir();
    {
        // The inner scope destroys the builder before the same file is opened for reading.
        CResFileMgr mgr;
        std::string path = dir + "/Bramwold.dat";
        mgr.CreateArchive(path.c_str());
        for (int i = 0; i < kMembers; ++i) mgr.AddEntry("x", MemberName(i).c_str(), 1, 0, 0);
        mgr.FinishArchive();
    }
    char cwd[4096];
    std::string old = getcwd(cwd, sizeof cwd) ? cwd : "/";
    // OpenResArchive takes no path, so the process moves into the directory holding the new
    // archive. The old directory is restored before the temporary one is deleted.
    if (chdir(dir.c_str()) != 0) state.SkipWithError("chdir");
    ResetResArchiveForTest();
    if (OpenResArchive() != 0) state.SkipWithError("archive not opened");

    // Looked up as loaders do: with a folder and in another case.
    std::vector<std::string> names;
    for (int i = 0; i < kMembers; ++i) {
        // 31 shares no factor with 3000, so every member is looked up once per round, in strides
        // and not in the order added: i = 97 gives 3007 % 3000 = 7.
        std::string n = "data\\" + MemberName((i * 31) % kMembers);
        // The folder prefix takes indexes 0 to 4, so index 5 is the first letter of the member
        // name, and "member_" becomes "Member_".
        n[5] = 'M';
        names.push_back(n);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindResEntry(names[i].c_str()));
        // Wrapping by comparison keeps a division out of a loop whose body is one short lookup.
        if (++i == names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    ResetResArchiveForTest();
    if (chdir(old.c_str()) != 0) std::perror("chdir");
    RemoveDir(dir);
}
BENCHMARK(BM_FindResEntry);

// Times a complete build from memory: creation, 400 members, the index and the checksum. The
// manager is constructed inside the loop, so its set-up counts too.
void BM_BuildArchive(benchmark::State& state)
{
    std::string dir = TempDir();
    std::string path = dir + "/new.dat";
    std::vector<uint8_t> data(kMemberBytes);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131);
    const int count = int(kBuildBytes / kMemberBytes);
    for (auto _ : state) {
        CResFileMgr mgr;
        bool ok = mgr.CreateArchive(path.c_str());
        // ok stops the loop at the first member that fails, and the chain below then skips
        // finishing and the checksum.
        for (int i = 0; ok && i < count; ++i) ok = mgr.AddEntry(data.data(), MemberName(i).c_str(), int(data.size()), 0, 0);
        ok = ok && mgr.FinishArchive() && mgr.AppendChecksum(path.c_str());
        if (!ok) state.SkipWithError("build failed");
        // Deleting the file is kept off the clock, and the next iteration starts without an old
        // archive in place.
        state.PauseTiming();
        std::remove(path.c_str());
        state.ResumeTiming();
    }
    // Counts member data only, leaving out index and trailer. BM_PlainCopy reports the same figure
    // per iteration, so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBuildBytes));
    RemoveDir(dir);
}
// Wall time is used because waiting for the disk would not show up as processor time.
BENCHMARK(BM_BuildArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCopy(benchmark::State& state)
{
    std::string dir = TempDir();
    std::string src = dir + "/src.bin", dst = dir + "/dst.bin";
    std::vector<uint8_t> block(1u << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 131);
    if (FILE* f = std::fopen(src.c_str(), "wb")) {
        // 100 writes of 1 MB make up kBuildBytes exactly. The block is free for reuse as the copy
        // buffer afterwards.
        for (size_t n = 0; n < kBuildBytes; n += block.size()) std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        FILE* in = std::fopen(src.c_str(), "rb");
        FILE* out = std::fopen(dst.c_str(), "wb");
        if (!in || !out) state.SkipWithError("open failed");
        size_t got;
        while (in && out && (got = std::fread(block.data(), 1, block.size(), in)) > 0) std::fwrite(block.data(), 1, got, out);
        if (in) std::fclose(in);
        if (out) std::fclose(out);
        state.PauseTiming();
        std::remove(dst.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBuildBytes));
    RemoveDir(dir);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// Copies the file with 1 MB blocks through stdio: what any program copying a file does.
bool PlainCopy(const std::string& src, const std::string& dst, std::vector<uint8_t>& block)
{
    FILE* in = std::fopen(src.c_str(), "rb");
    FILE* out = std::fopen(dst.c_str(), "wb");
    // With only one file open the copy loop is skipped, but the open one is still closed below.
    bool ok = in && out;
    size_t got;
    while (ok && (got = std::fread(block.data(), 1, block.size(), in)) > 0) ok = std::fwrite(block.data(), 1, got, out) == got;
    if (in) std::fclose(in);
    // fclose writes out what stdio still buffers, so its result counts as part of the copy. It
    // stands before ok in the expression so that the file is closed after a failed write as well.
    if (out) ok = std::fclose(out) == 0 && ok;
    return ok;
}

void BM_BuildInTurn(benchmark::State& state)
{
    std::string dir = TempDir();
    std::string installed = dir + "/Bramwold.dat", built = dir + "/new.dat", copy = dir + "/copy.dat";
    const int count = int(kBuildBytes / kMemberBytes);
    {
        std::vector<uint8_t> data(kMemberBytes);
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131);
        CResFileMgr mgr;
        bool ok = mgr.CreateArchive(installed.c_str());
        for (int i = 0; ok && i < count; ++i) ok = mgr.AddEntry(data.data(), MemberName(i).c_str(), int(data.size()), 1, 2);
        if (!ok || !mgr.FinishArchive() || !mgr.AppendChecksum(installed.c_str())) state.SkipWithError("no archive");
    }
    std::vector<uint8_t> block(1u << 20);
    using Clock = std::chrono::steady_clock;
    // The braces start both sums at zero; a plain declaration would leave them undefined.
    Clock::duration build{}, plain{};
    bool buildFirst = false;
    for (auto _ : state) {
        // Whichever runs second meets the first one's pages still being written
        // back: the order alternates, so neither pays it alone.
        auto copyOnce = [&] {
            auto t0 = Clock::now();
            bool ok = PlainCopy(installed, copy, block);
            plain += Clock::now() - t0;
            return ok;
        };
        auto buildOnce = [&] {
            auto t0 = Clock::now();
            // Opening the installed archive is part of the measured build. Both managers are
            // destroyed after the clock has been read.
            CResFileMgr source, mgr;
            bool ok = source.Open(installed.c_str()) && mgr.CreateArchive(built.c_str());
            std::unique_ptr<CResFileHandle> handle = source.OpenHandle();
            for (int i = 0; ok && i < source.GetCount(); ++i) {
                const ResIndexRecord* r = source.GetRecord(i);
                // One handle serves all members: setting the entry number selects what CopyEntry
                // reads, and Close ends that member before the next is selected.
                handle->m_hEntry = i;
                // Name, size and both stamps are carried over from the source's record. A null
                // record makes ok false and ends the loop.
                ok = r && mgr.CopyEntry(handle.get(), r->szName, r->nSize, r->dwStamp1, r->dwStamp2);
                handle->Close();
            }
            ok = ok && mgr.FinishArchive() && mgr.AppendChecksum(built.c_str());
            build += Clock::now() - t0;
            return ok;
        };
        // The second job runs only if the first succeeded. The copy goes first in the first
        // iteration, and over 20 iterations each order occurs ten times.
        bool ok = buildFirst ? buildOnce() && copyOnce() : copyOnce() && buildOnce();
        buildFirst = !buildFirst;
        if (!ok) state.SkipWithError("build failed");
        state.PauseTiming();
        std::remove(built.c_str());
        std::remove(copy.c_str());
        state.ResumeTiming();
    }
    const double b = std::chrono::duration<double>(build).count();
    // Copy time over build time, so higher is better for the builder: 1.0 s of copying against
    // 1.25 s of building gives 0.8, the goal.
    if (b > 0) state.counters["build_speed_x_copy"] = std::chrono::duration<double>(plain).count() / b;
    // Each iteration holds a build and a copy but counts the bytes of one, so this rate is not
    // comparable with BM_BuildArchive's.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBuildBytes));
    RemoveDir(dir);
}
// The fixed, even iteration count gives both orders equal weight in the ratio.
BENCHMARK(BM_BuildInTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
