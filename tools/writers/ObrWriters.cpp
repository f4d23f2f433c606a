/*
 * Serialises object resources into byte strings and builds the sample characters, buildings, items
 * and skills that fill them. Each chunk function writes the shared header, then its definitions or
 * ready-made records where it has them, then the sprite section, so the sample builders first make
 * records and pictures and hand them over last. Definitions find their pictures by set name, and
 * items and skills also by frame number, so names and frame order must agree between the two
 * halves. Building cells follow one hole rule shared by the mask, the frame map and the footprint
 * bytes.
 */
#include "tools/writers/ObrWriters.h"

#include "platform/Text.h"
#include "tools/protocol/AbilityTable.h"

#include <algorithm>
#include <cstring>

namespace writers {

// ---- Chunks ---------------------------------------------------------------------------------

Bytes ObrChunkHeader(const std::string& magic, int32_t count)
{
    // Three magic bytes and five zeros put the count at byte 8; the count and eight more zeros
    // bring the header to 20 bytes.
    ByteWriter w;
    w.Fixed(magic, 3).Zeros(5).I32(count).Zeros(8);
    return w.Take();
}

// The set name comes before the definition name here, while BldFile writes them the other way
// round. The cast to U16 keeps the bit pattern of a negative type, so -1 is stored as 0xFFFF.
Bytes ChrFile(const std::vector<ChrDef>& defs, const std::vector<Bytes>& sets, uint32_t version)
{
    ByteWriter w;
    w.Raw(ObrChunkHeader("CHR", int32_t(defs.size())));
    for (const ChrDef& d : defs) w.Fixed(d.spriteSet, 32).Fixed(d.name, 32).U16(uint16_t(d.type));
    w.Zeros(64).Raw(SpriteSection(version, sets));
    return w.Take();
}

namespace {
// Shared body of ItmFile and SklFile, which differ in the magic alone. The record count goes out
// twice, in the header and again right after it. Records are copied as they come, with no padding
// or length check, so each must already have its full 400 bytes.
Bytes RecordFile(const char* magic, const std::vector<Bytes>& records, const std::vector<Bytes>& sets,
                 uint32_t version)
{
    ByteWriter w;
    w.Raw(ObrChunkHeader(magic, int32_t(records.size()))).I32(int32_t(records.size()));
    for (const Bytes& r : records) w.Raw(r);
    w.Raw(SpriteSection(version, sets));
    return w.Take();
}
}  // namespace

Bytes ItmFile(const std::vector<Bytes>& records, const std::vector<Bytes>& sets, uint32_t version)
{
    return RecordFile("ITM", records, sets, version);
}

Bytes SklFile(const std::vector<Bytes>& records, const std::vector<Bytes>& sets, uint32_t version)
{
    return RecordFile("SKL", records, sets, version);
}

Bytes BldFile(const std::vector<BldDef>& defs, const std::vector<Bytes>& sets, uint32_t version)
{
    ByteWriter w;
    w.Raw(ObrChunkHeader("BLD", int32_t(defs.size())));
    for (const BldDef& d : defs) w.Fixed(d.name, 32).Fixed(d.spriteSet, 32);
    w.Raw(SpriteSection(version, sets));
    return w.Take();
}

// The count is 0 because this chunk has no definitions: the sprite section follows the header
// directly.
Bytes BlkFile(const std::vector<Bytes>& sets, uint32_t version)
{
    ByteWriter w;
    w.Raw(ObrChunkHeader("BLK", 0)).Raw(SpriteSection(version, sets));
    return w.Take();
}

// ---- Records ----------------------------------------------------------------------------------

Bytes ItemRecord(const ItemSpec& s)
{
    // The order of the writes is the layout. The set name takes bytes 0-11, 25 int32 values fill
    // 12-111, and 255 + 33 text bytes end the record at 400. field48 and field92 land on the
    // offsets in their names, a quick check after moving a field.
    ByteWriter w;
    w.Fixed(s.spriteSet, 12).I32(s.iconFrame).I32(s.type).I32(s.reqKind[0]).I32(s.reqKind[1]);
    w.I32(s.usableClass).I32(s.canDrop).I32(s.bonusKind[0]).I32(s.bonusKind[1]).I32(s.bonusKind[2]);
    w.I32(s.field48).I32(s.price).I32(s.requiredLevel).I32(s.maxDurability).I32(s.reqValue[0]).I32(s.reqValue[1]);
    w.I32(s.bonusValue[0]).I32(s.bonusValue[1]).I32(s.bonusValue[2]).I32(s.weight).I32(s.tradable).I32(s.field92);
    w.I32(s.upgradeMaterial).I32(s.upgradedId).I32(s.upgradeJuno).I32(s.upgradeExp);
    w.Fixed(s.desc, 255).Fixed(s.name, 33);
    return w.Take();
}

Bytes SkillRecord(const SkillSpec& s)
{
    // Unlike the item record, each requirement kind is followed at once by its value. The four
    // zeros after duration fill bytes 84-87, so the double starts at 88; name and desc then run
    // from 108 to 400.
    ByteWriter w;
    w.Fixed(s.spriteSet, 12).I32(s.iconFrame).I32(s.kind).I32(s.usableClass).I32(s.requiredLevel);
    w.I32(s.requiredItem).I32(s.junoCost).I32(s.expCost).I32(s.requiredSkill);
    w.I32(s.reqKind[0]).I32(s.reqValue[0]).I32(s.reqKind[1]).I32(s.reqValue[1]);
    w.I32(s.range).I32(s.targetKind).I32(s.field68).I32(s.field72).I32(s.gradeKind).I32(s.duration).Zeros(4);
    // The double is copied as it lies in memory, so its byte order is that of the machine running
    // the writer.
    w.Raw(&s.field88, 8).I32(s.espCost).I32(s.field100).I32(s.field104);
    w.Fixed(s.name, 32).Fixed(s.desc, 260);
    return w.Take();
}

// ---- Icon sets ----------------------------------------------------------------------------------

Bytes IconSetRecord(const std::string& name, const std::vector<Picture>& frames)
{
    std::vector<SlrFrame> slr;
    for (const Picture& p : frames) slr.push_back(SlrFrameOf(p));
    return AnimatedRecord(name, slr, {});
}

Picture IconPicture(int size, uint16_t colour)
{
    Picture p(size, size, colour);
    // Halves all three 5-6-5 channels at once. The mask clears the bits that the shift moved from
    // one channel into the top of the next: 0xFFFF becomes 0x7BEF, which is red 15, green 31, blue
    // 15.
    const uint16_t edge = uint16_t((colour >> 1) & 0x7BEF);
    for (int i = 0; i < size; ++i) {
        p.At(i, 0) = p.At(i, size - 1) = edge;
        p.At(0, i) = p.At(size - 1, i) = edge;
    }
    return p;
}

// ---- Characters and shadows ----------------------------------------------------------------------

Bytes MakeCharObr(const std::string& spriteSet, const std::string& name, int16_t type, uint16_t body,
                  uint32_t version)
{
    return ChrFile({{spriteSet, name, type}}, {MakeCharacterRecord(spriteSet, body)}, version);
}

// Writes each figure set once, however many definitions name it, while all definitions stay in the
// file. Colours are matched by definition index, not set index: with sets A, A, B and three
// bodies, A takes the first, B the third, and the second is unused.
Bytes MakeCharsObr(const std::vector<ChrDef>& defs, const std::vector<uint16_t>& bodies, uint32_t version)
{
    std::vector<Bytes> sets;
    std::vector<std::string> made;
    for (size_t i = 0; i < defs.size(); ++i) {
        if (std::find(made.begin(), made.end(), defs[i].spriteSet) != made.end()) continue;
        made.push_back(defs[i].spriteSet);
        // A definition without a colour of its own falls back to light grey, so `bodies` may be
        // shorter than `defs`.
        sets.push_back(MakeCharacterRecord(defs[i].spriteSet, i < bodies.size() ? bodies[i] : Rgb565(200, 200, 200)));
    }
    return ChrFile(defs, sets, version);
}

Bytes MakeShadowObr(const std::string& setName) { return BlkFile({MakeCharacterShadowRecord(setName)}); }

// ---- Buildings ---------------------------------------------------------------------------------

namespace {

constexpr int kWallHeight = 40;
constexpr uint16_t kBuildingKey = kSlrKeyMagenta;
// Painted as an ordinary pixel value: EncodeRle receives kBuildingKey as its key, not this one.
constexpr uint16_t kShadowKey = 0xF80C;

// Unpacks the channels before shifting, so no bits leak between them and any small shift works; 1
// halves the colour and 2 quarters it.
uint16_t Darker(uint16_t c, int shift)
{
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return uint16_t(((r >> shift) << 11) | ((g >> shift) << 5) | (b >> shift));
}

// One cell part: an isometric block standing on the 64 x 32 diamond of its cell,
// roof on top, two walls, and a shadow cast to the lower right. Its hot spot is the
// centre of the bottom diamond.
Picture BlockPicture(uint16_t colour)
{
    // The roof diamond needs 32 rows and the wall below it kWallHeight more, giving 72. The bottom
    // diamond is the roof moved down by 40, which puts its centre at (32, 56), the hot spot
    // MakeBuildingObr sets.
    const int h = 32 + kWallHeight;
    Picture p(64, h, kBuildingKey);
    for (int x = 0; x < 64; ++x) {
        // Half-width of the diamond at column x: rows of the diamond edge.
        const int dx = x < 32 ? x : 63 - x;
        // At the outer columns dx is 0 and the roof covers rows 15-16; at the middle columns dx is
        // 31 and it covers rows 0-31.
        const int topEdge = 15 - dx / 2, bottomEdge = 16 + dx / 2;
        for (int y = topEdge; y <= bottomEdge; ++y) p.At(x, y) = colour;
        const uint16_t wall = x < 32 ? Darker(colour, 1) : Darker(colour, 2);
        // The walls follow the lower roof edge. In the middle columns they end at row 31 + 40 =
        // 71, the last row, so the shadow appears only further right, where the edge rises: at
        // column 63 it fills rows 57-71.
        for (int y = bottomEdge + 1; y <= bottomEdge + kWallHeight && y < h; ++y) p.At(x, y) = wall;
        // The ground right of the block lies in shadow.
        if (x >= 32)
            for (int y = bottomEdge + kWallHeight + 1; y < h; ++y) p.At(x, y) = kShadowKey;
    }
    return p;
}

// The hole is the top-right cell, and exists only when both sides exceed 1, so a single row or
// column keeps all its cells. The mask, frame map and footprint all ask this function; changing
// the rule elsewhere would make them disagree.
bool IsHole(int columns, int rows, int r, int c) { return columns > 1 && rows > 1 && r == 0 && c == columns - 1; }

}  // namespace

Bytes BuildingCellMask(int columns, int rows)
{
    Bytes m;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) m.push_back(IsHole(columns, rows, r, c) ? 0 : 1);
    return m;
}

