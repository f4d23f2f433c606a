// Short texts and values collected during a frame and shown over the picture:
// the labels over characters, the scrolling notice lines, health-bar entries.
#pragma once

#include <cstdarg>
#include <cstdint>

class CLabelList {
public:
    static constexpr int kMaxLabels = 100;
    static constexpr int kTextSize = 132;
    struct Entry {
        int x, y;
        char text[kTextSize];
    };

    void Clear() { m_nCount = 0; }
    // Ignored when 100 labels are held; a longer text is cut on a character boundary.
    void Add(int x, int y, const char* text);
    void AddF(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // Centred on x at 6 pixels per byte.
    void AddCentered(int x, int y, const char* text);
    void AddCenteredF(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    const Entry* First();
    const Entry* Next();
    int GetCount() const { return m_nCount; }

private:
    int m_nCount = 0;
    int m_nIter = 0;
    Entry m_aEntries[kMaxLabels];
};

class CNoticeList {
public:
    static constexpr int kMaxSlots = 30;
    static constexpr int kTextSize = 128;
    struct Slot {
        int value;
        char text[kTextSize];
        int age;
    };

    CNoticeList(int x, int y, int lineValue, int lifetime, int capacity);
    void AddNotice(const char* text);
    void AddNoticeF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetLineValue(int value) { m_nNextValue = value; }
    void Clear() { m_nHead = m_nTail = 0; }
    // Newest line at (x, y), older ones 16 pixels higher each.
    void Draw();

    int GetLineCount() const { return (m_nHead - m_nTail + m_nCapacity) % m_nCapacity; }
    // Line n counted from the newest (0), or null.
    const Slot* GetLine(int n) const;

private:
    int m_nX, m_nY;
    int m_nDefaultValue, m_nNextValue;
    int m_nLifetime;
    int m_nCapacity;
    int m_nIter = 0;
    int m_nHead = 0, m_nTail = 0;
    Slot m_aSlots[kMaxSlots];
};

class CHpBarList {
public:
    static constexpr int kMaxEntries = 7;
    void Clear() { m_nCount = 0; }
    int Add(int x, int y, int v1, int v2, int v3, int v4, int v5);
    const int32_t* First();
    const int32_t* Next();
    int GetCount() const { return m_nCount; }

private:
    int32_t m_aEntries[kMaxEntries][7] = {};
    int m_nCount = 0;
    int m_nIter = 0;
};

extern CLabelList g_LabelList;
extern CNoticeList g_NoticeList;
extern CHpBarList g_HpBarList;

// printf into the one shared buffer the lists format with, cut to its size.
const char* FormatShared(const char* format, va_list args);
