/*
 * Cuts script text into tokens and holds them for a parser that may take tokens and give them
 * back. Bytes pass through ReadChar, which shortens white space and counts lines, to the Read
 * methods, which leave their text in m_TokenText for NextToken to wrap. CTokenSource::Fill runs
 * the lexer to the end before parsing starts, and Take then serves the tokens from the back of the
 * queue. The lexer has one push-back place, so a character pushed back must be read again before
 * another is.
 */
#include "client/script/ScriptLexer.h"

#include "client/script/DataStream.h"
#include "client/script/ScriptNode.h"

#include <cstring>

namespace {
const char* const kKeywords[] = {"int", "string", "while", "if", "else", "return", "call", "proc"};
// The comment marks are listed as operators because NextToken recognises comments by the pair that
// ReadOperator returns.
const char* const kTwoCharOps[] = {"//", "/*", "*/", "==", "<=", ">=", "!=", "+=", "-=", "&&", "||", ".."};

// The end of input, -1, also counts as white, so code that must tell them apart tests for -1
// first.
bool IsWhite(int c) { return c <= 32; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// ASCII punctuation other than the underscore ends an identifier.
bool EndsIdentifier(int c)
{
    if (IsWhite(c))
        return true;
    // The gap at 95 is the underscore. Bytes of 128 and above do not end a name either.
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 126);
}
}  // namespace

// ---- Tokens ------------------------------------------------------------------------------------

CScriptToken::CScriptToken(const char* text, int kind, int line) : m_nLine(line), m_nKind(kind)
{
    SetText(text ? text : "", text ? std::strlen(text) : 0);
    // Only identifiers are checked, so a string literal "if" stays a string.
    if (kind == kTokIdent)
        for (const char* keyword : kKeywords)
            if (SameText(GetText(), keyword)) {
                m_nKind = kTokKeyword;
                break;
            }
}

// The kind is copied as already decided, so keywords are not looked up again; the text is copied,
// not shared.
CScriptToken::CScriptToken(const CScriptToken& token, int line) : CListItem(), m_nLine(line), m_nKind(token.m_nKind)
{
    SetText(token.GetText(), token.GetLength());
}

void CScriptToken::SetText(const char* text, size_t length)
{
    m_nLength = length;
    // Relies on m_nKind being set already. A string literal always gets a buffer, since GetString
    // hands that out. Other texts fit in the token up to 23 bytes; the copy adds no terminator and
    // counts on the zero-filled array.
    if (m_nKind == kTokString || length >= sizeof m_szShort) {
        m_pString = std::make_unique<CStrBuf>();
        m_pString->Assign(text);
    } else {
        std::memcpy(m_szShort, text, length);
    }
}

// ---- Lexer -------------------------------------------------------------------------------------

CScriptLexer::CScriptLexer(const char* fileName)
    : m_pOwnedStream(std::make_unique<CFileStream>(fileName, "r")), m_pStream(m_pOwnedStream.get()), m_Window(nullptr)
{
}

CScriptLexer::CScriptLexer(CDataStream* stream) : m_pStream(stream), m_Window(stream) {}

CScriptLexer::~CScriptLexer() = default;

int CScriptLexer::ReadChar()
{
    // A pushed-back -1 is below 256 too, so the end of input can be pushed back like a character.
    // Its line was counted when it was first read and is not counted again.
    if (m_nPushBack < 256) {
        int c = m_nPushBack;
        m_nPushBack = kNoPushBack;
        return c;
    }
    int c = NextByte();
    if (c == '\n')
        ++m_nLine;
    if (c > 32) {
        m_bWhiteSpace = 0;
        return c;
    }
    if (!m_bWhiteSpace) {
        m_bWhiteSpace = 1;
        return c;
    }
    // A run of white space reads as its first character and the next non-white one.
    while (c != -1 && c <= 32) {
        c = NextByte();
        if (c == '\n')
            ++m_nLine;
    }
    m_bWhiteSpace = 0;
    return c;
}

