// The account requests the login layer sends through the view (log-in, sign-up,
// new character name, command 122), built into a caller's buffer. They carry the
// password and personal data as the server expects them: nothing ever traces or
// logs their bodies.
#pragma once

#include "platform/Windows.h"

#include <cstddef>

constexpr size_t kLoginRequestSize = 23;
constexpr size_t kSignUpRequestSize = 342;
constexpr size_t kNewCharNameRequestSize = 13;
constexpr size_t kCommand122Size = 36;

// Each returns the message's length, 0 when the buffer is too small.
size_t BuildLoginRequest(BYTE* out, size_t size, const char* id, const char* password);
size_t BuildSignUpRequest(BYTE* out, size_t size, const BYTE* record341);
size_t BuildNewCharNameRequest(BYTE* out, size_t size, const char* name);
size_t BuildCommand122(BYTE* out, size_t size, BYTE value, const char* text1, const char* text2);
