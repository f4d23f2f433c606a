// The map-change screen: while the client leaves a map or a battle and enters
// another it shows one line at the bottom of the screen, loads the new map, asks
// the server to enter it and waits for the confirmation. A member of the object
// layer, which draws the world only once the transition has finished.
#pragma once

#include "client/gfx/Blit.h"

#include <cstdint>

class CObjLayer;

class CMapTransition {
public:
    // Types.
    static constexpr int kStageMove = 0;
    static constexpr int kEnterBattle = 1;
    static constexpr int kLeaveBattle = 2;
    static constexpr int kReturnToTown = 3;
    // States.
    static constexpr int kStarted = 0;
    static constexpr int kRunning = 1;
    static constexpr int kFinished = 2;

    // No transition running. The owner is the object layer whose map it changes
    // (without one, the view's).
    CMapTransition() = default;
    explicit CMapTransition(CObjLayer* owner) : m_pOwner(owner) {}
    virtual ~CMapTransition() = default;

    // Begins a transition of the type to a map and cell.
    void Start(int type, int map, int x, int y);
    // One frame of the transition: 1 when finished (the world may be drawn), else 0.
    int Update(const CDrawTarget* target);
    // Finished; Esc no longer quits.
    void Finish();

    int GetType() const { return m_nType; }
    int GetState() const { return m_nState; }
    int GetFrameCount() const { return m_nFrames; }
    int GetMap() const { return m_nMap; }
    int GetCellX() const { return m_nCellX; }
    int GetCellY() const { return m_nCellY; }

    // The string-table text shown while a transition of the type runs.
    static int MessageIdOf(int type);
    // Left edge of the message line for a text of that many bytes.
    static int MessageX(int length) { return 780 - 6 * length; }

protected:
    // The first running frame: leave the old map, load the new one, ask to enter.
    void BeginRunning();
    // False when the back buffer could not be unlocked.
    bool DrawMessage();

    int32_t m_nType = kStageMove;
    int32_t m_nState = kFinished;
    int32_t m_nFrames = 0;
    int32_t m_nMap = 0;
    int32_t m_nCellX = 0;
    int32_t m_nCellY = 0;
    CObjLayer* m_pOwner = nullptr;
    // The own cell when a battle was left (-1 none): leaving removes the own character.
    int32_t m_nOwnX = -1;
    int32_t m_nOwnY = -1;

private:
    CObjLayer* Layer() const;
};
