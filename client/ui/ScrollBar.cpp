/*
 * Turns mouse input on a scroll track or a slide track into a list position or a percentage, and
 * draws the thumb where that position says. The scroll thumb keeps no position of its own: input
 * sets a ratio or row on the list, the list is refreshed, and the thumb is laid out from the
 * ratios the list reports back. The slide bar does the same with an integer it reaches through a
 * pointer, converting thumb offset to value and back. Both save the old position at the press so
 * that a drag straying too far can restore it.
 */
#include "client/ui/ScrollBar.h"

#include "client/ui/CommandQueue.h"

#include <algorithm>

CWinScrollThumb::CWinScrollThumb(const char* spriteFile, CWndBase* parent, int offsetX, int offsetY, int trackLeft,
                                 int trackTop, int trackRight, int trackBottom, CWndBase* list)
    : CChildWnd(0, spriteFile, parent, offsetX, offsetY), m_pList(list), m_nTrackHeight(trackBottom - trackTop),
      m_nTrackLeft(trackLeft), m_nTrackTop(trackTop), m_nTrackRight(trackRight), m_nTrackBottom(trackBottom)
{
}

CWinScrollThumb::~CWinScrollThumb() = default;

void CWinScrollThumb::SetState(int state)
{
    // The arrows do not follow the thumb by themselves, so the state is passed on to them here.
    CWndBase::SetState(state);
    if (m_pUp)
        m_pUp->SetState(state);
    if (m_pDown)
        m_pDown->SetState(state);
}

CWndBase* CWinScrollThumb::Refresh()
{
    // Without a list both ratios stay 0, which puts the shortest thumb at the top of the track.
    float first = 0, last = 0;
    if (m_pList)
        m_pList->GetScrollRatios(&first, &last);
    m_nThumbTop = static_cast<int32_t>(float(m_nTrackHeight) * first);
    m_nThumbBottom = static_cast<int32_t>(float(m_nTrackHeight) * last);
    // A short thumb is laid out over the track less its own length, so that it still ends inside
    // at ratio 1. With a track of 100 and ratios 0.5 and 0.55 the thumb would cover 50 to 55; it
    // becomes 45 to 55.
    if (m_nThumbBottom - m_nThumbTop < kShortestThumb) {
        m_nThumbTop = static_cast<int32_t>(float(m_nTrackHeight - kShortestThumb) * first);
        m_nThumbBottom = m_nThumbTop + kShortestThumb;
    }
    return this;
}

bool CWinScrollThumb::InTrack(int x, int y, int margin) const
{
    POINT p = m_pParent ? m_pParent->GetPos() : POINT{0, 0};
    if (margin == 0)
        return p.x + m_nTrackLeft < x && x < p.x + m_nTrackRight && p.y + m_nTrackTop < y && y < p.y + m_nTrackBottom;
    return p.x + m_nTrackLeft - margin <= x && x <= p.x + m_nTrackRight + margin && p.y + m_nTrackTop - margin <= y &&
           y <= p.y + m_nTrackBottom + margin;
}

void CWinScrollThumb::RatioFromPoint(int y)
{
    if (!m_pList || m_nTrackHeight <= 0)
        return;
    POINT p = m_pParent ? m_pParent->GetPos() : POINT{0, 0};
    // Inside the drag margin the ratio can leave 0 to 1: 20 pixels above a 100 pixel track gives
    // -0.2, and the list receives it unclamped.
    m_pList->SetScrollRatio(float(y - p.y - m_nTrackTop) / float(m_nTrackHeight));
}

int CWinScrollThumb::OnLButtonDown(int x, int y)
{
    if (m_pList && m_nTrackHeight > 0 && InTrack(x, y, 0)) {
        // The row has to be saved before the ratio changes it; OnMouseMove goes back to it when
        // the drag strays.
        m_nSavedFirstRow = m_pList->GetFirstRow();
        RatioFromPoint(y);
        m_pList->Refresh();
        Refresh();
        m_bDragging = 1;
        return 1;
    }
    if (m_pUp)
        m_pUp->OnLButtonDown(x, y);
    if (m_pDown)
        m_pDown->OnLButtonDown(x, y);
    // Zero makes the next Draw scroll at once if an arrow is pressed.
    m_nRepeat = 0;
    return 0;
}

