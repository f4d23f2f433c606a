/*
 * Holds the state of the kingdom's map and drives it: objects in a handle table, natural features
 * in fixed slots, a cell grid recording what occupies the ground, and the regions owned.
 * GenerateMap empties everything and places geysers first, so they take the lowest handles, on
 * which drawing and picking rely. Building starts with StartPlacement, which gives the cursor its
 * footprint; PlaceBuilding then checks, charges, inserts and selects. The mode flags decide
 * whether the cursor or the selection marker is drawn, and the info panels read the selected
 * object or a type's prototype.
 */
#include "client/colony/Kingdom.h"

#include "client/colony/Building.h"
#include "client/colony/Camera.h"
#include "client/colony/ColonyFiles.h"
#include "client/colony/ColonyTextures.h"
#include "client/colony/Economy.h"
#include "client/colony/Marker.h"
#include "client/colony/Mesh.h"
#include "client/colony/Objects.h"
#include "client/colony/Picking.h"
#include "client/gfx/Display.h"
#include "client/gfx/Math3D.h"
#include "platform/Seed.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The upkeep of each project number, paid every tick while it is chosen.
constexpr int32_t kProjectCosts[kProjectCount] = {
    50, 80, 120,           // development
    40, 60, 80, 100, 150,  // military
    60, 90, 120, 200,      // technology
    30, 50, 80, 120,       // culture
};

// The info panels' preview viewport and the screen's.
constexpr int kPreviewX = 33, kPreviewY = 78, kPreviewW = 155, kPreviewH = 99;
// A full bar of the build panel stands for this build time.
constexpr float kLongestBuildTime = 43200000.0f;

// One place shared by two panels: the same rectangle and offsets are used for the build panel's
// text and the selected object's text.
struct LabelRow {
    int x, y, w, h, dx, dy;
    const char* buildText;
    const char* objectText;
};
const LabelRow kLabelRows[6] = {
    {194, 78, 64, 20, 78, 0, "필요 돈", "유지비용"},
    {194, 110, 64, 20, 78, 0, "유지 전력", "유지 전력"},
    {194, 143, 64, 20, 78, 0, "유지 인원", "현재 인원"},
    {34, 185, 152, 5, 43, -30, "건물 제작 시간", "내구성"},
    {196, 191, 40, 37, 63, 0, "필요 포스", "발전도"},
    {35, 80, 70, 70, 63, 0, "필요 자원", "유지 자원"},
};

// Separates the types whose panel shows residents from those that show staff.
bool IsHomeType(int type) { return type >= 1 && type <= 3; }

// A bar's width in whole pixels, at most its full 150: a state beyond the full
// bar (durability above its maximum, a build time past the longest) fills it.
int BarWidth(double width) { return std::clamp(TruncToInt(width), 0, 150); }

// Takes a double so that money, upkeep and percentages can be passed directly; the value is cut to
// an int, so the format must take exactly one int.
void PrintNumber(CDisplay* display, int x, int y, const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, TruncToInt(value));
    display->PrintText(x, y, text, 255, 255, 255);
}

}  // namespace

// Handle 0 means no object, so its entry is never filled. The minimum of two entries leaves at
// least handle 1 usable, even for a zero or negative capacity.
CColonyObjectTable::CColonyObjectTable(int capacity) : m_entries(static_cast<size_t>(capacity > 1 ? capacity : 2)) {}

CColonyObjectTable::~CColonyObjectTable() = default;

// The table keeps ownership and the pointer is good until the entry is removed or cleared. Zero,
// negative and too large handles give null, as does an empty entry, so callers can pass a stale
// handle and test the result.
CColonyObject* CColonyObjectTable::Get(int handle) const
{
    if (handle <= 0 || handle >= GetCapacity())
        return nullptr;
    return m_entries[static_cast<size_t>(handle)].object.get();
}

