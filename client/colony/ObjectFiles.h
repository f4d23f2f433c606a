// Every texture and mesh file the colony objects and the building classes
// load, in one place, so the classes and the sample-data writer read the same
// names (the markers', cursor's, barrier link's and ground's are in
// ColonyFiles.h). Names keep the backslashes of the kingdom file source.
#pragma once

// Texture flag 8: black texels are keyed out (smoke, clouds, fire, forests, glass).
inline constexpr unsigned kColonyKeyedTexture = 8;

// One building class: its footprint (cells, levels) and the files its first
// object loads. Every mesh of a class is made with all of its textures.
struct SBuildingFiles {
    int type;
    int w, h, levels;
    const char* textures[3];
    const char* meshes[3];
};

// Indexed by factory type number 1-51 (entry 0 is empty; the geyser, 52, is below).
inline constexpr SBuildingFiles kBuildingFiles[52] = {
    {0, 0, 0, 0, {}, {}},
    {1, 4, 4, 2, {"\\building\\home1-1.bmp", "\\building\\home1-2.bmp"},
     {"\\building\\home1_1.val", "\\building\\home1_2.val", "\\building\\home1_3.val"}},
    {2, 6, 4, 4, {"\\building\\home2.bmp"},
     {"\\building\\home2_1.val", "\\building\\home2_2.val", "\\building\\home2_3.val"}},
    {3, 6, 6, 5, {"\\building\\home2.bmp"},
     {"\\building\\home2_1.val", "\\building\\home2_2.val", "\\building\\home2_3.val"}},
    // Food 1: the normal mesh, then the winter one.
    {4, 8, 4, 2, {"\\building\\food1-1.bmp", "\\building\\food1-2.bmp"},
     {"\\building\\food1.val", "\\building\\food1-winter.val"}},
    {5, 6, 6, 5, {"\\building\\food2.bmp"}, {"\\building\\food2.val"}},
    {6, 2, 2, 4, {"\\building\\water1.bmp"}, {"\\building\\water1.val"}},
    {7, 4, 4, 4, {"\\building\\water2.bmp"}, {"\\building\\water2.val"}},
    {8, 6, 6, 4, {"\\building\\school.bmp"}, {"\\building\\school.val"}},
    {9, 6, 4, 2, {"\\building\\library-1.bmp", "\\building\\library-2.bmp"}, {"\\building\\library.val"}},
    {10, 8, 8, 6, {"\\building\\bunker.bmp"}, {"\\building\\bunker.val"}},
    {11, 6, 6, 4, {"\\building\\bunker.bmp"}, {"\\building\\bunker.val"}},
    {12, 4, 4, 2, {"\\building\\shop1.bmp"},
     {"\\building\\shop1_1.val", "\\building\\shop1_2.val", "\\building\\shop1_3.val"}},
    {13, 6, 6, 4, {"\\building\\shop2.bmp"},
     {"\\building\\shop2_1.val", "\\building\\shop2_2.val", "\\building\\shop2_3.val"}},
    {14, 8, 8, 8, {"\\building\\shop3.bmp"},
     {"\\building\\shop3_1.val", "\\building\\shop3_2.val", "\\building\\shop3_3.val"}},
    {15, 6, 4, 3, {"\\building\\factory1-1.bmp", "\\building\\factory1-2.bmp"},
     {"\\building\\factory1_1.val", "\\building\\factory1_2.val", "\\building\\factory1_3.val"}},
    {16, 8, 4, 4, {"\\building\\factory2-1.bmp", "\\building\\factory2-2.bmp"},
     {"\\building\\factory2_1.val", "\\building\\factory2_2.val", "\\building\\factory2_3.val"}},
    {17, 8, 8, 5, {"\\building\\factory3-1.bmp", "\\building\\factory3-2.bmp"},
     {"\\building\\factory3_1.val", "\\building\\factory3_2.val", "\\building\\factory3_3.val"}},
    {18, 6, 4, 4, {"\\building\\union1-1.bmp", "\\building\\union1-2.bmp"}, {"\\building\\union.val"}},
    {19, 6, 4, 4, {"\\building\\storage1.bmp"}, {"\\building\\storage1.val"}},
    {20, 6, 6, 2, {"\\building\\storage2.bmp"}, {"\\building\\storage2.val"}},
    {21, 6, 4, 2, {"\\building\\item_storage.bmp"}, {"\\building\\item_storage.val"}},
    {22, 6, 4, 4, {"\\building\\bank1-1.bmp", "\\building\\bank1-2.bmp"}, {"\\building\\bank.val"}},
    {23, 4, 4, 3, {"\\building\\bunker.bmp"}, {"\\building\\bunker.val"}},
    {24, 6, 6, 4, {"\\building\\bunker.bmp"}, {"\\building\\bunker.val"}},
    {25, 6, 6, 4, {"\\building\\bunker.bmp"}, {"\\building\\bunker.val"}},
    {26, 6, 6, 4, {"\\building\\bunker.bmp"}, {"\\building\\bunker.val"}},
    {27, 6, 4, 4, {"\\building\\letom1.bmp"}, {"\\building\\letom1.val"}},
    {28, 6, 4, 6, {"\\building\\letom3-1.bmp", "\\building\\letom3-2.bmp"}, {"\\building\\letom3.val"}},
    {29, 6, 4, 8, {"\\building\\letom2.bmp"}, {"\\building\\letom2.val"}},
    {30, 6, 4, 4, {"\\building\\gas1-1.bmp", "\\building\\gas1-2.bmp", "\\building\\gas1-3.bmp"},
     {"\\building\\gas1.val"}},
    {31, 6, 4, 6, {"\\building\\gas2.bmp"}, {"\\building\\gas2.val"}},
    {32, 6, 4, 8, {"\\building\\gas3.bmp"}, {"\\building\\gas3.val"}},
    {33, 6, 4, 4, {"\\building\\lidium3-1.bmp", "\\building\\lidium3-2.bmp"}, {"\\building\\lidium3.val"}},
    {34, 6, 4, 6, {"\\building\\lidium1.bmp"}, {"\\building\\lidium1.val"}},
    {35, 6, 4, 8, {"\\building\\lidium2.bmp"}, {"\\building\\lidium2.val"}},
    {36, 8, 4, 4, {"\\building\\plant2.bmp"}, {"\\building\\plant2.val"}},
    {37, 8, 4, 6, {"\\building\\plant1-1.bmp", "\\building\\plant1-2.bmp"}, {"\\building\\plant1.val"}},
    {38, 6, 6, 4, {"\\building\\police.bmp"}, {"\\building\\police.val"}},
    {39, 4, 4, 8, {"\\building\\watch_tower.bmp"}, {"\\building\\watch_tower.val"}},
    {40, 2, 2, 2, {"\\building\\wall.bmp"}, {"\\building\\wall.val"}},
    {41, 4, 4, 2, {"\\building\\bunker.bmp"}, {"\\building\\bunker.val"}},
    {42, 4, 4, 6, {"\\building\\bunker.bmp"}, {"\\building\\bunker.val"}},
    {43, 6, 4, 4, {"\\building\\bunker.bmp"}, {"\\building\\bunker.val"}},
    {44, 6, 6, 8, {"\\building\\bunker.bmp"}, {"\\building\\bunker.val"}},
    {45, 8, 8, 4, {"\\building\\bunker.bmp"}, {"\\building\\bunker.val"}},
    {46, 6, 6, 4, {"\\building\\bunker.bmp"}, {"\\building\\bunker.val"}},
    {47, 6, 6, 4, {"\\building\\bunker.bmp"}, {"\\building\\bunker.val"}},
    {48, 8, 8, 2, {"\\building\\police.bmp"}, {"\\building\\police.val"}},
    {49, 8, 8, 2, {"\\building\\police.bmp"}, {"\\building\\police.val"}},
    {50, 4, 4, 6, {"\\building\\police.bmp"}, {"\\building\\police.val"}},
    {51, 6, 6, 4, {"\\building\\police.bmp"}, {"\\building\\police.val"}},
};

