// mksample DIR [--client PATH] [--patch PATCHDIR]
// Writes a sample game folder: "Bramwold.dat" with the sample members, the
// "version" file, the client as "Zarn.exe" (by default the zarn program
// beside this one) and the updater "veltrop" beside it. With --patch it also writes a folder for the local patch
// server that offers the same files, so the updater finds nothing changed and
// starts the client. Every file is written under a temporary name and renamed
// into place, so an interrupted run never leaves a half-written file.
#include "tools/mksample/ColonySample.h"
#include "tools/mksample/SampleMembers.h"
#include "tools/writers/SampleWriters.h"
#include "updater/archive/ResFileMgr.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool Commit(const fs::path& temp, const fs::path& target)
{
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        std::fprintf(stderr, "mksample: cannot rename %s: %s\n", temp.c_str(), ec.message().c_str());
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool WriteFileAtomically(const fs::path& target, const sample::Bytes& data)
{
    const fs::path temp = target.string() + ".mksample-tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "mksample: cannot create %s\n", temp.c_str());
        return false;
    }
    // An empty file (no client at --client) writes nothing: fwrite must not see a null buffer.
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(temp, ec);
        std::fprintf(stderr, "mksample: cannot write %s\n", temp.c_str());
        return false;
    }
    return Commit(temp, target);
}

// The patch server's folder: a manifest in list order, the programs, the members.
bool WritePatchFolder(const fs::path& patch, const fs::path& client)
{
    std::error_code ec;
    fs::create_directories(patch / "members", ec);
    if (ec) {
        std::fprintf(stderr, "mksample: cannot create %s: %s\n", patch.c_str(), ec.message().c_str());
        return false;
    }
    std::string manifest = "program Bramwold.exe 1.0.0.0\nprogram Zarn.exe 1.0.0.0\n";
    for (const sample::SampleMember& m : sample::SampleMembers()) {
        const sample::Bytes data = m.make();
        if (!WriteFileAtomically(patch / "members" / m.name, data)) return false;
        manifest += "member " + m.name + " " + std::to_string(writers::Fnv1a(data)) + " 0\n";
    }
    // The launcher the updater keeps current but never starts: a stand-in.
    const std::string launcher = "#!/bin/sh\necho 'Bramwold launcher (sample)'\n";
    if (!WriteFileAtomically(patch / "Bramwold.exe", sample::Bytes(launcher.begin(), launcher.end()))) return false;
    sample::Bytes clientBytes;
    if (FILE* f = std::fopen(client.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) clientBytes.insert(clientBytes.end(), buf, buf + n);
        std::fclose(f);
    }
    if (!WriteFileAtomically(patch / "Zarn.exe", clientBytes)) return false;
    fs::permissions(patch / "Zarn.exe", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
    return WriteFileAtomically(patch / "manifest", sample::Bytes(manifest.begin(), manifest.end()));
}

bool WriteArchive(const fs::path& dir)
{
    const fs::path target = dir / "Bramwold.dat";
    const fs::path temp = dir / "Bramwold.dat.mksample-tmp";
    CResFileMgr mgr;
    if (!mgr.CreateArchive(temp.c_str())) {
        std::fprintf(stderr, "mksample: cannot create %s\n", temp.c_str());
        return false;
    }
    std::set<std::string> seen;
    bool ok = true;
    for (const sample::SampleMember& m : sample::SampleMembers()) {
        std::string folded = m.name;
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (!seen.insert(folded).second) {
            std::fprintf(stderr, "mksample: member %s is listed twice\n", m.name.c_str());
            ok = false;
            break;
        }
        const sample::Bytes data = m.make();
        if (!mgr.AddEntry(data.data(), m.name.c_str(), int(data.size()), writers::Fnv1a(data), 0)) {
            std::fprintf(stderr, "mksample: cannot add member %s\n", m.name.c_str());
            ok = false;
            break;
        }
    }
    ok = ok && mgr.FinishArchive() && mgr.AppendChecksum(temp.c_str());
    if (!ok) {
        mgr.Close();
        std::error_code ec;
        fs::remove(temp, ec);
        std::fprintf(stderr, "mksample: writing the archive failed\n");
        return false;
    }
    return Commit(temp, target);
}

// Four numbers for "Bramwold.exe", four for "Zarn.exe".
bool WriteVersion(const fs::path& dir)
{
    const fs::path temp = dir / "version.mksample-tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (f == nullptr) {
        std::fprintf(stderr, "mksample: cannot create %s\n", temp.c_str());
        return false;
    }
    bool ok = std::fputs("1 0 0 0\n1 0 0 0\n", f) >= 0;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(temp, ec);
        return false;
    }
    return Commit(temp, dir / "version");
}

bool CopyProgram(const fs::path& client, const fs::path& dir, const char* name)
{
    std::error_code ec;
    if (!fs::is_regular_file(client, ec)) {
        std::printf("mksample: no program at %s; %s not written\n", client.c_str(), name);
        return true;
    }
    const fs::path temp = dir / (std::string(name) + ".mksample-tmp");
    fs::copy_file(client, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::permissions(temp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec, ec);
    if (ec) {
        std::fprintf(stderr, "mksample: cannot copy %s: %s\n", client.c_str(), ec.message().c_str());
        fs::remove(temp, ec);
        return false;
    }
    return Commit(temp, dir / name);
}

// A program built beside this one.
fs::path Sibling(const char* name)
{
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path(name) : self.parent_path() / name;
}

int Usage()
{
    std::fprintf(stderr, "usage: mksample DIR [--client PATH] [--patch PATCHDIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path dir, patch, client = Sibling("zarn");
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--client") {
            if (++i >= argc) return Usage();
            client = argv[i];
        } else if (arg == "--patch") {
            if (++i >= argc) return Usage();
            patch = argv[i];
        } else if (dir.empty() && !arg.empty() && arg[0] != '-') {
            dir = arg;
        } else {
            return Usage();
        }
    }
    if (dir.empty()) return Usage();

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "mksample: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    if (!WriteArchive(dir) || !WriteVersion(dir) || !CopyProgram(client, dir, "Zarn.exe") ||
        !CopyProgram(Sibling("veltrop"), dir, "veltrop"))
        return 1;
    if (!sample::WriteColonyFolder(dir, WriteFileAtomically)) return 1;
    if (!patch.empty() && !WritePatchFolder(patch, client)) return 1;
    std::printf("mksample: wrote %s\n", dir.c_str());
    return 0;
}
