// fuzz_seeds DIR: writes the seed corpus of every fuzz target, DIR/<target>/<seed>,
// with the project's own writers (sprites and effects, sounds and bitmaps, the
// archive builder, the game protocol's encoders, the registry itself), so the
// fuzzers start from well-formed data and mutate it.
#include "client/colony/Building.h"
#include "client/colony/ColonyFiles.h"
#include "client/colony/Economy.h"
#include "client/colony/Kingdom.h"
#include "client/colony/KingdomMsg.h"
#include "client/colony/ObjectFiles.h"
#include "client/colony/Objects.h"
#include "client/script/DataStream.h"
#include "client/script/ScriptCompiler.h"
#include "fuzz/FuzzWorldSets.h"
#include "platform/Core.h"
#include "platform/Seed.h"
#include "platform/Text.h"
#include "platform/Windows.h"
#include "tools/mksample/ColonySample.h"
#include "tools/protocol/AbilityMessages.h"
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/KingdomRecorder.h"
#include "tools/protocol/WorldMessages.h"
#include "tools/sounddata/SoundWriters.h"
#include "tools/writers/MapWriter.h"
#include "tools/writers/ObrWriters.h"
#include "tools/writers/SampleWriters.h"
#include "updater/PatchProtocol.h"
#include "updater/VersionFile.h"
#include "updater/archive/ResFileMgr.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Root of the corpus tree. main sets it before the first seed function runs, and Seed, Archive,
// RegistrySeeds and ScriptSeeds all build their paths on it.
fs::path g_out;
// Goes from true to false at a failure and is not set back, so one bad seed doesn't stop the rest
// from being written, yet main still returns 1 at the end.
bool g_ok = true;

// The target becomes a directory and the name a file in it, so two seeds with the same target and
// name would leave just the later one. Running the program again into the same DIR replaces the
// files in place but doesn't remove seeds that have since been renamed.
void Seed(const char* target, const std::string& name, const Bytes& bytes)
{
    fs::path dir = g_out / target;
    // An existing directory is no error here. Other failures throw, and since main catches nothing
    // they end the program instead of going through g_ok.
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A file that could not be opened leaves the stream in a failed state, so this one test after
    // the write covers the open as well.
    if (!out) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", target, name.c_str());
        g_ok = false;
    }
}

// Joins the parts in the order given; an empty part adds nothing. Mind the two ways a part is
// spelled in the callers: Bytes{6} is one byte of value 6, while Bytes(6, 0) is six zero bytes.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes ReadAll(const fs::path& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that can't be opened reads as empty,
    // with no error raised, so callers have to know that the file exists.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- Sprites, images, effects ------------------------------------------------------------------

writers::Picture Gradient(int w, int h)
{
    writers::Picture p(w, h);
    // Every third diagonal takes the key colour, so a row alternates one transparent pixel with
    // two opaque ones and gives the run-length encoder short runs. The others step red by x (2048
    // is 1 << 11 in 565) and green and blue by y (33 is 32 + 1): (0, 0) is key, (1, 0) is 2048,
    // (0, 1) is 33. From x = 32 on the sum passes 16 bits and the cast wraps it.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.At(x, y) = (x + y) % 3 == 0 ? writers::kSlrKeyMagenta : uint16_t(x * 2048 + y * 33);
    return p;
}

void SpriteSeeds()
{
    using namespace writers;
    // The same kind of picture in two encodings: strip is made without a key colour, while rle
    // names magenta as the key and carries a point. The seeds below mix both so that the readers
    // meet each form.
    const SlrFrame strip = SlrFrameOf(Gradient(3, 2));
    const SlrFrame rle = RleFrameOf(Gradient(5, 4), kSlrKeyMagenta, {2, 3});
    const std::vector<Animation> anims = {{"WALK_0", 2, {{0, 1, 2, ""}, {1, 0, 0, "hit"}}}, {"STOP_0", 1, {{0, 0, 0, ""}}}};
    Seed("slr", "frames", WriteSlr({strip, rle}));
    Seed("slr", "button", MakeButtonSlr(12, 6, Rgb565(60, 90, 160)));
    Seed("slr", "bar", MakeBarSlr(9, 3, Rgb565(200, 0, 0)));

    // The first byte picks the reader (see fuzz_sprites.cpp).
    auto pick = [](uint8_t reader, const Bytes& b) { return Cat({Bytes{reader}, b}); };
    // The digit that opens a seed's name in this group repeats the reader byte handed to pick;
    // keep the two equal when adding one.
    Seed("sprites", "0-tiles", pick(0, TleFile("grass", {EncodeRle(Gradient(6, 3), kSlrKeyMagenta)})));
    Seed("sprites", "1-animated-record", pick(1, AnimatedRecord("walker", {rle, rle}, anims)));
    Seed("sprites", "2-animated-file", pick(2, AnimatedFile("walker", {rle}, anims)));
    Seed("sprites", "3-e2f", pick(3, E2fFile("gumgi", {rle, strip}, {{"SWING", 0, {{1, 0, 0, ""}}}})));
    // Each of the three maps below has two bytes, which is columns * rows = 2 * 1 and not width *
    // height = 4. A change to columns or rows needs maps of the matching length.
    Footprint fp;
    fp.width = 2;
    fp.height = 2;
    fp.columns = 2;
    fp.rows = 1;
    fp.maps = {Bytes{1, 0}, Bytes{0, 1}, Bytes{1, 1}};
    Seed("sprites", "4-building",
         pick(4, BuildingSetRecord("hut", {{{3, 4}, 5, 4, EncodeRle(Gradient(5, 4), kSlrKeyMagenta)}}, fp)));
    Seed("sprites", "5-shadow", pick(5, ShadowRecord("walker_s", {rle})));
    Seed("sprites", "7-section", pick(7, SpriteSection(256, {AnimatedRecord("a", {rle}, anims),
                                                           AnimatedRecord("b", {strip}, {})})));

    // Six bytes place the image and the clip rectangle (see fuzz_rle.cpp).
    const Bytes place = {3, 250, 0, 0, 10, 20};
    Seed("rle", "picture", Cat({place, EncodeRle(Gradient(7, 5), kSlrKeyMagenta)}));
    // Rows are lists of segments, a number and the pixels after it. With the number taken as a
    // gap, row 0 comes to 1 + 2 + 0 + 1 = 4, the image width, row 1 is empty, and row 2 comes to 3
    // + 1 = 4. So the seed has a split row, a blank row and a pixel at the right edge.
    Seed("rle", "segments", Cat({Bytes(6, 0), RleImage(4, {{{1, {0x1111, 0x2222}}, {0, {0x3333}}}, {}, {{3, {7}}}})}));
    Seed("rle", "diamond", Cat({Bytes(6, 0), DiamondTileImage(0x0400, 0x0320)}));

    // The first byte's low bit asks for alpha from the same file (see fuzz_eff.cpp).
    Seed("eff", "frames", Cat({Bytes{0}, EffFile(4, 3, {Gradient(4, 3), Gradient(4, 3)})}));
    Seed("eff", "alpha-ring", Cat({Bytes{1}, MakeRingEff(2, 8, Rgb565(255, 200, 0))}));
    // A 3 x 1 frame of 16-bit pixels takes 6 bytes. The first frame has exactly that and the
    // second is one byte short, which is why the raw writer is used instead of one that takes
    // pictures.
    Seed("eff", "odd-frames", Cat({Bytes{0}, EffFileRaw(3, 1, {Bytes(6, 0x55), Bytes(5, 0x66)})}));
}

