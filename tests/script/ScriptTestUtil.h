// Compiling and running scripts inside a test: sources from tests/script/ (UTF-8
// files, converted to CP949 as the game keeps text), compiled by the engine's own
// lexer, parser and compiler, and started in a context of the runner.
#pragma once

#include "client/script/DataStream.h"
#include "client/script/ScriptCompiler.h"
#include "client/script/ScriptRunner.h"
#include "platform/Headless.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace scripttest {

using Bytes = std::vector<uint8_t>;

// A test script's text in CP949.
inline std::string LoadSource(const std::string& name)
{
    std::ifstream in(std::string(BRAMWOLD_SOURCE_DIR) + "/tests/script/" + name, std::ios::binary);
    std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(utf8.empty()) << name;
    return Utf8ToCp949(utf8);
}

struct Compiled {
    int ok = 0;
    std::string message;
    Bytes bytes;
    // The compiler's names, for looking up the symbols it gave.
    std::shared_ptr<CScriptCompiler> compiler;
    int Symbol(const char* name) const { return compiler->GetNames().FindId(name); }
};

// Memory order (low byte first), through a bounded memory stream.
inline Compiled CompileToMemory(const std::string& source, size_t room = 1 << 20)
{
    Compiled result;
    result.bytes.resize(room);
    CMemStream in(static_cast<const void*>(source.data()), source.size());
    CMemStream out(static_cast<void*>(result.bytes.data()), room);
    result.compiler = std::make_shared<CScriptCompiler>(&out);
    result.ok = result.compiler->Compile(&in, &result.message);
    result.bytes.resize(out.GetPosition());
    return result;
}

// File order (high byte first), through a file stream on a scratch file.
inline Compiled CompileToFile(const std::string& source)
{
    Compiled result;
    char path[] = "/tmp/script-test-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    {
        CMemStream in(static_cast<const void*>(source.data()), source.size());
        CFileStream out(path, "wb");
        CScriptCompiler compiler(&out);
        result.ok = compiler.Compile(&in, &result.message);
    }
    std::ifstream back(path, std::ios::binary);
    result.bytes.assign(std::istreambuf_iterator<char>(back), std::istreambuf_iterator<char>());
    std::remove(path);
    return result;
}

// Starts the memory-order unit in the runner under the name. Tests run their own
// runner: a script that never ends keeps its context for the runner's life.
inline int Start(CScriptRunner& runner, const Bytes& unit, const char* name)
{
    CMemStream stream(static_cast<const void*>(unit.data()), unit.size());
    return runner.StartScript(&stream, name);
}

inline bool AnyRunning(CScriptRunner& runner)
{
    for (int i = 0; i < CScriptRunner::kContexts; ++i)
        if (runner.GetContext(i).IsRunning())
            return true;
    return false;
}

// Steps the runner until no context runs, at most `limit` frames: the frames it
// took, or -1 when it still runs.
inline int RunToEnd(CScriptRunner& runner, int limit = 10000)
{
    for (int frame = 1; frame <= limit; ++frame) {
        runner.StepScripts();
        if (!AnyRunning(runner))
            return frame;
    }
    return -1;
}

// A script compiled and run to its end in a runner of its own; its context keeps
// the variables for inspection.
struct ScriptRun {
    explicit ScriptRun(const std::string& source, int limit = 10000)
    {
        compiled = CompileToMemory(source);
        EXPECT_EQ(compiled.ok, 1) << compiled.message;
        EXPECT_EQ(Start(runner, compiled.bytes, "test"), 1);
        frames = RunToEnd(runner, limit);
    }
    CVariableTable& Vars() { return runner.GetContext(0).GetVariables(); }
    int Int(const char* name) { return Vars().GetInt(compiled.Symbol(name)); }
    std::string Str(const char* name)
    {
        const CStrBuf* text = Vars().GetString(compiled.Symbol(name));
        return text ? text->GetText() : "<none>";
    }

    Compiled compiled;
    CScriptRunner runner;
    int frames = 0;
};

// 5-6-5 of the script text colour (159, 186, 197).
constexpr uint16_t kTextPixel = (159 >> 3) << 11 | (186 >> 2) << 5 | (197 >> 3);

// The pixels of that colour around a shown text's place (100, 150) in the last picture presented.
inline int TextPixels()
{
    const std::vector<uint16_t>& picture = platform::LastPresentedPicture();
    int count = 0;
    for (int y = 140; y < 180; ++y)
        for (int x = 90; x < 400; ++x)
            count += picture[size_t(y) * 800 + size_t(x)] == kTextPixel;
    return count;
}

}  // namespace scripttest