// Takes the lowest free handle, so removed handles are used again. When the table is full it
// returns 0 and the object, passed by value, is destroyed; callers that must not lose it check
// IsFull beforehand.
int CColonyObjectTable::InsertFirstFree(std::unique_ptr<CColonyObject> object, DWORD tag)
{
    if (!object)
        return 0;
    for (int h = 1; h < GetCapacity(); ++h) {
        Entry& e = m_entries[static_cast<size_t>(h)];
        if (!e.object) {
            e.object = std::move(object);
            e.tag = tag;
            ++m_nUsed;
            return h;
        }
    }
    return 0;
}

// For callers that need a particular handle, such as the prototypes, whose handle is their type
// number. An occupied entry is never overwritten; on failure the passed object is destroyed.
bool CColonyObjectTable::InsertAt(int handle, std::unique_ptr<CColonyObject> object, DWORD tag)
{
    if (!object || handle <= 0 || handle >= GetCapacity())
        return false;
    Entry& e = m_entries[static_cast<size_t>(handle)];
    if (e.object)
        return false;
    e.object = std::move(object);
    e.tag = tag;
    ++m_nUsed;
    return true;
}

// Assigning a fresh Entry destroys the object and resets its tag. An empty entry returns early, so
// removing twice does not lower the used count twice.
void CColonyObjectTable::Remove(int handle)
{
    if (handle <= 0 || handle >= GetCapacity() || !m_entries[static_cast<size_t>(handle)].object)
        return;
    m_entries[static_cast<size_t>(handle)] = Entry{};
    --m_nUsed;
}

// Destroys the objects without calling RemoveStanding, which is why CKingdom::Empty does that
// first.
void CColonyObjectTable::Clear()
{
    for (Entry& e : m_entries)
        e = Entry{};
    m_nUsed = 0;
}

// The object table starts empty, while the prototype table has one entry more than there are types
// because handle 0 is unused. The status bar overlay receives the address of m_dwBarAlphaRef, so
// it is tied to this object's lifetime.
CKingdom::CKingdom()
    : m_ObjectTable(kObjectHandles),
      m_PrototypeTable(kTypeCount + 1),
      m_pGrid(std::make_unique<CKingdomGrid>()),
      m_pGridView(std::make_unique<CPlacementCursor>()),
      m_pCamera(std::make_unique<CKingdomCamera>()),
      m_pRegionCover(std::make_unique<CKingdomMarker>(colony_files::kCoverMesh, colony_files::kCoverTexture)),
      m_pBarrierMarker(std::make_unique<CBarrierLinkMarker>()),
      m_pSelectionMarker(std::make_unique<CKingdomMarker>(colony_files::kMarkerMesh, colony_files::kMarkerTexture)),
      m_pBar(std::make_unique<CKingdomOverlay>(GetKingdomDisplay(), &m_dwBarAlphaRef, true, 255))
{
    m_pGridView->SetGrid(m_pGrid.get());
    // The upkeep table is copied into the kingdom, and GetProjectCost reads the copy.
    std::memcpy(m_anProjectCost, kProjectCosts, sizeof(m_anProjectCost));
    SetName("Bramwold");
    CreateInfoLabels();
    // One prototype of every type: it numbers every class before a map is made
    // and gives the build panel its preview and the cursor its footprint.
    for (int type = 1; type <= kTypeCount; ++type)
        m_PrototypeTable.InsertAt(type, CreateBuilding(type, 0, 0), 0);
}

CKingdom::~CKingdom()
{
    Empty();
    m_PrototypeTable.Clear();
    m_pBarrierMarker.reset();
    // The nature classes and the barrier link keep their meshes and textures
    // past their objects: they go with the kingdom, while the display still stands.
    FreeNatureResources();
}

int CKingdom::Process() { return 0; }

// The buffer is zeroed first and at most its size less one byte is copied, so the name is
// terminated even when cut. A null pointer gives an empty name.
void CKingdom::SetName(const char* name)
{
    std::memset(m_szName, 0, sizeof(m_szName));
    if (name)
        std::memcpy(m_szName, name, strnlen(name, sizeof(m_szName) - 1));
}

