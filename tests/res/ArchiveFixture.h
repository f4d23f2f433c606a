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

inline void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The text in a field of that many bytes, cut or padded with zeros.
inline void PutText(Bytes& b, const std::string& s, size_t field) {
    for (size_t i = 0; i < field; ++i) b.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}

inline std::string Folded(const std::string& s) {
    std::string f = s;
    for (char& c : f) c = char(std::tolower((unsigned char)c));
    return f;
}

// The archive with its members in the order given: their data in that order,
// then their index records in that order.
inline Bytes ArchiveInOrder(const Members& members) {
    Bytes b;
    PutText(b, "Resource:)", 11);
    Put32(b, uint32_t(members.size()));
    Put32(b, 0);
    Put32(b, 0);
    std::vector<uint32_t> offsets;
    for (const auto& m : members) {
        offsets.push_back(uint32_t(b.size()));
        b.insert(b.end(), m.second.begin(), m.second.end());
    }
    Set32(b, 15, uint32_t(b.size()));
    PutText(b, "Index:P", 8);
    for (size_t i = 0; i < members.size(); ++i) {
        b.push_back(1);
        PutText(b, members[i].first, 31);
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

// The archive as the packer writes it: members sorted by name ignoring case.
inline Bytes ArchiveOf(Members members) {
    std::sort(members.begin(), members.end(),
              [](const auto& a, const auto& b) { return Folded(a.first) < Folded(b.first); });
    return ArchiveInOrder(members);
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
    // Writes the archive file as given, leaving the reader as it is.
    void Write(const Bytes& archive) {
        FILE* f = std::fopen("Bramwold.dat", "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(archive.data(), 1, archive.size(), f), archive.size());
        std::fclose(f);
    }
    void Install(const Members& members) {
        Write(ArchiveOf(members));
        ResetResArchiveForTest();
    }
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir, m_old;
};

}  // namespace testarchive
