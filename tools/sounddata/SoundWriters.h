// Sample data of the sound layer written from the file formats' byte layouts:
// mono 16-bit PCM WAV tones, small standard MIDI files and an 8-bit BMP.
// Everything returns bytes; nothing here touches the file system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sounddata {

using Bytes = std::vector<uint8_t>;

// A RIFF/WAVE file: PCM, one channel, 16 bits, a sine tone that fades out.
Bytes MakeToneWav(double frequencyHz, int milliseconds, int sampleRate = 22050, double amplitude = 0.3);
// A RIFF/WAVE file around the given raw fmt and data chunk bodies (for hostile fixtures).
Bytes MakeWavFromChunks(const Bytes& fmtBody, const Bytes& dataBody);

// Every sound effect member name the game plays ("title.wav", "click.wav", ...),
// no two equal ignoring case (archive names are looked up that way).
const std::vector<std::string>& SoundEffectNames();
// The sample tone of one of those names: pitch and length follow from the name.
Bytes MakeSoundEffectWav(const std::string& name);

// "town.mid", "battlefield1.mid", "battlefield2.mid".
const std::vector<std::string>& MusicNames();
// A format-0 standard MIDI file: a short melody of its own for each name.
Bytes MakeMidiFile(const std::string& name);

// "hsk.bmp": an 8-bit, 256-colour BMP (BITMAPINFOHEADER) of 64 x 32 pixels.
Bytes MakeHskBmp();
// An 8-bit BMP with the given number of palette colours used (0 = all 256).
Bytes MakeBmp8(int width, int height, int colorsUsed);
// A 24-bit BMP (no colour table).
Bytes MakeBmp24(int width, int height);

}  // namespace sounddata
