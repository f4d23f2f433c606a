// The five text tables read from the archive at start-up.
#include "client/shell/Dunmark.h"

#include "client/res/ResFile.h"

#include <cstring>
#include <functional>
#include <vector>

char g_aszInsultWords[kInsultWords][kInsultWordSize];
int32_t g_anExpUpTable[kExpUpRows][kTableCols];
int32_t g_anGradeTable1[kGradeRows][kTableCols];
int32_t g_anGradeTable2[kGradeRows][kTableCols];
int32_t g_anGradeTable3[kGradeRows][kTableCols];
const char* g_pszUnreadableTable = nullptr;

namespace {

// Marks an empty cell in the level table: it and the rest of its row stay 0.
constexpr int32_t kEmptyCell = 99999999;
constexpr size_t kMaxCommentBytes = 100;
constexpr size_t kMaxRowBytes = 200;

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}
    bool AtEnd() const { return m_nPos >= m_nSize; }
    uint8_t Get() { return m_pData[m_nPos++]; }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
};

// Decimal conversion as atoi reads it (leading white space, a sign, digits up to
// the first other byte), saturating instead of overflowing.
int32_t ToInt(const std::vector<char>& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 2147483648LL)
            value = 2147483648LL;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        value = 2147483647LL;
    return static_cast<int32_t>(value);
}

// A comment line: taken when its first byte is '#'; a first byte that is not '#' is lost.
void SkipComment(ByteReader& in)
{
    if (in.AtEnd() || in.Get() != '#')
        return;
    size_t taken = 1;
    while (!in.AtEnd() && taken < kMaxCommentBytes) {
        ++taken;
        if (in.Get() == '\n')
            return;
    }
}

}  // namespace

void ReadInsultWords(const uint8_t* data, size_t size, char (*words)[kInsultWordSize], int count)
{
    ByteReader in(data, size);
    for (int entry = 0; entry < count && !in.AtEnd(); ++entry) {
        char* word = words[entry];
        std::memset(word, 0, kInsultWordSize);
        // Up to 11 bytes of the line are kept; the CR and anything longer are dropped.
        size_t kept = 0;
        while (!in.AtEnd()) {
            uint8_t byte = in.Get();
            if (byte == '\n')
                break;
            if (kept < kInsultWordSize - 1)
                word[kept++] = static_cast<char>(byte);
        }
        if (kept > 0 && word[kept - 1] == '\r')
            word[--kept] = '\0';
    }
}

void ReadNumberTable(const uint8_t* data, size_t size, TableKind kind, int32_t (*rows)[kTableCols], int rowCount)
{
    ByteReader in(data, size);
    SkipComment(in);
    if (kind == TableKind::Grade)
        SkipComment(in);
    std::vector<char> text;
    for (int row = 0; row < rowCount && !in.AtEnd(); ++row) {
        int index = 0;
        bool closed = false;  // an empty-cell mark ended the stored part of the row
        auto store = [&]() {
            int32_t value = ToInt(text);
            text.clear();
            if (kind == TableKind::ExpUp && value == kEmptyCell)
                closed = true;
            // Rows hold four cells; further values are not stored.
            if (!closed && index < kTableCols)
                rows[row][index] = value;
            ++index;
        };
        text.clear();
        size_t taken = 0;
        bool lineEnded = false;
        while (taken < kMaxRowBytes && !in.AtEnd()) {
            uint8_t byte = in.Get();
            ++taken;
            text.push_back(static_cast<char>(byte));
            bool separator = byte == ' ' || (kind == TableKind::Grade && byte == '\t');
            if (separator) {
                store();
            } else if (byte == '\n') {
                if (!text.empty())
                    store();
                lineEnded = true;
                break;
            }
        }
        // The last row of a member without a final line end still counts.
        if (!lineEnded && in.AtEnd() && !text.empty())
            store();
    }
}

namespace {
// False when the member is missing or gives fewer bytes than its length (a damaged
// index keeps a member whose data lies outside the file with no bytes).
bool ReadMember(const char* name, const std::function<void(const uint8_t*, size_t)>& parse)
{
    int handle = FindResEntry(name);
    if (handle < 0)
        return false;
    int32_t length = ResLength(handle);
    bool whole = length > 0;
    if (length > 0) {
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        size_t got = ResRead(bytes.data(), 1, bytes.size(), handle);
        whole = got == bytes.size();
        parse(bytes.data(), got);
    }
    ResClose(handle);
    return whole;
}
}  // namespace

const char* LoadTextTables()
{
    const char* unreadable = nullptr;
    auto read = [&unreadable](const char* name, const std::function<void(const uint8_t*, size_t)>& parse) {
        if (!ReadMember(name, parse) && !unreadable)
            unreadable = name;
    };
    read("insult.txt", [](const uint8_t* d, size_t n) { ReadInsultWords(d, n, g_aszInsultWords, kInsultWords); });
    read("EXP_UP.txt",
         [](const uint8_t* d, size_t n) { ReadNumberTable(d, n, TableKind::ExpUp, g_anExpUpTable, kExpUpRows); });
    read("case1.txt",
         [](const uint8_t* d, size_t n) { ReadNumberTable(d, n, TableKind::Grade, g_anGradeTable1, kGradeRows); });
    read("case2.txt",
         [](const uint8_t* d, size_t n) { ReadNumberTable(d, n, TableKind::Grade, g_anGradeTable2, kGradeRows); });
    read("case3.txt",
         [](const uint8_t* d, size_t n) { ReadNumberTable(d, n, TableKind::Grade, g_anGradeTable3, kGradeRows); });
    g_pszUnreadableTable = unreadable;
    return unreadable;
}