// 0 is the index of the single block frame that MakeBuildingObr stores, so all standing cells
// share one picture.
Bytes BuildingFrameMap(int columns, int rows)
{
    Bytes m;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) m.push_back(IsHole(columns, rows, r, c) ? 0xFF : 0);
    return m;
}

// A 3 x 2 building gives 0x21, 0x11, then 0x20, 0x10, 0x00: the top-right cell is left out and the
// anchor comes last as 0x00. Each offset must fit a nibble, so neither side may exceed 16. The
// signature is the one MakeStageMap takes for its `footprint`.
Bytes BuildingFootprintBytes(int columns, int rows)
{
    Bytes b;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (!IsHole(columns, rows, r, c)) b.push_back(uint8_t(((columns - 1 - c) << 4) | (rows - 1 - r)));
    return b;
}

// Both sides must be at least 1, or the bounds below keep their starting values. The definition
// and the set get the same name, which is how the one refers to the other.
Bytes MakeBuildingObr(const std::string& name, int columns, int rows, uint16_t colour)
{
    const Picture block = BlockPicture(colour);
    BuildingFrame frame;
    frame.hotspot = {32, 16 + kWallHeight};
    frame.width = block.width;
    frame.height = block.height;
    frame.image = EncodeRle(block, kBuildingKey);

    // The whole picture, around the object's cell (x - w / 2, y - h / 2 is the top-left cell).
    int minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Cells are counted from the object's own cell with integer halves, so a 2 x 2
            // building covers -1 to 0 both ways. One step in x moves the picture (32, 16), one in
            // y (-32, 16).
            const int cx = c - columns / 2, cy = r - rows / 2;
            const int px = 32 * cx - 32 * cy, py = 16 * cx + 16 * cy;
            // Each cell adds its block's extent around the bottom diamond's centre: 32 to each
            // side, 16 below, 16 plus the wall above. The hole cell counts too, so the box spans
            // the full rectangle.
            minX = std::min(minX, px - 32);
            maxX = std::max(maxX, px + 32);
            minY = std::min(minY, py - 16 - kWallHeight);
            maxY = std::max(maxY, py + 16);
        }
    Footprint fp;
    // The origin is the object's cell centre measured from the picture's top-left corner. For 2 x
    // 2 the bounds are -64..64 and -88..16, giving origin (64, 88) and size 128 x 104.
    fp.origin = {-minX, -minY};
    fp.width = maxX - minX;
    fp.height = maxY - minY;
    fp.columns = columns;
    fp.rows = rows;
    fp.maps[0] = BuildingCellMask(columns, rows);
    fp.maps[1] = BuildingFrameMap(columns, rows);
    fp.maps[2] = Bytes(size_t(columns) * size_t(rows), 0);
    return BldFile({{name, name}}, {BuildingSetRecord(name, {frame}, fp)});
}

