// The archive builder and the updater's reader, against bytes written by hand
// from the archive layout.
#include "updater/archive/ResFileMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <csignal>
#include <memory>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Only files named through File() are removed when the object goes, and rmdir takes nothing but an
// empty folder, so a test must get each path it writes from File(). Declare it before an archive
// object using its files: locals are destroyed in reverse order, so that object goes first.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/archive-test-XXXXXX";
        const char* d = mkdtemp(tmpl);
        m_path = d ? d : "/tmp";
    }
    ~TempDir()
    {
        for (const std::string& f : m_files) std::remove(f.c_str());
        rmdir(m_path.c_str());
    }
    std::string File(const std::string& name)
    {
        // The name is recorded whether or not a file is ever made there. Asking for the same name
        // again, as the loops with bad.dat do, only makes the later remove calls fail, which is
        // harmless.
        m_files.push_back(m_path + "/" + name);
        return m_files.back();
    }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

// A file that can't be opened gives the same empty result as an empty file, so callers compare the
// bytes or check the size before they index into them.
Bytes ReadFile(const std::string& path)
{
    Bytes b;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
    return b;
}

// The ASSERT macros return from the function they stand in, which is why this is a void helper. A
// failure here marks the test as failed but does not stop the caller.
void WriteFile(const std::string& path, const Bytes& b)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
    std::fclose(f);
}

// A file-size limit on this process while it lives: writes past it fail
// part way (SIGXFSZ ignored, so that the write returns an error).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        m_set = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        struct rlimit small = m_old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        small.rlim_cur = bytes;
        m_set = m_set && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler does. In the other order a write between
        // the two steps could still meet the small limit and end the process with SIGXFSZ.
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    // Tests assert this first: had setrlimit failed, the writes would succeed and the test would
    // say nothing about write errors.
    bool IsSet() const { return m_set; }

private:
    struct rlimit m_old {};
    void (*m_handler)(int);
    bool m_set = false;
};

