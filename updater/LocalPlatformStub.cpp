// LOCAL STUB: belongs in platform/ (asked of the core helper); delete this file
// when platform/Windows.h offers the flush calls.
#include "updater/LocalPlatformStub.h"

#include <fcntl.h>
#include <unistd.h>

bool VeltropSyncFile(std::FILE* file) { return file && ::fsync(::fileno(file)) == 0; }

bool VeltropSyncPath(const char* path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}
