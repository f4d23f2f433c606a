// The updater as a whole program against the local patch server: the main
// roads, every failure the player can meet, and a crash at every step.
#include "UpdaterRun.h"
#include "updater/Sha256.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

using namespace updater_test;
using patchserver::Content;
using patchserver::ListDamage;

// Copies by length, so zero bytes in the string are kept and an empty string gives an empty
// vector.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The four requests that come before any download. Tests with changes expect the same four first,
// then cmd 2 for programs[0], cmd 4 for programs[1] and one cmd 7 with a name for each member
// fetched.
const std::vector<std::string> kNothingChangedLog = {"cmd 1", "cmd 3", "cmd 5", "cmd 6"};

// Returns the members in the order the archive holds them, so comparing the result with a list
// checks the order as well. A failed read is recorded without ending the test, and the comparison
// that follows still runs on whatever was read.
std::vector<ArchiveMember> MembersOf(const std::string& path) {
    std::vector<ArchiveMember> members;
    EXPECT_TRUE(ReadArchive(path, members)) << path;
    return members;
}

// Asks for the execute bit of both the owner and others; the group's bit is not looked at. A path
// that stat cannot reach counts as not executable.
bool IsExecutable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR) && (st.st_mode & S_IXOTH);
}

// Gives each test a freshly installed folder and a snapshot of it. The snapshot is taken once,
// after Install, so a test that changes the folder itself before the run must take m_Before again
// if it means to call ExpectUntouched.
class UpdaterRunTest : public testing::Test {
protected:
    void SetUp() override {
        m_Old = OldInstallation();
        Install(m_Dir, m_Old);
        m_Before = TakeSnapshot(m_Dir);
    }
    // The installation as it was, byte for byte, with nothing left beside it.
    void ExpectUntouched() {
        // The comparison covers the list of names too, so a leftover temporary file or a
        // started.txt written by the client fails it even when the four installed files are
        // unchanged.
        EXPECT_EQ(TakeSnapshot(m_Dir), m_Before);
    }
    Installation m_Old;
    TempDir m_Dir;
    Snapshot m_Before;
};

// ---- Main roads --------------------------------------------------------------------------

TEST_F(UpdaterRunTest, NothingChangedStartsTheClientAndTouchesNothing) {
    // Two traces of a rewrite are compared below: a file replaced by a new one gets another inode,
    // while one written in place keeps its inode but changes its modification time.
    struct stat before {};
    ::stat((m_Dir / "version").c_str(), &before);
    ServerThread server(SameContent(m_Old));
    RunResult run = RunUpdater(m_Dir, server.Port());
    EXPECT_TRUE(run.boxes.empty()) << run.errors;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(server.Log(), kNothingChangedLog);
    EXPECT_EQ(ClientStart(m_Dir), "old LAUNCH1234 extra\n");
    struct stat after {};
    ::stat((m_Dir / "version").c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino) << "version was not rewritten";
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    // The client that was rightly started wrote this file; it has to go before the comparison,
    // because the snapshot lists every name in the folder.
    std::filesystem::remove(m_Dir / "started.txt");
    ExpectUntouched();
}

TEST_F(UpdaterRunTest, OnlyZarnChanged) {
    Content content = SameContent(m_Old);
    // The version file spells a stamp from its highest byte down, so 0x01000203 must appear as the
    // line "1 0 2 3". Only the second line changes, since programs[0] keeps its stamp.
    content.programs[1].stamp = 0x01000203;
    content.programs[1].data = Bytes(ClientScript("new"));
    ServerThread server(content);
    RunResult run = RunUpdater(m_Dir, server.Port());
    EXPECT_TRUE(run.boxes.empty()) << run.errors;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(server.Log(), (std::vector<std::string>{"cmd 1", "cmd 3", "cmd 5", "cmd 6", "cmd 4"}));
    // The downloaded client is the one started, with the updater's arguments.
    EXPECT_EQ(ClientStart(m_Dir), "new LAUNCH1234 extra\n");
    EXPECT_TRUE(IsExecutable(m_Dir / "Zarn.exe"));
    EXPECT_EQ(ReadFile(m_Dir / "version"), "1 0 0 1\n1 0 2 3\n");
    EXPECT_EQ(ReadFile(m_Dir / "Bramwold.exe"), m_Old.bramwold);
    EXPECT_EQ(ReadFile(m_Dir / "Bramwold.dat"), m_Before.files["Bramwold.dat"]);
    EXPECT_EQ(ListFolder(m_Dir.Path()),
              (std::vector<std::string>{"Bramwold.dat", "Bramwold.exe", "Zarn.exe", "started.txt", "version"}));
}