// ---- Sounds and bitmaps --------------------------------------------------------------------------

Bytes Le16(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
// Low byte first whatever the host's own order: 0x01020304 becomes 04 03 02 01.
Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// The terminating zero is left out, as chunk tags such as LIST and BM must be exactly as long as
// their letters.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// Builds the 16-byte body of a WAV format chunk: tag 1 for PCM, channels, sample rate, bytes per
// second, bytes per sample frame, bits per sample.
Bytes PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits)
{
    // Integer division: stereo at 8 bits gives 2 * 8 / 8 = 2, and so 22050 bytes per second at
    // 11025 Hz. Mono at 4 bits gives 4 / 8 = 0, which makes the byte rate 0 too; the not-pcm seed
    // is built that way.
    const uint16_t align = uint16_t(channels * bits / 8);
    return Cat({Le16(1), Le16(channels), Le32(rate), Le32(rate * align), Le16(align), Le16(bits)});
}

// A chunk the reader must step over, put in front of the format.
Bytes WithListChunk(const Bytes& wav)
{
    // The size says 5 but 6 bytes follow: RIFF pads a chunk of odd length with one byte that its
    // size doesn't count. A reader that steps over exactly 5 bytes lands on the pad instead of the
    // next tag.
    const Bytes list = Cat({Text("LIST"), Le32(5), Text("INFOx"), Bytes{0}});
    // The first 12 bytes are the RIFF tag, the file size and the WAVE tag, after which chunks may
    // start. The input must be at least that long.
    Bytes out(wav.begin(), wav.begin() + 12);
    out.insert(out.end(), list.begin(), list.end());
    out.insert(out.end(), wav.begin() + 12, wav.end());
    // The RIFF size at offset 4 counts what follows the first 8 bytes. The inserted chunk made the
    // file 8 + 5 + 1 = 14 bytes longer, so the old value no longer fits.
    const Bytes size = Le32(uint32_t(out.size() - 8));
    std::copy(size.begin(), size.end(), out.begin() + 4);
    return out;
}

