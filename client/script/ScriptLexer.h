// The script language's tokens: the lexer that cuts a script's text into them
// and the token source the parser takes them from and gives them back to.
#pragma once

#include "client/text/ObjectList.h"
#include "client/text/StrBuf.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "client/script/DataStream.h"

enum ScriptTokenKind {
    kTokKeyword = 0,
    kTokIdent = 1,
    kTokString = 2,
    kTokOperator = 3,
    kTokNumber = 4,
    kTokEnd = 5,
};

// Whether two texts are the same; most texts the parser compares differ in their
// first byte, which is looked at before the rest.
inline bool SameText(const char* a, const char* b)
{
    return a[0] == b[0] && (a[0] == '\0' || std::strcmp(a + 1, b + 1) == 0);
}

void* AllocScriptObject(size_t size);
void FreeScriptObject(void* object, size_t size);

class CScriptToken : public CListItem {
public:
    static void* operator new(size_t size) { return AllocScriptObject(size); }
    static void operator delete(void* object, size_t size) { FreeScriptObject(object, size); }
    // A kind-1 text that is one of the keywords becomes kind 0.
    CScriptToken(const char* text, int kind, int line);
    CScriptToken(const CScriptToken& token, int line);

    const char* GetText() const { return m_pString ? m_pString->GetText() : m_szShort; }
    size_t GetLength() const { return m_nLength; }
    // A string literal's text as the value it evaluates to; null for the other kinds.
    const CStrBuf* GetString() const { return m_nKind == kTokString ? m_pString.get() : nullptr; }
    int GetLine() const { return m_nLine; }
    int GetKind() const { return m_nKind; }

private:
    void SetText(const char* text, size_t length);

    // A string literal's text, and any long one, in a buffer; the short ones
    // (names, numbers, operators) in the token itself.
    std::unique_ptr<CStrBuf> m_pString;
    int m_nLine;
    int m_nKind;
    size_t m_nLength = 0;
    char m_szShort[24] = {};
};

class CScriptLexer {
public:
    // Opens the file for reading and owns the stream.
    explicit CScriptLexer(const char* fileName);
    // Reads from a stream it does not own.
    explicit CScriptLexer(CDataStream* stream);
    ~CScriptLexer();
    CScriptLexer(const CScriptLexer&) = delete;
    CScriptLexer& operator=(const CScriptLexer&) = delete;

    // The next token; a token of kind 5 at the end of input, and for ever after.
    std::unique_ptr<CScriptToken> NextToken();
    int GetLine() const { return m_nLine; }

private:
    static constexpr int kNoPushBack = 999;

    int ReadChar();
    // The next byte of the input, -1 at its end: straight from memory where the stream reads from memory.
    int NextByte()
    {
        if (m_Window.pNext)
            return m_Window.pNext != m_Window.pEnd ? *m_Window.pNext++ : -1;
        return m_pStream ? m_pStream->GetByte() : -1;
    }
    void PushBack(int c) { m_nPushBack = c; }
    void SkipLine();
    void ReadDecimal();
    void ReadHex();
    void ReadNumber(const char* prefix, bool (*isDigit)(int));
    // Appends `c` and the characters read after it while they pass; answers the first that does not.
    int AppendWhile(int c, bool (*passes)(int));
    void ReadIdentifier();
    void ReadString();
    // False when the input ended before the first character.
    bool ReadOperator();

    int m_nPushBack = kNoPushBack;
    int m_bWhiteSpace = 0;
    int m_nLine = 1;
    std::unique_ptr<CDataStream> m_pOwnedStream;
    CDataStream* m_pStream;
    CStreamWindow m_Window;
    CStrBuf m_TokenText;
    // The token's bytes as they are read, handed to the token text once whole.
    std::string m_sText;
};

// A double-ended queue of tokens; popping hands the token over, destroying the
// queue deletes what it still holds.
class CTokenQueue {
public:
    void PushFront(std::unique_ptr<CScriptToken> token);
    void PushBack(std::unique_ptr<CScriptToken> token);
    std::unique_ptr<CScriptToken> PopFront();
    std::unique_ptr<CScriptToken> PopBack();
    const CScriptToken* PeekBack() const { return m_Tokens.empty() ? nullptr : m_Tokens.back().get(); }
    bool IsEmpty() const { return m_Tokens.empty(); }
    size_t GetCount() const { return m_Tokens.size(); }

private:
    std::deque<std::unique_ptr<CScriptToken>> m_Tokens;
};

// The parser's input: the back of the queue is the next token. It also keeps the
// nesting depth of the construct being parsed, so a script nested deeper than
// kMaxScriptDepth tree levels fails instead of exhausting the stack.
class CTokenSource {
public:
    // Pops the next token; an end token when the queue is empty.
    std::unique_ptr<CScriptToken> Take();
    void GiveBack(std::unique_ptr<CScriptToken> token);
    // The next token, left in place (null when none is left). It counts for the
    // highest line as Take would: a construct that looks and fails has taken and
    // given back the same token.
    const CScriptToken* Peek();
    int GetHighestLine() const { return m_nHighestLine; }
    CTokenQueue& GetQueue() { return m_Queue; }

    // Lexes the whole stream into the queue, the end token last.
    void Fill(CScriptLexer& lexer);

    // Entering and leaving a construct; Enter is false (and the line of the next
    // token is kept for the message) past the depth limit.
    bool Enter();
    void Leave() { --m_nDepth; }
    int IsTooDeep() const { return m_bTooDeep; }
    int GetTooDeepLine() const { return m_nTooDeepLine; }

private:
    int m_nHighestLine = 0;
    CTokenQueue m_Queue;
    int m_nDepth = 0;
    int m_bTooDeep = 0;
    int m_nTooDeepLine = 0;
};