TEST_F(UpdaterRunTest, OnlyMembersChanged) {
    Content content = SameContent(m_Old);
    // b.txt has a new second stamp, d.txt is new, c.txt is no longer listed.
    content.members = {MemberOf({"a.txt", "alpha", 1, 1}), MemberOf({"b.txt", "BRAVO!", 1, 2}),
                       MemberOf({"d.txt", "delta", 4, 4})};
    ServerThread server(content);
    RunResult run = RunUpdater(m_Dir, server.Port());
    EXPECT_TRUE(run.boxes.empty()) << run.errors;
    // Only members whose stamps differ or that are new are requested. a.txt is carried over
    // without a request, and c.txt disappears from the rebuilt archive simply because the list no
    // longer names it.
    EXPECT_EQ(server.Log(),
              (std::vector<std::string>{"cmd 1", "cmd 3", "cmd 5", "cmd 6", "cmd 7 b.txt", "cmd 7 d.txt"}));
    EXPECT_EQ(ClientStart(m_Dir), "old LAUNCH1234 extra\n");
    // The version file holds the stamps of the two programs alone, so an update of members leaves
    // its text as it was.
    EXPECT_EQ(ReadFile(m_Dir / "version"), m_Old.version);
    EXPECT_EQ(ReadFile(m_Dir / "Zarn.exe"), m_Old.zarn);
    EXPECT_EQ(MembersOf(m_Dir / "Bramwold.dat"),
              (std::vector<ArchiveMember>{{"a.txt", "alpha", 1, 1}, {"b.txt", "BRAVO!", 1, 2}, {"d.txt", "delta", 4, 4}}));
}

TEST_F(UpdaterRunTest, EverythingChanged) {
    Content content = SameContent(m_Old);
    content.programs[0] = {"Bramwold.exe", 0x02000000, Bytes("new bramwold\n")};
    content.programs[1] = {"Zarn.exe", 0x02000001, Bytes(ClientScript("new"))};
    // c.txt keeps its stamps and is carried over, which is why the log below asks for a.txt alone;
    // b.txt is not listed and must be gone from the result.
    content.members = {MemberOf({"a.txt", "ALPHA", 2, 2}), MemberOf({"c.txt", "charlie", 1, 1})};
    ServerThread server(content);
    RunResult run = RunUpdater(m_Dir, server.Port());
    EXPECT_TRUE(run.boxes.empty()) << run.errors;
    // The order matters here: both programs are fetched before the first member.
    EXPECT_EQ(server.Log(), (std::vector<std::string>{"cmd 1", "cmd 3", "cmd 5", "cmd 6", "cmd 2", "cmd 4",
                                                      "cmd 7 a.txt"}));
    EXPECT_EQ(ClientStart(m_Dir), "new LAUNCH1234 extra\n");
    EXPECT_EQ(ReadFile(m_Dir / "Bramwold.exe"), "new bramwold\n");
    EXPECT_TRUE(IsExecutable(m_Dir / "Bramwold.exe"));
    EXPECT_EQ(ReadFile(m_Dir / "version"), "2 0 0 0\n2 0 0 1\n");
    EXPECT_EQ(MembersOf(m_Dir / "Bramwold.dat"),
              (std::vector<ArchiveMember>{{"a.txt", "ALPHA", 2, 2}, {"c.txt", "charlie", 1, 1}}));
}

TEST_F(UpdaterRunTest, KeptMemberIsCopiedFromItsOwnRecord) {
    // An installed archive with two names the archive order cannot tell apart: a
    // lookup by name finds the first, but the record that matched is the second.
    Install(m_Dir, m_Old);
    // Replaces the archive that Install wrote. The two names differ only in case, and their
    // contents differ, so the result shows which record was copied.
    BuildArchive(m_Dir / "Bramwold.dat", {{"a.txt", "first", 1, 1}, {"A.TXT", "second", 2, 2}});
    Content content = SameContent(m_Old);
    // The listed stamps 2, 2 fit only the second record. A copy made by name would store "first"
    // under these stamps. n.txt is the one member to fetch, so the log also proves that A.TXT came
    // from the installed archive.
    content.members = {MemberOf({"A.TXT", "second", 2, 2}), MemberOf({"n.txt", "new", 1, 1})};
    ServerThread server(content);
    RunResult run = RunUpdater(m_Dir, server.Port());
    EXPECT_TRUE(run.boxes.empty()) << run.errors;
    EXPECT_EQ(server.Log(), (std::vector<std::string>{"cmd 1", "cmd 3", "cmd 5", "cmd 6", "cmd 7 n.txt"}));
    EXPECT_EQ(MembersOf(m_Dir / "Bramwold.dat"),
              (std::vector<ArchiveMember>{{"A.TXT", "second", 2, 2}, {"n.txt", "new", 1, 1}}));
}

