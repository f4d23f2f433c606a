// A compiled unit's pieces as the reader finds them in memory, for hand-written
// units: 16-bit words, node headers (kind, child count) and the leaves of
// operators, identifiers, keywords and texts.
#pragma once

#include "tests/script/ScriptTestUtil.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace unitbytes {

using scripttest::Bytes;

inline Bytes W(int value) { return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}; }
inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes Node(int kind, int count) { return Cat({{static_cast<uint8_t>(kind)}, W(count)}); }
inline Bytes Op(char c) { return {1, 3, static_cast<uint8_t>(c), 0}; }
inline Bytes Ident(int symbol) { return Cat({{1, 1}, W(symbol)}); }
inline Bytes Keyword() { return {1, 0}; }
inline Bytes Text(const std::string& text)
{
    Bytes leaf = {1, 3};
    leaf.insert(leaf.end(), text.begin(), text.end());
    leaf.push_back(0);
    return leaf;
}

// The unit "proc <symbol>() <body> ;" (one procedure, the body's node given whole).
inline Bytes ProcUnit(int symbol, const Bytes& body)
{
    return Cat({W(2), Node(3, 6), Keyword(), Ident(symbol), Op('('), Node(4, 0), Op(')'), body, Op(';')});
}

}  // namespace unitbytes