void Put(Bytes& b, std::initializer_list<int> bytes)
{
    for (int v : bytes) b.push_back(uint8_t(v));
}
void Put32(Bytes& b, uint32_t v) { Put(b, {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)}); }
// Zeros fill the rest of the field. A text as long as the field or longer is cut to it and gets no
// terminator: "Resource:)" has 10 characters, so a field of 11 leaves it exactly one zero.
void PutText(Bytes& b, const char* s, size_t field)
{
    size_t n = std::strlen(s);
    for (size_t i = 0; i < field; ++i) b.push_back(i < n ? uint8_t(s[i]) : 0);
}
// Overwrites four bytes in place, low byte first, without a bounds check: at + 3 must lie inside
// b. The tests use it to change one field of a finished archive and leave its length and all other
// bytes alone.
void Set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const Bytes& b, size_t at)
{
    // Each byte is widened to uint32_t before its shift. Left as a uint8_t it would be promoted to
    // int, and a top byte of 0x80 or more shifted by 24 would not fit.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// One 60-byte index record, field by field.
void PutRecord(Bytes& b, const char* name, int entry, uint32_t offset, uint32_t size, uint32_t s1, uint32_t s2)
{
    // Offsets within the record are 0 for this byte, 1 for the name, 32 for the entry number, 36
    // for the data offset, 40 and 44 for the size written twice, 48 for a zero word, and 52 and 56
    // for the stamps. The tests that change records rely on 32, 36 and 40.
    Put(b, {1});
    PutText(b, name, 31);
    Put(b, {entry & 0xFF, entry >> 8, 0, 0});
    Put32(b, offset);
    Put32(b, size);
    Put32(b, size);
    Put32(b, 0);
    Put32(b, s1);
    Put32(b, s2);
}

// The trailer rule worked out independently: little-endian words, a last partial word zero-filled.
void PutTrailer(Bytes& b)
{
    // Both totals wrap modulo 2^32. For a body of 97 bytes ending in 0xFF, the 25th word has only
    // that one byte and counts as 0x000000FF.
    uint32_t x = 0, s = 0;
    for (size_t i = 0; i < b.size(); i += 4) {
        uint32_t w = 0;
        for (size_t k = 0; k < 4 && i + k < b.size(); ++k) w |= uint32_t(b[i + k]) << (8 * k);
        x ^= w;
        s += w;
    }
    // Appended only after the loop, so the eight trailer bytes are not part of their own totals.
    // Callers therefore pass a body that has no trailer yet.
    Put32(b, x);
    Put32(b, s);
}

// The result is 23 bytes: 11 of text and three 32-bit words. Member data starts right behind it,
// which is where the offset 23 throughout these tests comes from. The count is at 11 and the index
// position at 15.
Bytes Header(uint32_t count, uint32_t indexPos)
{
    Bytes b;
    PutText(b, "Resource:)", 11);
    Put32(b, count);
    Put32(b, indexPos);
    Put32(b, 0);
    return b;
}

// Makes a complete archive, trailer included, with both stamps zero, and stops at the first call
// that is refused. Data is added in the order given, whatever order the index ends up in.
// WriteArchive differs in that it takes stamps and leaves the trailer off.
int Build(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    CResFileMgr mgr;
    if (!mgr.CreateArchive(path.c_str())) return 0;
    for (const auto& [name, data] : members)
        if (!mgr.AddEntry(data.data(), name.c_str(), int(data.size()), 0, 0)) return 0;
    return mgr.FinishArchive() && mgr.AppendChecksum(path.c_str());
}

TEST(ArchiveBuilder, OneMemberArchiveIsByteExact)
{
    TempDir dir;
    std::string path = dir.File("one.dat");
    CResFileMgr mgr;
    ASSERT_EQ(mgr.CreateArchive(path.c_str()), 1);
    ASSERT_EQ(mgr.AddEntry("MThd!", "town.mid", 5, 0x11223344, 0x55667788), 1);
    ASSERT_EQ(mgr.FinishArchive(), 1);
    ASSERT_EQ(mgr.AppendChecksum(path.c_str()), 1);

    // The index position is 23 header bytes plus 5 data bytes, 28. Its 8-byte mark puts the record
    // at 36, the closing 0xFF lands at 96, and the length before the trailer is 97.
    Bytes want = Header(1, 28);
    Put(want, {'M', 'T', 'h', 'd', '!'});                // 23-27
    PutText(want, "Index:P", 8);                           // 28
    PutRecord(want, "town.mid", 0, 23, 5, 0x11223344, 0x55667788);  // 36
    Put(want, {0xFF});                                     // 96
    ASSERT_EQ(want.size(), 97u);
    PutTrailer(want);
    EXPECT_EQ(ReadFile(path), want);
}

TEST(ArchiveBuilder, TrailerIsTheFilesOwnWhoeverAppendsIt)
{
    TempDir dir;
    std::string path = dir.File("t.dat");
    for (bool changedAfterFinish : {false, true}) {
        CResFileMgr builder;
        ASSERT_EQ(builder.CreateArchive(path.c_str()), 1);
        ASSERT_EQ(builder.AddEntry("abcdefg", "x.bin", 7, 1, 2), 1);
        ASSERT_EQ(builder.FinishArchive(), 1);
        // The extra byte makes any sum the builder kept while writing out of date, so the trailer
        // has to come from the file as it is now. It also covers both endings: the body is 23 + 7
        // + 8 + 60 + 1 = 99 bytes, a partial last word, and 100 with the extra byte, whole words
        // only.
        if (changedAfterFinish) {
            FILE* f = std::fopen(path.c_str(), "ab");
            std::fputc('!', f);
            std::fclose(f);
        }
        Bytes want = ReadFile(path);
        PutTrailer(want);
        CResFileMgr other;
        ASSERT_EQ((changedAfterFinish ? builder : other).AppendChecksum(path.c_str()), 1);
        EXPECT_EQ(ReadFile(path), want) << (changedAfterFinish ? "changed after finishing" : "another object");
    }
}

TEST(ArchiveBuilder, IndexIsSortedWhileDataKeepsTheOrderAdded)
{
    TempDir dir;
    std::string path = dir.File("two.dat");
    ASSERT_EQ(Build(path, {{"b.wav", "bbb"}, {"A.WAV", "aa"}}), 1);

    // The entry number is the position in the sorted index, not the order of adding: A.WAV is
    // entry 0 although its two bytes lie at 26, behind the three of b.wav at 23.
    Bytes want = Header(2, 28);
    Put(want, {'b', 'b', 'b', 'a', 'a'});
    PutText(want, "Index:P", 8);
    PutRecord(want, "A.WAV", 0, 26, 2, 0, 0);
    PutRecord(want, "b.wav", 1, 23, 3, 0, 0);
    Put(want, {0xFF});
    PutTrailer(want);
    EXPECT_EQ(ReadFile(path), want);
}

TEST(ArchiveBuilder, NamesSortWithLettersFoldedToLowerCase)
{
    TempDir dir;
    std::string path = dir.File("sort.dat");
    // Unfolded, 'Z' (0x5A) would sort before '_' (0x5F); folded, '_' comes first.
    ASSERT_EQ(Build(path, {{"zeta", "1"}, {"Zed", "2"}, {"_under", "3"}, {"alpha", "4"}}), 1);
    Bytes b = ReadFile(path);
    // Four members of one byte each put the index at 27, and its mark takes 8 more bytes, so the
    // first record is at 35. A name starts one byte into its record.
    const size_t index = 23 + 4 + 8;
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
        names.emplace_back(reinterpret_cast<const char*>(&b[index + 60 * i + 1]));
        EXPECT_EQ(b[index + 60 * i + 32], i) << "entry number of " << names.back();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"_under", "alpha", "Zed", "zeta"}));
}

