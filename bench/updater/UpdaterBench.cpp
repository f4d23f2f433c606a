// An update that downloads 100 MB of archive members over loopback, builds the
// new archive and puts it in place, against the same bytes received over a plain
// socket, written, flushed and renamed: the cost of the updater's road over the
// least a crash-safe install must do. And an update of one member of 1 GB, made by
// the server as it sends it: its throughput and the most memory the process held
// ("peak_MB", VmHWM; "peak_growth_MB" beyond what it held before the update).
#include "platform/Headless.h"
#include "tools/patchserver/PatchServer.h"
#include "updater/Wyx_Wnd.h"
#include "updater/archive/ResFileMgr.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMembers = 100;
constexpr int kMemberSize = 1 << 20;
constexpr int64_t kTotal = (int64_t)kMembers * kMemberSize;

fs::path Scratch(const char* name) {
    fs::path p = fs::temp_directory_path() / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

patchserver::Content MakeContent() {
    patchserver::Content content;
    content.programs[0] = {"Bramwold.exe", 0x01000001, {}};
    content.programs[1] = {"Zarn.exe", 0x01000001, {}};
    for (int i = 0; i < kMembers; ++i) {
        patchserver::Member m;
        m.name = "member" + std::to_string(i) + ".bin";
        m.data.resize(kMemberSize);
        for (int k = 0; k < kMemberSize; ++k) m.data[(size_t)k] = (uint8_t)(k * 7 + i);
        m.size = kMemberSize;
        m.stamp1 = m.stamp2 = 2;
        content.members.push_back(std::move(m));
    }
    return content;
}

// The installation before the update: the program files and an archive whose
// members all need replacing.
void MakeInstallation(const fs::path& dir) {
    WriteText(dir / "version", "1 0 0 1\n1 0 0 1\n");
    WriteText(dir / "Bramwold.exe", "program\n");
    // A client that ends at once: the update starts it at the end of every run,
    // and a script would still be reading itself when the next run clears the folder.
    fs::copy_file("/bin/true", dir / "Zarn.exe");
    fs::permissions(dir / "Zarn.exe", fs::perms::owner_all);
    CResFileMgr builder;
    builder.CreateArchive((dir / "Bramwold.dat").c_str());
    builder.AddEntry("old", "member0.bin", 3, 1, 1);
    builder.FinishArchive();
}

// The patch server on a free loopback port, serving on a thread of its own, named
// to the updater; stopped when it goes.
class ServingPatchServer {
public:
    explicit ServingPatchServer(patchserver::Content content)
        : m_server(std::move(content), patchserver::ListDamage::None) {
        if (!m_server.Listen(0)) return;
        m_thread = std::thread([this] { m_server.Run(); });
        ::setenv("VELTROP_SERVER", ("127.0.0.1:" + std::to_string(m_server.Port())).c_str(), 1);
    }
    ~ServingPatchServer() {
        if (!m_thread.joinable()) return;
        m_server.Stop();
        m_thread.join();
    }
    bool Listening() const { return m_thread.joinable(); }

private:
    patchserver::Server m_server;
    std::thread m_thread;
};

// The game folder as it stands before each update, with a fresh platform.
void FreshInstallation(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    MakeInstallation(dir);
    platform::ResetForTest();
}

void BM_UpdateOfMembers(benchmark::State& state) {
    platform::SetHeadless(true);
    ServingPatchServer server(MakeContent());
    if (!server.Listening()) {
        state.SkipWithError("cannot listen");
        return;
    }
    fs::path dir = Scratch("veltrop_bench_update");
    for (auto _ : state) {
        state.PauseTiming();
        FreshInstallation(dir);
        state.ResumeTiming();
        CUpdateDlg dialog;
        dialog.SetFolder((dir.string() + "/").c_str());
        dialog.DoModal();
        state.PauseTiming();
        if (fs::file_size(dir / "Bramwold.dat") < (uintmax_t)kTotal) state.SkipWithError("the update did not finish");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
    fs::remove_all(dir);
}
BENCHMARK(BM_UpdateOfMembers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The floor any crash-safe update stands on: the same bytes received over a
// plain loopback connection, written to a new file beside the installed one,
// flushed to the disk, renamed into place and the folder flushed.
void BM_TransferFlushAndRename(benchmark::State& state) {
    std::vector<uint8_t> payload((size_t)kTotal);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = (uint8_t)(i * 7);
    fs::path dir = Scratch("veltrop_bench_plain");
    std::string temp = (dir / "Bramwold.dat.new").string();
    std::string target = (dir / "Bramwold.dat").string();
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, (sockaddr*)&a, sizeof a);
    ::listen(listener, 1);
    socklen_t len = sizeof a;
    ::getsockname(listener, (sockaddr*)&a, &len);
    std::vector<uint8_t> block(kMemberSize);
    WriteText(target, "old");
    for (auto _ : state) {
        std::thread sender([&] {
            int fd = ::accept(listener, nullptr, nullptr);
            size_t at = 0;
            while (at < payload.size()) {
                ssize_t n = ::send(fd, payload.data() + at, payload.size() - at, MSG_NOSIGNAL);
                if (n <= 0) break;
                at += (size_t)n;
            }
            ::close(fd);
        });
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(fd, (sockaddr*)&a, sizeof a);
        int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        int64_t received = 0;
        bool ok = out >= 0;
        while (ok && received < kTotal) {
            ssize_t n = ::recv(fd, block.data(), block.size(), 0);
            if (n <= 0) break;
            ok = ::write(out, block.data(), (size_t)n) == n;
            received += n;
        }
        ok = ok && received == kTotal && ::fsync(out) == 0;
        if (out >= 0) ok = ::close(out) == 0 && ok;
        ::close(fd);
        sender.join();
        ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
        int folder = ::open(dir.c_str(), O_RDONLY | O_CLOEXEC);
        ok = ok && folder >= 0 && ::fsync(folder) == 0;
        if (folder >= 0) ::close(folder);
        if (!ok) {
            state.SkipWithError("the baseline could not write its file");
            break;
        }
        // The next run replaces a small installed file, as the update does.
        state.PauseTiming();
        WriteText(target, "old");
        state.ResumeTiming();
    }
    ::close(listener);
    state.SetBytesProcessed(state.iterations() * kTotal);
    fs::remove_all(dir);
}
BENCHMARK(BM_TransferFlushAndRename)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n, nullptr, 10);
    return 0;
}

