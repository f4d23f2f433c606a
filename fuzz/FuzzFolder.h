// The private folder a fuzz target keeps its files in, removed with everything
// in it when the target ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

inline const std::string& Folder()
{
    static std::string folder;
    if (folder.empty()) {
        // A memory file system where there is one: every run rewrites its files.
        char shm[] = "/dev/shm/bramwold-fuzz-XXXXXX";
        char tmp[] = "/tmp/bramwold-fuzz-XXXXXX";
        const char* made = mkdtemp(shm);
        if (made == nullptr) made = mkdtemp(tmp);
        if (made == nullptr) std::abort();
        folder = made;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }
    return folder;
}

}  // namespace fuzz
