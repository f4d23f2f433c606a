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
// The two account requests that travel as own-field messages (command 52):
// field 61 changes the password, field 62 resets a character slot.
constexpr size_t kPasswordChangeFieldSize = 37;
constexpr size_t kCharResetFieldSize = 39;

// Layout of the 341-byte account record (and of the sign-up record).
constexpr size_t kAccountIdAt = 4, kAccountIdSize = 17;
constexpr size_t kAccountHolderAt = 21, kAccountHolderSize = 12;
constexpr size_t kAccountPasswordAt = 33, kAccountPasswordSize = 10;
constexpr size_t kAccountResidentAt = 43, kAccountResidentSize = 15;
constexpr size_t kAccountBirthAt = 58, kAccountBirthSize = 20;
constexpr size_t kAccountAddressAt = 78, kAccountAddressSize = 62;
constexpr size_t kAccountPhoneAt = 140, kAccountPhoneSize = 21;
constexpr size_t kAccountMailAt = 161, kAccountMailSize = 32;
constexpr size_t kAccountGradeAt = 193;
constexpr size_t kAccountClassesAt = 293;
constexpr size_t kAccountNamesAt = 299, kAccountNameSize = 12;
constexpr size_t kAccountLevelsAt = 335;
constexpr int kAccountSlots = 3;
// A grade from which the account is an operator's.
constexpr int kOperatorGrade = 70;

// Each returns the message's length, 0 when the buffer is too small.
size_t BuildLoginRequest(BYTE* out, size_t size, const char* id, const char* password);
size_t BuildSignUpRequest(BYTE* out, size_t size, const BYTE* record341);
size_t BuildNewCharNameRequest(BYTE* out, size_t size, const char* name);
size_t BuildCommand122(BYTE* out, size_t size, BYTE value, const char* text1, const char* text2);
// 52/61: the typed resident number and current password, then the new password.
size_t BuildPasswordChangeField(BYTE* out, size_t size, const char* resident, const char* password,
                                const char* newPassword);
// 52/62: the typed resident number and password, then the slot's character name.
size_t BuildCharResetField(BYTE* out, size_t size, const char* resident, const char* password, const char* name);

// Takes a received account record: copies it, terminates every text field inside
// its size (the server's bytes may lack their NUL) and zeroes the password and
// resident-number bytes, which the client never needs back.
void StoreAccountRecord(BYTE* to, const BYTE* received);
// Slot 1-3 of an account record: class code, level, NUL-terminated name (out of 12).
int AccountSlotClass(const BYTE* record, int slot);
int AccountSlotLevel(const BYTE* record, int slot);
void AccountSlotName(const BYTE* record, int slot, char (&name)[kAccountNameSize]);
void SetAccountSlot(BYTE* record, int slot, int classCode, int level, const char* name);
int AccountGrade(const BYTE* record);
