/*
 * Enters the fixed name and id pairs into a table.
 */
#include "client/script/ScriptNames.h"

#include "client/text/ObjectList.h"

void RegisterScriptNames(CNameTable& table)
{
    for (const ScriptName& name : kScriptNames)
        table.AddWithId(name.name, name.id);
}