TEST(ArchiveBuilder, ChecksumTakesAPartialLastWordWithZeroHighBytes)
{
    CResChecksum sum;
    const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    // The first call ends inside a word, so the object must hold three bytes until the second call
    // brings the fourth. Padding at the end of each call would give 0x00030201 and 0x00000504
    // instead.
    sum.Add(data, 3);
    sum.Add(data + 3, 2);
    // Words 0x04030201 and 0x00000005.
    EXPECT_EQ(sum.Xor(), 0x04030204u);
    EXPECT_EQ(sum.Sum(), 0x04030206u);
}

TEST(ArchiveBuilder, ThreeThousandAndFirstMemberIsRefusedLeavingArchiveUnchanged)
{
    TempDir dir;
    std::string full = dir.File("full.dat"), plain = dir.File("plain.dat");
    // Two archives get the same 3000 members, and only one is offered another. The extra data is
    // four bytes long, so if any of it reached the file, the index would move and the files would
    // differ.
    CResFileMgr a, b;
    ASSERT_EQ(a.CreateArchive(full.c_str()), 1);
    ASSERT_EQ(b.CreateArchive(plain.c_str()), 1);
    for (int i = 0; i < 3000; ++i) {
        std::string name = "m" + std::to_string(i);
        ASSERT_EQ(a.AddEntry("x", name.c_str(), 1, 0, 0), 1);
        ASSERT_EQ(b.AddEntry("x", name.c_str(), 1, 0, 0), 1);
    }
    EXPECT_EQ(a.AddEntry("yyyy", "extra", 4, 0, 0), 0);
    EXPECT_EQ(a.GetCount(), 3000);
    ASSERT_EQ(a.FinishArchive(), 1);
    ASSERT_EQ(b.FinishArchive(), 1);
    EXPECT_EQ(ReadFile(full), ReadFile(plain));
}

TEST(ArchiveBuilder, RefusedMembersWriteNothing)
{
    struct Case {
        const char* what;
        const char* name;
        int size;
    };
    const std::string name31(31, 'n');
    // A name field holds 31 bytes with its terminator, so 31 characters are one too many. In the
    // last case the data would start at 25, and 25 + 2147483631 = 2147483656 is 8 past 2^31. The
    // buffer passed is only "ab", so reading that many bytes before refusing would run far beyond
    // it.
    const Case cases[] = {
        {"no name", nullptr, 1},
        {"empty name", "", 1},
        {"name of 31 characters", name31.c_str(), 1},
        {"negative size", "neg", -1},
        // Refused before its data is touched: offsets are 32-bit.
        {"archive past 2^31 bytes", "huge", std::numeric_limits<int32_t>::max() - 16},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string path = dir.File("r.dat"), plain = dir.File("p.dat");
        CResFileMgr mgr;
        ASSERT_EQ(mgr.CreateArchive(path.c_str()), 1);
        ASSERT_EQ(mgr.AddEntry("ab", "keep", 2, 0, 0), 1);
        EXPECT_EQ(mgr.AddEntry("ab", c.name, c.size, 0, 0), 0) << c.what;
        EXPECT_EQ(mgr.GetCount(), 1) << c.what;
        ASSERT_EQ(mgr.FinishArchive(), 1);
        ASSERT_EQ(Build(plain, {{"keep", "ab"}}), 1);
        Bytes want = ReadFile(plain);
        // Build appends the 8-byte trailer, but the archive under test was only finished.
        want.resize(want.size() - 8);  // without its trailer
        EXPECT_EQ(ReadFile(path), want) << c.what;
    }
}