// Numbers outside the table cost nothing, which lets an empty slot, number 127, be passed without
// a check.
int CKingdom::GetProjectCost(int number) const
{
    return number >= 0 && number < kProjectCount ? m_anProjectCost[number] : 0;
}

// Regions outside the map count as not owned, so callers may ask about neighbours over the edge.
bool CKingdom::IsRegionOwned(int rx, int ry) const
{
    return rx >= 0 && rx < kRegions && ry >= 0 && ry < kRegions && m_abRegionOwned[rx][ry] != 0;
}

void CKingdom::SetRegionOwned(int rx, int ry, bool owned)
{
    if (rx >= 0 && rx < kRegions && ry >= 0 && ry < kRegions)
        m_abRegionOwned[rx][ry] = owned ? 1 : 0;
}

// Negative cells are turned away before the division because integer division rounds towards zero:
// cell -1 would become region 0 and pass as part of the map.
bool CKingdom::IsCellRegionOwned(int x, int y) const
{
    if (x < 0 || y < 0)
        return false;
    return IsRegionOwned(x / kRegionCells, y / kRegionCells);
}

// The type number is the handle, so an unknown type gives null.
CColonyObject* CKingdom::GetPrototype(int type) const { return m_PrototypeTable.Get(type); }

CNatureObject* CKingdom::GetNatureObject(int slot) const
{
    return slot >= 0 && slot < kNatureSlots ? m_apNature[slot].get() : nullptr;
}

// Leaves the objects, nature slots, grid, mode and selection blank. Region ownership, the name and
// the policy record are not touched.
void CKingdom::Empty()
{
    // A finished building leaves its class's standing count with it, so a new or
    // loaded kingdom counts only its own.
    for (int h = 1; h < m_ObjectTable.GetCapacity(); ++h) {
        CColonyObject* object = m_ObjectTable.Get(h);
        if (object && object->m_bStanding && !object->m_bBuilding)
            object->RemoveStanding();
    }
    m_ObjectTable.Clear();
    for (auto& nature : m_apNature)
        nature.reset();
    m_pGrid->Clear();
    // Mode and handle are both reset so that the selection cannot point at a handle that a later
    // object takes over.
    SetMode(false, false, false);
    m_nSelectedHandle = 0;
}

// Builds a new map on an emptied kingdom. Geysers go in before anything else and so receive
// handles 1 to kGeyserHandles. Each placement is drawn again at random until its ground is free.
void CKingdom::GenerateMap(int lakes, int stones, int mountains, int forests)
{
    Empty();
    std::srand(platform::RandomSeed());
    for (int i = 0; i < kGeyserHandles; ++i) {
        for (;;) {
            // Picks one of 8 by 8 regions and then an offset inside it. With at most 9 across and
            // 11 down, a 6 by 4 geyser ends at offset 14 of its region in both directions.
            int a = std::rand() % 8;
            int b = std::rand() % 8;
            int y = b * kRegionCells + std::rand() % 12;
            int x = a * kRegionCells + std::rand() % 10;
            if (PlaceGeyser(x, y))
                break;
        }
    }
    // Eight slots in all: amounts beyond them are not placed.
    const int amounts[4] = {lakes, stones, mountains, forests};
    // Runs on across the four kinds, so earlier kinds have priority: with three of each, lakes
    // take slots 0-2, stones 3-5, mountains 6-7, and no forest is placed.
    int slot = 0;
    for (int kind = 0; kind < 4; ++kind) {
        for (int n = 0; n < amounts[kind] && slot < kNatureSlots; ++n, ++slot) {
            for (;;) {
                // Nature starts at a region's corner, with no offset inside the region.
                int x = (std::rand() % 8) * kRegionCells;
                int y = (std::rand() % 8) * kRegionCells;
                if (PlaceNature(slot, x, y, kind))
                    break;
            }
        }
    }
}

