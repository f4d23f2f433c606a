/*
 * Fills character, building, item and skill definitions from an open stream, together with the
 * icon frames that items and skills are drawn from. Each Load consumes exactly one fixed-size
 * record, so the chunk reader can call it in a row and a short read makes it return -1.
 * Definitions keep only the name of their sprite set here; the pointer is linked later, once the
 * sets have been read. Text fields are cut to fit and always end in a zero byte.
 */
#include "client/world/ObjDefs.h"

#include "client/gfx/SpriteStream.h"
#include "client/world/Formulas.h"

#include <algorithm>
#include <cstring>

CObjDefTables* g_pObjDefs = nullptr;

namespace {

// Reads a fixed text field of fieldSize bytes into out (size bytes), cut at the
// field's first NUL and at size - 1 bytes.
bool ReadText(CSpriteStream& in, size_t fieldSize, char* out, size_t size)
{
    BYTE field[260];
    // The stream moves on by the whole field however short the text is, so the next field starts
    // in the right place.
    if (fieldSize > sizeof field || !in.Read(field, fieldSize)) return false;
    // size must be at least 1. A 32-byte field without a NUL leaves 31 characters in a 32-byte
    // buffer.
    const size_t n = std::min(size - 1, size_t(std::find(field, field + fieldSize, BYTE(0)) - field));
    std::memcpy(out, field, n);
    std::memset(out + n, 0, size - n);
    return true;
}

void CopyText(char* out, size_t size, const char* text, size_t textField)
{
    // textField bounds the read, so the source need not be terminated.
    const size_t n = std::min(size - 1, strnlen(text, textField));
    std::memcpy(out, text, n);
    std::memset(out + n, 0, size - n);
}

}  // namespace

void CRecord400::Text(int off, int fieldSize, char* out, int size) const
{
    if (size <= 0) return;
    // off and fieldSize are not checked here; the field must lie inside the record.
    const BYTE* field = aby + off;
    const int n = std::min(size - 1, int(std::find(field, field + fieldSize, BYTE(0)) - field));
    std::memcpy(out, field, size_t(n));
    std::memset(out + n, 0, size_t(size - n));
}

// ---- Item and skill pictures ----------------------------------------------------------------

int CIconFrame::Read(CSpriteStream& in)
{
    try {
        // Dropped first, so a read that fails leaves the frame without a picture instead of the
        // old one with new rectangles.
        m_pImage.reset();
        for (RECT& r : m_aRects)
            if (!in.I32(r.left) || !in.I32(r.top) || !in.I32(r.right) || !in.I32(r.bottom)) return -1;
        for (POINT& p : m_aPoints)
            if (!in.I32(p.x) || !in.I32(p.y)) return -1;
        if (!in.I32(m_size.cx) || !in.I32(m_size.cy)) return -1;
        m_ptHotspot = m_aPoints[0];
        uint32_t length;
        // Compared with what the stream still holds before allocating, so a damaged length cannot
        // ask for a huge buffer.
        if (!in.U32(length) || length > in.Left()) return -1;
        auto image = std::make_unique_for_overwrite<BYTE[]>(length);
        if (!in.Read(image.get(), length)) return -1;
        // A picture whose header claims more rows than its bytes hold would be read
        // past its end by every caller that wraps it.
        if (!ValidateStripImage(image.get(), length)) return -1;
        m_dwLength = length;
        m_pImage = std::move(image);
        return 0;
    } catch (CException* e) {
        return FailRead(e, true);
    }
}

int CIconSprite::Read(CSpriteStream& in)
{
    try {
        if (!ReadHead(in, kRectPointRecordMin)) return -1;
        if (!ReadFrames<CIconFrame>(in, m_apFrames)) return -1;
        return ReadAnimations(in, true) ? 0 : -1;
    } catch (CException* e) {
        // An exception may come halfway through the frames, so those already read are discarded.
        m_apFrames.clear();
        e->ReportError();
        e->Delete();
        return -1;
    }
}

// ---- Definitions --------------------------------------------------------------------------------