void CScriptLexer::SkipLine()
{
    int c;
    do
        c = NextByte();
    while (c != -1 && c != '\n');
    // NextByte does not count lines, so the newline eaten here is counted by hand. Reading past
    // ReadChar works because a matched "//" leaves nothing pushed back.
    ++m_nLine;
}

void CScriptLexer::ReadDecimal()
{
    ReadNumber("", IsDigit);
}

void CScriptLexer::ReadHex()
{
    ReadNumber("0x", IsHexDigit);
}

void CScriptLexer::ReadNumber(const char* prefix, bool (*isDigit)(int))
{
    // The prefix is written anew, so 0X1F and 0x1F both give "0x1F". One point is accepted: 1.5 is
    // one token, while in 1.2.3 the number ends after "1.2".
    m_sText.assign(prefix);
    int c = AppendWhile(ReadChar(), isDigit);
    if (c == '.') {
        m_sText.push_back('.');
        c = AppendWhile(ReadChar(), isDigit);
    }
    PushBack(c);
    m_TokenText.Assign(m_sText.c_str());
}

int CScriptLexer::AppendWhile(int c, bool (*passes)(int))
{
    // Stops at the end of input because each test passed in rejects -1.
    for (; passes(c); c = ReadChar())
        m_sText.push_back(static_cast<char>(c));
    return c;
}

void CScriptLexer::ReadIdentifier()
{
    m_sText.clear();
    PushBack(AppendWhile(ReadChar(), [](int c) { return !EndsIdentifier(c); }));
    m_TokenText.Assign(m_sText.c_str());
}

void CScriptLexer::ReadString()
{
    m_sText.clear();
    for (;;) {
        // Reading through ReadChar shortens white space inside the literal too: two spaces between
        // words become one. The end of input closes an open literal with what was read so far.
        int c = ReadChar();
        if (c == -1 || c == '"')
            break;
        // Only \t is translated; another character after a backslash stands for itself, and a
        // quote there still ends the literal.
        if (c == '\\') {
            c = ReadChar();
            if (c == -1 || c == '"')
                break;
            if (c == 't')
                c = '\t';
        }
        m_sText.push_back(static_cast<char>(c));
    }
    m_TokenText.Assign(m_sText.c_str());
}

bool CScriptLexer::ReadOperator()
{
    int first = ReadChar();
    if (first == -1) {
        m_TokenText.Assign("");
        return false;
    }
    int second = ReadChar();
    char pair[3] = {static_cast<char>(first), static_cast<char>(second), '\0'};
    if (second != -1)
        for (const char* op : kTwoCharOps)
            if (op[0] == pair[0] && op[1] == pair[1]) {
                m_TokenText.Assign(pair);
                return true;
            }
    PushBack(second);
    pair[1] = '\0';
    m_TokenText.Assign(pair);
    return true;
}

std::unique_ptr<CScriptToken> CScriptLexer::NextToken()
{
    // White space and comments are skipped in a loop: a file of many comments
    // must not deepen the stack.
    for (;;) {
        int c = ReadChar();
        // Must come before the white space test, which -1 would pass, looping for ever.
        if (c == -1)
            return std::make_unique<CScriptToken>("", kTokEnd, 0);
        if (IsWhite(c))
            continue;
        if (c == '"') {
            // Taken before reading, so a literal that runs over several lines carries the line it
            // starts on.
            int line = m_nLine;
            ReadString();
            return std::make_unique<CScriptToken>(m_TokenText.GetText(), kTokString, line);
        }
        if (c == '0') {
            int d = ReadChar();
            int line = m_nLine;
            if (d == 'x' || d == 'X')
                ReadHex();
            else {
                // The 0 already read is not part of the text: 05 gives "5", 0.5 gives ".5" and a
                // lone 0 gives an empty number text.
                PushBack(d);
                ReadDecimal();
            }
            return std::make_unique<CScriptToken>(m_TokenText.GetText(), kTokNumber, line);
        }
        if (c >= '1' && c <= '9') {
            PushBack(c);
            int line = m_nLine;
            ReadDecimal();
            return std::make_unique<CScriptToken>(m_TokenText.GetText(), kTokNumber, line);
        }
        if (c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128) {
            PushBack(c);
            int line = m_nLine;
            ReadIdentifier();
            return std::make_unique<CScriptToken>(m_TokenText.GetText(), kTokIdent, line);
        }
        PushBack(c);
        // The result can be ignored, because the character just pushed back is not the end of
        // input. A character that fits no other rule becomes a one-character operator.
        ReadOperator();
        if (SameText(m_TokenText.GetText(), "/*")) {
            // The end of input inside a comment ends the script.
            do
                if (!ReadOperator())
                    return std::make_unique<CScriptToken>("", kTokEnd, 0);
            while (!SameText(m_TokenText.GetText(), "*/"));
            continue;
        }
        if (SameText(m_TokenText.GetText(), "//")) {
            SkipLine();
            continue;
        }
        return std::make_unique<CScriptToken>(m_TokenText.GetText(), kTokOperator, m_nLine);
    }
}

