// The script engine's compile and load speed on a generated script of about
// 1 MB (procedures, nested expressions, Korean strings, comments, many names),
// against memchr over the same bytes and, where Lua 5.4 is found, Lua compiling
// a chunk of the same size and shape and loading that chunk's bytecode.
#include "client/script/DataStream.h"
#include "client/script/ScriptCompiler.h"
#include "client/script/ScriptNode.h"
#include "platform/Text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef BRAMWOLD_BENCH_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

// Builds one large source text per language, then times compiling it and reading the compiled form
// back. Each text and each compiled form sits in a function-local static made on first use, so a
// benchmark fetches its input before its timed loop and later callers share the same bytes.
// Compile feeds both the timed compile run and the stored form that the read benchmark loads. The
// generated procedures are compiled and loaded here but not run, so only their shape matters.
constexpr size_t kTargetBytes = 1 << 20;

// One generator for both languages: the same procedures, expressions, loops,
// strings and comments, spelt in each language's syntax.
struct Syntax {
    bool lua;
    std::string Comment(const std::string& text) const { return lua ? "-- " + text + "\n" : "// " + text + "\n"; }
    std::string Head(const std::string& name, const std::string& a, const std::string& b) const
    {
        return lua ? "function " + name + "(" + a + ", " + b + ")\n" : "proc " + name + "(" + a + ", " + b + ")\n{\n";
    }
    std::string Tail() const { return lua ? "end\n" : "}\n"; }
    std::string Decl(const std::string& v, bool text) const
    {
        // Lua has no typed declaration, so `text` is ignored there and even the string variable
        // starts as 0.
        return lua ? "  local " + v + " = 0\n" : std::string("  ") + (text ? "string " : "int ") + v + ";\n";
    }
    std::string Assign(const std::string& v, const std::string& e) const
    {
        // Indents by two spaces only; callers inside a block put the extra spaces in front of the
        // variable name they pass.
        return "  " + v + " = " + e + (lua ? "\n" : ";\n");
    }
    std::string While(const std::string& c) const { return lua ? "  while " + c + " do\n" : "  while (" + c + ") {\n"; }
    std::string If(const std::string& c) const { return lua ? "    if " + c + " then\n" : "    if (" + c + ") {\n"; }
    // The script spelling closes the first branch and opens the second, so one EndIf ends the
    // whole statement in both languages.
    std::string Else() const { return lua ? "    else\n" : "    } else {\n"; }
    std::string EndIf() const { return lua ? "    end\n" : "    }\n"; }
    std::string EndWhile() const { return lua ? "  end\n" : "  }\n"; }
    std::string Call(const std::string& f, const std::string& args) const
    {
        return lua ? "      " + f + "(" + args + ")\n" : "      call " + f + "(" + args + ");\n";
    }
    std::string Concat() const { return lua ? " .. " : " + "; }
    // The text goes between the quotes unescaped, so it must hold no double quote of its own.
    std::string Text(const std::string& utf8) const
    {
        std::string quoted(1, '"');
        quoted += Utf8ToCp949(utf8);
        quoted += '"';
        return quoted;
    }
};

std::string Generate(const Syntax& s)
{
    std::string out = s.Comment("generated script: procedures calling the ones before them");
    const char* korean[] = {"안녕하세요", "상점에 어서 오세요", "오늘도 좋은 하루", "은행 창구입니다"};
    // The size is tested only between procedures, so the text ends a little past the target and
    // never in the middle of a procedure. It counts CP949 bytes, two for each Hangul syllable.
    for (int p = 0; out.size() < kTargetBytes; ++p) {
        const std::string number = std::to_string(p);
        const std::string name = std::string("proc") + number;
        // The procedure's number is part of each name, so every procedure brings new ones:
        // procedure 12 uses v12_0 to v12_5, with a12 and b12 as parameters.
        std::string v[6];
        for (int i = 0; i < 6; ++i)
            v[i] = std::string("v") + number + "_" + std::to_string(i);
        out += s.lua ? std::string("--[[ ") : std::string("/* ");
        out += Utf8ToCp949("절차") + " " + number;
        out += s.lua ? " ]]\n" : " */\n";
        out += s.Head(name, std::string("a") + number, std::string("b") + number);
        for (int i = 0; i < 5; ++i)
            out += s.Decl(v[i], false);
        out += s.Decl(v[5], true);
        out += s.Assign(v[0], "(" + v[1] + " + 3) * (" + v[2] + " - " + v[3] + " / 7) + ((" + v[4] + " * 2 - 1) * 5)");
        out += s.Assign(v[1], "((" + v[0] + " + 1) * (" + v[0] + " - 2)) / ((" + v[2] + " + 9) * 4 + 1)");
        // The four greetings take turns: procedure 5 uses index 5 % 4 = 1, the second one.
        out += s.Assign(v[5], s.Text(korean[p % 4]) + s.Concat() + s.Text("님") + s.Concat() + s.Text("~"));
        out += s.While(v[0] + " < 10");
        out += s.Assign("    " + v[0], v[0] + " + 1");
        out += s.If(v[0] + " == 5");
        // Procedure p calls p - 1, which is already defined above it, with the two arguments that
        // Head declares. Procedure 0 has none before it and gets an assignment, so its branch is
        // not empty.
        if (p > 0)
            out += s.Call(std::string("proc") + std::to_string(p - 1), v[0] + ", " + v[1]);
        else
            out += s.Assign("      " + v[2], "1");
        out += s.Else();
        out += s.Assign("      " + v[3], v[3] + " - " + v[0]);
        out += s.EndIf();
        out += s.EndWhile();
        out += s.Tail();
    }
    if (!s.lua)
        out += ";\n";
    return out;
}

