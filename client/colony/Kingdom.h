// The kingdom manager: the map of 128 x 128 cells in 8 x 8 regions, the table
// of map objects (geysers and buildings), the eight nature objects, the markers
// and the info panels. It generates a map, draws the world, picks and places
// buildings, runs the economy tick and sends the kingdom to the server.
#pragma once

#include "client/colony/Economy.h"
#include "client/colony/KingdomGrid.h"
#include "client/colony/Panel.h"
#include "platform/Windows.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CColonyObject;
class CNatureObject;
class CKingdomCamera;
class CPlacementCursor;
class CKingdomMarker;
class CBarrierLinkMarker;
class CKingdomOverlay;

// Handles of the object table: more than a map can hold, so never full in play.
constexpr int kObjectHandles = 2048;
// Handles 1-8 hold a generated map's geysers; buildings follow.
constexpr int kGeyserHandles = 8;
constexpr int kFirstBuildingHandle = 9;
constexpr int kNatureSlots = 8;
// Building type numbers 1-51 and the geyser's 52.
constexpr int kTypeCount = 52;
constexpr int kGeyserType = 52;
constexpr int kBarricadeType = 40;

// Objects by handle, index 0 never used. Owns what it holds; it does not grow.
class CColonyObjectTable {
public:
    explicit CColonyObjectTable(int capacity);
    ~CColonyObjectTable();
    CColonyObjectTable(const CColonyObjectTable&) = delete;
    CColonyObjectTable& operator=(const CColonyObjectTable&) = delete;

    // Null for 0, an empty handle or one out of range.
    CColonyObject* Get(int handle) const;
    // The first empty handle from 1 takes the object; 0 when the table is full
    // (the object is then deleted with the unique_ptr).
    int InsertFirstFree(std::unique_ptr<CColonyObject> object, DWORD tag);
    // False (the object deleted) when the handle is outside 1..capacity-1 or taken.
    bool InsertAt(int handle, std::unique_ptr<CColonyObject> object, DWORD tag);
    bool IsFull() const { return m_nUsed >= GetCapacity() - 1; }
    void Remove(int handle);
    void Clear();
    int GetCapacity() const { return static_cast<int>(m_entries.size()); }
    // Objects held.
    int GetUsed() const { return m_nUsed; }

private:
    struct Entry {
        std::unique_ptr<CColonyObject> object;
        DWORD tag = 0;
    };
    std::vector<Entry> m_entries;
    int m_nUsed = 0;
};

class CKingdom : public CKingdomPanel {
public:
    CKingdom();
    ~CKingdom() override;

    // The kingdom's own frame step: its input runs through the interface.
    int Process() override;
    // The world pass, once per rendered frame.
    void Draw() override;

    // A new random map from the four amounts (each 0-3, summing to 8).
    void GenerateMap(int lakes, int stones, int mountains, int forests);
    bool PlaceGeyser(int x, int y);
    bool PlaceNature(int slot, int x, int y, int kind);

    // Selects the nearest building under the mouse.
    void PickObject();
    // Builds buildType at the placement cursor: 1 placed, 0 refused.
    int PlaceBuilding();
    bool CanBuildType(int type) const;
    void DrawSelectedInfo();
    void DrawBuildInfo();
    void CreateInfoLabels();

    // Economy (the tick takes elapsed milliseconds x 600).
    void EconomyTick(int elapsed);
    void ScanNeighbourhood(const CColonyObject& object, BYTE flags[8]);

    // Messages to the server, and a received kingdom.
    void SendKingdomState();
    void SendBuildingRecord(const CColonyObject& object);
    void SendBuildingRemoval(const CColonyObject& object);
    void ApplyKingdomState(const BYTE* body, size_t size);
    bool CreateReceivedBuilding(const BYTE* entry, size_t size);
    // Empties the kingdom, then loads the state and its building entries. False
    // (the kingdom left as it was) when the buffer is shorter than the state.
    bool LoadKingdomState(const BYTE* buffer, size_t size);

    // Modes: at most one of placing, previewing and selected.
    void StartPlacement(int type);
    void PreviewBuildType(int type);
    void SetSelectionMode();
    void EndPlacement();
    int GetSelectedHandle() const { return m_nSelectedHandle; }
    bool IsPlacing() const { return m_bPlacing != 0; }
    bool IsPreviewing() const { return m_bPreviewing != 0; }
    bool IsSelected() const { return m_bSelected != 0; }
    int GetBuildType() const { return m_nBuildType; }

    void ToggleSelectedRunning();
    void ToggleSelectedRepair();
    void DemolishSelected();

    // Regions: index rx x 8 + ry.
    bool IsRegionOwned(int rx, int ry) const;
    void SetRegionOwned(int rx, int ry, bool owned);
    bool IsCellRegionOwned(int x, int y) const;

    const char* GetName() const { return m_szName; }
    void SetName(const char* name);
    int GetProjectCost(int number) const;

    CColonyObjectTable& GetObjectTable() { return m_ObjectTable; }
    const CColonyObjectTable& GetObjectTable() const { return m_ObjectTable; }
    // The prototype of a type 1-52, or null.
    CColonyObject* GetPrototype(int type) const;
    CNatureObject* GetNatureObject(int slot) const;
    CKingdomGrid& GetGrid() { return *m_pGrid; }
    const CKingdomGrid& GetGrid() const { return *m_pGrid; }
    CPlacementCursor& GetGridView() { return *m_pGridView; }
    CKingdomCamera& GetCamera() { return *m_pCamera; }

private:
    // What the neighbourhood scan looks for: the centre cell and groups of every
    // object from handle 8 that belongs to a group.
    struct Neighbour {
        int cx, cy, handle;
        BYTE groups;
    };
    void BuildNeighbourList();
    void ScanWithList(const CColonyObject& object, int handle, BYTE flags[8]) const;

    // The footprint and one-cell margin of a building: the footprint takes the
    // type, the margin only cells that are free.
    void MarkBuildingCells(const CColonyObject& object, int type);
    void SetMode(bool placing, bool previewing, bool selected);
    CColonyObject* GetSelectedObject() const;
    // Empties the object table, the nature slots, the grid and the selection.
    void Empty();
    // Draws an object's class mesh in the info panel's viewport, turned by angle.
    void DrawPreview(CColonyObject& object, float angle);

    CColonyObjectTable m_ObjectTable;
    CColonyObjectTable m_PrototypeTable;
    std::unique_ptr<CKingdomGrid> m_pGrid;
    std::unique_ptr<CPlacementCursor> m_pGridView;
    std::unique_ptr<CKingdomCamera> m_pCamera;
    std::unique_ptr<CNatureObject> m_apNature[kNatureSlots];
    std::unique_ptr<CKingdomMarker> m_pRegionCover;
    std::unique_ptr<CBarrierLinkMarker> m_pBarrierMarker;
    std::unique_ptr<CKingdomMarker> m_pSelectionMarker;
    // The bars are drawn blended at full alpha: the alpha test lets every texel through.
    DWORD m_dwBarAlphaRef = 0;
    std::unique_ptr<CKingdomOverlay> m_pBar;
    std::unique_ptr<CTextButton> m_apBuildLabels[6];
    std::unique_ptr<CTextButton> m_apObjectLabels[6];
    char m_szName[12] = {};
    BYTE m_bPlacing = 0, m_bPreviewing = 0, m_bSelected = 0;
    int m_nBuildType = 0;
    int m_nSelectedHandle = 0;
    BYTE m_abRegionOwned[kRegions][kRegions] = {};
    int32_t m_anProjectCost[kProjectCount];
    std::vector<Neighbour> m_Neighbours;
};
