// The spell effects: sprite animations, particle bursts and shakes of the view at
// a world point. The client holds none of them; they are complete so that a pool
// or a caller can be added.
#pragma once

#include "client/gfx/SlrSprite.h"
#include "client/skills/Effect.h"

#include <memory>
#include <vector>

class CE2fSprite;
class CAniSprite;
class CCharObj;
struct CDrawTarget;

// The 40 burst points of the quake, in 5 rows of 8.
struct QuakePoint {
    int x, y;
};
extern QuakePoint g_aQuakeGrid[40];

// Draws frame n of an ".e2f" set's second frames translucently in the mode, less its hot spot.
void DrawSecondFrame(CE2fSprite* set, int n, int x, int y, const CDrawTarget* target, int mode);
// Frame n of both arrays: the plain frame with its plain draw, then the second frame as above.
void DrawBothFrames(CE2fSprite* set, int n, int x, int y, const CDrawTarget* target, int mode);

// The base of the family: the screen point of the world point, the skip rule.
class CSpellEffect : public CEffect {
protected:
    // Active, owned, at the world point, step 0.
    void Begin(CEffectManager* manager, int x, int y)
    {
        m_byActive = 1;
        m_pOwner = manager;
        m_nX = x;
        m_nY = y;
        m_nStep = 0;
    }
    void ScreenPoint(int* sx, int* sy) const;
    // False when the effect is not active (a programming error: the caller checks).
    bool Running() const;
};

class CMaximumForce : public CSpellEffect {
public:
    CMaximumForce() { SetEffectName("Maximum Force"); }
    void Start(CEffectManager* manager, int x, int y, CE2fSprite* set, int direction);
    void Process(const CDrawTarget* target);
    int GetPartOffsetX(int i) const { return m_anPartX[i % 3]; }
    int GetPartOffsetY(int i) const { return m_anPartY[i % 3]; }
    bool IsPartActive(int i) const { return m_abPart[i % 3] != 0; }

private:
    CE2fSprite* m_pSet = nullptr;
    int m_anPartX[3] = {}, m_anPartY[3] = {};
    int m_abPart[3] = {};
    int m_anCounter[3] = {};
    int m_nNextPart = 0;
    int m_nDirection = 0;
};

class CDeathMan : public CSpellEffect {
public:
    CDeathMan() { SetEffectName("DeathMan"); }
    void Start(CEffectManager* manager, int x, int y, CE2fSprite* set, int value);
    void Process(const CDrawTarget*) { Running(); }

private:
    CE2fSprite* m_pSet = nullptr;
    int m_nValue = 0;
};

class CEarthquake : public CSpellEffect {
public:
    static constexpr int kBursts = 40;
    CEarthquake() { SetEffectName("Earthquake Fire"); }
    int Reset() override;
    void Start(CEffectManager* manager, int x, int y, CE2fSprite* set, int value);
    void Process(const CDrawTarget* target);
    int ActiveBursts() const;

private:
    void Spawn();
    CE2fSprite* m_pSet = nullptr;
    int m_anCounter[kBursts] = {};
    QuakePoint m_aPos[kBursts] = {};
    uint8_t m_abActive[kBursts] = {};
    int m_nValue = 0;
    int m_nFrames = 0;
};

class CEffectFire : public CSpellEffect {
public:
    static constexpr int kFlames = 80;
    CEffectFire() { SetEffectName("Fire"); }
    int Reset() override;
    void Start(CEffectManager* manager, int x, int y, CE2fSprite* set, int value);
    void Process(const CDrawTarget* target);
    QuakePoint GetFlame(int i) const { return m_aPos[i % kFlames]; }

private:
    CE2fSprite* m_pSet = nullptr;
    QuakePoint m_aPos[kFlames] = {};
    int m_anCounter[kFlames] = {};
    int m_abActive[kFlames] = {};
    int m_nValue = 0;
};

class CFireStom : public CSpellEffect {
public:
    CFireStom() { SetEffectName("FireStom"); }
    void Start(CEffectManager* manager, int x, int y, CE2fSprite* set, int value);
    void Process(const CDrawTarget* target);

private:
    CE2fSprite* m_pSet = nullptr;
    int m_nValue = 0;
};

class CFireStomMain : public CSpellEffect {
public:
    void Start(CEffectManager* manager, int x, int y, CCharObj* character);
    void Process(const CDrawTarget* target);

private:
    int m_nCellX = 0, m_nCellY = 0;
    CCharObj* m_pChar = nullptr;
};