const std::string& ScriptSource()
{
    static const std::string text = Generate(Syntax{false});
    return text;
}

// Compiles into the caller's buffer; the size written, 0 on an error.
size_t Compile(const std::string& source, std::vector<uint8_t>& out)
{
    // The output has a fixed capacity, the size `out` has on entry, so the caller must size it
    // before the call.
    CMemStream in(static_cast<const void*>(source.data()), source.size());
    CMemStream stream(static_cast<void*>(out.data()), out.size());
    CScriptCompiler compiler(&stream);
    std::string message;
    // Only a result of 1 counts as success; for anything else the compiler's message goes to
    // stderr.
    if (compiler.Compile(&in, &message) != 1) {
        std::fprintf(stderr, "bench_script: %s\n", message.c_str());
        return 0;
    }
    return stream.GetPosition();
}

const std::vector<uint8_t>& CompiledForm()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out(ScriptSource().size() * 4);
        // Compile has filled the buffer by the time resize runs, so this trims it to the bytes
        // written; a failed compile leaves it empty.
        out.resize(Compile(ScriptSource(), out));
        return out;
    }();
    return bytes;
}

void BM_ScriptCompile(benchmark::State& state)
{
    const std::string& source = ScriptSource();
    // Allocated once outside the loop, so the allocation is not timed; each pass wraps it in a new
    // stream and overwrites the last result.
    std::vector<uint8_t> out(source.size() * 4);
    size_t written = 0;
    for (auto _ : state) {
        written = Compile(source, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Looking at the last pass is enough, since every pass compiles the same text.
    if (written == 0)
        state.SkipWithError("the generated script does not compile");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
    state.counters["source_bytes"] = double(source.size());
}
BENCHMARK(BM_ScriptCompile)->Unit(benchmark::kMillisecond);

void BM_ScriptReadCompiled(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = CompiledForm();
    for (auto _ : state) {
        CMemStream in(static_cast<const void*>(bytes.data()), bytes.size());
        std::unique_ptr<CUnitNode> unit = ReadScriptUnit(&in);
        if (!unit->IsOk())
            state.SkipWithError("the compiled form does not read back");
        // Destroying the node tree is kept out of the timing; left to the end of the scope, it
        // would run with the clock on.
        state.PauseTiming();
        unit.reset();
        state.ResumeTiming();
    }
    // The rate counts compiled bytes, not source bytes, so compare it with the compile rate only
    // after allowing for the two sizes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["compiled_bytes"] = double(bytes.size());
}
BENCHMARK(BM_ScriptReadCompiled)->Unit(benchmark::kMillisecond);

// The floor: one pass over the source bytes.
void BM_MemchrSource(benchmark::State& state)
{
    const std::string& source = ScriptSource();
    // The generated text has no 0x01 byte, so the search cannot stop early and covers the whole
    // buffer.
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(source.data(), 0x01, source.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_MemchrSource)->Unit(benchmark::kMicrosecond);

#ifdef BRAMWOLD_BENCH_LUA
const std::string& LuaSource()
{
    static const std::string text = Generate(Syntax{true});
    return text;
}

// Receives the bytecode from lua_dump piece by piece and appends each to the string behind `user`;
// returning 0 tells Lua to go on.
int Collect(lua_State*, const void* p, size_t size, void* user)
{
    auto* out = static_cast<std::string*>(user);
    out->append(static_cast<const char*>(p), size);
    return 0;
}

const std::string& LuaBytecode()
{
    static const std::string bytes = [] {
        std::string out;
        lua_State* L = luaL_newstate();
        // The chunk is compiled but not called. The last argument of lua_dump keeps the debug
        // information in the bytecode; on an error the string stays empty.
        if (luaL_loadbuffer(L, LuaSource().data(), LuaSource().size(), "chunk") == LUA_OK)
            lua_dump(L, Collect, &out, 0);
        else
            std::fprintf(stderr, "bench_script: %s\n", lua_tostring(L, -1));
        lua_close(L);
        return out;
    }();
    return bytes;
}

// Serves source and bytecode alike, because luaL_loadbuffer tells them apart by the chunk's first
// byte.
void LuaLoad(benchmark::State& state, const std::string& chunk)
{
    lua_State* L = luaL_newstate();
    for (auto _ : state) {
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "chunk") != LUA_OK)
            state.SkipWithError(lua_tostring(L, -1));
        // Removes the loaded function, or the error message, so the stack does not grow from pass
        // to pass and the collection below can free it.
        lua_pop(L, 1);
        state.PauseTiming();
        // A full collection with the clock stopped, so that one pass's garbage is not charged to
        // the next.
        lua_gc(L, LUA_GCCOLLECT, 0);
        state.ResumeTiming();
    }
    lua_close(L);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chunk.size()));
}

void BM_LuaCompileSource(benchmark::State& state)
{
    LuaLoad(state, LuaSource());
    state.counters["source_bytes"] = double(LuaSource().size());
}
BENCHMARK(BM_LuaCompileSource)->Unit(benchmark::kMillisecond);

void BM_LuaLoadBytecode(benchmark::State& state)
{
    LuaLoad(state, LuaBytecode());
    state.counters["bytecode_bytes"] = double(LuaBytecode().size());
}
BENCHMARK(BM_LuaLoadBytecode)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
