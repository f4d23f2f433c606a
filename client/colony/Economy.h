// The one kingdom-wide record: resources, the economy's sums, tax, wage,
// projects, spending shares and public opinion, with the four development
// rates and the satisfaction factors that make up the opinion.
#pragma once

#include "platform/Windows.h"

#include <cstdint>

// Project slots: numbers 0-15, 127 an empty slot.
constexpr int kProjectCount = 16;
constexpr BYTE kNoProject = 127;
constexpr int kProjectSlots = 3;

// Spending share groups (and the rate modifiers in the same order).
enum {
    kShareDevelopment = 0,
    kShareMilitary = 1,
    kShareTechnology = 2,
    kShareCulture = 3,
};

// Satisfaction factors in their order.
enum {
    kFactorTax = 0,
    kFactorWage,
    kFactorJobs,
    kFactorSecurity,
    kFactorEducation,
    kFactorFood,
    kFactorWater,
    kFactorCount,
};

// The default bound of the four shares' sum: the development bar spans a share of 1000.
constexpr float kDefaultShareCap = 1000.0f;

struct KingdomProject {
    BYTE number = kNoProject;
    int32_t value = 0;
};

class CKingdomPolicy {
public:
    CKingdomPolicy();

    void UpdateRateModifiers();
    // Runs UpdateRateModifiers first; the other three use the modifiers as last computed.
    float GetDevelopmentRate();
    float GetMilitaryRate() const;
    float GetTechnologyRate() const;
    float GetCultureRate() const;

    // Caps the shares, then recomputes the seven factors and the opinion.
    void UpdateOpinion();
    void CapShares();
    void UpdateTaxFactor();
    void UpdateWageFactor();
    void UpdateJobsFactor();
    void UpdateSecurityFactor();
    void UpdateEducationFactor();
    void UpdateFoodFactor();
    void UpdateWaterFactor();

    // The building tree's policy tests (the free CheckPolicyHigh and
    // CheckPolicyLow of the prerequisites answer these): every share above 60 and
    // opinion above 50 (opinion lies about 0..1, so it never passes), every share above 30.
    bool CheckPolicyHigh() const;
    bool CheckPolicyLow() const;

    float rateModifier[4];
    float lidium;
    float letom;
    float gas;
    float money;
    float population;
    float power;
    float force;
    int32_t reserved1;
    BYTE reservedPairs[20][2];
    float taxRate;
    float wage;
    KingdomProject project[kProjectSlots];
    float share[4];
    float shareCap;
    BYTE reservedBytes[8];
    uint16_t reservedWord;
    float freePopulation;
    float jobs;
    float populationHundredth;
    float security;
    float education;
    float food;
    float water;
    BYTE viewOnly;
    uint32_t pendingPeriods;
    float opinion;
    float factor[kFactorCount];
    float reserved2;
    float expectedTaxRate;
    float expectedWage;
};

extern CKingdomPolicy g_KingdomPolicy;
