// Named files held in memory, handed to the colony's loaders in place of the
// archive by its tests, benchmarks and fuzz target.
#pragma once

#include "client/res/FileSource.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class MemoryFileSource final : public CFileSource {
public:
    void Put(const std::string& name, std::vector<uint8_t> data) { m_files[name] = std::move(data); }
    bool Exists(const char* name) override { return m_files.count(name) != 0; }
    size_t GetSize(const char* name) override
    {
        auto it = m_files.find(name);
        return it == m_files.end() ? 0 : it->second.size();
    }
    size_t Read(const char* name, void* buffer, size_t n) override
    {
        auto it = m_files.find(name);
        if (it == m_files.end())
            return 0;
        size_t k = std::min(n, it->second.size());
        std::copy_n(it->second.data(), k, static_cast<uint8_t*>(buffer));
        return it->second.size();
    }

private:
    std::map<std::string, std::vector<uint8_t>> m_files;
};
