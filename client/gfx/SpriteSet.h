// A named list of sprite frames read from the archive; tile sets of the
// background layer. The animated kinds are in SpritesEx.h.
#pragma once

#include "client/gfx/SpriteFrame.h"
#include "platform/Afx.h"

#include <memory>
#include <vector>

class CResFile;
class CSpriteStream;

class CSpriteSet : public CObject {
public:
    CSpriteSet() = default;
    ~CSpriteSet() override = default;

    // Reads the set's record at the member's position: 0, or -1 on failure.
    int Read(CResFile& file);
    virtual int Read(CSpriteStream& in) { return 0; }
    virtual int Load(const char* fileName) { return 0; }
    virtual void FreeFrames();

    // Null outside 0 .. count - 1.
    CSpriteFrame* GetFrame(int index) const;
    int GetCount() const { return m_nCount; }
    // Always NUL-terminated (the 32-byte field may use all its bytes).
    const char* GetName() const { return m_szName; }
    // Case-insensitive, at most 32 bytes.
    bool NameEquals(const char* name) const;

    char m_szName[33] = {};
    char m_szText[260] = {};
    int m_nKind = 0;

protected:
    // Reads the 32-byte name and a frame count that the member can hold.
    bool ReadHead(CSpriteStream& in, size_t minFrameRecord);
    // Reads m_nCount frames of type T into m_apFrames; false at the first failure.
    template <class T>
    bool ReadFrames(CSpriteStream& in, std::vector<std::unique_ptr<CSpriteFrame>>& into);
    // Result of a read that ended with an exception: the frames read go, the
    // error is reported.
    int FailRead(CException* e);

    int m_nCount = 0;
    std::vector<std::unique_ptr<CSpriteFrame>> m_apFrames;
};

class CTileSet : public CSpriteSet {
public:
    CTileSet() { m_nKind = 0; }
    using CSpriteSet::Read;
    int Read(CSpriteStream& in) override;
    // The ".tle" file: the record after the 20-byte header. A missing member throws.
    int Load(const char* fileName) override;
};

// Smallest records, used to bound frame counts against the bytes left.
constexpr size_t kTileRecordMin = 1 + 4 + 8;
constexpr size_t kRectPointRecordMin = 64 + 32 + 8 + 4 + 8;
constexpr size_t kBuildingRecordMin = 8 + 8 + 4 + 8;

template <class T>
bool CSpriteSet::ReadFrames(CSpriteStream& in, std::vector<std::unique_ptr<CSpriteFrame>>& into)
{
    into.clear();
    into.resize(size_t(m_nCount));
    for (int i = 0; i < m_nCount; ++i) {
        auto frame = std::make_unique<T>();
        if (frame->Read(in) != 0) return false;
        into[size_t(i)] = std::move(frame);
    }
    return true;
}