// All 24 cells must be free before anything is changed, so a refusal leaves grid and table as they
// were and the caller can try another spot.
bool CKingdom::PlaceGeyser(int x, int y)
{
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j)
            if (m_pGrid->Get(x + i, y + j) != 0)
                return false;
    if (m_ObjectTable.IsFull())
        return false;
    auto geyser = std::make_unique<CGeyser>(x, y);
    // Read before the insertion, because the pointer is empty once it has been moved into the
    // table.
    int type = geyser->GetTypeNumber();
    m_pGrid->Fill(x, y, 6, 4, type);
    int handle = m_ObjectTable.InsertFirstFree(std::move(geyser), 0);
    if (CColonyObject* placed = m_ObjectTable.Get(handle))
        placed->m_nId = handle;
    return true;
}

// Slot, kind and ground are checked first, and a failed creation also returns before the slot or
// the grid changes. On success an object already in the slot is destroyed.
bool CKingdom::PlaceNature(int slot, int x, int y, int kind)
{
    if (slot < 0 || slot >= kNatureSlots || kind < 0 || kind > 3)
        return false;
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j)
            if (m_pGrid->Get(x + i, y + j) != 0)
                return false;
    std::unique_ptr<CNatureObject> nature = CreateNatureObject(kind, x, y);
    if (!nature)
        return false;
    m_apNature[slot] = std::move(nature);
    m_pGrid->Fill(x, y, 16, 16, kNatureCell);
    return true;
}

// Sets the three flags together, so entering one mode leaves the others. The calls here pass at
// most one true.
void CKingdom::SetMode(bool placing, bool previewing, bool selected)
{
    m_bPlacing = placing ? 1 : 0;
    m_bPreviewing = previewing ? 1 : 0;
    m_bSelected = selected ? 1 : 0;
}

// The cursor gets its size and type from the prototype. For an unknown type the number is still
// stored but the mode stays as it was, so no placement begins.
void CKingdom::StartPlacement(int type)
{
    m_nBuildType = type;
    if (CColonyObject* prototype = GetPrototype(type)) {
        m_pGridView->SetFootprint(prototype->m_nW, prototype->m_nH, prototype->GetTypeNumber());
        SetMode(true, false, false);
    }
}

// Shows a type in the build panel without starting a placement; DrawBuildInfo later finds the
// prototype through m_nBuildType.
void CKingdom::PreviewBuildType(int type)
{
    m_nBuildType = type;
    if (GetPrototype(type))
        SetMode(false, true, false);
}

void CKingdom::SetSelectionMode() { SetMode(false, false, true); }

// Clears the placing flag alone; the build type and the other two flags keep their values.
void CKingdom::EndPlacement() { m_bPlacing = 0; }

bool CKingdom::CanBuildType(int) const { return true; }

// The handle counts only in selection mode. The result is null if nothing is selected or the
// handle's entry is empty, and the methods acting on the selection then do nothing.
CColonyObject* CKingdom::GetSelectedObject() const
{
    return m_bSelected ? m_ObjectTable.Get(m_nSelectedHandle) : nullptr;
}

void CKingdom::ToggleSelectedRunning()
{
    if (CColonyObject* object = GetSelectedObject())
        object->m_bRunning = object->m_bRunning ? 0 : 1;
}

void CKingdom::ToggleSelectedRepair()
{
    if (CColonyObject* object = GetSelectedObject())
        object->m_bRepair = object->m_bRepair ? 0 : 1;
}

void CKingdom::DemolishSelected()
{
    if (CColonyObject* object = GetSelectedObject())
        object->Collapse();
}

// Marks the footprint with a margin of one cell around it. An object of 4 by 3 cells at (10, 20)
// takes the free cells of a 6 by 5 area from (9, 19), and then its own 12 cells regardless of what
// they held.
void CKingdom::MarkBuildingCells(const CColonyObject& object, int type)
{
    // The margin only takes free cells: written over a neighbour's cells (a
    // geyser's, say) it would keep that neighbour from ever being built on.
    m_pGrid->FillFree(object.m_nX - 1, object.m_nY - 1, object.m_nW + 2, object.m_nH + 2, type);
    m_pGrid->Fill(object.m_nX, object.m_nY, object.m_nW, object.m_nH, type);
}