TEST(ArchiveBuilder, NameOfThirtyCharactersKeepsItsTerminator)
{
    TempDir dir;
    std::string path = dir.File("n30.dat");
    const std::string name(30, 'q');
    ASSERT_EQ(Build(path, {{name, "z"}}), 1);
    Bytes b = ReadFile(path);
    // One data byte puts the index at 24 and the record at 32. The 30 characters take bytes 1 to
    // 30 of the record, and byte 31, the last of the name field, must stay zero.
    const size_t rec = 24 + 8;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[rec + 1]), 30), name);
    EXPECT_EQ(b[rec + 31], 0);
}

TEST(ArchiveBuilder, CreateArchiveReportsAFileThatCannotBeWritten)
{
    CResFileMgr mgr;
    EXPECT_EQ(mgr.CreateArchive("/nonexistent-folder/x.dat"), 0);
    EXPECT_EQ(mgr.AddEntry("a", "a", 1, 0, 0), 0);
    EXPECT_EQ(mgr.FinishArchive(), 0);
    // /dev/full can be opened, but every write to it fails for lack of space. The result can be 0
    // only if CreateArchive pushes its header out and checks that, rather than leaving it in a
    // buffer.
    EXPECT_EQ(mgr.CreateArchive("/dev/full"), 0);
    EXPECT_EQ(mgr.AppendChecksum("/nonexistent-folder/x.dat"), 0);
}

TEST(ArchiveBuilder, AWriteErrorFailsTheMemberAndTheArchive)
{
    TempDir dir;
    std::string path = dir.File("limit.dat");
    CResFileMgr mgr;
    ASSERT_EQ(mgr.CreateArchive(path.c_str()), 1);

    // A file-size limit makes the data write fail part way.
    int added = 0, finished = 0;
    {
        FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.IsSet());
        std::vector<uint8_t> big(3 << 20, 0x5A);
        added = mgr.AddEntry(big.data(), "big.bin", int(big.size()), 0, 0);
        finished = mgr.FinishArchive();
    }

    EXPECT_EQ(added, 0);
    EXPECT_EQ(finished, 0);
}

// ---- Reading an installed archive -------------------------------------------------------------

class InstalledArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.File("installed.dat");
        // Sorted without regard to case, the index order is empty.txt 0, login.slr 1, Town.mid 2.
        // The tests of this fixture depend on those positions, and the empty member gives them a
        // record that has no data.
        ASSERT_EQ(Build(path, {{"login.slr", "0123456789"}, {"empty.txt", ""}, {"Town.mid", "MIDI"}}), 1);
        ASSERT_EQ(mgr.Open(path.c_str()), 1);
    }
    TempDir dir;
    std::string path;
    CResFileMgr mgr;
};

TEST_F(InstalledArchive, FindsMembersByPathAndCaseAtTheirIndexPosition)
{
    // The folder part is ignored and case does not matter. The 40-character name is longer than a
    // record can hold, so it must come back as not found.
    EXPECT_EQ(mgr.FindEntry("data\\login.slr"), 1);
    EXPECT_EQ(mgr.FindEntry("LOGIN.SLR"), 1);
    EXPECT_EQ(mgr.FindEntry("town.mid"), 2);
    EXPECT_EQ(mgr.FindEntry("missing"), -1);
    EXPECT_EQ(mgr.FindEntry(std::string(40, 'a').c_str()), -1);
}

TEST_F(InstalledArchive, ReadStopsAtTheMemberEnd)
{
    // The read position belongs to the member and carries on from call to call. As with fread, the
    // result counts whole elements: of the 10 bytes 4 are taken first, then 12 are asked for and 6
    // remain, which is 6 / 4 = 1. Positions -1 and 3 lie just outside the three records.
    int h = mgr.FindEntry("login.slr");
    char buf[16] = {};
    EXPECT_EQ(mgr.ReadEntry(buf, 4, 1, h), 1);
    EXPECT_EQ(std::string(buf, 4), "0123");
    // Six bytes are left: one whole element of 4, and the position moves by 6.
    EXPECT_EQ(mgr.ReadEntry(buf, 4, 3, h), 1);
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_EQ(mgr.ReadEntry(buf, 1, 1, h), 0);
    EXPECT_EQ(mgr.ReadEntry(buf, 1, 1, -1), 0);
    EXPECT_EQ(mgr.ReadEntry(buf, 1, 1, 3), 0);
}

