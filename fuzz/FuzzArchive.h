// Puts one fuzz input into a resource archive in a private folder and opens
// it, so the loaders read it exactly as they read game data: either the input
// is the whole archive file, or it is the only member of a valid archive.
#pragma once

#include "client/res/ResFile.h"
#include "fuzz/FuzzFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fuzz {

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

inline std::string ArchivePath() { return Folder() + "/Bramwold.dat"; }

// Writes the bytes as "Bramwold.dat" and opens it with the client's reader;
// false when the reader refuses it.
inline bool UseArchive(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(ArchivePath().c_str(), "wb");
    if (f == nullptr) return false;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    // The reader opens "Bramwold.dat" in the current folder and keeps it open;
    // the fuzzer's own relative paths need the old folder back at once.
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr || chdir(Folder().c_str()) != 0) return false;
    ResetResArchiveForTest();
    const bool open = OpenResArchive() == 0;
    return chdir(cwd) == 0 && open;
}

using Member = std::pair<std::string, std::vector<uint8_t>>;

// An archive of the members (names of at most 30 characters), its index sorted by
// name ignoring case as the reader expects, opened as UseArchive does.
inline bool UseMembers(std::vector<Member> members)
{
    auto folded = [](const std::string& s) {
        std::string f = s;
        for (char& c : f) c = char(std::tolower(static_cast<unsigned char>(c)));
        return f;
    };
    std::sort(members.begin(), members.end(),
              [&](const Member& a, const Member& b) { return folded(a.first) < folded(b.first); });
    std::vector<uint8_t> b(23, 0);
    const char magic[] = "Resource:)";
    for (int i = 0; i < 11; ++i) b[size_t(i)] = uint8_t(magic[i]);
    std::vector<uint32_t> offsets;
    for (const Member& m : members) {
        offsets.push_back(uint32_t(b.size()));
        b.insert(b.end(), m.second.begin(), m.second.end());
    }
    const size_t indexPos = b.size();
    const char index[] = "Index:P";
    b.insert(b.end(), index, index + 8);
    for (size_t i = 0; i < members.size(); ++i) {
        std::vector<uint8_t> rec(60, 0);
        rec[0] = 1;
        const std::string& name = members[i].first;
        for (size_t k = 0; k < name.size() && k < 30; ++k) rec[1 + k] = uint8_t(name[k]);
        rec[32] = uint8_t(i);
        rec[33] = uint8_t(i >> 8);
        Put32(rec, 36, offsets[i]);
        Put32(rec, 40, uint32_t(members[i].second.size()));
        Put32(rec, 44, uint32_t(members[i].second.size()));
        b.insert(b.end(), rec.begin(), rec.end());
    }
    b.push_back(0xFF);
    Put32(b, 11, uint32_t(members.size()));
    Put32(b, 15, uint32_t(indexPos));
    return UseArchive(b.data(), b.size());
}

// Makes "name" the archive's only member.
inline bool UseMember(const char* name, const uint8_t* data, size_t size)
{
    return UseMembers({{name, std::vector<uint8_t>(data, data + size)}});
}

}  // namespace fuzz