class CGhostCalling : public CSpellEffect {
public:
    CGhostCalling() { SetEffectName("Ghost Calling"); }
    int Reset() override;
    void Start(CEffectManager* manager, int x, int y, CE2fSprite* const sets[4], int value, int value2);
    void Process(const CDrawTarget* target);
    int GetPhase() const { return m_nPhase; }
    int GetRise(int g) const { return m_anRise[g & 3]; }

private:
    CE2fSprite* m_apSets[4] = {};
    int m_anRise[4] = {};
    int m_anFrame[4] = {};
    int m_nPhase = 0;
    int m_nValue = 0;
};

// Hellion and Hinotori: the parts of the animation's current step at their offsets.
class CAnimatedSpell : public CSpellEffect {
public:
    void Start(CEffectManager* manager, int x, int y, CAniSprite* set, int animation);
    void Process(const CDrawTarget* target);

protected:
    CAniSprite* m_pSet = nullptr;
    int m_nAnimation = 0;
};
class CHellion : public CAnimatedSpell {
public:
    CHellion() { SetEffectName("Hellion"); }
    void Start(CEffectManager* manager, int x, int y, CAniSprite* set, int animation);
};
class CHinotori : public CAnimatedSpell {
public:
    CHinotori() { SetEffectName("Hinotori"); }
    void Process(const CDrawTarget* target);
};

class CPoseidon : public CSpellEffect {
public:
    CPoseidon() { SetEffectName("Poseidon"); }
    void Start(CEffectManager* manager, int x, int y, CE2fSprite* set, int a, int b);
    void Process(const CDrawTarget*) { Running(); }

private:
    CE2fSprite* m_pSet = nullptr;
};

// A second-frame animation of (frame count x per-frame) steps in one mode.
class CFrameSpell : public CSpellEffect {
public:
    void Start(CEffectManager* manager, CE2fSprite* set, int x, int y);
    void Process(const CDrawTarget* target);

protected:
    CFrameSpell(int framesPerStep, int mode, bool plainToo)
        : m_nPer(framesPerStep), m_nMode(mode), m_bPlainToo(plainToo)
    {
    }
    CE2fSprite* m_pSet = nullptr;
    int m_nPer;
    int m_nMode;
    // The item effects draw the plain frame under the second; the wave only the second.
    bool m_bPlainToo;
    int m_bHidden = 0;
};
class CPoseidonWave : public CFrameSpell {
public:
    CPoseidonWave() : CFrameSpell(1, 3, false) { SetEffectName("PoseidonWave"); }
    void Start(CEffectManager* manager, int x, int y, CE2fSprite* set, int) { CFrameSpell::Start(manager, set, x, y); }
};
class CUsedItemEffect : public CFrameSpell {
public:
    CUsedItemEffect() : CFrameSpell(3, 3, true) { SetEffectName("Used Item Effect"); }
    void Start(CEffectManager* manager, CE2fSprite* set, int x, int y) { CFrameSpell::Start(manager, set, x - 7, y - 107); }
};
class CUseItemWaveEffect : public CFrameSpell {
public:
    CUseItemWaveEffect() : CFrameSpell(3, 4, true) { SetEffectName("Used Item Wave Effect"); }
    void Start(CEffectManager* manager, CE2fSprite* set, int x, int y) { CFrameSpell::Start(manager, set, x - 7, y - 107); }
};
class CUseItemEffect : public CFrameSpell {
public:
    CUseItemEffect() : CFrameSpell(3, 3, true) { SetEffectName("Used Item Effect"); }
    void Start(CEffectManager* manager, CE2fSprite* set, int x, int y, int value, int hidden)
    {
        CFrameSpell::Start(manager, set, x, y - 5);
        m_bHidden = hidden;
        (void)value;
    }
};

// Shakes of the view while the point is on the screen.
class CDeathStrike {
public:
    void Start(CEffectManager* manager, int x, int y, int amplitude, int shakes, CCharObj* character);
    void Process();
    bool IsActive() const { return m_bActive != 0; }
    int GetShakeCount() const { return m_nShakeCount; }

private:
    bool Visible() const;
    CEffectManager* m_pMgr = nullptr;
    int m_bActive = 0;
    int m_nX = 0, m_nY = 0, m_nAmplitude = 0, m_nShakes = 0, m_nCellX = 0, m_nCellY = 0, m_nShakeCount = 0;
    int m_nStep = 0;
    CCharObj* m_pChar = nullptr;
};

