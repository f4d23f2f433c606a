// The compiled form of a script: writing a parsed tree through a data stream
// (which resolves every name to a 16-bit symbol) and reading it back. The word
// order follows the stream, so a unit is read through the kind of stream it was
// written with.
#pragma once

#include "client/script/DataStream.h"
#include "client/text/ObjectList.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

class CScriptToken;
class CUnitNode;

// A compile error; the text says what and in which line.
class CScriptCompileError : public std::runtime_error {
public:
    explicit CScriptCompileError(const std::string& text) : std::runtime_error(text) {}
};

class CScriptCompiler {
public:
    // The names of the built-ins and the system variables are registered first.
    explicit CScriptCompiler(CDataStream* output);

    CNameTable& GetNames() { return m_Names; }
    CDataStream* GetStream() { return m_pStream; }

    // Declares a name with the next id; false when it is there already. Throws
    // "too many names" before an id would reach the system variables.
    bool Declare(const char* name);
    // The symbol of an identifier token; throws when it was never declared.
    uint16_t Resolve(const CScriptToken& token);

    // Lexes, parses and writes the script the source holds. 1 when the whole unit
    // was written; 0 with the message otherwise (the output then holds no
    // usable unit).
    int Compile(CDataStream* source, std::string* message);

private:
    CNameTable m_Names;
    CDataStream* m_pStream;
};

class CCompositeNode;
class CScriptArena;

// What the reading constructors are handed: the stream a unit is read from. A
// memory stream is read straight from its bytes (low byte first, as the stream
// stores words), and its position is moved past the bytes taken when the read ends.
class CScriptReader {
public:
    explicit CScriptReader(CDataStream* stream) : m_pStream(stream) {}
    CScriptReader(const CScriptReader&) = delete;
    CScriptReader& operator=(const CScriptReader&) = delete;

    // Reads a unit's children into it, their nodes from the arena. True when the
    // unit is whole and has the grammar's shape; false at the first end of the
    // input, unknown kind, nesting past the limit or shape that is not the grammar's.
    bool ReadUnit(CCompositeNode& unit, CScriptArena& arena);

private:
    CDataStream* m_pStream;
};

// Reads one unit from the stream's position; null when the stream cannot be used.
// The unit's IsOk is 1 only when it was read whole and has the grammar's shape.
std::unique_ptr<CUnitNode> ReadScriptUnit(CDataStream* stream);