// A group of files that is not a building class: its textures (loaded with
// textureFlags) and meshes.
struct SColonyFileGroup {
    const char* what;
    unsigned textureFlags;
    const char* textures[8];
    const char* meshes[6];
};

// Shared by all colony objects: the road pads by footprint index
// (2x2, 4x4, 6x6, 6x4, 8x4, 8x8) and the scaffolding block.
inline constexpr SColonyFileGroup kRoadFiles = {
    "road", 0, {"\\building\\road\\road.bmp"},
    {"\\building\\road\\road-2_2.val", "\\building\\road\\road-4_4.val", "\\building\\road\\road-6_6.val",
     "\\building\\road\\road-6_4.val", "\\building\\road\\road-8_4.val", "\\building\\road\\road-8_8.val"}};
inline constexpr SColonyFileGroup kScaffoldFiles = {"scaffold", 0, {"\\nature\\build.bmp"}, {"\\nature\\build.val"}};
inline constexpr SColonyFileGroup kSmokeFiles = {
    "smoke", kColonyKeyedTexture,
    {"\\special\\smoke01.bmp", "\\special\\smoke02.bmp", "\\special\\smoke03.bmp", "\\special\\smoke04.bmp",
     "\\special\\smoke05.bmp", "\\special\\smoke06.bmp"},
    {"\\special\\smoke2.val"}};
