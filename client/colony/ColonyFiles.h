// Names of the colony files that the kingdom's markers, cursor, barrier link and
// ground read, kept in one place for the code that loads them and the sample
// data that writes them. Names are read through the kingdom file source.
#pragma once

namespace colony_files {

// Placement cursor: a cell that suits the building, and one that does not.
inline constexpr const char* kCursorSuits = "\\special\\cursor_ok.val";
inline constexpr const char* kCursorRefuses = "\\special\\cursor_no.val";

// Barrier link: eight animation frames and the link along x and along y.
inline constexpr const char* kLinkTextures[8] = {
    "\\special\\link01.bmp", "\\special\\link02.bmp", "\\special\\link03.bmp", "\\special\\link04.bmp",
    "\\special\\link05.bmp", "\\special\\link06.bmp", "\\special\\link07.bmp", "\\special\\link08.bmp"};
inline constexpr const char* kLinkAlongX = "\\special\\link_x.val";
inline constexpr const char* kLinkAlongY = "\\special\\link_y.val";

// Markers: the selection marker over the chosen building, the cover over a
// region that is not owned (16 x 16 cells from the region's corner).
inline constexpr const char* kMarkerMesh = "\\special\\marker.val";
inline constexpr const char* kMarkerTexture = "\\special\\marker.bmp";
inline constexpr const char* kCoverMesh = "\\special\\cover.val";
inline constexpr const char* kCoverTexture = "\\special\\cover.bmp";

// Ground: the map's base and one surface per season (spring, summer, autumn, winter).
inline constexpr const char* kGroundMesh = "\\nature\\ground.val";
inline constexpr const char* kGroundTexture = "\\nature\\ground.bmp";
inline constexpr const char* kSeasonGroundMeshes[4] = {"\\nature\\sp_ground.val", "\\nature\\su_ground.val",
                                                       "\\nature\\fa_ground.val", "\\nature\\wi_ground.val"};
inline constexpr const char* kSeasonGroundTextures[4] = {"\\nature\\sp_ground.bmp", "\\nature\\su_ground.bmp",
                                                         "\\nature\\fa_ground.bmp", "\\nature\\wi_ground.bmp"};

}  // namespace colony_files
