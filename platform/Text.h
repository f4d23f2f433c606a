// Text crosses the platform edge here: inside the programs it is CP949 bytes,
// outside (fonts, message boxes, input methods, logs, file names) UTF-8.
#pragma once

#include <string>
#include <string_view>

// CP949 bytes to UTF-8. A byte sequence that is not CP949 becomes U+FFFD.
std::string Cp949ToUtf8(std::string_view cp949);
// UTF-8 to CP949 bytes. A character CP949 cannot hold becomes '?'.
std::string Utf8ToCp949(std::string_view utf8);
// A Korean literal written in UTF-8 in the source, as CP949 bytes. Converted once
// per distinct text; the pointer stays valid for the life of the program.
const char* K(const char* utf8);

namespace platform {

// A name as the programs write it ("data\login.slr") as the host file system
// wants it ("data/login.slr"). Archive member names never pass through here.
std::string ToHostPath(std::string_view path);

}  // namespace platform