void SoundSeeds()
{
    using namespace sounddata;
    Seed("wav", "tone", MakeToneWav(440, 8));
    Seed("wav", "tone-8khz", MakeToneWav(880, 10, 8000));
    // Nine data bytes at two bytes per sample frame are four whole frames and one byte over, and
    // the odd length also calls for a pad byte. 0x80 is silence in unsigned 8-bit sound.
    Seed("wav", "stereo-8bit-odd", MakeWavFromChunks(PcmFormat(2, 11025, 8), Bytes(9, 0x80)));
    // The added 16-bit zero is the length of an extension with nothing in it, which makes the
    // format chunk 18 bytes long instead of 16.
    Seed("wav", "format-with-extension", MakeWavFromChunks(Cat({PcmFormat(1, 22050, 16), Le16(0)}), Bytes(20, 3)));
    Seed("wav", "list-first", WithListChunk(MakeToneWav(220, 3)));
    Bytes adpcm = PcmFormat(1, 22050, 4);
    // Byte 0 is the low byte of the format tag, so the tag turns from 1 into 2, which is no longer
    // PCM. The remaining fields stay as PcmFormat wrote them.
    adpcm[0] = 2;
    Seed("wav", "not-pcm", MakeWavFromChunks(adpcm, Bytes(8, 1)));

    Seed("bmp", "8bit-all-colours", MakeBmp8(5, 3, 0));
    Seed("bmp", "8bit-16-colours", MakeBmp8(7, 2, 16));
    Seed("bmp", "24bit", MakeBmp24(3, 3));
    Seed("bmp", "hsk", MakeHskBmp());
    // The same 8-bit picture marked run-length: its image size field then counts.
    Bytes rle = MakeBmp8(4, 2, 2);
    // The file header takes 14 bytes, and the compression field lies 16 bytes into the info header
    // after it. The value 1 marks 8-bit run-length data; the pixel bytes themselves are not
    // re-encoded.
    rle[14 + 16] = 1;
    Seed("bmp", "8bit-rle-marked", rle);
    // The 12-byte core header: 16-bit size fields, 3-byte colour table entries.
    Bytes core = Cat({Text("BM"), Le32(14 + 12 + 6 + 8), Le32(0), Le32(14 + 12 + 6), Le32(12), Le16(2), Le16(2),
                      Le16(1), Le16(1), Bytes{0, 0, 0, 255, 255, 255}, Bytes{0x80, 0, 0, 0, 0x40, 0, 0, 0}});
    // The sizes above add up as 14 (file header) + 12 (core header) + 6 (two colours of 3 bytes) +
    // 8 (pixels) = 40, with the pixels starting at 32. Two pixels at one bit need a single byte,
    // but bitmap rows are padded to 4, hence 2 * 4 = 8. A new size or depth has to be carried into
    // both sums.
    Seed("bmp", "core-header-1bit", core);
}

// ---- Archives ------------------------------------------------------------------------------------

bool Build(const fs::path& path, const std::vector<std::pair<std::string, Bytes>>& members, bool checksum)
{
    CResFileMgr mgr;
    if (!mgr.CreateArchive(path.c_str())) return false;
    // Stamps count up from 1 in member order instead of coming from a clock, so the stamps are the
    // same on each run.
    uint32_t stamp = 1;
    for (const auto& [name, data] : members)
        if (!mgr.AddEntry(data.data(), name.c_str(), int(data.size()), stamp++, 0)) return false;
    // The checksum goes on by path after FinishArchive has succeeded; the short circuit keeps it
    // from being added to an archive that was not finished.
    return mgr.FinishArchive() && (!checksum || mgr.AppendChecksum(path.c_str()));
}

Bytes Archive(const std::vector<std::pair<std::string, Bytes>>& members, bool checksum = false)
{
    // The builder writes to a path and not to memory, so the archive takes a detour through one
    // fixed temporary file. The name is shared by all calls, which works because each call reads
    // and removes the file before the next one starts.
    const fs::path temp = g_out / "archive.tmp";
    Bytes out;
    if (Build(temp, members, checksum))
        out = ReadAll(temp);
    else
        g_ok = false;
    // Runs after a failed build too; removing a file that isn't there is no error. On failure the
    // caller gets empty bytes, and g_ok has already recorded it.
    fs::remove(temp);
    return out;
}

void ArchiveSeeds()
{
    const Bytes wav = sounddata::MakeToneWav(330, 2);
    const Bytes bmp = sounddata::MakeBmp8(4, 4, 16);
    Seed("archive", "three-members", Archive({{"a.bin", Text("abcdefgh")}, {"b.wav", wav}, {"c.bmp", bmp}}));
    Seed("archive", "with-checksum", Archive({{"a.bin", Bytes(33, 7)}, {"Z.SLR", writers::MakeBarSlr(2, 2, 1)}}, true));
    Seed("archive", "empty", Archive({}));
    // Both archives have an a.bin, with different text, while c.bmp is in the inner one alone. A
    // lookup therefore shows which level it read from. The inner archive is complete before the
    // outer one is built, so they don't meet in the temporary file.
    const Bytes inner = Archive({{"a.bin", Text("inner")}, {"c.bmp", bmp}});
    Seed("archive", "nested-bindfile", Archive({{"a.bin", Text("outer")}, {"bindfile.dat", inner}}));
}

// ---- The patch protocol -------------------------------------------------------------------------

Bytes List(const std::vector<ResIndexRecord>& records, size_t extra = 0)
{
    // The buffer starts as zeros, so any extra bytes remain as a zero tail behind the records. The
    // reply in front gives the record count and then the length in bytes with that tail: one
    // record and 17 extra give 1 and kListRecordSize + 17. An empty list comes out as eight zero
    // bytes.
    Bytes list(records.size() * kListRecordSize + extra, 0);
    for (size_t i = 0; i < records.size(); ++i) WriteResRecord(records[i], list.data() + i * kListRecordSize);
    const Bytes reply = Cat({Le32(uint32_t(records.size())), Le32(uint32_t(list.size()))});
    return Cat({reply, list});
}

ResIndexRecord Record(const char* name, int32_t size, uint32_t stamp1, uint32_t stamp2)
{
    ResIndexRecord r;
    // A name too long for the field is cut and still ends in a zero.
    std::snprintf(r.szName, sizeof r.szName, "%s", name);
    r.nSize = r.nSize2 = size;
    r.dwStamp1 = stamp1;
    r.dwStamp2 = stamp2;
    return r;
}