// Builds the current type under the cursor and returns 1, or returns 0 with the resources, grid
// and table unchanged. The click is consumed only on success, so after a refusal it remains
// pending.
int CKingdom::PlaceBuilding()
{
    int x0, y0, x1, y1;
    m_pGridView->GetCursorCell(&x0, &y0);
    m_pGridView->GetCursorFarCell(&x1, &y1);
    // Testing the first and the far cell of the footprint keeps a building from reaching out of
    // owned land at either of these corners.
    if (g_KingdomPolicy.viewOnly || !IsLeftClickPending() || !m_pGridView->CellsSuit() ||
        !IsCellRegionOwned(x0, y0) || !IsCellRegionOwned(x1, y1))
        return 0;
    // A full table would take the payment and the cells but not the building.
    if (m_ObjectTable.IsFull())
        return 0;
    // The costs are read from the new building itself. On the early returns below, its unique_ptr
    // destroys it.
    std::unique_ptr<CColonyObject> building = CreateBuilding(m_nBuildType, x0, y0);
    if (!building)
        return 0;
    CKingdomPolicy& p = g_KingdomPolicy;
    // All five costs are compared before the first is deducted, so a shortage of one resource
    // never leaves the others partly paid. Having exactly the cost is enough.
    if (building->m_fCostMoney > p.money || building->m_fCostForce > p.force || building->m_fCostGas > p.gas ||
        building->m_fCostLidium > p.lidium || building->m_fCostLetom > p.letom)
        return 0;
    p.money -= building->m_fCostMoney;
    p.force -= building->m_fCostForce;
    p.gas -= building->m_fCostGas;
    p.lidium -= building->m_fCostLidium;
    p.letom -= building->m_fCostLetom;
    // Tells an object with the same origin cell that it is now built over. This runs before the
    // new building is inserted; afterwards the loop would find the new building at that cell too
    // and occupy it as well.
    for (int h = 1; h < m_ObjectTable.GetCapacity(); ++h) {
        CColonyObject* object = m_ObjectTable.Get(h);
        if (object && object->m_nX == x0 && object->m_nY == y0)
            object->Occupy();
    }
    // The plain pointer is taken before the move empties the unique_ptr. It stays good because the
    // table then owns the same object.
    CColonyObject* placed = building.get();
    int handle = m_ObjectTable.InsertFirstFree(std::move(building), 0);
    // The id has to be set before SendBuildingRecord is given the building.
    placed->m_nId = handle;
    MarkBuildingCells(*placed, m_nBuildType);
    ConsumeClick(true);
    // Leaves placement and selects the new building, so another one needs a new StartPlacement.
    SetMode(false, false, true);
    m_nSelectedHandle = handle;
    SendBuildingRecord(*placed);
    return 1;
}

// Selects the building nearest to the viewer under the mouse. If nothing is hit, the mode and the
// former selection stay as they are.
void CKingdom::PickObject()
{
    CRayPicker* picker = GetRayPicker();
    if (!picker || !HitTest(0, 0, 800, 600))
        return;
    // Starts beyond the depths expected, so the first hit is accepted and later ones must be
    // nearer: hits at 900, 400 and 700 leave the second selected.
    float best = 10000000.0f;
    for (int h = kFirstBuildingHandle; h < m_ObjectTable.GetCapacity(); ++h) {
        CColonyObject* object = m_ObjectTable.Get(h);
        if (!object)
            continue;
        const CMesh* mesh = object->GetMesh();
        if (!mesh)
            continue;
        // The ray test uses the mesh in its own coordinates, so the picker must be moved to the
        // object's place before each HitMesh.
        picker->SetTranslation(static_cast<float>(object->m_nX * kCellUnits),
                               static_cast<float>(object->m_nY * kCellUnits), 0);
        float depth = 0;
        if (picker->HitMesh(*mesh, 0, &depth) && object->GetTypeNumber() != kGeyserType && depth < best) {
            m_nSelectedHandle = h;
            SetSelectionMode();
            best = depth;
        }
    }
}

