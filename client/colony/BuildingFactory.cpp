/*
 * Ties each building type number to its name, its constructor and its class-wide standing counter.
 * CreateBuilding, GetStandingCountOfType and ResetStandingCounts index one table of function
 * pointers, so a single row serves creation, counting and resetting. Type 52 has a name and can be
 * created but has no row, so its standing count reads 0 and the reset passes it by. Numbers
 * outside the range give an empty name, a null object or a count of 0.
 */
#include "client/colony/Building.h"
#include "client/colony/BuildingClasses.h"

namespace {

// The names the classes return, by factory type number.
constexpr const char* kNames[53] = {
    "",
    "주거지1",  // 1
    "주거지2",  // 2
    "주거지3",  // 3
    "식량1",  // 4
    "식량2",  // 5
    "물1",  // 6
    "물2",  // 7
    "학교",  // 8
    "도서관",  // 9
    "대학교",  // 10
    "연구소",  // 11
    "상가1",  // 12
    "상가2",  // 13
    "상가3",  // 14
    "공장1",  // 15
    "공장2",  // 16
    "공장3",  // 17
    "협동조합",  // 18
    "창고",  // 19
    "물류센터",  // 20
    "아이템보관소",  // 21
    "은행",  // 22
    "아이템제작소",  // 23
    "전사연구소",  // 24
    "사제연구소",  // 25
    "에스퍼연구소",  // 26
    "레톰1",  // 27
    "레톰2",  // 28
    "레톰3",  // 29
    "개스1",  // 30
    "개스2",  // 31
    "개스3",  // 32
    "리듐1",  // 33
    "리듐2",  // 34
    "리듐3",  // 35
    "리듐발전소1",  // 36
    "리듐발전소2",  // 37
    "경찰서",  // 38
    "망루",  // 39
    "사이킥바리케이트",  // 40
    "벙커",  // 41
    "터렛",  // 42
    "사이킥배터리",  // 43
    "오벨리스크",  // 44
    "DNA연구소",  // 45
    "바락",  // 46
    "훈련소",  // 47
    "공원",  // 48
    "광장",  // 49
    "동상",  // 50
    "천상의 음악",  // 51
    "간헐천",  // 52
};

// What the factory and the building tree need of each class.
struct SClassEntry {
    std::unique_ptr<CColonyObject> (*make)(int x, int y);
    int (*standing)();
    void (*resetStanding)();
};

template <class T>
std::unique_ptr<CColonyObject> Make(int x, int y)
{
    return std::make_unique<T>(x, y);
}

template <class T>
constexpr SClassEntry Entry()
{
    // This bounds the class's own number but does not compare it with the row it fills, so the
    // order of the entries in kClasses has to follow kType.
    static_assert(T::kType >= 1 && T::kType <= 51);
    return {&Make<T>, &T::GetStandingCount, &T::ResetStandingCount};
}

// Row 0 is a null placeholder that lets a type number index the table directly: type 8 reaches
// CSchool here and kNames[8] above. Its pointers must not be called, which is why the lookups test
// for type >= 1.
constexpr SClassEntry kClasses[52] = {
    {nullptr, nullptr, nullptr},
    Entry<CHome1>(),
    Entry<CHome2>(),
    Entry<CHome3>(),
    Entry<CFood1>(),
    Entry<CFood2>(),
    Entry<CWater1>(),
    Entry<CWater2>(),
    Entry<CSchool>(),
    Entry<CLibrary>(),
    Entry<CUniversity>(),
    Entry<CResearchInstitute>(),
    Entry<CShop1>(),
    Entry<CShop2>(),
    Entry<CShop3>(),
    Entry<CFactory1>(),
    Entry<CFactory2>(),
    Entry<CFactory3>(),
    Entry<CCooperative>(),
    Entry<CStorage>(),
    Entry<CLogisticsCentre>(),
    Entry<CItemStorage>(),
    Entry<CBank>(),
    Entry<CItemWorkshop>(),
    Entry<CWarriorLab>(),
    Entry<CPriestLab>(),
    Entry<CEsperLab>(),
    Entry<CLetom1>(),
    Entry<CLetom2>(),
    Entry<CLetom3>(),
    Entry<CGas1>(),
    Entry<CGas2>(),
    Entry<CGas3>(),
    Entry<CLidium1>(),
    Entry<CLidium2>(),
    Entry<CLidium3>(),
    Entry<CLidiumPlant1>(),
    Entry<CLidiumPlant2>(),
    Entry<CPoliceStation>(),
    Entry<CWatchTower>(),
    Entry<CPsychicBarricade>(),
    Entry<CBunker>(),
    Entry<CTurret>(),
    Entry<CPsychicBattery>(),
    Entry<CObelisk>(),
    Entry<CDnaLab>(),
    Entry<CBarrack>(),
    Entry<CTrainingCamp>(),
    Entry<CPark>(),
    Entry<CPlaza>(),
    Entry<CStatue>(),
    Entry<CHeavenlyMusic>(),
};

}  // namespace

const char* GetBuildingClassName(int type) { return type >= 1 && type <= 52 ? kNames[type] : ""; }

std::unique_ptr<CColonyObject> CreateBuilding(int type, int x, int y)
{
    std::unique_ptr<CColonyObject> object;
    if (type >= 1 && type <= 51)
        object = kClasses[type].make(x, y);
    else if (type == 52)
        object = std::make_unique<CGeyser>(x, y);
    else
        return nullptr;
    // The constructors take only the position, so the number is set here, once for both the table
    // classes and the geyser.
    object->SetTypeNumber(type);
    return object;
}

int GetStandingCountOfType(int type) { return type >= 1 && type <= 51 ? kClasses[type].standing() : 0; }

void ResetStandingCounts()
{
    // Starts at 1 because row 0 holds null pointers.
    for (int type = 1; type <= 51; ++type)
        kClasses[type].resetStanding();
}
