// Queries on the last key pressed and a registry of named key combinations,
// read from the view's key-state table (by scan code).
#pragma once

#include <initializer_list>

class CKeyComb {
public:
    static constexpr int kMaxKeys = 5;

    // An empty record that stays out of the list.
    CKeyComb();
    // Fills a record; it becomes the list's head when the list is empty.
    CKeyComb(int id, int count, const int* codes);
    virtual ~CKeyComb() = default;

    // Deletes every record of the list, the last first and the head last.
    int DeleteAll();

    int m_nId = 0;
    int m_nKeyCount = 0;
    int m_anKeys[kMaxKeys] = {};
    CKeyComb* m_pNext = nullptr;
};

extern CKeyComb* g_pKeyCombHead;
// The empty record the view creates with the game screen.
extern CKeyComb* g_pKeyCombs;

// The view's key-state table (128 entries by scan code, 1 while down) and its
// last key-down, handed over when the view is made; until then no key is down.
void SetKeyTable(int* keyDown, const int* lastKey);
// Marks every key of the table up.
void ClearKeyTable();

bool IsLastKeyDown(int scanCode);
int GetLastKeyDown();
// Appends a record with the codes before the first 0 (at most 5).
CKeyComb* AddKeyComb(int id, std::initializer_list<int> codes);
// The id of the first record whose keys are all down, while a key is pending; else 0.
int GetKeyCombDown();
bool IsKeyCombDown(int id);
int SetKeyCombKeys(int id, std::initializer_list<int> codes);
