/*
 * Builds the account requests in a caller's buffer and reads and updates the 341-byte account
 * record at fixed offsets. Each builder writes the command byte first, then fixed-width texts or a
 * raw record, and lets Done turn the writer's state into a length. The slot functions count from 1
 * and share ValidSlot, which keeps a bad slot from reaching bytes outside the three entries. No
 * state is kept between calls.
 */
#include "client/net/AccountRequests.h"

#include "client/net/NetDispatch.h"
#include "client/net/WireBytes.h"

#include <cstdint>
#include <cstring>

namespace {
// A message that did not fit counts as length 0, so a cut one is never reported as sendable.
size_t Done(const CWireWriter& w) { return w.Ok() ? w.Size() : 0; }
}  // namespace

size_t BuildLoginRequest(BYTE* out, size_t size, const char* id, const char* password)
{
    CWireWriter w(out, size);
    w.U8(120).Text(id, 12).Text(password, 10);
    return Done(w);
}

size_t BuildSignUpRequest(BYTE* out, size_t size, const BYTE* record341)
{
    if (!record341)
        return 0;
    CWireWriter w(out, size);
    w.U8(121).Bytes(record341, kAccountRecordSize);
    return Done(w);
}

size_t BuildNewCharNameRequest(BYTE* out, size_t size, const char* name)
{
    CWireWriter w(out, size);
    w.U8(125).Text(name, 12);
    return Done(w);
}

size_t BuildCommand122(BYTE* out, size_t size, BYTE value, const char* text1, const char* text2)
{
    CWireWriter w(out, size);
    w.U8(122).U8(value).Text(text1, 17).Text(text2, 17);
    return Done(w);
}

size_t BuildPasswordChangeField(BYTE* out, size_t size, const char* resident, const char* password,
                                const char* newPassword)
{
    CWireWriter w(out, size);
    // Fixed widths give 2 + 15 + 10 + 10 = 37 bytes, kPasswordChangeFieldSize.
    w.U8(52).U8(61).Text(resident, kAccountResidentSize).Text(password, kAccountPasswordSize);
    w.Text(newPassword, kAccountPasswordSize);
    return Done(w);
}

size_t BuildCharResetField(BYTE* out, size_t size, const char* resident, const char* password, const char* name)
{
    CWireWriter w(out, size);
    w.U8(52).U8(62).Text(resident, kAccountResidentSize).Text(password, kAccountPasswordSize);
    w.Text(name, kAccountNameSize);
    return Done(w);
}

namespace {
bool ValidSlot(int slot) { return slot >= 1 && slot <= kAccountSlots; }
}  // namespace

void StoreAccountRecord(BYTE* to, const BYTE* received)
{
    std::memcpy(to, received, kAccountRecordSize);
    // One call clears both fields because they adjoin: 33 + 10 = 43, where the resident number
    // starts.
    SecureZeroMemory(to + kAccountPasswordAt, kAccountPasswordSize + kAccountResidentSize);
    static const size_t kTexts[][2] = {{kAccountIdAt, kAccountIdSize},         {kAccountHolderAt, kAccountHolderSize},
                                       {kAccountBirthAt, kAccountBirthSize},   {kAccountAddressAt, kAccountAddressSize},
                                       {kAccountPhoneAt, kAccountPhoneSize},   {kAccountMailAt, kAccountMailSize}};
    // The last byte of each field is overwritten, for the id at 4 + 17 - 1 = 20.
    for (const auto& t : kTexts)
        to[t[0] + t[1] - 1] = 0;
    for (int slot = 0; slot < kAccountSlots; ++slot)
        to[kAccountNamesAt + kAccountNameSize * slot + kAccountNameSize - 1] = 0;
}

int AccountSlotClass(const BYTE* record, int slot)
{
    // Slot 1 reads offset 293 and slot 3 reads 297; a slot outside 1 to 3 gives 0.
    return ValidSlot(slot) ? static_cast<int16_t>(GetU16(record + kAccountClassesAt + 2 * (slot - 1))) : 0;
}

int AccountSlotLevel(const BYTE* record, int slot)
{
    return ValidSlot(slot) ? static_cast<int16_t>(GetU16(record + kAccountLevelsAt + 2 * (slot - 1))) : 0;
}

void AccountSlotName(const BYTE* record, int slot, char (&name)[kAccountNameSize])
{
    std::memset(name, 0, sizeof name);
    // At most 11 bytes are copied, so the twelfth stays the NUL set above.
    if (ValidSlot(slot))
        std::memcpy(name, record + kAccountNamesAt + kAccountNameSize * (slot - 1), kAccountNameSize - 1);
}

void SetAccountSlot(BYTE* record, int slot, int classCode, int level, const char* name)
{
    if (!ValidSlot(slot))
        return;
    // The mask keeps 16 bits: -1 is stored as 0xFFFF and AccountSlotClass reads it back as -1.
    PutU16(record + kAccountClassesAt + 2 * (slot - 1), static_cast<unsigned>(classCode) & 0xFFFF);
    PutU16(record + kAccountLevelsAt + 2 * (slot - 1), static_cast<unsigned>(level) & 0xFFFF);
    CWireWriter w(record + kAccountNamesAt + kAccountNameSize * (slot - 1), kAccountNameSize);
    w.Text(name, kAccountNameSize);
}

int AccountGrade(const BYTE* record) { return static_cast<int16_t>(GetU16(record + kAccountGradeAt)); }