// ---- Items and skills ----------------------------------------------------------------------------

namespace {

constexpr int kIconSize = 24;
constexpr size_t kMoneyItem = 100;
// The frames after the 13 types' icon and ground pairs.
constexpr int kCoinFrame = 26;
constexpr uint16_t kGold = Rgb565(240, 200, 40);

// A pile of coins, each a gold disc with a dark rim, on a transparent ground.
Picture CoinPile(int width, int height)
{
    Picture p(width, height, kSlrKeyMagenta);
    // Centres chosen for a 24 x 16 picture, in rows of three, two and one. Later coins are painted
    // over earlier ones.
    const int coins[][2] = {{6, 12}, {12, 13}, {18, 12}, {9, 8}, {15, 8}, {12, 4}};
    for (const auto& c : coins)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Scaling by the half-axes 4.5 and 2.5 turns the flat ellipse into a unit circle;
                // r is the squared distance, so the rim starts at about 0.74 of the way out.
                const double dx = (x - c[0]) / 4.5, dy = (y - c[1]) / 2.5;
                const double r = dx * dx + dy * dy;
                if (r <= 1.0) p.At(x, y) = r > 0.55 ? Rgb565(140, 100, 10) : kGold;
            }
    return p;
}

uint16_t TypeColour(int type)
{
    static const uint16_t kColours[] = {
        Rgb565(230, 200, 60), Rgb565(200, 120, 220), Rgb565(120, 120, 140), Rgb565(90, 110, 200),
        Rgb565(150, 100, 60), Rgb565(60, 120, 90),   Rgb565(220, 220, 230), Rgb565(160, 80, 40),
        Rgb565(240, 240, 90), Rgb565(240, 160, 90),  Rgb565(110, 70, 40),   Rgb565(230, 60, 60),
        Rgb565(130, 200, 230),
    };
    // Types outside 0-12 take the nearest end, so item 98 with type 15 gets the colour of type 12,
    // matching its clamped icon frame.
    return kColours[std::clamp(type, 0, 12)];
}

