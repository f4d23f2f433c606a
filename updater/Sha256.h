// SHA-256 of a file, for checking downloaded programs against a trust list.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using Sha256Digest = std::array<uint8_t, 32>;

// False when the file cannot be read to its end.
bool Sha256OfFile(const std::string& path, Sha256Digest& digest);
