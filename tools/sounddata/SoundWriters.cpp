/*
 * Builds sample sounds, melodies and pictures as bytes in memory. Small helpers append integers in
 * either byte order: the RIFF chunks use the little-endian ones, the MIDI chunk headers the
 * big-endian ones. A hash of the file name fixes the pitch, length, instrument and notes, so a
 * name gives the same bytes on each run. Effects go from MakeSoundEffectWav through MakeToneWav to
 * MakeWavFromChunks, and pictures end in writers::BmpFile.
 */
#include "tools/sounddata/SoundWriters.h"

#include "tools/writers/BmpWriter.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sounddata {
namespace {

void U8(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)); }
void U16(Bytes& b, uint32_t v) {
    U8(b, v);
    U8(b, v >> 8);
}
// Low half first. U8 keeps just the low byte of what it gets, so the halves need no masking.
void U32(Bytes& b, uint32_t v) {
    U16(b, v);
    U16(b, v >> 16);
}
// Reads four characters without checking, so t must be at least that long; its terminator is not
// written.
void Tag(Bytes& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}
void BE16(Bytes& b, uint32_t v) {
    U8(b, v >> 8);
    U8(b, v);
}
void BE32(Bytes& b, uint32_t v) {
    BE16(b, v >> 16);
    BE16(b, v);
}
// MIDI variable-length quantity.
void Vlq(Bytes& b, uint32_t v) {
    // Five groups of 7 bits are enough for 32 bits. They are gathered lowest first and written
    // backwards, with the top bit set on each byte but the last: 240 gathers 70, 81 (hex) and goes
    // out as 81 70.
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = uint8_t(v & 0x7F);
    while (v >>= 7) tmp[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n--) U8(b, tmp[n]);
}

// FNV-1a over the lower-cased name, so two spellings that differ in case alone hash alike.
uint32_t NameHash(const std::string& s) {
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ uint8_t(std::tolower((unsigned char)c))) * 16777619u;
    return h;
}

}  // namespace

Bytes MakeWavFromChunks(const Bytes& fmtBody, const Bytes& dataBody) {
    Bytes b;
    Tag(b, "RIFF");
    // The RIFF size counts what follows it: 4 for the WAVE tag, 8 for each chunk header, and the
    // bodies with their padding. A 16-byte fmt and 100 bytes of data give 136 in a file of 144
    // bytes.
    U32(b, uint32_t(4 + 8 + fmtBody.size() + (fmtBody.size() & 1) + 8 + dataBody.size() + (dataBody.size() & 1)));
    Tag(b, "WAVE");
    Tag(b, "fmt ");
    U32(b, uint32_t(fmtBody.size()));
    b.insert(b.end(), fmtBody.begin(), fmtBody.end());
    // Chunks start on even offsets. The pad byte counts in the RIFF size but not in the chunk's
    // own size.
    if (fmtBody.size() & 1) U8(b, 0);
    Tag(b, "data");
    U32(b, uint32_t(dataBody.size()));
    b.insert(b.end(), dataBody.begin(), dataBody.end());
    if (dataBody.size() & 1) U8(b, 0);
    return b;
}

Bytes MakeToneWav(double frequencyHz, int milliseconds, int sampleRate, double amplitude) {
    Bytes fmt;
    U16(fmt, 1);               // PCM
    U16(fmt, 1);               // mono
    U32(fmt, uint32_t(sampleRate));
    U32(fmt, uint32_t(sampleRate * 2));
    U16(fmt, 2);               // block align
    U16(fmt, 16);              // bits
    // The 64-bit product keeps long tones from overflowing, and even a length of 0 yields one
    // sample. 120 ms at 22050 Hz gives 2646.
    int samples = std::max(1, int(int64_t(sampleRate) * milliseconds / 1000));
    Bytes data;
    data.reserve(size_t(samples) * 2);
    const double kTwoPi = 6.283185307179586;
    for (int i = 0; i < samples; ++i) {
        // Falls in a straight line from 1 to 1/samples, so the tone ends close to silence instead
        // of being cut off.
        double fade = 1.0 - double(i) / samples;
        double v = std::sin(kTwoPi * frequencyHz * i / sampleRate) * amplitude * fade;
        // An amplitude up to 1 fits in 16 bits; above that the cast would wrap.
        U16(data, uint16_t(int16_t(std::lround(v * 32767.0))));
    }
    return MakeWavFromChunks(fmt, data);
}

const std::vector<std::string>& SoundEffectNames() {
    static const std::vector<std::string> names = {
        "1.wav", "18.wav", "33.wav", "bantan.wav", "bumpyatt.wav", "bumpydie.wav", "bumpyhit.wav",
        "burrow.wav", "click.wav", "close.wav", "deathmatch.wav", "die.wav", "doom.wav", "drinking.wav",
        "ebook-x2.wav", "edgar.wav", "efhit.wav", "ehit.wav", "eleceye1.wav", "elechand1.wav", "elechand2.wav",
        "esper-man.wav", "fail.wav", "fireball.wav", "ghost.wav", "gonasatt.wav", "gonasdie.wav", "gonashit.wav",
        "group.wav", "gum-gi.wav", "hagardatt.wav", "hagarddie.wav", "hagardhit.wav", "healing.wav",
        "healing2.wav", "hellion.wav", "hinotori.wav", "iceball.wav", "introclick.wav", "kihap.wav",
        "kihap_female.wav", "lighthand1.wav", "lighthand2.wav", "lucy.wav", "lvup.wav", "main-die.wav",
        "Main-open.wav", "maxforce.wav", "money.wav", "Open-window2.wav", "pfhit.wav", "phit.wav",
        "priest-female.wav", "priest.wav", "protatt.wav", "protdie.wav", "prothit.wav", "qe-gum.wav",
        "recover.wav", "scolinatt.wav", "scolindie.wav", "scolinhit.wav", "sipaatt.wav", "sipadie.wav",
        "sipahit.wav", "slugatt.wav", "slugdie.wav", "slughit.wav", "title.wav", "w_master.wav",
        "warrior-female.wav", "warrior.wav", "weaken.wav", "wfhit.wav", "whit.wav"};
    return names;
}