void PatchSeeds()
{
    // Stamps of the installed archive the target compares against: a.bin 1 2, Town.mid 3 4.
    Seed("patch", "kept-and-new", List({Record("a.bin", 3, 1, 2), Record("town.mid", 3, 3, 4), Record("new.slr", 50, 9, 9)}));
    // Held against the installed stamps above, a.bin agrees in the first (1) and differs in the
    // second (3 for 2), and its name comes in another case. b.wav is not among the installed names
    // listed there.
    Seed("patch", "changed-stamps", List({Record("A.BIN", 3, 1, 3), Record("b.wav", 3, 5, 6)}));
    Seed("patch", "empty-list", List({}));
    Seed("patch", "list-with-slack", List({Record("z.slr", 0, 7, 8)}, 17));
    // A program's info reply (stamp, size) and the "version" file the updater writes.
    Seed("patch", "info-reply", Cat({Le32(0x01020304), Le32(123456)}));
    const uint32_t stamps[2] = {0x01020304, 0x0A0B0C0D};
    const std::string version = FormatVersionStamps(stamps);
    Seed("patch", "version-file", Bytes(version.begin(), version.end()));
}

// ---- The game protocol --------------------------------------------------------------------------

void NetSeeds()
{
    using namespace gameproto;
    const CharInView hero{7, 100, 200, 3, 1, 2, 0};
    Bytes record(kAccountRecordSize, 0x21);
    // One session in a single stream, with id 7 running through it from the join reply to the
    // departure. The first three netqueue seeds carry these same bytes and differ just in how they
    // are cut into chunks.
    const Bytes stream = Cat({Version(kVersion), JoinReply(7), EnterMapReply(10, 20), CharAppear(hero),
                              ChatLine(7, "hero", 1, "hello"), AreaRefresh(10, 20, {hero, hero}),
                              CharStep(hero, 1), SessionAnswer(1, 1), CharField(7, 1, Bytes(12, 'a')),
                              CharField(7, 34, Bytes(120, 1)), LoginAnswer(5, 9, record), Answer(121, 0),
                              CharGone(7)});
    // Byte 0 (mod 8) + 1 chunk sizes follow, each feeding its value + 1 bytes (see fuzz_netqueue.cpp).
    Seed("netqueue", "byte-by-byte", Cat({Bytes{0, 0}, stream}));
    // Byte 2 announces three sizes, and 3, 16 and 200 stand for chunks of 4, 17 and 201 bytes, so
    // message borders fall inside chunks. The seed after it has one size, 255, for chunks of up to
    // 256 bytes.
    Seed("netqueue", "mixed-chunks", Cat({Bytes{2, 3, 16, 200}, stream}));
    Seed("netqueue", "whole", Cat({Bytes{0, 255}, stream}));
    // An area refresh too long for the client's buffer, then a version that must still be framed.
    Seed("netqueue", "oversized-then-version",
         Cat({Bytes{1, 254, 99}, AreaRefresh(1, 1, std::vector<CharInView>(920, hero)), Version(kVersion)}));
    // The loose bytes 5, 1, 2 stand between two complete version messages, so the reader has taken
    // one good message before it meets them and has valid data behind them.
    Seed("netqueue", "unframeable", Cat({Bytes{0, 255}, Version(kVersion), Bytes{5, 1, 2}, Version(kVersion)}));
}

// ---- The world's messages -----------------------------------------------------------------------