// The same update however the server's bytes arrive, and against a server that
// closes as soon as it has sent the last byte.
struct DeliveryCase {
    const char* name;
    std::map<int, std::string> modes;
    std::string host;  // empty: the numeric address
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages;
// without it the case would be printed as raw bytes.
void PrintTo(const DeliveryCase& c, std::ostream* out) { *out << c.name; }

class DeliveryTest : public UpdaterRunTest, public testing::WithParamInterface<DeliveryCase> {};

// Runs one and the same update under each delivery, so the expected result does not depend on the
// case. It brings a program, a large member and an empty one, which has to be completed without a
// single byte of content arriving.
TEST_P(DeliveryTest, CompletesTheUpdate) {
    Content content = SameContent(m_Old);
    content.programs[1] = {"Zarn.exe", 0x01000002, Bytes(ClientScript("new"))};
    std::string big(100000, 'x');
    // The alphabet repeats every 26 bytes, and 4096 leaves 14 when divided by 26, so blocks of
    // that size put back in the wrong order do not match the expected text.
    for (size_t i = 0; i < big.size(); ++i) big[i] = (char)('a' + i % 26);
    content.members = {MemberOf({"a.txt", "alpha", 1, 1}), MemberOf({"big.bin", big, 9, 9}),
                       MemberOf({"empty.bin", "", 3, 3})};
    ServerThread server(content, ListDamage::None, GetParam().modes);
    RunOptions options;
    // RunUpdater fills in VELTROP_SERVER only when the options leave it unset. Setting it here
    // sends the updater through name lookup instead of the numeric address, and the port is known
    // only once the server exists.
    if (!GetParam().host.empty()) options.env["VELTROP_SERVER"] = GetParam().host + ":" + std::to_string(server.Port());
    RunResult run = RunUpdater(m_Dir, server.Port(), options);
    EXPECT_TRUE(run.boxes.empty()) << run.errors;
    EXPECT_EQ(ClientStart(m_Dir), "new LAUNCH1234 extra\n");
    EXPECT_EQ(MembersOf(m_Dir / "Bramwold.dat"),
              (std::vector<ArchiveMember>{{"a.txt", "alpha", 1, 1}, {"big.bin", big, 9, 9}, {"empty.bin", "", 3, 3}}));
}

// The keys of the modes are command numbers: 1, 3 and 5 are the short information replies, 4 a
// program, 6 the list and 7 a member. The figure in "close:100000000" lies far beyond the 100000
// bytes of big.bin, so no reply is cut short by it.
INSTANTIATE_TEST_SUITE_P(
    Deliveries, DeliveryTest,
    testing::Values(DeliveryCase{"AllAtOnce", {}, ""},
                    DeliveryCase{"InfoRepliesInPieces", {{1, "chunk:3:5"}, {3, "chunk:1:2"}, {5, "chunk:5:5"}}, ""},
                    DeliveryCase{"SlowPieces", {{4, "chunk:7:1"}, {6, "chunk:13:1"}, {7, "chunk:4096:1"}}, ""},
                    DeliveryCase{"CloseRightAfterTheLastByte", {{7, "close:100000000"}}, ""},
                    DeliveryCase{"HostName", {}, "localhost"}),
    [](const testing::TestParamInfo<DeliveryCase>& info) { return std::string(info.param.name); });

// A client that cannot be started is told, and the updater's status says so.
struct ClientCase {
    const char* name;
    // Damages the installed client after Install and before the run.
    std::function<void(const TempDir&)> spoil;
};

void PrintTo(const ClientCase& c, std::ostream* out) { *out << c.name; }

class ClientStartTest : public UpdaterRunTest, public testing::WithParamInterface<ClientCase> {};

TEST_P(ClientStartTest, FailureShowsABoxAndEndsNonZero) {
    // The version file is left alone, so the stamps still agree with the server's and the damaged
    // client is not downloaded again. The log check below confirms that the run got as far as
    // starting the client.
    GetParam().spoil(m_Dir);
    ServerThread server(SameContent(m_Old));
    RunResult run = RunUpdater(m_Dir, server.Port());
    EXPECT_EQ(server.Log(), kNothingChangedLog);
    EXPECT_EQ(run.boxes, std::vector<std::string>{BoxLine("Zarn.exe 파일을 실행할 수 없습니다.")}) << run.errors;
    EXPECT_EQ(run.exitCode, 1);
}

// Each case makes the start fail for another reason. An empty file would pass as an empty script
// if a shell were asked to run it. With a missing interpreter the client file itself exists, so a
// test for its presence would not notice the failure.
INSTANTIATE_TEST_SUITE_P(
    Clients, ClientStartTest,
    testing::Values(ClientCase{"EmptyFile", [](const TempDir& d) { WriteFile(d / "Zarn.exe", ""); }},
                    ClientCase{"NotExecutable", [](const TempDir& d) { ::chmod((d / "Zarn.exe").c_str(), 0644); }},
                    ClientCase{"Missing", [](const TempDir& d) { std::filesystem::remove(d / "Zarn.exe"); }},
                    ClientCase{"InterpreterMissing",
                               [](const TempDir& d) { WriteFile(d / "Zarn.exe", "#!/nonexistent/sh\n"); }}),
    [](const testing::TestParamInfo<ClientCase>& info) { return std::string(info.param.name); });

TEST_F(UpdaterRunTest, TrustedProgramIsInstalled) {
    Content content = SameContent(m_Old);
    std::string client = ClientScript("new");
    content.programs[1] = {"Zarn.exe", 0x01000002, Bytes(client)};
    // Written beside the folder only so that Sha256OfFile has a file to read; the updater gets the
    // same bytes from the server.
    WriteFile(m_Dir.Beside(".client"), client);
    ServerThread server(content);
    RunOptions options;
    Sha256Digest digest{};
    ASSERT_TRUE(Sha256OfFile(m_Dir.Beside(".client"), digest));
    std::string hex;
    for (uint8_t b : digest) {
        char two[3];
        // Two digits for each byte, with the leading zero kept: 0x0a gives "0a", not "a". The
        // buffer has room for the two digits and the closing zero. A SHA-256 digest of 32 bytes
        // therefore always gives 64 characters.
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    std::string trust = m_Dir.Beside(".trust");
    // One line of the trust list is the digest in lower-case hex, two spaces and the program's
    // name.
    WriteFile(trust, hex + "  Zarn.exe\n");
    options.env["VELTROP_TRUST"] = trust;
    RunResult run = RunUpdater(m_Dir, server.Port(), options);
    std::filesystem::remove(trust);
    std::filesystem::remove(m_Dir.Beside(".client"));
    EXPECT_TRUE(run.boxes.empty()) << run.errors;
    EXPECT_EQ(ClientStart(m_Dir), "new LAUNCH1234 extra\n");
}

// ---- Pieces and memory -------------------------------------------------------------------

std::string Pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    uint32_t v = seed * 2654435761u + 1;
    for (char& c : s) {
        v = v * 1664525u + 1013904223u;
        c = (char)(v >> 24);
    }
    return s;
}

// Pieces that bring one member's last bytes and the next member's first: what is
// left after a member is whole waits in the queue for the member that follows.
TEST_F(UpdaterRunTest, PieceRunningIntoTheNextMemberLeavesTheRestForIt) {
    Content content = SameContent(m_Old);
    const std::vector<ArchiveMember> members = {
        {"a.txt", Pattern(2500, 1), 2, 2}, {"b.txt", Pattern(3000, 2), 2, 2}, {"c.txt", Pattern(777, 3), 2, 2}};
    // The installed members are taken off the list, and the three new ones carry stamps 2, 2 in
    // place of 1, 1, so nothing can be kept and each has to be fetched.
    content.members.clear();
    for (const ArchiveMember& m : members) content.members.push_back(MemberOf(m));
    ServerThread server(content, ListDamage::None, {{7, "ahead:1000"}});
    RunResult run = RunUpdater(m_Dir, server.Port());
    EXPECT_TRUE(run.boxes.empty()) << run.errors;
    // Each member still gets a request of its own, also when its first bytes have already arrived
    // behind the member before it.
    EXPECT_EQ(server.Log(), (std::vector<std::string>{"cmd 1", "cmd 3", "cmd 5", "cmd 6", "cmd 7 a.txt",
                                                      "cmd 7 b.txt", "cmd 7 c.txt"}));
    EXPECT_EQ(ClientStart(m_Dir), "old LAUNCH1234 extra\n");
    EXPECT_EQ(MembersOf(m_Dir / "Bramwold.dat"), members);
}

// Bytes no request asked for are still refused when the update has nothing left to
// receive: here the member sent ahead is one the installation keeps.
TEST_F(UpdaterRunTest, MemberSentAheadThatNoRequestAskedForFailsTheUpdate) {
    Content content = SameContent(m_Old);
    // a.txt has new stamps and is requested; b.txt keeps 1, 1 and is not. The bytes of b.txt that
    // follow a.txt thus belong to no request, and although a.txt itself is whole, nothing may be
    // installed.
    content.members = {MemberOf({"a.txt", Pattern(2500, 1), 2, 2}), MemberOf({"b.txt", "bravo", 1, 1})};
    ServerThread server(content, ListDamage::None, {{7, "ahead:1000"}});
    RunResult run = RunUpdater(m_Dir, server.Port());
    EXPECT_EQ(run.boxes, std::vector<std::string>{BoxLine("파일 서버와 연결이 끊겼습니다..\n몇 분후에 다시 접속하세요.")})
        << run.errors;
    EXPECT_TRUE(ClientNotStarted(m_Dir));
    ExpectUntouched();
}

// A member far larger than the memory the updater may take is written to the new
// archive as it arrives: the peak the process reports grows by much less than the
// member, measured against the same update with a small member.
TEST_F(UpdaterRunTest, MemoryDoesNotFollowTheSizeOfAMember) {
    // 96 MB is 98304 kB, four times the bound of 24576 kB, so an updater that held the whole
    // member in memory would miss the bound by a wide margin.
    constexpr size_t kBig = 96u << 20;
    constexpr long kBoundKb = 24 << 10;
    // Returns the updater's peak in kB for an update that brings one member of the given size.
    // Each call uses a folder of its own, so the second run does not start from the result of the
    // first. The server's copy of the member lives in the test process and is not part of the
    // figure.
    auto peakFor = [&](size_t size, unsigned seed) {
        TempDir dir;
        Install(dir, m_Old);
        Content content = SameContent(m_Old);
        content.members.push_back(MemberOf({"big.bin", Pattern(size, seed), 3, 3}));
        ServerThread server(content);
        RunOptions options;
        // The sanitizer keeps freed blocks for a while; a small quarantine keeps it
        // from counting the updater's freed socket buffers as held memory.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Options already in the environment stay in front, joined by a colon; when there are
        // none, or the variable is empty, no colon is put in.
        options.env["ASAN_OPTIONS"] = std::string(asan && *asan ? std::string(asan) + ":" : "") +
                                      "quarantine_size_mb=4:thread_local_quarantine_size_kb=64";
        RunResult run = RunUpdater(dir, server.Port(), options);
        EXPECT_TRUE(run.boxes.empty()) << run.errors;
        CResFileMgr archive;
        EXPECT_TRUE(archive.Open((dir / "Bramwold.dat").c_str()));
        // Only the size in the index is checked, to show that the member really went into the
        // archive; its contents are not compared here.
        const ResIndexRecord* r = archive.GetRecord(archive.FindEntry("big.bin"));
        EXPECT_TRUE(r && r->nSize == (int32_t)size);
        EXPECT_GT(run.peakKb, 0);
        return run.peakKb;
    };
    // The run with a member of 64 kB measures what the program needs in any case, so the bound
    // applies to the growth alone and holds for builds with a larger base.
    long small = peakFor(64 << 10, 5);
    long big = peakFor(kBig, 6);
    EXPECT_LT(big, small + kBoundKb) << "small member: " << small << " kB, " << (kBig >> 20) << " MB member: " << big
                                     << " kB";
}

// ---- Failures ------------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    // May change what the server offers, the installed folder or both, and may be null.
    std::function<void(Content&, const TempDir&)> setup;
    ListDamage damage;
    std::map<int, std::string> modes;
    const char* text;  // the one box shown, UTF-8
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailureTest : public UpdaterRunTest, public testing::WithParamInterface<FailureCase> {};

// The offered update always has a changed program and a new member, so the requests for both are
// reached unless the case fails sooner. Whatever the case, the outcome must be the same: one box,
// no client started, and the folder as it was before the run.
TEST_P(FailureTest, ShowsOneBoxAndLeavesTheInstallation) {
    const FailureCase& c = GetParam();
    Content content = SameContent(m_Old);
    content.programs[1] = {"Zarn.exe", 0x01000002, Bytes(ClientScript("new"))};
    content.members.push_back(MemberOf({"d.txt", std::string(50000, 'd'), 4, 4}));
    // A case given as nullptr holds an empty std::function, and calling that would throw.
    if (c.setup) c.setup(content, m_Dir);
    // Taken again because setup may have removed or damaged an installed file; the updater must
    // leave the folder in that state, not in the one Install made.
    m_Before = TakeSnapshot(m_Dir);
    ServerThread server(content, c.damage, c.modes);
    RunOptions options;
    std::string trust = m_Dir.Beside(".trust");
    // FailureCase has no field for environment settings, so the cases that need one are picked out
    // by name. Renaming such a case in the table without changing it here would run it with the
    // usual settings.
    if (std::string(c.name) == "UntrustedProgram") {
        WriteFile(trust, std::string(64, '0') + "  Zarn.exe\n");
        options.env["VELTROP_TRUST"] = trust;
    }
    // These cases rely on nothing listening on port 1 of this machine. The server above runs all
    // the same but gets no connection.
    if (std::string(c.name) == "ConnectionRefused") options.env["VELTROP_SERVER"] = "127.0.0.1:1";
    if (std::string(c.name) == "ConnectionRefusedByName") options.env["VELTROP_SERVER"] = "localhost:1";
    RunResult run = RunUpdater(m_Dir, server.Port(), options);
    // The file exists for one case only; for the others remove finds nothing and returns false
    // without an error.
    std::filesystem::remove(trust);
    EXPECT_EQ(run.boxes, std::vector<std::string>{BoxLine(c.text)}) << run.errors;
    EXPECT_TRUE(ClientNotStarted(m_Dir));
    ExpectUntouched();
}

// Expected for a connection closed before the first reply, for one closed inside the list, a
// program or a member, and for surplus bytes after a member.
const char* const kLost = "파일 서버와 연결이 끊겼습니다..\n몇 분후에 다시 접속하세요.";
const char* const kConnectFailed = "파일 서버와 연결에 실패했습니다.\n몇 분후에 다시 접속하세요.";
const char* const kBadList = "RevResFileInfo DownLoad Error!";

// Where a reply is cut decides the text. Command 1 closed after 0 bytes counts as a lost
// connection, but after 5 bytes it gives that command's own error. The list, programs and members
// report a lost connection even when part of them has arrived.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTest,
    testing::Values(
        FailureCase{"NoVersionFile", [](Content&, const TempDir& d) { std::filesystem::remove(d / "version"); },
                    ListDamage::None, {}, "version 파일을 열 수 없습니다."},
        FailureCase{"ArchiveIsNotAnArchive",
                    [](Content&, const TempDir& d) { WriteFile(d / "Bramwold.dat", "Resource:(\nnot really"); },
                    ListDamage::None, {}, "Resource.dat 파일을 열 수 없습니다."},
        FailureCase{"ConnectionRefused", nullptr, ListDamage::None, {}, kConnectFailed},
        FailureCase{"ConnectionRefusedByName", nullptr, ListDamage::None, {}, kConnectFailed},
        FailureCase{"ClosedBeforeAnyReply", nullptr, ListDamage::None, {{1, "close:0"}}, kLost},
        FailureCase{"ClosedDuringTheList", nullptr, ListDamage::None, {{6, "close:70"}}, kLost},
        FailureCase{"ClosedDuringAProgram", nullptr, ListDamage::None, {{4, "close:10"}}, kLost},
        FailureCase{"ClosedDuringAMember", nullptr, ListDamage::None, {{7, "close:20000"}}, kLost},
        FailureCase{"ShortReplyToCommand1", nullptr, ListDamage::None, {{1, "close:5"}}, "RevEmulFileInfo Error"},
        FailureCase{"ShortReplyToCommand3", nullptr, ListDamage::None, {{3, "close:7"}}, "RevExeFileInfo Error"},
        FailureCase{"ShortReplyToCommand5", nullptr, ListDamage::None, {{5, "close:1"}}, kBadList},
        FailureCase{"SurplusAfterReply1", nullptr, ListDamage::None, {{1, "extra:4"}}, "RevEmulFileInfo Error"},
        FailureCase{"SurplusAfterAMember", nullptr, ListDamage::None, {{7, "extra:3"}}, kLost},
        FailureCase{"ListTooLargeToHold", nullptr, ListDamage::HugeSize, {}, "Memory Alloc Error!"},
        FailureCase{"ListCountBeyondSize", nullptr, ListDamage::CountBeyondSize, {}, kBadList},
        FailureCase{"List3001Records", nullptr, ListDamage::TooMany, {}, kBadList},
        FailureCase{"ListNameWithoutNul", nullptr, ListDamage::NameWithoutNul, {}, kBadList},
        FailureCase{"ListEmptyName", nullptr, ListDamage::EmptyName, {}, kBadList},
        FailureCase{"ListDuplicateNames", nullptr, ListDamage::Duplicate, {}, kBadList},
        FailureCase{"ListNegativeSize", nullptr, ListDamage::NegativeSize, {}, kBadList},
        FailureCase{"ListPast32BitOffsets", nullptr, ListDamage::Past32Bit, {}, kBadList},
        FailureCase{"KeptMemberCannotBeRead",
                    [](Content&, const TempDir& d) {
                        // a.txt's record claims more bytes than the data area holds.
                        std::string dat = ReadFile(d / "Bramwold.dat");
                        // Counts back from the end of the file: 8 bytes, 1 byte, three records of
                        // 60 bytes and the 8 bytes before them, 197 in all. The 3 is the number of
                        // installed members, so this has to follow any change to the installation.
                        size_t index = dat.size() - 8 - 1 - 3 * 60 - 8;
                        // Skips the 8 bytes to reach the first record and changes the byte at
                        // offset 40 in it. The file keeps its length, and the failure comes only
                        // when the member is copied to the new archive, not when the archive is
                        // opened.
                        dat[index + 8 + 40] = (char)0x7F;
                        WriteFile(d / "Bramwold.dat", dat);
                    },
                    ListDamage::None, {}, "AppendRsc Error!"},
        FailureCase{"UntrustedProgram", nullptr, ListDamage::None, {}, "새로운 실행 파일을 확인할 수 없습니다."},
        // An empty program would replace a working one by one that cannot start.
        FailureCase{"EmptyZarn", [](Content& c, const TempDir&) { c.programs[1].data.clear(); }, ListDamage::None, {},
                    "새로운 실행 파일을 확인할 수 없습니다."},
        FailureCase{"EmptyBramwold",
                    [](Content& c, const TempDir&) { c.programs[0] = {"Bramwold.exe", 0x02000000, {}}; },
                    ListDamage::None, {}, "새로운 실행 파일을 확인할 수 없습니다."},
        // The archive looks names up by the part after the last backslash: such a
        // member could never be found, so the list is refused before any download.
        FailureCase{"ListNameWithABackslash",
                    [](Content& c, const TempDir&) { c.members.push_back(MemberOf({"..\\..\\x.txt", "x", 9, 9})); },
                    ListDamage::None, {}, kBadList},
        FailureCase{"ListNameWithADrive",
                    [](Content& c, const TempDir&) { c.members.push_back(MemberOf({"C:\\x.txt", "x", 9, 9})); },
                    ListDamage::None, {}, kBadList}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(UpdaterRunTest, CancelDuringADownloadRemovesTheTemporaryFiles) {
    Content content = SameContent(m_Old);
    // Neither member is in the installation, so both have to be requested, and the cancel comes
    // when one has already been received.
    content.members.push_back(MemberOf({"d.txt", std::string(50000, 'd'), 4, 4}));
    content.members.push_back(MemberOf({"e.txt", std::string(50000, 'e'), 4, 4}));
    // The second member stalls half way; the player gives up.
    ServerThread server(content, ListDamage::None, {{7, "stall:20000"}});
    RunOptions options;
    options.events = "400 key down Escape\n450 key up Escape\n";
    RunResult run = RunUpdater(m_Dir, server.Port(), options);
    EXPECT_EQ(run.boxes, std::vector<std::string>{BoxLine("파일 업데이트 작업이 취소 되었습니다.")}) << run.errors;
    EXPECT_TRUE(ClientNotStarted(m_Dir));
    ExpectUntouched();
}

TEST_F(UpdaterRunTest, CancelButtonClickedDuringAProgramDownload) {
    Content content = SameContent(m_Old);
    // Programs are fetched before members, so the stall on command 2 has the cancel arrive during
    // the first download.
    content.programs[0] = {"Bramwold.exe", 0x02000000, Bytes(std::string(30000, 'b'))};
    ServerThread server(content, ListDamage::None, {{2, "stall:100"}});
    RunOptions options;
    // The window's close box (Alt+F4) first: it must not end the download. Then
    // the Cancel button, centred at (399, 351) on the 800x600 screen.
    options.events =
        "300 key down LAlt\n310 key down F4\n320 key up F4\n330 key up LAlt\n"
        "500 mouse move 399 351\n510 mouse ldown 399 351\n520 mouse lup 399 351\n";
    RunResult run = RunUpdater(m_Dir, server.Port(), options);
    EXPECT_EQ(run.boxes, std::vector<std::string>{BoxLine("파일 업데이트 작업이 취소 되었습니다.")}) << run.errors;
    EXPECT_TRUE(ClientNotStarted(m_Dir));
    ExpectUntouched();
}

// ---- Crashes -------------------------------------------------------------------------------

// Killed at a step, the installation is wholly old (before the journal) or is
// finished by the next start (after it); the next run then completes the update.
class KillTest : public UpdaterRunTest, public testing::WithParamInterface<const char*> {};

// Goes through three starts on one folder: one killed at the given point, one that cannot reach
// the server, and one that can. The first two must not start the client, and the last must end
// with the full update whatever state it began from.
TEST_P(KillTest, NextRunCompletesTheUpdate) {
    Content content = SameContent(m_Old);
    content.programs[0] = {"Bramwold.exe", 0x02000000, Bytes("new bramwold\n")};
    content.programs[1] = {"Zarn.exe", 0x02000001, Bytes(ClientScript("new"))};
    content.members = {MemberOf({"a.txt", "ALPHA", 2, 2}), MemberOf({"c.txt", "charlie", 1, 1}),
                       MemberOf({"e.txt", "echo", 5, 5})};
    std::string point = GetParam();
    // GoogleTest allows only letters, digits and underscores in the names of cases, while the
    // updater's points are written with a colon: "rename_0" becomes "rename:0". "journal" stays as
    // it is.
    std::replace(point.begin(), point.end(), '_', ':');
    {
        ServerThread server(content);
        RunOptions options;
        options.env["VELTROP_TEST_DIE_AT"] = point;
        RunResult run = RunUpdater(m_Dir, server.Port(), options);
        // Makes sure the point was really reached. Had the updater run past it, the update would
        // be complete and the remaining checks would prove nothing about a crash.
        ASSERT_EQ(run.signal, SIGKILL) << point << "\n" << run.errors;
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_TRUE(ClientNotStarted(m_Dir));
        Snapshot after = TakeSnapshot(m_Dir);
        // True for the rename points, where some files may already be new and others still old, so
        // the four files are not compared. At the other points, "journal" included, they must all
        // still be old; extra names in the folder are allowed for now.
        bool committed = point.rfind("rename:", 0) == 0;
        if (!committed) {
            EXPECT_EQ(after.files, m_Before.files) << "wholly old";
        }
    }
    // The next start, with the server down, already leaves a whole installation.
    {
        RunOptions options;
        // With no server to download from, whatever makes the folder whole again must come from
        // files already on disk, and it must happen although the connection then fails.
        options.env["VELTROP_SERVER"] = "127.0.0.1:1";
        RunResult run = RunUpdater(m_Dir, 1, options);
        EXPECT_EQ(run.boxes, std::vector<std::string>{BoxLine(kConnectFailed)}) << run.errors;
        Snapshot now = TakeSnapshot(m_Dir);
        bool wholeOld = now.files == m_Before.files;
        // Looks at the programs and the version file; the archive's members are checked after the
        // last run. A missing file reads as an empty string here and so does not count as new.
        bool wholeNew = now.files["Bramwold.exe"] == "new bramwold\n" && now.files["version"] == "2 0 0 0\n2 0 0 1\n" &&
                        now.files["Zarn.exe"] == ClientScript("new");
        EXPECT_TRUE(wholeOld || wholeNew) << point;
        EXPECT_EQ(now.names, (std::vector<std::string>{"Bramwold.dat", "Bramwold.exe", "Zarn.exe", "version"}))
            << "no leftovers";
    }
    // The log is not compared, because the requests depend on whether the folder is now old or
    // already new.
    ServerThread server(content);
    RunResult run = RunUpdater(m_Dir, server.Port());
    EXPECT_TRUE(run.boxes.empty()) << run.errors;
    EXPECT_EQ(ClientStart(m_Dir), "new LAUNCH1234 extra\n");
    EXPECT_EQ(ReadFile(m_Dir / "Bramwold.exe"), "new bramwold\n");
    EXPECT_EQ(ReadFile(m_Dir / "version"), "2 0 0 0\n2 0 0 1\n");
    EXPECT_EQ(MembersOf(m_Dir / "Bramwold.dat"), (std::vector<ArchiveMember>{{"a.txt", "ALPHA", 2, 2},
                                                                           {"c.txt", "charlie", 1, 1},
                                                                           {"e.txt", "echo", 5, 5}}));
}

// The prefix carries meaning: points named "rename" are treated as lying after the journal, all
// others as before any installed file changes. A new point has to be named to suit.
INSTANTIATE_TEST_SUITE_P(Points, KillTest,
                         testing::Values("state_3", "state_5", "state_7", "state_8", "state_4", "state_6", "state_9",
                                         "state_1", "journal", "rename_0", "rename_1", "rename_2", "rename_3",
                                         "rename_4"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