Bytes MakeSoundEffectWav(const std::string& name) {
    uint32_t h = NameHash(name);
    // 220 to 879 Hz, and below 120 to 399 ms taken from higher bits of the hash.
    double frequency = 220.0 + double(h % 660);
    int ms = 120 + int((h >> 12) % 280);
    // This comparison is case-sensitive, unlike the hash.
    if (name == "title.wav") ms = 1500;
    return MakeToneWav(frequency, ms);
}

const std::vector<std::string>& MusicNames() {
    static const std::vector<std::string> names = {"town.mid", "battlefield1.mid", "battlefield2.mid"};
    return names;
}

Bytes MakeMidiFile(const std::string& name) {
    // Semitone steps of a major scale, the last one the octave.
    static const int kScale[] = {0, 2, 4, 5, 7, 9, 11, 12};
    uint32_t h = NameHash(name);
    // 57 to 68, so the highest note is 80, well inside MIDI's 7-bit range.
    int root = 57 + int(h % 12);
    int program = int((h >> 8) % 8) * 8;
    Bytes track;
    // Tempo 500000 us per quarter note, then the instrument.
    Vlq(track, 0);
    U8(track, 0xFF);
    U8(track, 0x51);
    U8(track, 3);
    U8(track, 0x07);
    U8(track, 0xA1);
    U8(track, 0x20);
    Vlq(track, 0);
    U8(track, 0xC0);
    U8(track, uint8_t(program));
    uint32_t step = h;
    for (int i = 0; i < 16; ++i) {
        // A linear congruential step that wraps at 32 bits. The note comes from bits 16 to 18
        // because the low bits of such a generator repeat after a few steps.
        step = step * 1103515245u + 12345u;
        int note = root + kScale[(step >> 16) % 8];
        Vlq(track, 0);
        U8(track, 0x90);
        U8(track, uint8_t(note));
        U8(track, 96);
        // The next note starts with a delta of 0, so the 16 notes follow without gaps: 250 ms
        // each, 4 seconds in all.
        Vlq(track, 240);  // an eighth note at 480 ticks per quarter
        U8(track, 0x80);
        U8(track, uint8_t(note));
        U8(track, 0);
    }
    // The end-of-track event, which must close the MTrk chunk.
    Vlq(track, 0);
    U8(track, 0xFF);
    U8(track, 0x2F);
    U8(track, 0);

    Bytes b;
    Tag(b, "MThd");
    BE32(b, 6);
    BE16(b, 0);    // format 0
    BE16(b, 1);    // one track
    BE16(b, 480);  // ticks per quarter note
    Tag(b, "MTrk");
    // The chunk length comes before the events, which is why the track is built first.
    BE32(b, uint32_t(track.size()));
    b.insert(b.end(), track.begin(), track.end());
    return b;
}

namespace {

// The rows as stored (bottom row first, as a DIB has them).
Bytes Bmp(int width, int height, int bits, int colorsUsed, const Bytes& palette, const Bytes& pixels) {
    return writers::BmpFile(width, height, bits, colorsUsed, palette, pixels);
}

}  // namespace

Bytes MakeBmp8(int width, int height, int colorsUsed) {
    int colors = colorsUsed ? colorsUsed : 256;
    Bytes palette;
    for (int i = 0; i < colors; ++i) {
        // Blue falls while green rises over the palette. The max keeps a palette of one colour
        // from dividing by zero.
        U8(palette, uint32_t(255 - i * 255 / std::max(1, colors - 1)));  // blue
        U8(palette, uint32_t(i * 255 / std::max(1, colors - 1)));        // green
        U8(palette, uint32_t((i * 7) & 0xFF));                           // red
        U8(palette, 0);
    }
    int stride = (width + 3) / 4 * 4;
    Bytes pixels(size_t(stride) * height, 0);
    // Indices wrap at the number of colours, so none points past a short palette.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[size_t(y) * stride + x] = uint8_t((x + y * 3) % colors);
    return Bmp(width, height, 8, colorsUsed, palette, pixels);
}

Bytes MakeBmp24(int width, int height) {
    int stride = (width * 3 + 3) / 4 * 4;
    Bytes pixels(size_t(stride) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[size_t(y) * stride + size_t(x) * 3];
            // The casts wrap: blue starts again every 64 columns and green every 32 rows.
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 8);
            p[2] = uint8_t(128);
        }
    return Bmp(width, height, 24, 0, Bytes(), pixels);
}

Bytes MakeHskBmp() { return MakeBmp8(64, 32, 0); }

}  // namespace sounddata
