// The class abilities as the local game server and the sample's "skill.obr" both
// see them: who may learn each, how it is aimed, what it costs, how long it lasts,
// which request announces it, which answer it gets and on which frame it strikes.
// One table, so that the server charges and answers what the client shows.
#pragma once

#include <array>
#include <cstddef>

namespace gameproto {

// The request the client sends for a use (command 30).
enum class AbilityRequest { None, OnTarget, NoTarget, AtPos };
// What the server answers.
enum class AbilityAnswer { None, Pair, Self, Targeted };

struct AbilityDef {
    int id = 0;
    int usableClass = 0;  // 2 warriors, 5 priests, 8 espers
    int targetKind = 0;   // 1 none, 2 a character, 4 a cell
    int range = 0;        // cells; 1: next to the target
    int espCost = 0;
    int duration = 0;     // seconds the effect lasts; 0 not timed
    AbilityRequest request = AbilityRequest::None;
    AbilityAnswer answer = AbilityAnswer::None;
    int hitFrame = 0;     // the animation frame the result waits for (frames of 41 ms)
};

namespace abilitytable {
constexpr int kWarriors = 2, kPriests = 5, kEspers = 8;
constexpr int kReach = 6;  // cells, for the abilities aimed at a character or a cell
constexpr int kCost = 2;
constexpr int kTimed = 8;  // seconds
using R = AbilityRequest;
using A = AbilityAnswer;
}  // namespace abilitytable

inline constexpr std::array<AbilityDef, 24> kAbilities = [] {
    using namespace abilitytable;
    return std::array<AbilityDef, 24>{{
        {2, kWarriors, 1, 0, kCost, kTimed, R::NoTarget, A::Self, 0},
        {3, kWarriors, 2, kReach, kCost, 0, R::OnTarget, A::Pair, 15},
        {4, kWarriors, 2, kReach, kCost, 0, R::OnTarget, A::Pair, 15},
        {5, kWarriors, 1, 0, kCost, 0, R::NoTarget, A::Self, 0},
        {6, kWarriors, 2, 1, kCost, 0, R::OnTarget, A::Pair, 0},
        {7, kWarriors, 2, 1, kCost, 0, R::OnTarget, A::Pair, 0},
        {8, kWarriors, 2, kReach, kCost, 0, R::None, A::None, 0},
        {10, kWarriors, 2, kReach, 0, 0, R::None, A::None, 0},
        {11, kPriests, 1, 0, kCost, 0, R::NoTarget, A::Self, 0},
        {12, kPriests, 2, kReach, kCost, 0, R::OnTarget, A::Pair, 20},
        {13, kPriests, 2, kReach, kCost, 0, R::OnTarget, A::Pair, 22},
        {14, kPriests, 2, kReach, kCost, 0, R::AtPos, A::Targeted, 0},
        {15, kPriests, 2, kReach, kCost, 0, R::AtPos, A::Targeted, 0},
        {16, kPriests, 2, kReach, kCost, kTimed, R::AtPos, A::Targeted, 0},
        {17, kPriests, 1, 0, kCost, kTimed, R::NoTarget, A::Self, 0},
        {18, kPriests, 4, kReach, kCost, 0, R::None, A::None, 0},
        {29, kEspers, 2, kReach, kCost, 0, R::OnTarget, A::Pair, 15},
        {30, kEspers, 2, kReach, kCost, 0, R::OnTarget, A::Pair, 15},
        {31, kEspers, 2, kReach, kCost, kTimed, R::AtPos, A::Targeted, 0},
        {32, kEspers, 2, kReach, kCost, 0, R::OnTarget, A::Pair, 20},
        // Dearer than the others, so a run with little ESP shows a skill it cannot pay.
        {33, kEspers, 4, kReach, 30, 0, R::None, A::None, 0},
        {34, kEspers, 2, kReach, kCost, 0, R::OnTarget, A::Pair, 15},
        {35, kEspers, 2, kReach, kCost, 0, R::OnTarget, A::Pair, 15},
        {36, kEspers, 2, kReach, kCost, kTimed, R::AtPos, A::Targeted, 0},
    }};
}();

// The ability's entry, or null for a number that is no ability.
constexpr const AbilityDef* FindAbility(int id)
{
    for (const AbilityDef& a : kAbilities)
        if (a.id == id)
            return &a;
    return nullptr;
}

// The usable class of a class code's family (warriors 0-1, espers 2-3, priests 4-5).
constexpr int FamilyOfClass(unsigned classCode)
{
    return classCode <= 1 ? abilitytable::kWarriors : classCode <= 3 ? abilitytable::kEspers : abilitytable::kPriests;
}

}  // namespace gameproto