class CViewShake {
public:
    void Start(CEffectManager* manager, int x, int y, int amplitude, int duration);
    void Process();
    bool IsActive() const { return m_bActive != 0; }

private:
    CEffectManager* m_pMgr = nullptr;
    int m_bActive = 0;
    int m_nX = 0, m_nY = 0, m_nAmplitude = 0, m_nDuration = 0, m_nStep = 0;
};

// ---- The salamander's particles ----

class CSalamanderLink;
class CParticleIter;

// The sprite sets of the salamander's drawings (indexed by a tail's set 1-7); nothing
// loads them.
extern CSlrSprite g_aSalamanderSprites[8];

// A link of the chain: it takes its leader's place each step until it is released,
// then flies on its own.
class CSalamanderLink {
public:
    virtual ~CSalamanderLink() = default;
    virtual int Unused() { return 0; }
    virtual void UpdateDirection() {}
    virtual void Fly();
    virtual void Place(int x, int y);
    virtual void Draw(const CDrawTarget* target) {}
    virtual void Step();
    // Released to fly off in a direction of that many degrees, for 80 frames.
    void Release(int degrees);

    int m_bReleased = 0;
    double m_dX = 0, m_dY = 0;
    double m_dPrevX = 0, m_dPrevY = 0;
    CSalamanderLink* m_pLeader = nullptr;
    double m_dVelX = 0, m_dVelY = 0;
    int m_nLife = 0;
};

// A tail piece: drawn with a sprite set (1-7) in one of 16 directions.
class CSalamanderTail : public CSalamanderLink {
public:
    explicit CSalamanderTail(int spriteSet = 1) : m_nSpriteSet(spriteSet) {}
    void UpdateDirection() override;
    void Fly() override;
    void Place(int x, int y) override;

    int m_nSpriteSet;
    int m_nDirection = 0;
};

// The head: it spirals in around its centre and, when the spiral closes, releases the
// whole chain; its life running out ends the salamander.
class CSalamanderCore : public CSalamanderTail {
public:
    static constexpr int kStartRadius = 250;

    CSalamanderCore(CParticleIter* particles, BYTE* ownerActive)
        : CSalamanderTail(0), m_pParticles(particles), m_pOwnerActive(ownerActive)
    {
    }
    void Place(int x, int y) override;
    void Step() override;

    double m_dCentreX = 0, m_dCentreY = 0;
    double m_dRadius = 0;
    double m_dAngle = 0;
    CParticleIter* m_pParticles;
    BYTE* m_pOwnerActive;
};

// The owning particle list: a new particle goes to the front.
class CParticleList {
public:
    void AddFront(std::unique_ptr<CSalamanderLink> particle) { m_aParticles.insert(m_aParticles.begin(), std::move(particle)); }
    int GetCount() const { return static_cast<int>(m_aParticles.size()); }
    CSalamanderLink* GetAt(int i) const
    {
        return i >= 0 && i < GetCount() ? m_aParticles[size_t(i)].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<CSalamanderLink>> m_aParticles;
};

// Visits the list front to back.
class CParticleIter {
public:
    explicit CParticleIter(const CParticleList* list) : m_pList(list) {}
    void Reset() { m_nNext = 0; }
    // The next particle, or null past the end.
    CSalamanderLink* Next() { return m_pList ? m_pList->GetAt(m_nNext++) : nullptr; }

private:
    const CParticleList* m_pList;
    int m_nNext = 0;
};

// Frame (direction) of the core's or a tail's sprite set centred on its place, 3/4 of
// the picture over 1/4 of the background; the tail's draw skips frames without a
// picture. Nothing calls them.
void DrawSalamanderCore(const CSalamanderCore& core, const CDrawTarget* target);
void DrawSalamanderTail(const CSalamanderTail& tail, const CDrawTarget* target);

// The salamander: a spiralling core followed by a chain of 32 links and tails,
// released to fly apart when the spiral closes.
class CSalamander : public CSpellEffect {
public:
    static constexpr int kParticles = 33;

    CSalamander();
    ~CSalamander() override;
    void Start(int x, int y);
    void Process(const CDrawTarget* target);

    const CParticleList& GetParticles() const { return *m_pList; }
    CSalamanderCore* GetCore() const { return m_pCore; }

private:
    std::unique_ptr<CParticleList> m_pList;
    std::unique_ptr<CParticleIter> m_pIter;
    CSalamanderCore* m_pCore = nullptr;
};

// The tail's direction 0-15 from its movement.
int SalamanderDirection(double dx, double dy);