TEST_F(InstalledArchive, CopiesMembersIntoANewArchive)
{
    std::string copy = dir.File("copy.dat");
    CResFileMgr out;
    ASSERT_EQ(out.CreateArchive(copy.c_str()), 1);
    std::unique_ptr<CResFileHandle> h = mgr.OpenHandle();
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < mgr.GetCount(); ++i) {
        const ResIndexRecord* r = mgr.GetRecord(i);
        ASSERT_TRUE(h->Open(r->szName));
        EXPECT_EQ(out.CopyEntry(h.get(), r->szName, r->nSize, r->dwStamp1, r->dwStamp2), 1) << r->szName;
        h->Close();
    }
    ASSERT_EQ(out.FinishArchive(), 1);
    ASSERT_EQ(out.AppendChecksum(copy.c_str()), 1);

    // Copied in index order, so the data moves; the index is the same but for offsets.
    Bytes got = ReadFile(copy);
    // The empty member is copied first and adds no bytes, so the 10 and 4 bytes of the other two
    // fill 23 to 36.
    EXPECT_EQ(std::string(got.begin() + 23, got.begin() + 37), "0123456789MIDI");
}

TEST_F(InstalledArchive, CopyOfAShortMemberIsRefused)
{
    std::string copy = dir.File("short.dat");
    CResFileMgr out;
    ASSERT_EQ(out.CreateArchive(copy.c_str()), 1);
    std::unique_ptr<CResFileHandle> h = mgr.OpenHandle();
    ASSERT_TRUE(h->Open("town.mid"));
    // The size comes from the caller, not from the handle: 10 bytes are promised and the member
    // has 4. A short copy must not leave a record behind, hence the count of 0 at the end.
    EXPECT_EQ(out.CopyEntry(h.get(), "town.mid", 10, 0, 0), 0);
    h->Close();
    EXPECT_EQ(out.CopyEntry(h.get(), "town.mid", 4, 0, 0), 0) << "closed handle";
    EXPECT_EQ(out.GetCount(), 0);
}

TEST(InstalledArchiveHostile, DamagedArchivesAreRefused)
{
    TempDir dir;
    std::string good = dir.File("good.dat");
    ASSERT_EQ(Build(good, {{"a.txt", "abcd"}}), 1);
    const Bytes base = ReadFile(good);  // index at 27, record at 35
    struct Case {
        const char* what;
        void (*tamper)(Bytes&);
    };
    // The undamaged file is 104 bytes long: the record ends at 95, then come 0xFF and the trailer.
    // A count of 2 would need records up to 35 + 120 = 155. The name case fills all 31 bytes from
    // 36 to 66, and the last case keeps only 30 of the record's 60 bytes.
    const Case cases[] = {
        {"truncated header", [](Bytes& b) { b.resize(15); }},
        {"wrong magic", [](Bytes& b) { b[0] = 'r'; }},
        {"negative count", [](Bytes& b) { Set32(b, 11, 0xFFFFFFFF); }},
        {"huge count", [](Bytes& b) { Set32(b, 11, 0x7FFFFFFF); }},
        {"count beyond the file", [](Bytes& b) { Set32(b, 11, 2); }},
        {"index offset inside the header", [](Bytes& b) { Set32(b, 15, 11); }},
        {"index offset beyond the file", [](Bytes& b) { Set32(b, 15, 100000); }},
        {"negative index offset", [](Bytes& b) { Set32(b, 15, 0x80000000); }},
        {"wrong index magic", [](Bytes& b) { b[27] = 'i'; }},
        {"unterminated name", [](Bytes& b) { std::memset(&b[36], 'x', 31); }},
        {"index cut short", [](Bytes& b) { b.resize(27 + 8 + 30); }},
    };
    for (const Case& c : cases) {
        Bytes b = base;
        c.tamper(b);
        std::string path = dir.File("bad.dat");
        WriteFile(path, b);
        CResFileMgr mgr;
        EXPECT_EQ(mgr.Open(path.c_str()), 0) << c.what;
        EXPECT_FALSE(mgr.IsOpen()) << c.what;
        // A refused Open must leave the object empty, so that later calls answer with -1 and null
        // instead of using a half-read index.
        EXPECT_EQ(mgr.FindEntry("a.txt"), -1) << c.what;
        EXPECT_EQ(mgr.OpenHandle(), nullptr) << c.what;
    }
}

