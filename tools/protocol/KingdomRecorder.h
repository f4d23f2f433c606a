// The colony mode's messages as the local game server takes them: the state
// (112/50, 328 bytes), a building record (111/1, 36 bytes) and a removal (0, 0,
// id; 4 bytes). Nothing is answered. The recorder logs one line a message and
// can keep the last kingdom in a file in the layout a client loads: the state
// from its byte 4 (324 bytes), the record count (32 bits), then each record from
// its byte 4 (32 bytes).
#pragma once

#include "tools/protocol/GameProtocol.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace gameproto {

constexpr size_t kKingdomStateLength = 328;
constexpr size_t kBuildingRecordLength = 36;
constexpr size_t kBuildingRemovalLength = 4;

bool IsKingdomCommand(int command);
// Framing of the three messages by their first two bytes.
Frame FrameKingdomMessage(const uint8_t* data, size_t size);

class KingdomRecorder {
public:
    // path empty: log only. Log lines go to log (standard error when null).
    explicit KingdomRecorder(std::string path, std::FILE* log = nullptr);

    // Takes one whole message; false for one that is not a kingdom message.
    bool OnMessage(const Bytes& message);
    // The kingdom as it would be written now.
    Bytes Layout() const;

private:
    bool Write() const;

    std::string m_path;
    std::FILE* m_pLog;
    mutable std::mutex m_Mutex;
    Bytes m_state;
    // The records after the last state, by building id (a later record of an id replaces it).
    std::map<unsigned, Bytes> m_records;
};

}  // namespace gameproto
