// Putting written data on the disk before it replaces an installed file (a
// power cut must leave the old file or the whole new one).
#pragma once

#include <cstdio>

namespace platform {

// Flushes the stream and has the system write its data to the disk.
bool SyncFile(std::FILE* file);
// Has the system write a file's data, or a folder's entries (a rename), to the disk.
bool SyncPath(const char* path);

}  // namespace platform