TEST(InstalledArchiveHostile, MembersWithDataOutsideTheFileReadNothing)
{
    TempDir dir;
    std::string good = dir.File("good.dat");
    ASSERT_EQ(Build(good, {{"a.txt", "abcd"}}), 1);
    struct Case {
        const char* what;
        uint32_t offset, size;
    };
    // Member data has to end where the index starts, not just inside the file: 23 + 5 = 28 passes
    // the index at 27 although the file has 104 bytes. In the last case the sum is 0xFFFFFFE0,
    // which is -32 as a signed 32-bit number and would slip under a plain upper bound.
    const Case cases[] = {
        {"offset beyond the file", 100000, 4},
        {"offset inside the header", 3, 4},
        {"size beyond the data", 23, 5},
        {"negative size", 23, 0xFFFFFFFF},
        {"offset plus size overflows", 0x7FFFFFF0, 0x7FFFFFF0},
    };
    for (const Case& c : cases) {
        Bytes b = ReadFile(good);
        Set32(b, 35 + 36, c.offset);
        Set32(b, 35 + 40, c.size);
        std::string path = dir.File("bad.dat");
        WriteFile(path, b);
        CResFileMgr mgr;
        // Open still succeeds, although the trailer no longer matches the changed bytes: a bad
        // data range costs only the reads of that member, not the whole archive.
        ASSERT_EQ(mgr.Open(path.c_str()), 1) << c.what;
        int h = mgr.FindEntry("a.txt");
        ASSERT_EQ(h, 0) << c.what;
        char buf[8];
        EXPECT_EQ(mgr.ReadEntry(buf, 1, 4, h), 0) << c.what;
    }
}

TEST(InstalledArchiveHostile, StoredEntryNumberIsNotTrusted)
{
    TempDir dir;
    std::string path = dir.File("num.dat");
    ASSERT_EQ(Build(path, {{"a.txt", "abcd"}}), 1);
    Bytes b = ReadFile(path);
    // The record claims entry 2999 in an archive of one. Lookup and reading must go by the
    // record's place in the index, 0 here, or the number would lead far outside it.
    b[35 + 32] = 0xB7;
    b[35 + 33] = 0x0B;  // 2999
    WriteFile(path, b);
    CResFileMgr mgr;
    ASSERT_EQ(mgr.Open(path.c_str()), 1);
    int h = mgr.FindEntry("a.txt");
    EXPECT_EQ(h, 0);
    char buf[4];
    EXPECT_EQ(mgr.ReadEntry(buf, 4, 1, h), 1);
    EXPECT_EQ(Get32(Bytes(buf, buf + 4), 0), 0x64636261u);
}

}  // namespace

namespace {

// Bytes that differ at every position, so that a word taken from the wrong place shows.
Bytes Pattern(size_t n, unsigned seed)
{
    Bytes b(n);
    // The multiplier spreads neighbouring seeds apart, and the same seed gives the same bytes on
    // every run.
    uint32_t v = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        v = v * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after very short
        // periods.
        b[i] = uint8_t(v >> 24);
    }
    return b;
}

// A member of a test archive: its name, bytes and two stamps.
struct Member {
    std::string name;
    Bytes data;
    uint32_t stamp1 = 0, stamp2 = 0;
};

// A new archive of the members, in this order; 1 on success.
int WriteArchive(const std::string& path, const std::vector<Member>& members)
{
    CResFileMgr mgr;
    // Once ok is false the && skips every later call, so nothing is added or finished after a
    // failure. No trailer is appended; callers that compare whole files do that themselves.
    bool ok = mgr.CreateArchive(path.c_str()) == 1;
    for (const Member& m : members)
        ok = ok && mgr.AddEntry(m.data.data(), m.name.c_str(), int(m.data.size()), m.stamp1, m.stamp2) == 1;
    return ok && mgr.FinishArchive() == 1 ? 1 : 0;
}

// Copies the named members of an open archive into one being built, as the
// update does; 1 when every copy succeeded.
int CopyMembers(CResFileMgr& source, CResFileMgr& out, std::initializer_list<const char*> names)
{
    std::unique_ptr<CResFileHandle> h = source.OpenHandle();
    for (const char* name : names) {
        if (!h->Open(name))
            return 0;
        // The record is looked up through the opened handle, so the copy carries the stored
        // spelling of the name and the stored stamps, not what the caller typed.
        const ResIndexRecord* r = source.GetRecord(h->m_hEntry);
        const int copied = out.CopyEntry(h.get(), r->szName, r->nSize, r->dwStamp1, r->dwStamp2);
        // Closed before the result is looked at, so a refused copy does not leave the handle open.
        h->Close();
        if (copied != 1)
            return 0;
    }
    return 1;
}

}  // namespace

