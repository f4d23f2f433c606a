// The resource files that make up the maps: tile sets, object files, map files and
// music, by table row. Names are bare archive names; the loaders read "data\" + name.
// Header-only, so the sample-data builder writes exactly the files the client reads.
#pragma once

#include <cctype>
#include <string>
#include <vector>

namespace worldfiles {

constexpr int kTileSetRows = 4;
constexpr int kObjectFileRows = 12;
constexpr int kMapFileRows = 1;
constexpr int kMusicRows = 3;
// The rows of the characters, monsters, items, skills and marks, and of their shadows.
constexpr int kCharacterRow = 4;
constexpr int kShadowRow = 8;
// The first names of the character row that have a shadow file.
constexpr int kShadowedCharacters = 25;

namespace detail {
// "stem1.ext" .. "stemN.ext", with the numbers written `digits` wide.
inline void AddRange(std::vector<std::string>& out, const char* stem, int first, int last, int digits,
                     const char* ext)
{
    for (int i = first; i <= last; ++i) {
        std::string n = std::to_string(i);
        while (static_cast<int>(n.size()) < digits)
            n = "0" + n;
        out.push_back(stem + n + ext);
    }
}
inline std::vector<std::string> Build(int kind, int row)
{
    std::vector<std::string> r;
    auto add = [&r](std::initializer_list<const char*> names) {
        for (const char* n : names)
            r.emplace_back(n);
    };
    if (kind == 0) {
        switch (row) {
        case 0: add({"sung1-1.tle", "sung1-2.tle", "sung2.tle"}); break;
        case 1:
            add({"jandi001.tle", "jandi001.tle"});
            AddRange(r, "jandi", 2, 4, 3, ".tle");
            AddRange(r, "newtile", 1, 4, 1, ".tle");
            AddRange(r, "undertile", 1, 4, 1, ".tle");
            AddRange(r, "groundline", 1, 8, 1, ".tle");
            AddRange(r, "grasss", 1, 8, 2, ".tle");
            add({"jandi00.tle"});
            AddRange(r, "parttile", 1, 8, 1, ".tle");
            AddRange(r, "jh", 1, 11, 2, ".tle");
            AddRange(r, "stoneline", 1, 5, 2, ".tle");
            add({"stoneline12.tle", "stoneline13.tle", "stoneline6-1.tle", "stoneline6-2.tle"});
            AddRange(r, "stoneline", 7, 11, 2, ".tle");
            AddRange(r, "jandiline", 1, 9, 3, ".tle");
            add({"groundam1.tle", "groundamro2.tle", "edit01.tle", "edit02.tle", "wildground1.tle"});
            break;
        case 2:
            add({"womanstatue.tle", "towerstone.tle", "towerstone2.tle", "towerstone3.tle", "towerstone4.tle",
                 "towerstone5.tle", "hfacestone1.tle", "lion1.tle"});
            break;
        case 3:
            add({"wildground2.tle", "wildground3.tle", "wildground4.tle", "wildground5.tle", "womanstatue.tle",
                 "towerstone.tle", "towerstone2.tle", "towerstone3.tle", "towerstone4.tle", "towerstone5.tle",
                 "hfacestone1.tle", "lion1.tle"});
            break;
        default: break;
        }
        return r;
    }
    switch (row) {
    case 0:
        add({"tap.obr", "new-h1.obr", "new-h2-1.obr", "new-h3.obr", "new-h7.obr", "new-h9.obr"});
        AddRange(r, "ggi", 1, 4, 1, ".obr");
        AddRange(r, "wall", 1, 8, 1, ".obr");
        add({"newsping1-1.obr", "newsping1-2.obr", "newsping2.obr", "wao2.obr", "ide.obr", "frederick.obr",
             "edgar.obr", "lucy.obr", "noel.obr", "peter.obr", "angela.obr"});
        break;
    case 1:
        add({"hide.obr"});
        AddRange(r, "gg", 1, 4, 1, ".obr");
        add({"rk2.obr"});
        AddRange(r, "grass", 1, 18, 1, ".obr");
        AddRange(r, "glass", 1, 10, 1, ".obr");
        add({"hgi1.obr", "hgi2.obr", "at2.obr", "ct1.obr", "ct2.obr", "ct3.obr", "dt2.obr", "dt4.obr", "et3.obr",
             "tobam2.obr", "tobam4.obr"});
        AddRange(r, "b", 1, 4, 1, ".obr");
        AddRange(r, "c", 1, 4, 1, ".obr");
        AddRange(r, "e", 1, 4, 1, ".obr");
        add({"stonedoors.obr", "sm1.obr"});
        AddRange(r, "sm", 3, 24, 1, ".obr");
        break;
    case 2:
        add({"sdo1.obr", "sdo2.obr", "sdo2-1.obr", "sdo3.obr", "sdo3-1.obr", "sdo3-2.obr", "sdo5.obr", "sdo6.obr",
             "sdo8.obr", "bic2.obr", "bic3.obr", "bic4.obr", "bic5.obr", "bicstone.obr", "bicmaya.obr",
             "newmarket6.obr", "am1.obr", "am2.obr"});
        AddRange(r, "ek", 1, 4, 1, ".obr");
        break;
    case 3:
        add({"bic2.obr", "bic3.obr", "bic4.obr", "bic5.obr", "bicstone.obr", "maya-c1.obr", "maya-c2.obr",
             "c-c.obr", "wao1.obr", "newmarket6.obr"});
        break;
    case kCharacterRow:
        add({"eric.obr", "Celinne.obr", "Andrew.obr", "Julia.obr", "Reinhardt.obr", "Ingeborg.obr", "scolin.obr",
             "poyscolin.obr", "bomberscolin.obr", "hagerd.obr", "bonehagerd.obr", "skullhagerd.obr", "bumpy.obr",
             "jumperbumpy.obr", "capabumpy.obr", "slug.obr", "nailslug.obr", "gslug.obr", "prote.obr", "gonas.obr",
             "regonas.obr", "biggonas.obr", "sipa.obr", "sipas.obr", "sipasworm.obr", "item.obr", "skill.obr",
             "battlemark.obr"});
        break;
    case kShadowRow: {
        std::vector<std::string> chars = Build(1, kCharacterRow);
        for (int i = 0; i < kShadowedCharacters; ++i) {
            std::string stem = chars[static_cast<size_t>(i)].substr(0, chars[static_cast<size_t>(i)].find('.'));
            for (char& c : stem)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            r.push_back(stem + "_black.obr");
        }
        break;
    }
    default: break;
    }
    return r;
}
}  // namespace detail

// Tile-set row 0-3 (0 map 0's own, 1 shared by every map, 2 and 3 the field zones).
inline const std::vector<std::string>& TileSetRow(int row)
{
    static const std::vector<std::string> rows[kTileSetRows] = {detail::Build(0, 0), detail::Build(0, 1),
                                                                detail::Build(0, 2), detail::Build(0, 3)};
    static const std::vector<std::string> none;
    return row >= 0 && row < kTileSetRows ? rows[row] : none;
}

// Object-file row 0-11 (rows 5-7 and 9-11 are empty).
inline const std::vector<std::string>& ObjectFileRow(int row)
{
    static const std::vector<std::string> rows[kObjectFileRows] = {
        detail::Build(1, 0), detail::Build(1, 1), detail::Build(1, 2), detail::Build(1, 3),
        detail::Build(1, 4), {},                  {},                  {},
        detail::Build(1, 8), {},                  {},                  {}};
    static const std::vector<std::string> none;
    return row >= 0 && row < kObjectFileRows ? rows[row] : none;
}

// The map file of map n; null for a map without one.
inline const char* MapFileName(int map)
{
    static const char* const kMaps[kMapFileRows] = {"1stage.map"};
    return map >= 0 && map < kMapFileRows ? kMaps[map] : nullptr;
}

// The music of map or zone n: entry n - 1, and 0 plays entry 0; null outside the table.
inline const char* MusicFileName(int n)
{
    static const char* const kMusic[kMusicRows] = {"town.mid", "battlefield1.mid", "battlefield2.mid"};
    int row = n == 0 ? 0 : n - 1;
    return row >= 0 && row < kMusicRows ? kMusic[row] : nullptr;
}

}  // namespace worldfiles
