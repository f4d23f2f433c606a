// The vertical scroll thumb with its two arrow buttons, bound to a list, and the
// horizontal slide bar bound to an owner's value 0-100.
#pragma once

#include "client/ui/Button.h"

#include <memory>

class CWinScrollThumb : public CChildWnd {
public:
    static constexpr int kShortestThumb = 10;
    // Pixels a drag may leave the track before the first row goes back.
    static constexpr int kDragMargin = 20;
    // Frames an arrow is held before it repeats every frame.
    static constexpr int kRepeatAfter = 10;

    // Track bounds relative to the parent window's position.
    CWinScrollThumb(const char* spriteFile, CWndBase* parent, int offsetX, int offsetY, int trackLeft, int trackTop,
                    int trackRight, int trackBottom, CWndBase* list);
    ~CWinScrollThumb() override;

    void SetState(int state) override;
    int OnLButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    // The thumb's size and place from the list's ratios.
    CWndBase* Refresh() override;

    int GetThumbTop() const { return m_nThumbTop; }
    int GetThumbBottom() const { return m_nThumbBottom; }
    int IsDragging() const { return m_bDragging; }
    CImgButton* GetUpButton() const { return m_pUp.get(); }
    CImgButton* GetDownButton() const { return m_pDown.get(); }

protected:
    bool InTrack(int x, int y, int margin) const;
    // The list's first row from the point's place in the track.
    void RatioFromPoint(int y);

    std::unique_ptr<CImgButton> m_pUp;
    std::unique_ptr<CImgButton> m_pDown;
    CWndBase* m_pList;
    int32_t m_nTrackHeight;
    int32_t m_nThumbTop = 0;
    int32_t m_nThumbBottom = 0;
    int32_t m_nRepeat = 0;
    int32_t m_nTrackLeft, m_nTrackTop, m_nTrackRight, m_nTrackBottom;
    int32_t m_bDragging = 0;
    int32_t m_nSavedFirstRow = 0;
};

class CWinScrollBar : public CWinScrollThumb {
public:
    // The value after the parent is not used. The arrows post -1, which ends the
    // frame's pops of the UI command queue.
    CWinScrollBar(CWndBase* parent, int, int upX, int upY, int downX, int downY, int trackLeft, int trackTop,
                  int trackRight, int trackBottom, CWndBase* list);
};

class CWinSlideBar : public CChildWnd {
public:
    // The thumb sprite is 14 pixels square, centred on the track.
    static constexpr int kThumbHalf = 7;
    static constexpr int kDragMargin = 20;

    // Track bounds relative to the bar's position. Both values of the style build the same bar.
    CWinSlideBar(int id, const char* spriteFile, CWndBase* parent, int offsetX, int offsetY, int, int, int trackLeft,
                 int trackTop, int trackRight, int trackBottom, int32_t* value, int releaseCommand, int style,
                 int altCommand);
    ~CWinSlideBar() override;

    // Sets the value from a percentage.
    void SetValue(int percent) override;
    void Update() override;
    void SetState(int state) override;
    int OnLButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    void SetThumbPos(int x) override;

    void SetTrack(int top, int left, int right, int bottom);
    CImgButton* GetThumb() const { return m_pThumb.get(); }
    POINT GetThumbOffset() const { return m_pThumb->GetOffset(); }

private:
    bool ThumbHeld() const;
    // A track of no width sets nothing.
    void ValueFromPosition();
    void PositionFromValue();

    int32_t m_nTrackLeft, m_nTrackTop, m_nTrackRight, m_nTrackBottom;
    int32_t* m_pValue;
    int32_t m_nSavedValue = 0;
    int32_t m_nReleaseCommand;
    int32_t m_nAltCommand = 0;
    std::unique_ptr<CImgButton> m_pThumb;
};
