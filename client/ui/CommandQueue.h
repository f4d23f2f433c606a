// The one queue of UI command ids: windows post, their owner pops in its frame.
#pragma once

#include <cstdint>

class CCommandQueue {
public:
    static constexpr int kSize = 256;

    // Returns the id. A push into a full queue (255 pending) is dropped, so the
    // pending ids are never lost to a wrap of the ring.
    int PushCommand(int id);
    // -1 when empty.
    int PopCommand();

private:
    int32_t m_anEntries[kSize] = {};
    int32_t m_nWrite = 0;
    int32_t m_nRead = 0;
};

extern CCommandQueue g_CommandQueue;