// Every world message the test game sends, one seed each, and a few streams of
// them as a play would send them. The client plays id 7 at cell (250, 250).
void WorldMessageSeeds()
{
    using namespace gameproto;
    // The ids tie the messages together: 7 is the client's own figure, 17 the other player and
    // 4001 the monster. The participants, hits, deaths and group messages below use the same
    // three, so a message in a stream refers to a figure that an earlier one can have introduced.
    const CharInView own{7, 250, 250, 0, 1, 2, 0};
    const CharInView other{17, 252, 251, 1, 1, 3, 0};
    const CharInView monster{4001, 248, 252, 111, 0, 0, 0};
    const std::vector<Participant> sides = {{7, 0, 1, 2, 0}, {17, 1, 1, 3, 1}, {4001, 111, 0, 0, 1}};
    const std::array<uint8_t, 9> slots = {1, 2, 3, 255, 255, 255, 255, 255, 255};
    HitResult hit;
    hit.victim = 4001;
    hit.attacker = 7;
    hit.hp = 5;
    hit.damage = 12;
    hit.experience = 100;
    // Copied once hit is filled in, so the two differ just in the fatal flag and the remaining hp.
    // A field set on hit after this line would be missing here.
    HitResult fatal = hit;
    fatal.fatal = true;
    fatal.hp = 0;
    Death death;
    death.victim = 7;
    death.killer = 4001;
    death.experience = 50;
    death.moneyLost = 10;
    AbilityResultBody ability;
    ability.ability = 3;
    ability.target = 4001;
    ability.caster = 7;
    ability.hp = 20;
    ability.damage = 9;
    ability.skill = 4;
    const std::vector<std::pair<std::string, Bytes>> messages = {
        {"enter-map", EnterMapReply(250, 250)},
        {"char-appear", CharAppear(other)},
        {"char-gone", CharGone(17)},
        {"chat-line", ChatLine(17, "Bob", 1, "hello")},
        {"area-refresh", AreaRefresh(250, 250, {own, other, monster})},
        {"char-step", CharStep(other, 1)},
        {"session-answer", SessionAnswer(1, 1)},
        {"own-field-name", CharField(7, 1, Bytes(12, 'a'))},
        {"own-field-block", CharField(7, 34, Bytes(120, 1))},
        {"ignored-11", Ignored11()},
        {"battle-step", BattleStep(17, 251, 251, 1)},
        {"battle-start", BattleStart(3, 250, 250, sides)},
        {"battle-marks", BattleMarks({{1, 249, 249}, {2, 253, 253}})},
        {"battle-mark-gone", BattleMarkGone(1)},
        {"battle-mark", BattleMark({4, 251, 249})},
        {"battle-position", BattlePosition(17, 3, 252, 252)},
        {"battle-left", BattleLeft(17)},
        {"char-dies", CharDies(4001, 7)},
        {"battle-result", BattleResult(1, 3, 10, 500)},
        {"attack", AttackCommand(17, 4001)},
        {"hit-result", HitResultCommand(hit)},
        {"fatal-hit", HitResultCommand(fatal)},
        {"death", DeathMessage(death)},
        {"pick-up-answer", PickUpAnswer(7, 3, 1, 0, 251, 250)},
        {"pick-up-notice", PickUpNotice(17, 3, 1, 252, 251)},
        {"drop-answer", DropAnswer(true)},
        {"drop-refused", DropAnswer(false)},
        {"ground-item", GroundItem(3, 2, 251, 251)},
        {"ground-items", GroundItems({{251, 250, 3, 1}, {249, 250, 120, 5}})},
        {"give-answer", GiveAnswer(true)},
        {"item-received", ItemReceived(17, 3, 1, 2)},
        {"money-handed-over", MoneyHandedOver(17, 7, 300)},
        {"money-dropped", MoneyDropped(7, 0, 50, 251, 251)},
        {"money-picked-up", MoneyPickedUp(7, 50, 251, 251)},
        {"money-refused", MoneyRefused(11)},
        {"item-move-answer", ItemMoveAnswer(1)},
        {"item-used", ItemUsed(1, 2, 3, 80, -1)},
        {"wear", Wear(10, 11, 12, 13)},
        {"ring-wear", RingWear(14)},
        {"upgrade-result", UpgradeResult(10, 1, 4, 1)},
        {"repair-result", RepairResult(1, 10, 90, 4, 1000, 1)},
        {"stats", Stats(1, 7, 80, 40)},
        {"quality-raised", QualityRaised(1, 2, 30, 21)},
        {"bank-answer", BankAnswer(1000, 5000)},
        {"profile", Profile(17, 2, 5, "Bob", "a profile text")},
        {"skill-learned", SkillLearned(3, 5, 0)},
        {"bought", Bought(1, 3, 2, slots, 900)},
        {"sold", Sold(1, 2, 1200)},
        {"group-invitation", GroupInvitation(17, "Bob")},
        {"group-joined", GroupJoined(1, 17, {{17, 50, 20, "Bob", 1, 10}, {7, 80, 40, "Aldric", 0, 20}})},
        {"group-left", GroupChange(2, 17)},
        {"group-disbanded", GroupChange(1, 0)},
        {"group-watch", GroupWatch(17)},
        {"group-status", GroupStatus({{17, {1, 2, 3, 4, 5, 6}}, {7, {6, 5, 4, 3, 2, 1}}})},
        {"group-names", GroupNames({{17, "Bob"}, {7, "Aldric"}})},
        {"wanted-count", WantedCount(17)},
        {"deathmatch-challenge", DeathmatchChallenge(17, 7, 100, "fight")},
        {"challenge-notice", ChallengeNotice(17, "Bob")},
        {"command-reply", CommandReply(1, 1, Cat({WhoRecord("Bob", true), WhoRecord("Eve", false)}))},
        {"where-reply", CommandReply(2, 1, WhereRecord("Bob", 0, 250, 251, -1))},
        {"ability-start", AbilityStart(3, 17, 4001)},
        {"ability-result", AbilityResult(ability)},
        {"ability-self", AbilitySelfAnswer(2, 7, 1)},
        {"ability-targeted", AbilityTargetedAnswer(14, 7, 17, 1, 30)},
        {"burrow-end", BurrowEnd(17, 252, 252, 1, 1)},
    };
    // Byte 0 names the window open when the stream arrives, 255 none (see fuzz_world_messages.cpp).
    const Bytes none = {255};
    // Collects the messages end to end without their window bytes. The last seed takes half of it
    // by bytes and not by messages, so the cut may fall inside a message; the order of the table
    // decides which messages make it in.
    Bytes all;
    // The name in the table becomes the seed's file name, so it has to be unique in the table and
    // differ from the stream names used below.
    for (const auto& [name, bytes] : messages) {
        Seed("world_messages", name, Cat({none, bytes}));
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    // Answers to the windows that asked for them: profile, market, quality, bank, inventory, money, group, smith.
    Seed("world_messages", "profile-window", Cat({Bytes{0}, Profile(17, 2, 5, "Bob", "a profile text")}));
    Seed("world_messages", "market-window", Cat({Bytes{1}, Bought(1, 3, 2, slots, 900), Sold(1, 2, 1200)}));
    Seed("world_messages", "quality-window", Cat({Bytes{2}, QualityRaised(1, 2, 30, 21)}));
    Seed("world_messages", "bank-window", Cat({Bytes{4}, BankAnswer(1000, 5000)}));
    Seed("world_messages", "inventory-window",
         Cat({Bytes{10}, Wear(10, 11, 12, 13), ItemUsed(1, 2, 3, 80, -1), ItemMoveAnswer(1)}));
    // The money goes from 7 to 17 here, the reverse of the money-handed-over message in the table,
    // and the refusal has code 12 where the table has 11.
    Seed("world_messages", "money-window", Cat({Bytes{11}, MoneyHandedOver(7, 17, 300), MoneyRefused(12)}));
    Seed("world_messages", "group-window",
         Cat({Bytes{16}, GroupJoined(1, 17, {{17, 50, 20, "Bob", 1, 10}}), GroupStatus({{17, {1, 2, 3, 4, 5, 6}}})}));
    Seed("world_messages", "smith-window",
         Cat({Bytes{18}, UpgradeResult(10, 1, 4, 1), RepairResult(1, 10, 90, 4, 1000, 1)}));
    // The order matters: the area refresh brings in 17 before it steps, speaks, invites and hands
    // over an item, and its departure comes last.
    Seed("world_messages", "meeting",
         Cat({none, AreaRefresh(250, 250, {own, other, monster}), CharStep(other, 1), ChatLine(17, "Bob", 1, "hi"),
              GroupInvitation(17, "Bob"), ItemReceived(17, 3, 1, 2), CharGone(17)}));
    // A whole fight in order: the start names the participants, then come marks, a step and an
    // attack, a hit that leaves 5 hp, an ability, the fatal hit on the same monster, its death,
    // the result, and the client's own leaving.
    Seed("world_messages", "battle",
         Cat({none, BattleStart(3, 250, 250, sides), BattleMarks({{1, 249, 249}}), BattleStep(17, 251, 251, 1),
              AttackCommand(17, 4001), HitResultCommand(hit), AbilityStart(3, 7, 4001), AbilityResult(ability),
              HitResultCommand(fatal), CharDies(4001, 7), BattleResult(1, 3, 10, 500), BattleLeft(7)}));
    Seed("world_messages", "items",
         Cat({none, GroundItems({{251, 250, 3, 1}}), PickUpAnswer(7, 3, 1, 0, 251, 250), Wear(10, 11, 12, 13),
              ItemUsed(1, 2, 3, 80, -1), Bought(1, 3, 2, slots, 900), Sold(1, 2, 1200), BankAnswer(1000, 5000)}));
    // The first half of the messages as one stream (the cap on messages an input takes keeps the rest unread).
    Seed("world_messages", "first-half", Cat({none, Bytes(all.begin(), all.begin() + std::ptrdiff_t(all.size() / 2))}));
}

// ---- The registry file --------------------------------------------------------------------------

void RegistrySeeds()
{
    // The registry writes this seed itself, without going through Seed, so the directory has to be
    // made here.
    fs::create_directories(g_out / "registry");
    const fs::path written = g_out / "registry" / "written";
    // Clears out what an earlier run left, so that the seed holds just the values set below.
    fs::remove(written);
    // The variable is set before the reset, so that the registry starts over with the new path.
    // The end of the function keeps the same order, unset and then reset, so that later registry
    // use doesn't go to the seed.
    setenv("BRAMWOLD_REGISTRY", written.c_str(), 1);
    platform::core::ResetRegistry();
    HKEY key;
    // From here ok gathers the results: after the first failure the short circuits skip the
    // remaining creates and sets.
    bool ok = RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Pelmora\\Zarn", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr) == ERROR_SUCCESS;
    const DWORD one = 1;
    const char* name = K("이름\t탭\\");
    const BYTE bytes[] = {0, 1, 0xFE, 0xFF};
    ok = ok && RegSetValueEx(key, "Window_Position_FS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4) == 0;
    // String sizes count the terminating zero, hence strlen + 1 here, 8 for the seven letters of
    // "default" and 9 for the eight digits of the locale.
    ok = ok && RegSetValueEx(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), DWORD(std::strlen(name) + 1)) == 0;
    // A null name addresses the key's default value.
    ok = ok && RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("default"), 8) == 0;
    ok = ok && RegSetValueEx(key, "Bytes", 0, REG_BINARY, bytes, sizeof bytes) == 0;
    ok = ok && RegSetValueEx(key, "Empty", 0, REG_BINARY, nullptr, 0) == 0;
    RegCloseKey(key);
    ok = ok && RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr) == ERROR_SUCCESS;
    ok = ok && RegSetValueEx(key, "Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>("00000412"), 9) == 0;
    RegCloseKey(key);
    if (!ok) g_ok = false;
    unsetenv("BRAMWOLD_REGISTRY");
    platform::core::ResetRegistry();
}

