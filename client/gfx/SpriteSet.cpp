/*
 * Loads a named set of frames from an archive member and hands frames out by index. A tile set's
 * Load opens the member, steps over its header and calls the CResFile overload, which wraps the
 * file in a bounded stream and dispatches to the derived Read. That reads name and count first,
 * since the count decides how many frames follow.
 */
#include "client/gfx/SpriteSet.h"

#include "client/gfx/SpriteStream.h"

#include <cstring>

int CSpriteSet::Read(CResFile& file)
{
    CSpriteStream in(file);
    return Read(in);
}

void CSpriteSet::FreeFrames()
{
    m_apFrames.clear();
    m_apFrames.shrink_to_fit();
    m_nCount = 0;
}

CSpriteFrame* CSpriteSet::GetFrame(int index) const
{
    // A failed read can empty the array while m_nCount keeps the count from the head, so both are
    // checked.
    if (index < 0 || index >= m_nCount || size_t(index) >= m_apFrames.size()) return nullptr;
    return m_apFrames[size_t(index)].get();
}

bool CSpriteSet::NameEquals(const char* name) const { return name != nullptr && SpriteNameEquals(m_szName, name); }

bool CSpriteSet::ReadHead(CSpriteStream& in, size_t minFrameRecord)
{
    char name[32];
    uint32_t count;
    if (!in.Read(name, 32)) return false;
    std::memcpy(m_szName, name, 32);
    m_szName[32] = 0;
    if (!in.Count(count, minFrameRecord, 0x7FFFFFFF)) return false;
    m_nCount = int(count);
    return true;
}

int CSpriteSet::FailRead(CException* e)
{
    m_apFrames.clear();
    e->ReportError();
    e->Delete();
    return -1;
}

int CTileSet::Read(CSpriteStream& in)
{
    try {
        if (!ReadHead(in, kTileRecordMin)) return -1;
        return ReadFrames<CTileFrame>(in, m_apFrames) ? 0 : -1;
    } catch (CException* e) {
        return FailRead(e);
    }
}

int CTileSet::Load(const char* fileName)
{
    CResFile file(fileName, 1);
    if (file.Seek(20, 0) != 0) return -1;
    const int result = CSpriteSet::Read(file);
    file.Close();
    return result;
}
