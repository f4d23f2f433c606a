#include "tools/mksample/SampleMembers.h"

#include "tools/mksample/AccountSample.h"
#include "tools/mksample/BookSample.h"
#include "tools/mksample/GameUiSample.h"
#include "tools/mksample/InventorySample.h"
#include "tools/mksample/NpcWindowSample.h"
#include "tools/mksample/SocialSample.h"
#include "tools/mksample/EffectSample.h"
#include "tools/mksample/WorldSample.h"

#include "tools/sounddata/SoundWriters.h"
#include "tools/writers/SampleWriters.h"
#include "platform/Text.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

namespace sample {

namespace {

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A row of up to four numbers with one separator between them and CR LF after them.
std::string Row(const int (&v)[4], char separator)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        if (i) s += separator;
        s += std::to_string(v[i]);
    }
    return s + "\r\n";
}

}  // namespace

// The chat filter's 82 words (CP949, at most 11 bytes each): a few two-syllable
// Korean words, a three-letter and a two-letter ASCII word, then placeholders.
Bytes InsultWords()
{
    static const char* const kWords[] = {"바보", "멍청", "병신", "미친", "똘추", "ass", "bj"};
    std::string s;
    for (const char* w : kWords)
        s += Utf8ToCp949(w) + "\r\n";
    for (int i = int(std::size(kWords)) + 1; i <= 82; ++i) {
        char word[16];
        std::snprintf(word, sizeof word, "filterw%02d", i);
        s += word;
        s += "\r\n";
    }
    return FromText(s);
}

// Level r, then the experience that raising a quality to r + 1 costs in each of
// the three price columns.
Bytes ExpUpTable()
{
    std::string s = "# level cost1 cost2 cost3\r\n";
    for (int r = 0; r <= 100; ++r) {
        const int row[4] = {r, 100 + 20 * r * r, 120 + 25 * r * r, 150 + 30 * r * r};
        s += Row(row, ' ');
    }
    return FromText(s);
}

// Grade, row number, the skill value from which the grade holds, and a spare 0;
// the last row reaches the table's cap.
Bytes GradeTable(int kind)
{
    static const int kCaps[3] = {5852, 3852, 2890};
    const int cap = kCaps[kind - 1];
    std::string s = "# grade table " + std::to_string(kind) + "\r\n# grade\trow\tvalue\tspare\r\n";
    for (int i = 0; i < 79; ++i) {
        const int threshold = int(std::lround(cap * std::pow(i / 78.0, 1.5)));
        const int row[4] = {i * 12 / 79, i + 1, threshold, 0};
        // The first table uses tabs, the second blanks, the third both.
        const char sep = kind == 1 ? '\t' : kind == 2 ? ' ' : (i % 2 ? '\t' : ' ');
        s += Row(row, sep);
    }
    return FromText(s);
}

std::vector<SampleMember> SampleMembers()
{
    std::vector<SampleMember> members = {
        {"insult.txt", InsultWords},
        {"EXP_UP.txt", ExpUpTable},
        {"case1.txt", [] { return GradeTable(1); }},
        {"case2.txt", [] { return GradeTable(2); }},
        {"case3.txt", [] { return GradeTable(3); }},
        {"hsk.bmp", sounddata::MakeHskBmp},
        {"login.slr", writers::MakeLoginSlr},
        {"mouseimage.eff", writers::MakeMouseImageEff},
        {"mouseimage2.eff", writers::MakeMouseImage2Eff},
    };
    for (const std::string& name : sounddata::SoundEffectNames())
        members.push_back({name, [name] { return sounddata::MakeSoundEffectWav(name); }});
    for (const std::string& name : sounddata::MusicNames())
        members.push_back({name, [name] { return sounddata::MakeMidiFile(name); }});
    AddEffectMembers(members);
    AddWorldMembers(members);
    AddAccountMembers(members);
    AddGameUiMembers(members);
    AddNpcWindowMembers(members);
    AddBookMembers(members);
    AddSocialMembers(members);
    AddInventoryMembers(members);
    return members;
}

}  // namespace sample