void BM_UpdateOfAGigabyteMember(benchmark::State& state) {
    constexpr int32_t kBig = 1 << 30;
    platform::SetHeadless(true);
    patchserver::Content content;
    content.programs[0] = {"Bramwold.exe", 0x01000001, {}};
    content.programs[1] = {"Zarn.exe", 0x01000001, {}};
    patchserver::Member big;
    big.name = "member0.bin";
    big.size = kBig;
    big.stamp1 = big.stamp2 = 2;
    big.generated = true;
    content.members.push_back(std::move(big));
    ServingPatchServer server(std::move(content));
    if (!server.Listening()) {
        state.SkipWithError("cannot listen");
        return;
    }
    fs::path dir = Scratch("veltrop_bench_gigabyte");
    long peak = 0, growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreshInstallation(dir);
        long before = StatusKb("VmRSS:");
        // Resets VmHWM to the present size, so the peak read below is this update's.
        std::ofstream("/proc/self/clear_refs") << "5";
        state.ResumeTiming();
        {
            CUpdateDlg dialog;
            dialog.SetFolder((dir.string() + "/").c_str());
            dialog.DoModal();
        }
        state.PauseTiming();
        long hwm = StatusKb("VmHWM:");
        peak = std::max(peak, hwm);
        growth = std::max(growth, hwm - before);
        if (fs::file_size(dir / "Bramwold.dat") < (uintmax_t)kBig) state.SkipWithError("the update did not finish");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kBig);
    state.counters["peak_MB"] = (double)peak / 1024.0;
    state.counters["peak_growth_MB"] = (double)growth / 1024.0;
    fs::remove_all(dir);
}
BENCHMARK(BM_UpdateOfAGigabyteMember)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
