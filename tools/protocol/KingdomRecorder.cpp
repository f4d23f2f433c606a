/*
 * Keeps a running copy of the colony. A framed message updates the stored state or records under
 * the lock and is logged, then the whole layout is written out again. A new state drops the
 * earlier records, and no file is written before the first state has arrived.
 */
#include "tools/protocol/KingdomRecorder.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace gameproto {

bool IsKingdomCommand(int command) { return command == 112 || command == 111 || command == 0; }

// The expected length comes with Incomplete too: 10 bytes starting 112, 50 give Incomplete and
// 328. Below two bytes it is 0, as the kind is not known yet.
Frame FrameKingdomMessage(const uint8_t* data, size_t size)
{
    if (size < 2)
        return {FrameStatus::Incomplete, 0};
    size_t length = 0;
    if (data[0] == 112 && data[1] == 50)
        length = kKingdomStateLength;
    else if (data[0] == 111 && data[1] == 1)
        length = kBuildingRecordLength;
    else if (data[0] == 0 && data[1] == 0)
        length = kBuildingRemovalLength;
    else
        return {FrameStatus::Invalid, 0};
    return {size >= length ? FrameStatus::Complete : FrameStatus::Incomplete, length};
}

KingdomRecorder::KingdomRecorder(std::string path, std::FILE* log) : m_path(std::move(path)), m_pLog(log) {}

bool KingdomRecorder::OnMessage(const Bytes& m)
{
    const Frame f = FrameKingdomMessage(m.data(), m.size());
    if (f.status != FrameStatus::Complete || f.length != m.size())
        return false;
    std::FILE* log = m_pLog ? m_pLog : stderr;
    Reader r(m);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m[0] == 112) {
        m_state = m;
        m_records.clear();
        std::fprintf(log, "kingdom: state \"%s\"\n", r.Text(4, 12).c_str());
    } else if (m[0] == 111) {
        const unsigned id = r.U16(4);
        m_records[id] = m;
        std::fprintf(log, "kingdom: record id %u type %u\n", id, r.U8(6));
    } else {
        // The id sits at byte 2 here, not at byte 4 as in a record; an unknown id erases nothing.
        const unsigned id = r.U16(2);
        m_records.erase(id);
        std::fprintf(log, "kingdom: removal id %u\n", id);
    }
    std::fflush(log);
    // A failed write is only logged: the result tells whether the message was recognised, not
    // whether it was saved.
    if (!m_path.empty() && !m_state.empty() && !Write()) {
        std::fprintf(log, "kingdom: cannot write %s\n", m_path.c_str());
        std::fflush(log);
    }
    return true;
}

Bytes KingdomRecorder::Layout() const
{
    Writer w;
    if (m_state.size() == kKingdomStateLength)
        w.Raw(m_state.data() + 4, kKingdomStateLength - 4);
    else
        w.Zeros(kKingdomStateLength - 4);
    w.U32(static_cast<uint32_t>(m_records.size()));
    // The map yields ascending ids; two records make 324 + 4 + 2 * 32 = 392 bytes.
    for (const auto& [id, record] : m_records)
        w.Raw(record.data() + 4, kBuildingRecordLength - 4);
    return w.Take();
}

bool KingdomRecorder::Write() const
{
    // Written whole under a temporary name, then renamed over the last one.
    const Bytes bytes = Layout();
    const std::string temp = m_path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
            return false;
        // Closing flushes the buffer, so a write error may first show here, before the rename
        // replaces the last file.
        out.close();
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, m_path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace gameproto