TEST(ArchiveBuilder, ChecksumOfAnyLengthInAnyPiecesIsTheWordRule)
{
    // Lengths around the vector blocks, fed whole and in uneven pieces.
    const Bytes data = Pattern(4099, 7);
    for (size_t length : {0u, 1u, 3u, 4u, 63u, 64u, 65u, 127u, 128u, 200u, 1023u, 4099u}) {
        Bytes part(data.begin(), data.begin() + long(length));
        Bytes want = part;
        PutTrailer(want);
        // The expected totals are read back from the trailer, which starts right at length. For a
        // length of 0 both are zero.
        const uint32_t x = Get32(want, length), s = Get32(want, length + 4);
        CResChecksum whole;
        whole.Add(part.data(), part.size());
        EXPECT_EQ(whole.Xor(), x) << length;
        EXPECT_EQ(whole.Sum(), s) << length;
        CResChecksum pieces;
        // The steps run 1, 4, 13, 40, 24, 73, 26 and so on, so pieces often begin and end inside a
        // word, and short ones alternate with ones longer than 64 bytes. std::min trims the last
        // piece to what is left.
        for (size_t at = 0, step = 1; at < length; at += step, step = step * 3 % 97 + 1)
            pieces.Add(part.data() + at, std::min(step, length - at));
        EXPECT_EQ(pieces.Xor(), x) << length;
        EXPECT_EQ(pieces.Sum(), s) << length;
    }
}

TEST(ArchiveBuilder, MemberWrittenAsItArrivesEqualsOneAddedWhole)
{
    TempDir dir;
    std::string streamed = dir.File("streamed.dat"), whole = dir.File("whole.dat");
    const Bytes a = Pattern(70001, 1), b = Pattern(5, 2);
    {
        CResFileMgr mgr;
        ASSERT_EQ(mgr.CreateArchive(streamed.c_str()), 1);
        // The full size is given before any data arrives, and the pieces must add up to it: 70001
        // bytes are 17 pieces of 4096 and one of 369. The two refused calls in between must leave
        // the open member untouched, or the files would differ at the end.
        ASSERT_EQ(mgr.BeginEntry("b.bin", int(a.size()), 3, 4), 1);
        EXPECT_EQ(mgr.BeginEntry("c.bin", 1, 0, 0), 0) << "one member at a time";
        for (size_t at = 0; at < a.size(); at += 4096)
            ASSERT_EQ(mgr.WriteEntryData(a.data() + at, std::min<size_t>(4096, a.size() - at)), 1);
        EXPECT_EQ(mgr.WriteEntryData(b.data(), 1), 0) << "more than the member's size";
        ASSERT_EQ(mgr.EndEntry(), 1);
        ASSERT_EQ(mgr.AddEntry(b.data(), "A.bin", int(b.size()), 5, 6), 1);
        ASSERT_EQ(mgr.FinishArchive(), 1);
        ASSERT_EQ(mgr.AppendChecksum(streamed.c_str()), 1);
    }
    {
        CResFileMgr mgr;
        ASSERT_EQ(mgr.CreateArchive(whole.c_str()), 1);
        ASSERT_EQ(mgr.AddEntry(a.data(), "b.bin", int(a.size()), 3, 4), 1);
        ASSERT_EQ(mgr.AddEntry(b.data(), "A.bin", int(b.size()), 5, 6), 1);
        ASSERT_EQ(mgr.FinishArchive(), 1);
        ASSERT_EQ(mgr.AppendChecksum(whole.c_str()), 1);
    }
    Bytes got = ReadFile(streamed);
    EXPECT_EQ(got, ReadFile(whole));
    // The trailer is the file's own.
    Bytes body(got.begin(), got.end() - 8);
    PutTrailer(body);
    EXPECT_EQ(got, body);
}

TEST(ArchiveBuilder, MemberBegunAndNotEndedCannotBeFinished)
{
    TempDir dir;
    std::string path = dir.File("open.dat");
    CResFileMgr mgr;
    ASSERT_EQ(mgr.CreateArchive(path.c_str()), 1);
    ASSERT_EQ(mgr.BeginEntry("x.bin", 10, 0, 0), 1);
    ASSERT_EQ(mgr.WriteEntryData("12345", 5), 1);
    // Unlike a member refused by AddEntry, which leaves the archive usable, a member begun and cut
    // short spoils it: there is no record, and FinishArchive fails as well.
    EXPECT_EQ(mgr.EndEntry(), 0) << "five bytes missing";
    EXPECT_EQ(mgr.GetCount(), 0);
    EXPECT_EQ(mgr.FinishArchive(), 0);
}