// ---- Token queue and source --------------------------------------------------------------------

void CTokenQueue::PushFront(std::unique_ptr<CScriptToken> token)
{
    if (token)
        m_Tokens.push_front(std::move(token));
}

void CTokenQueue::PushBack(std::unique_ptr<CScriptToken> token)
{
    if (token)
        m_Tokens.push_back(std::move(token));
}

std::unique_ptr<CScriptToken> CTokenQueue::PopFront()
{
    if (m_Tokens.empty())
        return nullptr;
    // The pointer is moved out before the element is removed; popping first would destroy the
    // token.
    std::unique_ptr<CScriptToken> token = std::move(m_Tokens.front());
    m_Tokens.pop_front();
    return token;
}

std::unique_ptr<CScriptToken> CTokenQueue::PopBack()
{
    if (m_Tokens.empty())
        return nullptr;
    std::unique_ptr<CScriptToken> token = std::move(m_Tokens.back());
    m_Tokens.pop_back();
    return token;
}

std::unique_ptr<CScriptToken> CTokenSource::Take()
{
    std::unique_ptr<CScriptToken> token = m_Queue.PopBack();
    // The end token is never consumed by a construct that matched; a source left
    // empty by one that did not still answers with an end token.
    if (!token)
        return std::make_unique<CScriptToken>("", kTokEnd, 0);
    if (token->GetLine() > m_nHighestLine)
        m_nHighestLine = token->GetLine();
    return token;
}

const CScriptToken* CTokenSource::Peek()
{
    const CScriptToken* token = m_Queue.PeekBack();
    if (token && token->GetLine() > m_nHighestLine)
        m_nHighestLine = token->GetLine();
    return token;
}

// Several tokens must go back in the reverse of the order taken: after A and B, first B, then A.
void CTokenSource::GiveBack(std::unique_ptr<CScriptToken> token) { m_Queue.PushBack(std::move(token)); }

void CTokenSource::Fill(CScriptLexer& lexer)
{
    for (;;) {
        std::unique_ptr<CScriptToken> token = lexer.NextToken();
        // Read before the token is moved into the queue, since the pointer is empty afterwards.
        bool end = token->GetKind() == kTokEnd;
        // Each new token goes in front, which leaves the first one at the back where Take looks:
        // "a = 1" is stored as end, 1, =, a.
        m_Queue.PushFront(std::move(token));
        if (end)
            return;
    }
}

bool CTokenSource::Enter()
{
    if (m_nDepth >= kMaxScriptDepth) {
        // Only the first failure sets the line, so later ones while the parser backs out do not
        // replace it. A refused Enter leaves the depth as it was and must not be paired with
        // Leave.
        if (!m_bTooDeep) {
            m_bTooDeep = 1;
            m_nTooDeepLine = m_nHighestLine;
        }
        return false;
    }
    ++m_nDepth;
    return true;
}