// ---- Scripts -------------------------------------------------------------------------------------

// Each test script as a source (CP949, as the game keeps text) and as its
// compiled unit in archive order.
void ScriptSeeds()
{
    // The scripts come from the source tree whose path was compiled in, so the program needs that
    // tree at run time. A missing directory throws.
    const fs::path scripts = fs::path(BRAMWOLD_SOURCE_DIR) / "tests" / "script";
    for (const auto& entry : fs::directory_iterator(scripts)) {
        if (entry.path().extension() != ".scr")
            continue;
        Bytes utf8 = ReadAll(entry.path());
        // Both seeds start from this converted text: the source seed stores it, and the compiler
        // reads it through the memory stream below.
        std::string text = Utf8ToCp949(std::string(utf8.begin(), utf8.end()));
        std::string name = entry.path().stem().string();
        Seed("script_source", name, Bytes(text.begin(), text.end()));
        // The compiler's output stream opens its file directly, so Seed doesn't get to create this
        // directory.
        fs::create_directories(g_out / "script_compiled");
        const fs::path unit = g_out / "script_compiled" / name;
        CMemStream source(static_cast<const void*>(text.data()), text.size());
        CFileStream output(unit.c_str(), "wb");
        // The compiler is given the address of output, which is declared first and so outlives it;
        // text likewise outlives the stream made from its pointer. Keep this order of
        // declarations.
        CScriptCompiler compiler(&output);
        std::string message;
        // A script that fails to compile is reported and the loop goes on. Its source seed has
        // already been written by then.
        if (!compiler.Compile(&source, &message)) {
            std::fprintf(stderr, "fuzz_seeds: %s: %s\n", name.c_str(), message.c_str());
            g_ok = false;
        }
    }
}

