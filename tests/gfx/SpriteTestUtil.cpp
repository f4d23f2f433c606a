/*
 * Gives the sprite tests a pixel buffer with guard cells around it and a real archive file to load
 * from. ArchiveBytes lays out the members and their index in memory; TempArchive writes that to a
 * new directory, makes it the current one and opens the archive, and its destructor undoes all
 * this. The current directory and the open archive belong to the whole process, so a TempArchive
 * must outlive the loads that depend on it.
 */
#include "tests/gfx/SpriteTestUtil.h"

#include "client/res/ResFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace spritetest {

// The two extra rows are guards above and below the picture. Fill touches visible pixels only, so
// refilling a canvas between draws does not hide earlier damage to the guards.
Canvas::Canvas() : m_buf(size_t(kStride) * (kHeight + 2), kGuard)
{
    Fill(kBackground);
    m_target.pPixels = Pixels();
    m_target.nPitch = kPitch;
}

void Canvas::Fill(uint16_t value)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) At(x, y) = value;
}

bool Canvas::GuardsIntact() const
{
    for (size_t i = 0; i < m_buf.size(); ++i) {
        // Buffer row 0 is the guard row above the picture and becomes row -1, hence the signed
        // type.
        const long row = long(i / kStride) - 1, col = long(i % kStride);
        const bool inside = row >= 0 && row < kHeight && col < kWidth;
        if (!inside && m_buf[i] != kGuard) return false;
    }
    return true;
}

int Canvas::CountNot(uint16_t value) const
{
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) n += At(x, y) != value;
    return n;
}

std::string CaseName(const char* description)
{
    std::string s = description;
    for (char& ch : s)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) ch = '_';
    return s;
}

static int Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

writers::Bytes ArchiveBytes(const std::map<std::string, writers::Bytes>& members)
{
    std::vector<std::string> names;
    for (const auto& m : members) names.push_back(m.first);
    // The index is sorted without regard to case, unlike the map: "B.slr" comes before "a.slr"
    // there but after it here. On a tie the shorter name goes first.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i)
            if (Fold(a[i]) != Fold(b[i])) return Fold(a[i]) < Fold(b[i]);
        return a.size() < b.size();
    });
    writers::ByteWriter w;
    w.Raw("Resource:)", 11).U32(uint32_t(names.size())).U32(0).U32(0);
    std::map<std::string, uint32_t> offsets;
    for (const auto& m : members) {
        offsets[m.first] = uint32_t(w.Size());
        w.Raw(m.second);
    }
    const uint32_t indexPos = uint32_t(w.Size());
    w.Raw("Index:P", 8);
    for (size_t i = 0; i < names.size(); ++i) {
        const uint32_t size = uint32_t(members.at(names[i]).size());
        w.U8(1).Fixed(names[i], 31).U16(uint32_t(i)).U16(0).U32(offsets[names[i]]).U32(size).U32(size).U32(0).U32(0).U32(0);
    }
    w.U8(0xFF);
    writers::Bytes b = w.Take();
    // The index position is known only after the members are written, so it is patched in at 15,
    // behind the 11-byte tag and the 4-byte count.
    for (int i = 0; i < 4; ++i) b[15 + i] = uint8_t(indexPos >> (8 * i));
    return b;
}

TempArchive::TempArchive(const std::map<std::string, writers::Bytes>& members)
{
    char tmpl[] = "/tmp/sprites-archive-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    EXPECT_NE(dir, nullptr);
    m_dir = dir ? dir : "/tmp";
    char cwd[4096];
    m_oldDir = getcwd(cwd, sizeof cwd) ? cwd : "/";
    const writers::Bytes bytes = ArchiveBytes(members);
    const std::string path = m_dir + "/Bramwold.dat";
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    EXPECT_EQ(chdir(m_dir.c_str()), 0);
    // The reader looks beside the program first: an archive there would hide this one.
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string beside(exe, size_t(n));
        beside = beside.substr(0, beside.find_last_of('/') + 1) + "Bramwold.dat";
        EXPECT_NE(access(beside.c_str(), F_OK), 0) << beside << " would be read instead of the test archive";
    }
    // Any archive opened earlier is dropped first, and the open comes after chdir because the file
    // is looked for in the current directory.
    ResetResArchiveForTest();
    EXPECT_EQ(OpenResArchive(), 0);
}

TempArchive::~TempArchive()
{
    ResetResArchiveForTest();
    if (chdir(m_oldDir.c_str()) != 0) std::perror("chdir");
    // The file goes first, since rmdir removes only an empty directory.
    std::remove((m_dir + "/Bramwold.dat").c_str());
    rmdir(m_dir.c_str());
}

}  // namespace spritetest
