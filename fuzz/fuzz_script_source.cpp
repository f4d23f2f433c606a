// Script sources from outside: lexed, parsed and compiled with the built-in and
// system-variable names registered, read back, started in a context and run for
// up to 2000 frames with the built-ins on idle game state (no view, no own
// character). What compiles must read back whole and start.
#include "client/script/DataStream.h"
#include "client/script/ScriptCompiler.h"
#include "client/script/ScriptNode.h"
#include "client/script/ScriptRunner.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<uint8_t> compiled(1 << 18);
    CMemStream source(static_cast<const void*>(data), size);
    CMemStream output(static_cast<void*>(compiled.data()), compiled.size());
    CScriptCompiler compiler(&output);
    std::string message;
    if (!compiler.Compile(&source, &message)) {
        FUZZ_CHECK(!message.empty());
        return 0;
    }
    CMemStream back(static_cast<const void*>(compiled.data()), output.GetPosition());
    std::unique_ptr<CUnitNode> unit = ReadScriptUnit(&back);
    FUZZ_CHECK(unit && unit->IsOk());

    CScriptRunner runner;
    CMemStream start(static_cast<const void*>(compiled.data()), output.GetPosition());
    FUZZ_CHECK(runner.StartScript(&start, "fuzz") == 1);
    for (int frame = 0; frame < 2000 && runner.GetContext(0).IsRunning(); ++frame)
        runner.StepScripts();
    return 0;
}