// ---- The colony mode ----------------------------------------------------------------------------

// A generated kingdom with a few buildings, sent as the client sends it and kept
// by the game server's recorder in the layout the client loads back.
Bytes KingdomLayout(unsigned seed, const std::vector<std::array<int, 3>>& buildings)
{
    // The fixed seed must be in force before GenerateMap, so that the same number gives the same
    // map on each run. Policy is a global that goes into the state message, so it is put back to
    // its defaults first.
    platform::SetTestSeed(true, seed);
    g_KingdomPolicy = CKingdomPolicy();
    Bytes layout;
    {
        // The inner block ends the kingdom and the recorder before the globals are reset below.
        CKingdom kingdom;
        kingdom.GenerateMap(2, 2, 2, 2);
        kingdom.SetRegionOwned(0, 0, true);
        std::FILE* quiet = std::fopen("/dev/null", "w");
        gameproto::KingdomRecorder recorder("", quiet ? quiet : stderr);
        // The state message goes to the recorder first and the building records follow one by one;
        // the recorder puts them together into the layout.
        Bytes state(kKingdomStateSize);
        BuildKingdomState(state.data(), kingdom, g_KingdomPolicy);
        recorder.OnMessage(state);
        int id = kFirstBuildingHandle;
        for (const auto& [type, x, y] : buildings) {
            // A type or place that yields no building is skipped without an error and uses up no
            // id, so the ids stay consecutive from kFirstBuildingHandle.
            std::unique_ptr<CColonyObject> o = CreateBuilding(type, x, y);
            if (!o)
                continue;
            o->m_nId = id++;
            Bytes record(kBuildingRecordSize);
            BuildBuildingRecord(record.data(), *o);
            recorder.OnMessage(record);
        }
        // The geysers go with the state's records, as the kingdom sends them.
        for (int h = 1; h <= kGeyserHandles; ++h)
            if (const CColonyObject* g = kingdom.GetObjectTable().Get(h)) {
                // Geysers have the handles from 1 to kGeyserHandles and use the same record as
                // buildings. A handle with no object behind it has been passed over by the test
                // above.
                Bytes record(kBuildingRecordSize);
                BuildBuildingRecord(record.data(), *g);
                recorder.OnMessage(record);
            }
        layout = recorder.Layout();
        if (quiet)
            std::fclose(quiet);
    }
    // Undoes what the function changed globally, so that the next call and later seeds don't
    // depend on this one.
    platform::SetTestSeed(false);
    g_KingdomPolicy = CKingdomPolicy();
    ResetStandingCounts();
    return layout;
}

void ColonySeeds()
{
    std::map<std::string, Bytes> files;
    for (sample::ColonyFile& f : sample::ColonyFiles())
        files[f.name] = std::move(f.data);
    // Looks up a sample by name. A missing one clears g_ok and gives empty bytes, so the seed is
    // still written but holds just its option byte.
    auto file = [&](const char* name) {
        auto it = files.find(name);
        if (it == files.end()) {
            std::fprintf(stderr, "fuzz_seeds: no sample colony file %s\n", name);
            g_ok = false;
            return Bytes{};
        }
        return it->second;
    };
    // The first byte picks the reader and its options (see fuzz_colony.cpp).
    Seed("colony", "0-marker-mesh", Cat({Bytes{6}, file(colony_files::kMarkerMesh)}));
    // The digit in a name is the first byte's remainder by 3, and the quotient is left for
    // options: 6, 0, 12 and 9 give 0; 1, 28 and 7 give 1; 2, 5 and 11 give 2. Here, unlike in the
    // sprites group, the name does not repeat the byte.
    Seed("colony", "0-cursor-mesh", Cat({Bytes{0}, file(colony_files::kCursorSuits)}));
    Seed("colony", "0-geyser-two-variants", Cat({Bytes{12}, file(kGeyserFiles.meshes[0])}));
    Seed("colony", "0-home-mesh", Cat({Bytes{9}, file(kBuildingFiles[1].meshes[0])}));
    Seed("colony", "1-empty-kingdom", Cat({Bytes{1}, KingdomLayout(7, {})}));
    // Each triple is a type and its x and y. The two seeds below share this layout and differ in
    // the option part of the first byte, 28 = 9 * 3 + 1 and 7 = 2 * 3 + 1.
    const Bytes built = KingdomLayout(11, {{1, 4, 4}, {8, 20, 4}, {12, 4, 20}, {40, 30, 30}, {36, 60, 60}});
    Seed("colony", "1-kingdom-with-buildings-ticked", Cat({Bytes{28}, built}));
    Seed("colony", "1-kingdom-with-buildings-by-durability", Cat({Bytes{7}, built}));
    Seed("colony", "2-texture", Cat({Bytes{2}, file(colony_files::kMarkerTexture)}));
    Seed("colony", "2-keyed-texture", Cat({Bytes{5}, file(kSmokeFiles.textures[0])}));
    Seed("colony", "2-masked-by-another", Cat({Bytes{11}, file(colony_files::kCoverTexture)}));
}