inline constexpr SColonyFileGroup kCloudFiles = {
    "cloud", kColonyKeyedTexture,
    {"\\special\\cloudy001.bmp", "\\special\\cloudy002.bmp", "\\special\\cloudy003.bmp", "\\special\\cloudy004.bmp",
     "\\special\\cloudy005.bmp"},
    {"\\special\\plant1_smoke.val"}};
inline constexpr SColonyFileGroup kFireFiles = {
    "fire", kColonyKeyedTexture,
    {"\\special\\fire0000.bmp", "\\special\\fire0001.bmp", "\\special\\fire0002.bmp", "\\special\\fire0003.bmp",
     "\\special\\fire0004.bmp", "\\special\\fire0005.bmp", "\\special\\fire0006.bmp", "\\special\\fire0007.bmp"},
    {"\\special\\fire.val"}};
// Textures by season; the mesh is made with the first two.
inline constexpr SColonyFileGroup kGeyserFiles = {
    "geyser", 0,
    {"\\building\\spa-1.bmp", "\\building\\spa-2.bmp", "\\building\\spa-3.bmp", "\\building\\spa-4.bmp"},
    {"\\building\\spa.val"}};
inline constexpr SColonyFileGroup kGlassFiles = {
    "greenhouse glass", kColonyKeyedTexture, {"\\building\\food2_glass.bmp"}, {"\\building\\food2_glass.val"}};

// Nature: meshes by season (spring, summer, autumn, winter). Season s's mesh
// is made with textureCount[s] textures from textureFirst[s], loaded for it
// (a texture two seasons share is loaded twice).
struct SNatureFiles {
    const char* what;
    unsigned textureFlags;
    const char* textures[8];
    int textureFirst[4];
    int textureCount[4];
    const char* meshes[4];
};

inline constexpr SNatureFiles kMountainFiles = {
    "mountain", 0,
    {"\\nature\\sp_mount.bmp", "\\nature\\su_mount.bmp", "\\nature\\fa_mount.bmp", "\\nature\\wi_mount.bmp"},
    {0, 1, 2, 3}, {1, 1, 1, 1},
    {"\\nature\\sp_mount.val", "\\nature\\su_mount.val", "\\nature\\fa_mount.val", "\\nature\\wi_mount.val"}};
inline constexpr SNatureFiles kForestFiles = {
    "forest", kColonyKeyedTexture,
    {"\\nature\\sp_forest1.bmp", "\\nature\\sp_forest2.bmp", "\\nature\\su_forest1.bmp", "\\nature\\su_forest2.bmp",
     "\\nature\\fa_forest1.bmp", "\\nature\\fa_forest2.bmp", "\\nature\\wi_forest1.bmp", "\\nature\\wi_forest2.bmp"},
    {0, 2, 4, 6}, {2, 2, 2, 2},
    {"\\nature\\sp_forest.val", "\\nature\\su_forest.val", "\\nature\\fa_forest.val", "\\nature\\wi_forest.val"}};
// Autumn draws the spring stone.
inline constexpr SNatureFiles kStoneFiles = {
    "stone", 0,
    {"\\nature\\sp_stone1.bmp", "\\nature\\sp_stone2.bmp", "\\nature\\sp_stone3.bmp", "\\nature\\su_stone1.bmp",
     "\\nature\\su_stone2.bmp", "\\nature\\su_stone3.bmp", "\\nature\\wi_stone.bmp"},
    {0, 3, 0, 6}, {3, 3, 3, 1},
    {"\\nature\\sp_stone.val", "\\nature\\su_stone.val", "\\nature\\sp_stone.val", "\\nature\\wi_stone.val"}};
// The lake: a bed, then a water mesh drawn additively over it; autumn draws the spring pair.
inline constexpr SNatureFiles kLakeBedFiles = {
    "lake bed", 0, {"\\nature\\sp_lake1.bmp", "\\nature\\su_lake1.bmp", "\\nature\\wi_lake1.bmp"},
    {0, 1, 0, 2}, {1, 1, 1, 1},
    {"\\nature\\sp_lake1.val", "\\nature\\su_lake1.val", "\\nature\\sp_lake1.val", "\\nature\\wi_lake1.val"}};
inline constexpr SNatureFiles kLakeWaterFiles = {
    "lake water", 0, {"\\nature\\sp_lake2.bmp", "\\nature\\su_lake2.bmp", "\\nature\\wi_lake2.bmp"},
    {0, 1, 0, 2}, {1, 1, 1, 1},
    {"\\nature\\sp_lake2.val", "\\nature\\su_lake2.val", "\\nature\\sp_lake2.val", "\\nature\\wi_lake2.val"}};