// A negative id leaves the number off, as for the specially named items. The number is added after
// the conversion, which is harmless because digits and the space are the same bytes in CP949.
std::string Named(int id, const char* utf8)
{
    std::string s = Utf8ToCp949(utf8);
    if (id >= 0) s += " " + std::to_string(id);
    return s;
}

}  // namespace

// A first pass gives ids 0-201 regular values, then chosen ids are overwritten, and icons are
// assigned last.
std::vector<ItemSpec> SampleItems()
{
    static const char* const kTypeNames[] = {"목걸이", "귀걸이", "어깨보호대", "갑옷",  "허리띠", "바지", "검",
                                             "방패",   "반지",   "반지",       "신발",  "물약",   "재료"};
    std::vector<ItemSpec> items;
    for (int id = 0; id <= 201; ++id) {
        ItemSpec s;
        s.spriteSet = "items";
        // Types 0-11 repeat every twelve ids: id 1 is type 0, id 12 type 11, id 13 type 0 again.
        // Type 12 comes from id 0 here and otherwise from `set` below.
        s.type = id == 0 ? 12 : (id - 1) % 12;
        s.usableClass = 1;
        s.price = 10 * (id + 1);
        s.weight = 1 + id % 5;
        s.requiredLevel = id < 100 ? 1 : id - 99;
        if (s.type <= 10) {
            s.maxDurability = 100;
            s.bonusKind[0] = 1 + id % 14;
            s.bonusValue[0] = 1 + id % 5;
            s.usableClass = 1 + id % 11;
        }
        s.name = Named(id, kTypeNames[std::min(s.type, 12)]);
        s.desc = Utf8ToCp949("견본 아이템");
        items.push_back(s);
    }
    // The ids the client names itself.
    auto set = [&](int id, int type, const char* utf8, int usable, int price) {
        // The id works as an index because the first pass pushed the items in id order without
        // gaps. Fields not assigned here, such as weight and requiredLevel, keep their first-pass
        // values.
        ItemSpec& s = items[size_t(id)];
        s.type = type;
        s.name = Named(-1, utf8);
        s.usableClass = usable;
        s.price = price;
        s.maxDurability = type <= 10 ? 100 : 0;
    };
    set(0, 12, "없음", 1, 0);
    set(1, 11, "빨간 물약", 1, 10);
    set(22, 11, "파란 물약", 1, 10);
    // Drinking restores: effect kind 20 HP, 21 ESP.
    items[1].bonusKind[0] = 20;
    items[1].bonusValue[0] = 30;
    items[22].bonusKind[0] = 21;
    items[22].bonusValue[0] = 30;
    set(88, 0, "기사의 증표", 2, 300);
    set(94, 12, "축복의 돌", 1, 300);
    set(61, 6, "연습용 검", 2, 100);
    set(73, 6, "연습용 지팡이", 5, 100);
    set(80, 6, "연습용 구슬", 8, 100);
    set(95, 12, "니트로본", 1, 500);
    // Held in a hand, it shows the other hand's mark.
    set(98, 15, "쌍수 대검", 2, 400);
    set(96, 11, "귀환 주문서", 1, 20);
    set(97, 11, "이동 주문서", 1, 20);
    set(100, 12, "JUNO", 1, 0);
    set(201, 12, "수정", 1, 1000);
    // The warrior's practice sword goes up to sword 67 with a nitrobone (material kind 1),
    // the priest's practice staff up to staff 79 with a nitrobone and a crystal (material kind 3).
    const struct {
        // The targets 67 and 79 keep their first-pass type, 66 % 12 = 6 and 78 % 12 = 6, the same
        // type `set` gives 61 and 73.
        int id, material, upgradedId, juno, exp;
    } kUpgrades[] = {{61, 1, 67, 200, 300}, {73, 3, 79, 400, 500}};
    for (const auto& u : kUpgrades) {
        ItemSpec& s = items[size_t(u.id)];
        s.upgradeMaterial = u.material;
        s.upgradedId = u.upgradedId;
        s.upgradeJuno = u.juno;
        s.upgradeExp = u.exp;
    }
    // Runs after all type changes so the icon follows the final type; type 15 shares frame 24 with
    // type 12. Money is changed afterwards, as this loop would overwrite its coin frame.
    for (ItemSpec& s : items) s.iconFrame = 2 * std::min(s.type, 12);
    // Money has a coin for its icon and a pile of coins on the ground.
    items[kMoneyItem].iconFrame = kCoinFrame;
    return items;
}