// ---- The world's files -----------------------------------------------------------------------

// The first byte picks the loader (see fuzz_world_files.cpp).
void WorldSeeds()
{
    using namespace writers;
    auto pick = [](uint8_t loader, const Bytes& b) { return Cat({Bytes{loader}, b}); };
    MapTerrain t(24, 24);
    t.tileSets = {"sung2"};
    // Sets every fourth diagonal and the whole of column 5, leaving the other cells as they were.
    // (5, 3) gets 8 % 3 = 2 and the flag 0x02, (5, 12) gets 17 % 3 = 2 without it, and (1, 2) is
    // not set.
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            if ((x + y) % 4 == 0 || x == 5) t.SetTile(x, y, 0, (x + y) % 3, x == 5 && y < 10 ? 0x02 : 0);
    MapObjectSection s;
    s.name = "town";
    s.text = "ab";
    PlaceBuilding(t, s, "big", "house", 6, 6, 2, 1);
    MapObjectRecord other;
    other.kind = 3;
    other.name = "spare";
    other.text = "x";
    s.records.push_back(other);
    // A record with just its kind set, next to one with name and text, so that the loader meets
    // empty strings too.
    MapObjectRecord bare;
    bare.kind = 2;
    s.records.push_back(bare);
    Seed("world_files", "0-map", pick(0, MapFile(t, s)));
    // A strip along the grid's last column and row, a building at its far end.
    MapTerrain strip(512, 2);
    strip.tileSets = {"sung2"};
    // Zigzags between the two rows, y = x % 2, and flags the columns 501 to 511. The last cell set
    // is (511, 1), where the building goes.
    for (int x = 0; x < strip.width; ++x) strip.SetTile(x, x % 2, 0, x % 4, x > 500 ? 0x02 : 0);
    MapObjectSection far;
    far.name = "edge";
    PlaceBuilding(strip, far, "last", "house", 511, 1, 2, 1);
    Seed("world_files", "0-map-edge", pick(0, MapFile(strip, far)));

    Seed("world_files", "1-chars",
         pick(1, fuzz::SmallCharFile({{"slug", "slug", 111}, {"eric", "1", 1}}, Rgb565(250, 0, 0), 2)));
    ItemSpec potion;
    potion.spriteSet = "items";
    potion.type = 11;
    potion.price = 30;
    potion.name = "potion";
    potion.desc = "heals";
    potion.bonusKind[0] = 20;
    // A copy of the finished potion, so the price, the description and the bonus are shared unless
    // changed here; odd below starts from the same copy.
    ItemSpec sword = potion;
    sword.iconFrame = 1;
    sword.type = 0;
    sword.name = "sword";
    // Texts filling their fields, an icon frame at the end of int.
    ItemSpec odd = potion;
    odd.iconFrame = 0x7FFFFFFF;
    odd.name = std::string(33, 'n');
    odd.desc = std::string(255, 'd');
    // Twelve letters that match no icon set in the file, whose one set is called items.
    odd.spriteSet = std::string(12, 's');
    Seed("world_files", "1-items",
         pick(1, ItmFile({ItemRecord(potion), ItemRecord(sword), ItemRecord(odd)},
                         {IconSetRecord("items", {IconPicture(8, Rgb565(200, 0, 0)), IconPicture(6, Rgb565(0, 200, 0)),
                                                  IconPicture(8, Rgb565(0, 0, 200))})})));
    SkillSpec skill;
    skill.spriteSet = "skills";
    skill.name = "strike";
    skill.desc = "hits";
    skill.gradeKind = 1;
    Seed("world_files", "1-skills",
         pick(1, SklFile({SkillRecord(skill)}, {IconSetRecord("skills", {IconPicture(8, Rgb565(90, 90, 0)),
                                                                         IconPicture(8, Rgb565(40, 40, 0))})})));
    const std::vector<SlrFrame> shadow = {RleFrameOf(Picture(6, 3, 0x001F), kSlrKeyMagenta, {3, 2})};
    Seed("world_files", "1-shadow", pick(1, BlkFile({ShadowRecord("eric", shadow)})));
    Seed("world_files", "2-building", pick(2, MakeBuildingObr("hut", 2, 2, Rgb565(120, 60, 30))));
    Seed("world_files", "4-tiles", pick(4, MakeSampleTileSet("sung2.tle")));
    Seed("world_files", "4-tiles-rle", pick(4, TleFile("sung2", {EncodeRle(Gradient(64, 32), kSlrKeyMagenta),
                                                                  DiamondTileImage(0x0400, 0x0320)})));
    // The same kind of file as 1-chars, for another loader. It leaves out the action count and so
    // takes the default of nine, where 1-chars keeps its two figures to two.
    Seed("world_files", "3-char", pick(3, fuzz::SmallCharFile({{"slug", "slug", 111}}, Rgb565(0, 250, 0))));
}

}  // namespace

int main(int argc, char** argv)
{
    // Exactly one argument is accepted. A usage mistake returns 2, apart from the 1 that stands
    // for seeds that failed.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    g_out = argv[1];
    // Archive puts its temporary file straight into this directory, so it has to exist before the
    // seed functions run.
    fs::create_directories(g_out);
    SpriteSeeds();
    SoundSeeds();
    ArchiveSeeds();
    PatchSeeds();
    NetSeeds();
    WorldMessageSeeds();
    RegistrySeeds();
    ScriptSeeds();
    ColonySeeds();
    WorldSeeds();
    return g_ok ? 0 : 1;
}