int CWinScrollThumb::OnMouseMove(int x, int y)
{
    if (!m_bDragging) {
        if (m_pUp)
            m_pUp->OnMouseMove(x, y);
        if (m_pDown)
            m_pDown->OnMouseMove(x, y);
        return 0;
    }
    if (!m_pList)
        return 1;
    if (InTrack(x, y, kDragMargin))
        RatioFromPoint(y);
    else
        m_pList->SetFirstRow(m_nSavedFirstRow);
    m_pList->Refresh();
    Refresh();
    return 1;
}

int CWinScrollThumb::OnLButtonUp(int x, int y)
{
    if (m_nState != kWndClosed) {
        if (m_pUp)
            m_pUp->OnLButtonUp(x, y);
        if (m_pDown)
            m_pDown->OnLButtonUp(x, y);
        m_bDragging = 0;
    }
    return 0;
}

void CWinScrollThumb::Draw(const CDrawTarget* target)
{
    // The state is tested before Update copies the parent's, so Draw alone never brings a closed
    // thumb back.
    if (m_nState != kWndOpen)
        return;
    Update();
    if (m_pUp)
        m_pUp->Draw(target);
    if (m_pDown)
        m_pDown->Draw(target);
    // A held arrow scrolls at once, then every frame after 10 more.
    const bool repeatDue = m_nRepeat == 0 || m_nRepeat > kRepeatAfter;
    if (m_pList && repeatDue) {
        if (m_pUp && m_pUp->GetButtonState() == kButtonPressed) {
            m_pList->ScrollUp();
            m_pList->Refresh();
        }
        if (m_pDown && m_pDown->GetButtonState() == kButtonPressed) {
            m_pList->ScrollDown();
            m_pList->Refresh();
        }
    }
    if (m_pList)
        m_pList->Refresh();
    Refresh();
    m_Sprite.DrawFrameBlend(0, m_nX, m_nY + m_nThumbTop, target, 0, 0, 0);
    ++m_nRepeat;
}

CWinScrollBar::CWinScrollBar(CWndBase* parent, int, int upX, int upY, int downX, int downY, int trackLeft,
                             int trackTop, int trackRight, int trackBottom, CWndBase* list)
    : CWinScrollThumb("data\\mainscrpnt.slr", parent, upX, upY, trackLeft, trackTop, trackRight, trackBottom, list)
{
    m_pUp = std::make_unique<CImgButton>(0, "data\\mainscrupbtn.slr", parent, upX, upY, -1, 0, 12);
    m_pDown = std::make_unique<CImgButton>(0, "data\\mainscrdwbtn.slr", parent, downX, downY, -1, 0, 12);
    m_pUp->SetState(kWndOpen);
    m_pDown->SetState(kWndOpen);
    // The thumb starts right below the up arrow.
    SetOffset(upX, upY + m_pUp->GetSprite().GetHeight());
}

CWinSlideBar::CWinSlideBar(int id, const char* spriteFile, CWndBase* parent, int offsetX, int offsetY, int, int,
                           int trackLeft, int trackTop, int trackRight, int trackBottom, int32_t* value,
                           int releaseCommand, int, int altCommand)
    : CChildWnd(id, spriteFile, parent, offsetX, offsetY), m_nTrackLeft(trackLeft), m_nTrackTop(trackTop),
      m_nTrackRight(trackRight), m_nTrackBottom(trackBottom), m_pValue(value), m_nReleaseCommand(releaseCommand)
{
    if (altCommand != 0)
        m_nAltCommand = altCommand;
    m_pThumb = std::make_unique<CImgButton>(0, "data\\slidebarbtn.slr", this, 0, 0, releaseCommand, 0, 12);
    PositionFromValue();
}

CWinSlideBar::~CWinSlideBar() = default;

bool CWinSlideBar::ThumbHeld() const
{
    const int s = m_pThumb->GetButtonState();
    return s == kButtonPressed || s == kButtonPressedOutside;
}

void CWinSlideBar::ValueFromPosition()
{
    const int width = m_nTrackRight - m_nTrackLeft;
    if (!m_pValue || width == 0)
        return;
    // The thumb's centre decides, not its left edge. With a track from 0 to 200 an offset of 93
    // puts the centre at 100 and gives 50.
    const int64_t v = (int64_t(m_pThumb->GetOffset().x) - m_nTrackLeft + kThumbHalf) * 100 / width;
    *m_pValue = static_cast<int32_t>(std::clamp<int64_t>(v, 0, 100));
}

