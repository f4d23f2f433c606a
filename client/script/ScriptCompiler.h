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

// The input of the reading constructors: the stream, the depth reached, and
// whether the input ended or held something that is no part of a unit. A memory
// stream is read straight from its bytes (low byte first, as the stream stores
// words), and its position is moved past them when the reader is done.
class CScriptReader {
public:
    explicit CScriptReader(CDataStream* stream) : m_pStream(stream), m_Window(stream) {}
    CScriptReader(const CScriptReader&) = delete;
    CScriptReader& operator=(const CScriptReader&) = delete;

    int GetByte()
    {
        if (m_Window.pNext) {
            if (!m_bFailed && m_Window.pNext != m_Window.pEnd)
                return *m_Window.pNext++;
            m_bFailed = true;
            return -1;
        }
        return GetStreamByte();
    }
    int GetWord()
    {
        if (m_Window.pNext) {
            if (!m_bFailed && m_Window.pEnd - m_Window.pNext >= 2) {
                int value = m_Window.pNext[0] | (m_Window.pNext[1] << 8);
                m_Window.pNext += 2;
                return value;
            }
            // A word cut by the end leaves nothing more to read.
            if (!m_bFailed)
                m_Window.pNext = m_Window.pEnd;
            m_bFailed = true;
            return -1;
        }
        return GetStreamWord();
    }
    // The bytes up to and including the next zero byte are the text: a zero-ended
    // text that stays valid while the reader and `spill` live (read from memory it
    // lies in the input, else in `spill`). Null, with the reader failed, when the
    // input ends first.
    const char* GetText(std::string& spill, size_t* length);
    bool Failed() const { return m_bFailed; }
    void Fail() { m_bFailed = true; }
    bool Enter();
    void Leave() { --m_nDepth; }

private:
    int GetStreamByte();
    int GetStreamWord();

    CDataStream* m_pStream;
    CStreamWindow m_Window;
    int m_nDepth = 0;
    bool m_bFailed = false;
};

// Reads one unit from the stream's position; null when the stream cannot be used.
// The unit's IsOk is 1 only when it was read whole and has the grammar's shape.
std::unique_ptr<CUnitNode> ReadScriptUnit(CDataStream* stream);
