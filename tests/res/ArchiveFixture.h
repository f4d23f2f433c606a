// A test archive "Bramwold.dat" in a fresh current folder, written straight from
// the archive layout (header, member data, "Index:P", 60-byte records sorted by
// name ignoring case, 0xFF).
#pragma once

#include "client/res/ResFile.h"
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testarchive {

using Bytes = std::vector<uint8_t>;
using Members = std::vector<std::pair<std::string, Bytes>>;

inline void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

inline std::string Folded(const std::string& s) {
    std::string f = s;
    for (char& c : f) c = char(std::tolower((unsigned char)c));
    return f;
}

inline Bytes ArchiveOf(Members members) {
    std::sort(members.begin(), members.end(),
              [](const auto& a, const auto& b) { return Folded(a.first) < Folded(b.first); });
    Bytes b(23, 0);
    std::copy_n("Resource:)", 11, b.begin());
    std::vector<uint32_t> offsets;
    for (const auto& m : members) {
        offsets.push_back(uint32_t(b.size()));
        b.insert(b.end(), m.second.begin(), m.second.end());
    }
    uint32_t index = uint32_t(b.size());
    for (int i = 0; i < 4; ++i) {
        b[11 + i] = uint8_t(members.size() >> (8 * i));
        b[15 + i] = uint8_t(index >> (8 * i));
    }
    const char* magic = "Index:P";
    b.insert(b.end(), magic, magic + 8);
    for (size_t i = 0; i < members.size(); ++i) {
        b.push_back(1);
        std::string name = members[i].first;
        for (size_t k = 0; k < 31; ++k) b.push_back(k < name.size() ? uint8_t(name[k]) : 0);
        b.push_back(uint8_t(i));
        b.push_back(uint8_t(i >> 8));
        b.push_back(0);
        b.push_back(0);
        Put32(b, offsets[i]);
        Put32(b, uint32_t(members[i].second.size()));
        Put32(b, uint32_t(members[i].second.size()));
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 0);
    }
    b.push_back(0xFF);
    return b;
}

// Each test runs in its own current folder with the archive reader reset.
class Folder {
public:
    void Enter() {
        char tmpl[] = "/tmp/sound-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_old = cwd;
        ASSERT_EQ(chdir(m_dir.c_str()), 0);
        ResetResArchiveForTest();
    }
    void Leave() {
        ResetResArchiveForTest();
        if (m_old.empty()) return;
        ASSERT_EQ(chdir(m_old.c_str()), 0);
        std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void Install(const Members& members) {
        Bytes archive = ArchiveOf(members);
        FILE* f = std::fopen("Bramwold.dat", "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(archive.data(), 1, archive.size(), f), archive.size());
        std::fclose(f);
        ResetResArchiveForTest();
    }
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir, m_old;
};

}  // namespace testarchive
