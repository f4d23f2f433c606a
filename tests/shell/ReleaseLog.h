// Which watched objects the allocator has taken back, and in what order. Storage
// coming back is the deletion itself, so code under test cannot report a deletion
// it has not made, nor hide one it made early.
#pragma once

#include <string>
#include <vector>

namespace shelltest {

// One log at a time: it watches the objects named to it from construction to destruction.
class ReleaseLog {
public:
    ReleaseLog();
    ~ReleaseLog();
    ReleaseLog(const ReleaseLog&) = delete;
    ReleaseLog& operator=(const ReleaseLog&) = delete;

    // False when this build cannot see the allocator (the test must fail, not pass quietly).
    bool Ready() const;
    void Watch(const void* object, const char* name);
    // The names of the watched objects released so far, oldest first; each at most once.
    std::vector<std::string> Released() const;
};

}  // namespace shelltest