// Must pick colours as MakeItemObr does when it draws the ground pictures. For money this is the
// inside of a coin, not its rim. Each call rebuilds the whole sample list.
uint16_t SampleItemGroundColour(int id)
{
    const std::vector<ItemSpec> items = SampleItems();
    if (id < 0 || size_t(id) >= items.size()) return 0;
    if (size_t(id) == kMoneyItem) return kGold;
    return TypeColour(items[size_t(id)].type);
}

Bytes MakeItemObr()
{
    std::vector<Bytes> records;
    for (const ItemSpec& s : SampleItems()) records.push_back(ItemRecord(s));
    // Icon and ground picture per type: frames 2 t and 2 t + 1.
    std::vector<Picture> frames;
    // The push order fixes the frame numbers stored in the items: type 3 has icon 6 and ground
    // picture 7. After 26 such frames the coin lands on kCoinFrame and the pile on 27.
    for (int t = 0; t <= 12; ++t) {
        frames.push_back(IconPicture(kIconSize, TypeColour(t)));
        frames.push_back(IconPicture(kIconSize / 2, TypeColour(t)));
    }
    frames.push_back(IconPicture(kIconSize, kGold));
    frames.push_back(CoinPile(kIconSize, kIconSize * 2 / 3));
    return ItmFile(records, {IconSetRecord("items", frames)});
}

