// The two ways a unit is read: straight from a memory stream's bytes, and a call
// a byte from any other stream. Both build the same tree, and the texts a unit
// keeps once for all its leaves stay each leaf's own.
#include "client/script/DataStream.h"
#include "client/script/ScriptCompiler.h"
#include "client/script/ScriptNode.h"
#include "tests/script/ScriptTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using scripttest::Bytes;

// Every node in order: kind, children, leaf values, and whether it knows its parent.
void Dump(const CScriptNode* node, const CScriptNode* parent, std::string& out)
{
    if (node->GetParent() != parent)
        out += "<lost parent>";
    auto number = [&out](int value, char after) {
        out += std::to_string(value);
        out += after;
    };
    if (node->GetKind() == kNodeToken) {
        out += 'T';
        number(node->GetTokenKind(), ':');
        number(node->GetSymbol(), '/');
        number(node->GetNumber(), '/');
        out += node->GetText();
        out += ' ';
        return;
    }
    out += '(';
    number(node->GetKind(), '=');
    if (node->GetKind() == kNodeType)
        number(node->GetSymbol(), ' ');
    if (node->GetKind() == kNodeJump)
        number(static_cast<const CJumpNode*>(node)->GetLetter(), ' ');
    for (int i = 0; const CScriptNode* child = node->GetChild(i); ++i)
        Dump(child, node, out);
    out += ") ";
}

std::string DumpUnit(const CUnitNode& unit)
{
    std::string out;
    for (int i = 0; const CScriptNode* child = unit.GetChild(i); ++i)
        Dump(child, &unit, out);
    return out;
}

// A scratch file holding the bytes, removed with the object.
struct ScratchFile {
    explicit ScratchFile(const Bytes& bytes)
    {
        int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }
    ~ScratchFile() { std::remove(path); }
    char path[32] = "/tmp/reader-paths-XXXXXX";
};

std::unique_ptr<CUnitNode> ReadMemory(const Bytes& bytes)
{
    CMemStream stream(static_cast<const void*>(bytes.data()), bytes.size());
    return ReadScriptUnit(&stream);
}

std::unique_ptr<CUnitNode> ReadFile(const Bytes& bytes)
{
    ScratchFile file(bytes);
    CFileStream stream(file.path, "rb");
    return ReadScriptUnit(&stream);
}

std::string WideBlock()
{
    // More statements than a block's first room on a stream, and more than 0x8000.
    std::string source = "proc main() {\n";
    for (int i = 0; i < 33000; ++i)
        source += i % 3 == 0 ? "int n;\n" : ";";
    return source + "\nn = 7;\n} ;";
}

struct PathCase {
    const char* name;
    std::string source;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class ReaderPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(ReaderPaths, MemoryAndFileStreamsBuildTheSameTree)
{
    scripttest::Compiled memory = scripttest::CompileToMemory(GetParam().source, 4 << 20);
    scripttest::Compiled file = scripttest::CompileToFile(GetParam().source);
    ASSERT_EQ(memory.ok, 1) << memory.message;
    ASSERT_EQ(file.ok, 1) << file.message;
    std::unique_ptr<CUnitNode> fromMemory = ReadMemory(memory.bytes);
    std::unique_ptr<CUnitNode> fromFile = ReadFile(file.bytes);
    ASSERT_TRUE(fromMemory && fromMemory->IsOk());
    ASSERT_TRUE(fromFile && fromFile->IsOk());
    const std::string dump = DumpUnit(*fromMemory);
    EXPECT_EQ(dump.find("<lost parent>"), std::string::npos);
    EXPECT_EQ(dump, DumpUnit(*fromFile));
}

INSTANTIATE_TEST_SUITE_P(
    Reader, ReaderPaths,
    ::testing::Values(PathCase{"Greeting", scripttest::LoadSource("greeting.scr")},
                      PathCase{"Loops", scripttest::LoadSource("loops.scr")},
                      PathCase{"Bank", scripttest::LoadSource("bank.scr")},
                      PathCase{"Ingame", scripttest::LoadSource("ingame.scr")}, PathCase{"WideBlock", WideBlock()}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// The string literals of a unit, in order.
void StringLeaves(const CScriptNode* node, std::vector<std::string>& out)
{
    if (node->GetKind() == kNodeToken && node->GetTokenKind() == kTokString)
        out.push_back(node->GetText());
    for (int i = 0; const CScriptNode* child = node->GetChild(i); ++i)
        StringLeaves(child, out);
}

TEST(ReaderTexts, RepeatedLiteralsReadBackAsTheirOwnTexts)
{
    const std::string source = Utf8ToCp949(
        "proc main() {\n string s; string t;\n"
        " s = \"ab\" + \"ab\" + \"\" + \"abc\" + \"ab\";\n"
        " t = \"은행\" + \"ab\" + \"은행\" + \"\";\n} ;");
    const std::vector<std::string> expected = {"ab", "ab", "", "abc", "ab", Utf8ToCp949("은행"), "ab",
                                               Utf8ToCp949("은행"), ""};
    scripttest::Compiled memory = scripttest::CompileToMemory(source);
    scripttest::Compiled file = scripttest::CompileToFile(source);
    ASSERT_EQ(memory.ok, 1) << memory.message;
    ASSERT_EQ(file.ok, 1) << file.message;

    // Two units of the same bytes, the first freed before the second is looked at.
    std::unique_ptr<CUnitNode> first = ReadMemory(memory.bytes);
    std::unique_ptr<CUnitNode> second = ReadMemory(memory.bytes);
    std::unique_ptr<CUnitNode> third = ReadFile(file.bytes);
    ASSERT_TRUE(first && first->IsOk());
    first.reset();
    for (const CUnitNode* unit : {second.get(), third.get()}) {
        ASSERT_TRUE(unit && unit->IsOk());
        std::vector<std::string> leaves;
        StringLeaves(unit, leaves);
        EXPECT_EQ(leaves, expected);
    }

    scripttest::ScriptRun run(source);
    EXPECT_GT(run.frames, 0);
    EXPECT_EQ(run.Str("s"), "abababcab");
    EXPECT_EQ(run.Str("t"), Utf8ToCp949("은행ab은행"));
}

// A count the rest of a memory stream cannot hold ends the read there, as the end of the input would.
TEST(ReaderTexts, ACountTheBytesCannotHoldLeavesTheStreamAtItsEnd)
{
    const Bytes unit = {2, 0, 3, 0xFF, 0xFF, 1, 0, 1, 1, 0x11, 0x27, 1, 3, '(', 0, 4, 0, 0};
    CMemStream stream(static_cast<const void*>(unit.data()), unit.size());
    std::unique_ptr<CUnitNode> read = ReadScriptUnit(&stream);
    EXPECT_FALSE(read && read->IsOk());
    EXPECT_EQ(stream.GetPosition(), unit.size());
}

}  // namespace
