// How read units keep their nodes: leaf values sharing their bytes, blocks wider
// than any small array, and units made and freed in any order.
#include "client/script/DataStream.h"
#include "client/script/ScriptCompiler.h"
#include "client/script/ScriptNode.h"
#include "tests/script/UnitBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace unitbytes;

// "proc <symbol>() <leaf> ;" with the leaf as the statement's ";".
Bytes UnitWithLeaf(int symbol, const Bytes& leaf)
{
    return ProcUnit(symbol, Cat({Node(6, 1), leaf}));
}

std::unique_ptr<CUnitNode> Read(const Bytes& bytes)
{
    CMemStream stream(static_cast<const void*>(bytes.data()), bytes.size());
    return ReadScriptUnit(&stream);
}

TEST(ReaderStorage, ShortTextsSymbolsAndNumbersKeepTheirOwnValues)
{
    for (const std::string text : {"", "a", "&&", ">=!", "abcd", "abcde"}) {
        std::unique_ptr<CUnitNode> unit = Read(UnitWithLeaf(10001, Text(text)));
        ASSERT_TRUE(unit && unit->IsOk()) << text;
        CScriptNode* leaf = unit->GetChild(0)->GetChild(5)->GetChild(0);
        EXPECT_EQ(std::string(leaf->GetText()), text);
        // A text leaf has no symbol and no number, whatever its bytes.
        EXPECT_EQ(leaf->GetSymbol(), 0) << text;
        EXPECT_EQ(leaf->GetNumber(), 0) << text;
    }
    std::unique_ptr<CUnitNode> unit = Read(UnitWithLeaf(0x4142, Text(";")));
    ASSERT_TRUE(unit && unit->IsOk());
    CScriptNode* name = unit->GetChild(0)->GetChild(1);
    EXPECT_EQ(name->GetSymbol(), 0x4142);
    EXPECT_EQ(name->GetNumber(), 0);
    // An identifier has no text of its own, though its symbol's bytes are letters.
    EXPECT_STREQ(name->GetText(), "");
}

TEST(ReaderStorage, AWideBlockReadsBackAndRuns)
{
    // More statements than a block's first array holds, and more than 0x8000.
    std::string source = "proc main() {\n";
    for (int i = 0; i < 40000; ++i)
        source += ";";
    source += "\nint n; n = 7;\n} ;";
    scripttest::Compiled compiled = scripttest::CompileToMemory(source);
    ASSERT_EQ(compiled.ok, 1) << compiled.message;
    std::unique_ptr<CUnitNode> unit = Read(compiled.bytes);
    ASSERT_TRUE(unit && unit->IsOk());
    auto* block = static_cast<CCompositeNode*>(unit->GetChild(0)->GetChild(5)->GetChild(0));
    ASSERT_EQ(block->GetKind(), kNodeBlock);
    ASSERT_EQ(block->GetChildCount(), 40004);
    EXPECT_STREQ(block->GetChild(40003)->GetText(), "}");
    EXPECT_STREQ(block->GetChild(1)->GetChild(0)->GetText(), ";");

    scripttest::ScriptRun run(source, 200000);
    EXPECT_GT(run.frames, 0);
    EXPECT_EQ(run.Int("n"), 7);
}

TEST(ReaderStorage, UnitsAreFreedInAnyOrder)
{
    const Bytes good = UnitWithLeaf(10001, Text("kept text"));
    std::unique_ptr<CUnitNode> first = Read(good);
    std::unique_ptr<CUnitNode> second = Read(good);
    const Bytes cut(good.begin(), good.end() - 3);
    std::unique_ptr<CUnitNode> broken = Read(cut);
    first.reset();
    std::unique_ptr<CUnitNode> third = Read(good);
    EXPECT_FALSE(broken && broken->IsOk());
    broken.reset();
    for (CUnitNode* unit : {second.get(), third.get()}) {
        ASSERT_TRUE(unit && unit->IsOk());
        EXPECT_STREQ(unit->GetChild(0)->GetChild(5)->GetChild(0)->GetText(), "kept text");
        EXPECT_EQ(unit->GetChild(0)->GetChild(5)->GetParent(), unit->GetChild(0));
    }
}

}  // namespace
