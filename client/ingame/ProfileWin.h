// The profile window (26): another player's rank title, name, number and profile
// text from the profile reply, buttons to invite him into a group or challenge him,
// and, while open, the whispers exchanged with him in its six text lines.
#pragma once

#include "client/ingame/InventoryWin.h"
#include "client/ui/FramedDialog.h"

#include <cstdint>

class CImgButton;

// A picture child without a sprite of its own: a frame of a sprite set (the owner's)
// and a caption.
class CProfileImage : public CChildWnd {
public:
    static constexpr int kCaptionSize = 32;

    CProfileImage(int id, CWndBase* parent, int offsetX, int offsetY, CSlrSprite* set);

    // Loads the sprite file into the sprite set and keeps the caption.
    CWndBase* SetImage(const char* spriteFile, const char* caption) override;
    void SetFrame(int frame, const char* caption);
    int GetFrame() const { return m_nFrame; }
    const char* GetCaption() const { return m_szCaption; }
    const CSlrSprite* GetSpriteSet() const { return m_pSet; }

protected:
    CSlrSprite* m_pSet;
    int32_t m_nFrame = -1;
    char m_szCaption[kCaptionSize] = {};
};

// The portrait: frames 0-11 of the set are drawn, the caption under them.
class CProfileFace : public CProfileImage {
public:
    static constexpr int kId = 34;

    CProfileFace(CWndBase* parent, CSlrSprite* set);

    void Draw(const CDrawTarget* target) override;
    CWndBase* Refresh() override { return this; }
};

// The own profile as "Profile.sav" keeps its three lines.
struct ProfileRecord {
    static constexpr int kLines = 3;
    static constexpr int kLineSize = 30;

    int32_t nObjId = 0;
    uint8_t nFace = 0;
    char szAge[5] = {};
    char szName[20] = {};
    char szName2[20] = {};
    char aszLines[kLines][kLineSize] = {};
};

class CProfileWin : public CDragDialog {
public:
    static constexpr const char* kFileName = "Profile.sav";

    static constexpr int kId = 26;
    static constexpr int kToggleCommand = 12;
    static constexpr int kLines = 6;

    CProfileWin();

    int OnLButtonDown(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    void GetCaretPos(POINT* out) override;
    CWndBase* OnEnter() override { return this; }
    int OnChatPacket(const BYTE* packet) override;
    int OnEscape() override;

    // The shown player's name, rank title and text, cut to their fields (the reply's
    // fields need not end in a NUL).
    static void ShownName(char* out, int size);
    static void ShownRankTitle(char* out, int size);
    static void ShownText(char* out, int size);

    // The own character's profile, its lines from the file (empty without it).
    void LoadProfile();
    // Another character's profile: its portrait and name when the object layer knows it.
    void InitProfile(int objId);
    // Writes the lines anew, only for the own profile; false when that fails (the old
    // file then stays as it was).
    bool SaveProfile() const;
    ProfileRecord& GetRecord() { return m_Record; }

private:
    ProfileRecord m_Record;
    // The portrait's sprite set; nothing in the client loads it.
    CSlrSprite m_FaceSet;
};
