// Shared pieces of the sprite tests: a drawing target with guard pixels around
// it and a temporary resource archive that the reader opens.
#pragma once

#include "client/gfx/Blit.h"
#include "client/gfx/RenderFramework.h"
#include "tools/writers/SampleWriters.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace spritetest {

constexpr uint16_t kBackground = 0x1234;
constexpr uint16_t kGuard = 0xDEAD;

// An 800 x 600 target inside a buffer whose rows are 1664 bytes apart, with guard
// rows above and below and guard columns right of column 799.
class Canvas {
public:
    static constexpr int kWidth = 800, kHeight = 600, kStride = 832, kPitch = kStride * 2;
    Canvas();
    void Fill(uint16_t value);
    uint16_t& At(int x, int y) { return m_buf[size_t(y + 1) * kStride + size_t(x)]; }
    uint16_t At(int x, int y) const { return m_buf[size_t(y + 1) * kStride + size_t(x)]; }
    WORD* Pixels() { return &m_buf[kStride]; }
    const CDrawTarget* Target() { return &m_target; }
    // True while no pixel outside the 800 x 600 area was written.
    bool GuardsIntact() const;
    // Pixels inside the 800 x 600 area that differ from the value.
    int CountNot(uint16_t value) const;

private:
    std::vector<uint16_t> m_buf;
    CDrawTarget m_target;
};

// A test-name form of a case description (letters and digits, '_' elsewhere).
std::string CaseName(const char* description);

// Writes an archive of the given members in a fresh temporary folder, makes it the
// current folder so that the reader opens it, and cleans up afterwards.
class TempArchive {
public:
    explicit TempArchive(const std::map<std::string, writers::Bytes>& members);
    ~TempArchive();
    TempArchive(const TempArchive&) = delete;
    TempArchive& operator=(const TempArchive&) = delete;

private:
    std::string m_dir, m_oldDir;
};

// Raw archive bytes of the members (the archive format, index sorted by name).
writers::Bytes ArchiveBytes(const std::map<std::string, writers::Bytes>& members);

}  // namespace spritetest
