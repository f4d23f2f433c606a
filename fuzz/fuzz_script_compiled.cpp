// Compiled script units from the archive: the input is the only member of an
// archive and is read through the archive stream (high byte first), validated,
// started and run for up to 2000 frames. A unit that is not whole is refused and
// leaves the context idle.
#include "client/script/DataStream.h"
#include "client/script/ScriptCompiler.h"
#include "client/script/ScriptNode.h"
#include "client/script/ScriptRunner.h"
#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::UseMember("unit.scu", data, size))
        return 0;
    bool whole;
    {
        CResStream stream("unit.scu");
        FUZZ_CHECK(stream.IsOpen());
        std::unique_ptr<CUnitNode> unit = ReadScriptUnit(&stream);
        whole = unit && unit->IsOk();
    }
    CScriptRunner runner;
    CResStream stream("unit.scu");
    int started = runner.StartScript(&stream, "fuzz");
    FUZZ_CHECK(started == (whole ? 1 : 0));
    FUZZ_CHECK(runner.GetContext(0).IsRunning() == started);
    for (int frame = 0; frame < 2000 && runner.GetContext(0).IsRunning(); ++frame)
        runner.StepScripts();
    return 0;
}