// Nature and geysers appear only on owned land, judged by their origin cell, and unowned regions
// get a cover instead. Buildings are drawn without that test.
void CKingdom::Draw()
{
    for (auto& nature : m_apNature)
        if (nature && IsCellRegionOwned(nature->GetX(), nature->GetY()))
            nature->Draw();
    for (int rx = 0; rx < kRegions; ++rx)
        for (int ry = 0; ry < kRegions; ++ry)
            if (!m_abRegionOwned[rx][ry]) {
                m_pRegionCover->SetPos(rx * kRegionCells * kCellUnits, ry * kRegionCells * kCellUnits, 3);
                m_pRegionCover->Draw();
            }
    if (m_bPlacing) {
        // The cursor is moved to the mouse in the drawing pass, so the cell that PlaceBuilding
        // reads is the one from the latest Draw in placing mode.
        m_pGridView->MoveCursor(GetMouseX(), GetMouseY());
        m_pGridView->DrawCursor();
    }
    // Relies on GenerateMap having given the geysers the first handles; the buildings follow in
    // their own loop.
    for (int h = 1; h <= kGeyserHandles; ++h) {
        CColonyObject* geyser = m_ObjectTable.Get(h);
        if (geyser && IsCellRegionOwned(geyser->m_nX, geyser->m_nY))
            geyser->Draw();
    }
    for (int h = kFirstBuildingHandle; h < m_ObjectTable.GetCapacity(); ++h)
        if (CColonyObject* object = m_ObjectTable.Get(h))
            object->Draw();
    // Scans the whole grid for link bits and uses one marker for all of them, set anew for each
    // linked cell.
    for (int x = 0; x < kMapCells; ++x)
        for (int y = 0; y < kMapCells; ++y)
            if (BYTE bits = m_pGrid->GetLink(x, y)) {
                m_pBarrierMarker->SetCell(x + 1, y + 1, bits);
                m_pBarrierMarker->Draw();
            }
    if (CColonyObject* selected = GetSelectedObject()) {
        // The marker's height grows with the object's levels, which keeps it above taller
        // buildings.
        m_pSelectionMarker->SetPos(selected->m_nX * kCellUnits + selected->m_nW * 50,
                                   selected->m_nY * kCellUnits + selected->m_nH * 50,
                                   selected->m_nLevels * kCellUnits + 80);
        m_pSelectionMarker->Spin();
    }
}

// Builds both label sets from the same rows, so row i of one panel stands where row i of the other
// does.
void CKingdom::CreateInfoLabels()
{
    for (int i = 0; i < 6; ++i) {
        const LabelRow& r = kLabelRows[i];
        m_apBuildLabels[i] = std::make_unique<CTextButton>(r.x, r.y, r.w, r.h, K(r.buildText), r.dx, r.dy);
        m_apObjectLabels[i] = std::make_unique<CTextButton>(r.x, r.y, r.w, r.h, K(r.objectText), r.dx, r.dy);
    }
}

// Draws one mesh in the small panel viewport with a camera of its own. Viewport, ambient light and
// view matrix belong to the shared display, so all three are put back at the end; otherwise
// whatever is drawn next would use the preview's settings.
void CKingdom::DrawPreview(CColonyObject& object, float angle)
{
    CDisplay* display = GetKingdomDisplay();
    display->SetViewport(kPreviewX, kPreviewY, kPreviewW, kPreviewH);
    DWORD ambient = 0;
    display->GetLightState(D3DLIGHTSTATE_AMBIENT, &ambient);
    display->SetLightState(D3DLIGHTSTATE_AMBIENT, 0x00AFAFAF);
    float distance = object.GetViewDistance();
    // A separate camera leaves the main one unchanged, while adding its angle makes the preview
    // turn with the map.
    CKingdomCamera eye;
    eye.SetAngle(m_pCamera->GetAngle() + angle);
    // An object that gives no positive distance is viewed from 800.
    eye.SetDistance(distance > 0 ? distance : 800);
    eye.SetTarget(static_cast<float>(object.m_nW * 50), static_cast<float>(object.m_nH * 50), 100);
    D3DMATRIX view;
    eye.BuildView(&view);
    display->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    DrawObjectMesh(object.GetMesh());
    // The main camera was not altered, so building its view again restores the former matrix.
    m_pCamera->BuildView(&view);
    display->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    display->SetLightState(D3DLIGHTSTATE_AMBIENT, ambient);
    display->SetViewport(0, 0, 800, 600);
}

