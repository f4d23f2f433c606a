// The names under which scripts call the built-ins and read the system
// variables, registered with their fixed ids before a unit is compiled.
#pragma once

#include <cstdint>

class CNameTable;

struct ScriptName {
    const char* name;
    uint16_t id;
};

constexpr ScriptName kScriptNames[] = {
    {"ShowText", 1},      {"Pending2", 2},   {"Pending3", 3},    {"Ignore4", 4},    {"PostCommand", 17},
    {"Notice", 18},       {"HasItem", 19},   {"FindFreeSlot", 20}, {"Ignore21", 21}, {"Ignore22", 22},
    {"RunScript", 23},    {"LockUi", 24},    {"Flag", 50002},    {"SetHp", 50003},  {"Map", 50004},
    {"CellX", 50005},     {"CellY", 50006},  {"Random", 50007},  {"Level", 50008},  {"Hp", 50009},
    {"Esp", 50010},       {"Money", 50011},  {"Exp", 50012},
};

void RegisterScriptNames(CNameTable& table);