int CCharDef::Load(CSpriteStream& in)
{
    CCharRecord& r = m_DefaultRecord;
    r.Clear();
    std::memset(m_abyFileBlock, 0, sizeof m_abyFileBlock);
    if (!ReadText(in, 32, m_szSpriteSetName, sizeof m_szSpriteSetName)) return -1;
    if (!in.Read(m_abyFileBlock, sizeof m_abyFileBlock)) return -1;
    const char* blockName = reinterpret_cast<const char*>(m_abyFileBlock);
    CopyText(m_szName, sizeof m_szName, blockName, 32);
    // Little-endian and signed: FF FF gives -1.
    const int type = int16_t(m_abyFileBlock[32] | m_abyFileBlock[33] << 8);

    // Stored before the maxima are computed, since both calls receive this record.
    r.SetI16(kRecClassCode, type);
    CopyText(reinterpret_cast<char*>(r.aby + kRecDefName), 32, blockName, 32);
    // Both maxima come from the record as it stands: qualities still 0.
    if (type != 3) r.SetI32(kRecHp, GetMaxHp(&r));
    r.SetI32(kRecEsp, GetMaxEsp(&r));

    m_nTypeId = type;
    r.SetI32(kRecAgeCounter, 230);
    r.SetI32(kRecField116, 100);
    r.SetI16(kRecRating, 1000);
    r.SetI32(kRecExperience, 0);
    r.SetI16(kRecLevel, 1);
    r.SetU8(kRecClassRank, 1);
    r.SetU8(kRecByte109, 7);
    if (type == 3) {
        std::memset(r.aby + kRecName, 0, 12);
        // The name field is 12 bytes, so at most 11 characters of the definition's name fit.
        CopyText(reinterpret_cast<char*>(r.aby + kRecName), 12, reinterpret_cast<const char*>(r.aby + kRecDefName), 32);
    }
    for (int off = kRecStrength; off <= kRecConcentration; off += 4) r.SetI32(off, 6);
    r.SetU8(kRecSoundVolume, 80);
    r.SetU8(kRecMusicVolume, 10);

    // Types 0 to 5 start with three inventory entries, and only the last differs: type 4 gets 1,
    // 22 and 73. Other types leave third at 0 and get none.
    int third = 0;
    if (type == 0 || type == 1) third = 61;
    if (type == 4 || type == 5) third = 73;
    if (type == 2 || type == 3) third = 80;
    if (third != 0) {
        CCharData::SetInvenSlot(&r, 0, 1, 50);
        CCharData::SetInvenSlot(&r, 1, 22, 50);
        CCharData::SetInvenSlot(&r, 2, third, 100);
    }
    r.SetU8(kRecSoundVolume, 100);
    r.SetU8(kRecMusicVolume, 10);

    BYTE* b = m_abyDefaultBlock;
    b[86] = b[87] = 0;
    b[84] = b[85] = 0;
    b[82] = 0;
    b[166] = b[167] = 0;
    std::memset(b + kBlockOptionTexts, 0, 72);
    return 0;
}

int CBuildingDef::Load(CSpriteStream& in)
{
    // The building's own name comes first in the file, whereas a character record begins with the
    // set name.
    if (!ReadText(in, 32, m_szName, sizeof m_szName)) return -1;
    return ReadText(in, 32, m_szSpriteSetName, sizeof m_szSpriteSetName) ? 0 : -1;
}

CItemDef::CItemDef() { m_nKind = 2; }
CItemDef::~CItemDef() = default;

const CSpriteFrame* IconSetFrame(const CIconSprite* set, int64_t n)
{
    // Tested before narrowing, because 4,294,967,296 would turn into frame 0 as an int.
    if (set == nullptr || n < 0 || n > INT32_MAX) return nullptr;
    return set->GetFrame(int(n));
}

CSlrSprite* CItemDef::GetGroundSprite()
{
    // The ground picture is the frame after the icon; adding in 64 bits keeps the largest icon
    // number from overflowing.
    const CSpriteFrame* frame = GetSetFrame(int64_t(m_Record.GetIconFrame()) + 1);
    const BYTE* image = frame ? frame->GetImage() : nullptr;
    const DWORD length = image ? frame->GetLength() : 0;
    if (!image || length == 0) return nullptr;
    // The wrapper is kept between calls and renewed only when the frame's image or length differs
    // from the last one. It stays owned by this definition.
    if (!m_pGroundSprite || image != m_pGroundSource || length != m_nGroundLength) {
        if (!m_pGroundSprite) m_pGroundSprite = std::make_unique<CSlrSprite>();
        m_pGroundSprite->WrapImage(image, length);
        m_pGroundSource = image;
        m_nGroundLength = length;
    }
    return m_pGroundSprite.get();
}

int CItemDef::Load(CSpriteStream& in)
{
    if (!in.Read(m_Record.aby, kItemRecordSize)) return -1;
    // The 33-byte name goes into 32 characters: at most 31 bytes and the terminator.
    m_Record.Text(kItmName, kItmNameSize, m_szName, kDefNameSize);
    m_Record.Text(kItmSpriteSet, 12, m_szSpriteSetName, sizeof m_szSpriteSetName);
    return 0;
}

int CSkillDef::Load(CSpriteStream& in)
{
    if (!in.Read(m_Record.aby, kSkillRecordSize)) return -1;
    m_Record.Text(kSklName, kSklNameSize, m_szName, kDefNameSize);
    m_Record.Text(kSklSpriteSet, 12, m_szSpriteSetName, sizeof m_szSpriteSetName);
    return 0;
}