void CWinSlideBar::PositionFromValue()
{
    const int value = m_pValue ? *m_pValue : 0;
    // The thumb snaps to whole percentages: on a 150 pixel track starting at 0, a centre at 100
    // reads as 66 and is put back at 99. A null value pointer counts as 0.
    const int64_t x = m_nTrackLeft + int64_t(m_nTrackRight - m_nTrackLeft) * value / 100 - kThumbHalf;
    m_pThumb->SetOffset(static_cast<int>(x), (m_nTrackTop + m_nTrackBottom) / 2 - kThumbHalf);
}

void CWinSlideBar::SetValue(int percent)
{
    const int64_t x = int64_t(percent) * (m_nTrackRight - m_nTrackLeft) / 100 + m_nTrackLeft;
    // A percentage that lands outside the track is ignored, not clamped: 120 on a track from 10 to
    // 210 gives 250.
    if (x < m_nTrackLeft || x > m_nTrackRight)
        return;
    m_pThumb->SetOffset(static_cast<int>(x) - kThumbHalf, m_pThumb->GetOffset().y);
    ValueFromPosition();
    PositionFromValue();
    m_pThumb->Update();
}

void CWinSlideBar::Update()
{
    CChildWnd::Update();
    m_pThumb->SetState(m_nState);
}

void CWinSlideBar::SetState(int state)
{
    m_pThumb->SetState(state);
    CWndBase::SetState(state);
}

int CWinSlideBar::OnLButtonDown(int x, int y)
{
    const int dx = x - m_nX, dy = y - m_nY;
    int result = 0;
    if (m_nTrackLeft <= dx && dx <= m_nTrackRight && m_nTrackTop <= dy && dy <= m_nTrackBottom) {
        m_nSavedValue = m_pValue ? *m_pValue : 0;
        // Moving and updating the thumb first puts it under the pointer, so the press passed on
        // below finds it there and can start the drag.
        m_pThumb->SetOffset(dx - kThumbHalf, m_pThumb->GetOffset().y);
        ValueFromPosition();
        PositionFromValue();
        m_pThumb->Update();
        result = 1;
    }
    m_pThumb->OnLButtonDown(x, y);
    return result;
}

int CWinSlideBar::OnMouseMove(int x, int y)
{
    if (!ThumbHeld()) {
        m_pThumb->OnMouseMove(x, y);
        return 0;
    }
    const int dx = x - m_nX, dy = y - m_nY;
    // Past the margin the value saved at the press comes back; returning within it resumes the
    // drag.
    if (m_nTrackLeft - kDragMargin <= dx && dx <= m_nTrackRight + kDragMargin && m_nTrackTop - kDragMargin <= dy &&
        dy <= m_nTrackBottom + kDragMargin) {
        m_pThumb->SetOffset(dx - kThumbHalf, m_pThumb->GetOffset().y);
        ValueFromPosition();
    } else if (m_pValue) {
        *m_pValue = m_nSavedValue;
    }
    PositionFromValue();
    // The owner follows the value live.
    g_CommandQueue.PushCommand(m_nReleaseCommand);
    m_pThumb->OnMouseMove(x, y);
    return 1;
}

int CWinSlideBar::OnLButtonUp(int x, int y)
{
    // The test reads the button's state as the press left it, so it comes before the button
    // handles the release.
    if (ThumbHeld())
        g_CommandQueue.PushCommand(m_nAltCommand != 0 ? m_nAltCommand : m_nReleaseCommand);
    m_pThumb->OnLButtonUp(x, y);
    return 0;
}

void CWinSlideBar::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    // CWndBase::Draw skips Update for a bar without frames, so this call keeps the thumb in place
    // for those too.
    Update();
    CWndBase::Draw(target);
    m_pThumb->Draw(target);
}

void CWinSlideBar::SetThumbPos(int x) { m_pThumb->SetOffset(x, m_pThumb->GetOffset().y); }

// The order is top before left, unlike the constructor's. The thumb stays where it is until a
// value or a drag positions it again.
void CWinSlideBar::SetTrack(int top, int left, int right, int bottom)
{
    m_nTrackTop = top;
    m_nTrackLeft = left;
    m_nTrackRight = right;
    m_nTrackBottom = bottom;
}