std::vector<SkillSpec> SampleSkills()
{
    std::vector<SkillSpec> skills;
    for (int id = 0; id <= 45; ++id) {
        SkillSpec s;
        s.spriteSet = "skills";
        s.usableClass = 1 + id % 11;
        // Icons go by class, two frames each, so classes 1-11 use the even frames 0-20 of the set
        // MakeSkillObr draws.
        s.iconFrame = 2 * (s.usableClass - 1);
        s.kind = 1 + id % 2;
        s.requiredLevel = 1 + id % 40;
        s.junoCost = 100 * id;
        s.range = 1 + id % 8;
        s.targetKind = id % 5;
        s.gradeKind = 1 + id % 3;
        s.espCost = 5 + id % 20;
        s.name = Named(id, "기술");
        s.desc = Utf8ToCp949("견본 기술");
        skills.push_back(s);
    }
    const struct {
        int id, seconds;
    } kTimed[] = {{2, 30}, {16, 60}, {17, 60}, {31, 120}, {36, 20}};
    // Set before the ability loop, so an ability with the same id replaces this duration with its
    // own.
    for (const auto& t : kTimed) skills[size_t(t.id)].duration = t.seconds;
    // The class abilities as the local game server charges and answers them.
    for (const gameproto::AbilityDef& a : gameproto::kAbilities) {
        // Ability ids must lie within 0-45, as the index is not checked. The icon is recomputed
        // because the class may have changed; name, kind and costs in juno keep the regular
        // values.
        SkillSpec& s = skills[size_t(a.id)];
        s.usableClass = a.usableClass;
        s.iconFrame = 2 * (s.usableClass - 1);
        s.requiredLevel = 1;
        s.range = a.range;
        s.targetKind = a.targetKind;
        s.espCost = a.espCost;
        s.duration = a.duration;
    }
    return skills;
}

Bytes MakeSkillObr()
{
    std::vector<Bytes> records;
    for (const SkillSpec& s : SampleSkills()) records.push_back(SkillRecord(s));
    std::vector<Picture> frames;
    for (int c = 0; c < 11; ++c) {
        // The steps keep each channel within 0-255 for all 11 classes: the last one is (230, 80,
        // 220).
        const uint16_t colour = Rgb565(60 + 17 * c, 200 - 12 * c, 120 + 10 * c);
        frames.push_back(IconPicture(kIconSize, colour));
        frames.push_back(IconPicture(kIconSize, Darker(colour, 1)));
    }
    return SklFile(records, {IconSetRecord("skills", frames)});
}

}  // namespace writers