TEST(ArchiveBuilder, CopiesAMemberLargerThanItsBufferByteForByte)
{
    TempDir dir;
    std::string installed = dir.File("installed.dat"), copy = dir.File("copy.dat");
    // The 13 extra bytes make the size odd, so the last block of the copy cannot be a full one of
    // an even-sized buffer.
    const Bytes big = Pattern((3u << 20) + 13, 9);
    const std::string small = "tiny";
    ASSERT_EQ(WriteArchive(installed, {{"a.txt", Bytes(small.begin(), small.end()), 1, 1}, {"big.bin", big, 2, 3}}), 1);
    CResFileMgr source;
    ASSERT_EQ(source.Open(installed.c_str()), 1);
    CResFileMgr out;
    ASSERT_EQ(out.CreateArchive(copy.c_str()), 1);
    // The order is the reverse of the source's, so both members get new offsets: big.bin moves
    // from 27 to 23, and a.txt from 23 to just behind it.
    ASSERT_EQ(CopyMembers(source, out, {"big.bin", "a.txt"}), 1);
    ASSERT_EQ(out.FinishArchive(), 1);
    ASSERT_EQ(out.AppendChecksum(copy.c_str()), 1);
    Bytes got = ReadFile(copy);
    ASSERT_GE(got.size(), 23 + big.size() + small.size());
    EXPECT_TRUE(std::equal(big.begin(), big.end(), got.begin() + 23));
    EXPECT_EQ(std::string(got.begin() + 23 + long(big.size()), got.begin() + 27 + long(big.size())), small);
    Bytes body(got.begin(), got.end() - 8);
    PutTrailer(body);
    EXPECT_EQ(got, body);
}

// Copied members wait in the copy buffer: a member added between copies, and
// the index after them, still land after the bytes copied before them.
TEST(ArchiveBuilder, CopiesAndAddedMembersKeepTheirOrderAndSum)
{
    TempDir dir;
    std::string installed = dir.File("installed.dat"), built = dir.File("built.dat"), direct = dir.File("direct.dat");
    const Member a{"a.bin", Pattern(300000, 3), 1, 2}, b{"b.bin", Pattern(5, 4), 3, 4}, c{"c.bin", Pattern(900000, 5), 5, 6};
    const std::string text = "added between copies";
    const Member added{"d.txt", Bytes(text.begin(), text.end()), 7, 8};
    ASSERT_EQ(WriteArchive(installed, {a, b, c}), 1);
    CResFileMgr source;
    ASSERT_EQ(source.Open(installed.c_str()), 1);
    CResFileMgr out;
    ASSERT_EQ(out.CreateArchive(built.c_str()), 1);
    ASSERT_EQ(CopyMembers(source, out, {"a.bin", "b.bin"}), 1);
    // This data must land at 23 + 300000 + 5 = 300028, and c.bin after its 20 bytes at 300048.
    // Written past the waiting copies, it would land too early and the offsets in the index would
    // be wrong. By name d.txt is last in the index, though its data lies before that of c.bin.
    ASSERT_EQ(out.AddEntry(added.data.data(), "d.txt", int(added.data.size()), 7, 8), 1);
    ASSERT_EQ(CopyMembers(source, out, {"c.bin"}), 1);
    ASSERT_EQ(out.FinishArchive(), 1);
    ASSERT_EQ(out.AppendChecksum(built.c_str()), 1);
    // The same members written straight from memory make the same file.
    ASSERT_EQ(WriteArchive(direct, {a, b, added, c}), 1);
    ASSERT_EQ(CResFileMgr().AppendChecksum(direct.c_str()), 1);
    const Bytes got = ReadFile(built);
    EXPECT_EQ(got, ReadFile(direct));
    Bytes body(got.begin(), got.end() - 8);
    PutTrailer(body);
    EXPECT_EQ(got, body) << "the trailer sums the bytes in the file";
}

// A copied member whose bytes cannot reach the file fails the archive, even
// when the copy itself only filled the buffer.
TEST(ArchiveBuilder, AWriteErrorOfCopiedBytesFailsTheArchive)
{
    TempDir dir;
    std::string installed = dir.File("installed.dat"), built = dir.File("limit.dat");
    ASSERT_EQ(WriteArchive(installed, {{"a.bin", Pattern(200000, 6)}}), 1);
    CResFileMgr source;
    ASSERT_EQ(source.Open(installed.c_str()), 1);
    CResFileMgr out;
    ASSERT_EQ(out.CreateArchive(built.c_str()), 1);
    int finished = 0;
    {
        FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.IsSet());
        // The result is ignored on purpose: the error may show during the copy or only when the
        // buffer is written out, and either is allowed. What is fixed is that FinishArchive fails,
        // since 200000 bytes cannot fit under a limit of 65536.
        CopyMembers(source, out, {"a.bin"});
        finished = out.FinishArchive();
    }
    EXPECT_EQ(finished, 0);
}