// Needs both a display and a selected object, and otherwise draws nothing. Shows running upkeep,
// where the build panel shows the purchase price in most of the same places.
void CKingdom::DrawSelectedInfo()
{
    CDisplay* display = GetKingdomDisplay();
    CColonyObject* object = GetSelectedObject();
    if (!display || !object)
        return;
    DrawPreview(*object, 0);
    display->PrintText(60, 57, object->GetName(), 255, 255, 255);
    PrintNumber(display, 200, 80, "%d", object->m_fUpkeepMoney);
    PrintNumber(display, 200, 113, "%d", object->m_fUpkeepPower);
    PrintNumber(display, 200, 146, "%d",
                IsHomeType(object->GetTypeNumber()) ? object->GetResidents() : object->GetStaff());
    // The efficiency is a fraction, shown as a percentage: 0.75 appears as 75.
    PrintNumber(display, 200, 200, "%3d", static_cast<double>(object->GetEfficiency()) * 100);
    PrintNumber(display, 66, 85, "%d", object->m_fUpkeepLetom);
    PrintNumber(display, 66, 110, "%d", object->m_fUpkeepLidium);
    PrintNumber(display, 66, 135, "%d", object->m_fUpkeepGas);
    // One bar serves two purposes. While building it shows progress, so 250 of 1000 gives 0.25 and
    // 37 pixels; once progress reaches the build time it shows durability, so 50 of 100 gives 75
    // pixels.
    float ratio = object->m_fBuildProgress >= object->m_fBuildTime ? object->m_fDurability / object->m_fMaxDurability
                                                                    : object->m_fBuildProgress / object->m_fBuildTime;
    m_pBar->FillRect(36, 187, BarWidth(static_cast<double>(ratio) * 150), 2, 255, 50, 5);
    for (auto& label : m_apObjectLabels)
        label->Draw();
}

// Reads the type's prototype, so the panel works before any such building exists. An unknown type
// draws nothing.
void CKingdom::DrawBuildInfo()
{
    CDisplay* display = GetKingdomDisplay();
    CColonyObject* prototype = GetPrototype(m_nBuildType);
    if (!display || !prototype)
        return;
    // Half a turn is added to the camera angle, so the prototype is seen from the side opposite to
    // the one DrawSelectedInfo shows.
    DrawPreview(*prototype, 3.14159265f);
    display->PrintText(60, 57, prototype->GetName(), 255, 255, 255);
    PrintNumber(display, 200, 80, "%d", prototype->m_fCostMoney);
    PrintNumber(display, 200, 113, "%d", prototype->m_fUpkeepPower);
    PrintNumber(display, 200, 146, "%d", prototype->GetStaffNeeded());
    // The bar compares the type's build time with the longest one: 10800000 is a quarter of it and
    // gives 37.5, cut to 37 pixels.
    m_pBar->FillRect(36, 187, BarWidth(static_cast<double>(prototype->m_fBuildTime) * 150 / kLongestBuildTime), 2, 5,
                     50, 255);
    PrintNumber(display, 200, 200, "%d", prototype->m_fCostForce);
    PrintNumber(display, 66, 85, "%d", prototype->m_fCostLetom);
    PrintNumber(display, 66, 110, "%d", prototype->m_fCostLidium);
    PrintNumber(display, 66, 135, "%d", prototype->m_fCostGas);
    for (auto& label : m_apBuildLabels)
        label->Draw();
}
