/*
 * Keeps key combinations in a singly linked global list and tests them against a key-state table
 * owned by the caller. SetKeyTable must supply that table first; until then the queries report
 * nothing down. The combination queries also need a nonzero last key, then compare the records in
 * list order.
 */
#include "client/text/KeyComb.h"

#include <cstring>

CKeyComb* g_pKeyCombHead = nullptr;
CKeyComb* g_pKeyCombs = nullptr;

namespace {
constexpr int kKeyTableSize = 128;
int* s_pnKeyDown = nullptr;
const int* s_pnLastKey = nullptr;

int LastKey() { return s_pnLastKey ? *s_pnLastKey : 0; }

bool IsDown(int scanCode)
{
    return s_pnKeyDown && scanCode >= 0 && scanCode < kKeyTableSize && s_pnKeyDown[scanCode] != 0;
}

// A record with no keys passes, as nothing contradicts it.
bool AllDown(const CKeyComb& comb)
{
    for (int i = 0; i < comb.m_nKeyCount; ++i)
        if (!IsDown(comb.m_anKeys[i]))
            return false;
    return true;
}

// The codes before the terminating 0, at most five.
int TakeCodes(std::initializer_list<int> codes, int* out)
{
    int count = 0;
    for (int code : codes) {
        // The codes 3, 7, 0, 9 give two keys, 3 and 7.
        if (code == 0 || count == CKeyComb::kMaxKeys)
            break;
        out[count++] = code;
    }
    return count;
}
}  // namespace

CKeyComb::CKeyComb() = default;

// Links the record only as head of an empty list; otherwise AddKeyComb has to attach it.
CKeyComb::CKeyComb(int id, int count, const int* codes) : m_nId(id)
{
    m_nKeyCount = count < 0 ? 0 : (count > kMaxKeys ? kMaxKeys : count);
    for (int i = 0; i < m_nKeyCount; ++i)
        m_anKeys[i] = codes[i];
    if (!g_pKeyCombHead)
        g_pKeyCombHead = this;
}

int CKeyComb::DeleteAll()
{
    // Each round walks to the next-to-last record and deletes the one behind it, until only the
    // head is left.
    while (g_pKeyCombHead && g_pKeyCombHead->m_pNext) {
        CKeyComb* before = g_pKeyCombHead;
        while (before->m_pNext->m_pNext)
            before = before->m_pNext;
        delete before->m_pNext;
        before->m_pNext = nullptr;
    }
    delete g_pKeyCombHead;
    g_pKeyCombHead = nullptr;
    return 1;
}

void SetKeyTable(int* keyDown, const int* lastKey)
{
    s_pnKeyDown = keyDown;
    s_pnLastKey = lastKey;
}

void ClearKeyTable()
{
    if (s_pnKeyDown)
        std::memset(s_pnKeyDown, 0, sizeof(int) * kKeyTableSize);
}

bool IsLastKeyDown(int scanCode) { return scanCode == LastKey() && IsDown(scanCode); }

int GetLastKeyDown() { return IsDown(LastKey()) ? LastKey() : 0; }

CKeyComb* AddKeyComb(int id, std::initializer_list<int> codes)
{
    int keys[CKeyComb::kMaxKeys];
    int count = TakeCodes(codes, keys);
    // The tail is found before construction, because the constructor may make the new record the
    // head; searching afterwards would link it to itself.
    CKeyComb* last = g_pKeyCombHead;
    while (last && last->m_pNext)
        last = last->m_pNext;
    CKeyComb* comb = new CKeyComb(id, count, keys);
    if (last)
        last->m_pNext = comb;
    return comb;
}

// The earliest match wins, so a record for key 3 hides a later one for keys 3 and 7.
int GetKeyCombDown()
{
    if (LastKey() == 0)
        return 0;
    for (CKeyComb* comb = g_pKeyCombHead; comb; comb = comb->m_pNext)
        if (AllDown(*comb))
            return comb->m_nId;
    return 0;
}

bool IsKeyCombDown(int id)
{
    if (LastKey() == 0)
        return false;
    // Only the first record with this id is tested.
    for (CKeyComb* comb = g_pKeyCombHead; comb; comb = comb->m_pNext)
        if (comb->m_nId == id)
            return AllDown(*comb);
    return false;
}

int SetKeyCombKeys(int id, std::initializer_list<int> codes)
{
    for (CKeyComb* comb = g_pKeyCombHead; comb; comb = comb->m_pNext) {
        if (comb->m_nId == id) {
            comb->m_nKeyCount = TakeCodes(codes, comb->m_anKeys);
            return 1;
        }
    }
    return 0;
}
