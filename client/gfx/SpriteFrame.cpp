/*
 * Reads single sprite frames from a stream and draws them through the blitters. Each kind of frame
 * reads its own leading fields and then ends in ReadImage, which stores the run-length picture
 * only once it has passed validation. Reads return 0 on success and -1 on failure, and exceptions
 * are turned into -1 by FailRead. The draw methods rely on this: a null image means there is
 * nothing to draw.
 */
#include "client/gfx/SpriteFrame.h"

#include "client/gfx/SpriteStream.h"

// A frame whose read failed has no image and draws nothing.
#define FRAME_IMAGE_OR_RETURN()       \
    const BYTE* img = m_pImage.get(); \
    if (img == nullptr || t == nullptr) return

void CSpriteFrame::Draw(int x, int y, const CDrawTarget* t)
{
    // The macro declares img and may return from the method, so it must come first and the target
    // parameter must be called t.
    FRAME_IMAGE_OR_RETURN();
    BltSprite(x, y, img, t);
}
void CSpriteFrame::DrawPlain(int x, int y, const CDrawTarget* t)
{
    FRAME_IMAGE_OR_RETURN();
    BltSpritePlain(x, y, img, t);
}
void CSpriteFrame::DrawShadowKey(int x, int y, const CDrawTarget* t)
{
    FRAME_IMAGE_OR_RETURN();
    BltSpriteShadow(x, y, img, t);
}
void CSpriteFrame::DrawHalf(int x, int y, const CDrawTarget* t)
{
    FRAME_IMAGE_OR_RETURN();
    BltSpriteHalf(x, y, img, t);
}
void CSpriteFrame::DrawSinking(int x, int y, const CDrawTarget* t, int extra)
{
    FRAME_IMAGE_OR_RETURN();
    BltSpriteAnimated(x, y, img, t, extra);
}
// Goes to BltSpriteTranslucent2, while DrawTranslucent2 goes to BltSpriteTranslucent; the suffixes
// do not correspond.
void CSpriteFrame::DrawTranslucent(int x, int y, const CDrawTarget* t, int extra)
{
    FRAME_IMAGE_OR_RETURN();
    BltSpriteTranslucent2(x, y, img, t, extra);
}
void CSpriteFrame::DrawTranslucent2(int x, int y, const CDrawTarget* t, int extra)
{
    FRAME_IMAGE_OR_RETURN();
    BltSpriteTranslucent(x, y, img, t, extra);
}
void CSpriteFrame::DrawTranslucentParity(int x, int y, const CDrawTarget* t, int parity)
{
    FRAME_IMAGE_OR_RETURN();
    BltSpriteTranslucent3(x, y, img, t, parity);
}
void CSpriteFrame::DrawTinted(int x, int y, const CDrawTarget* t)
{
    FRAME_IMAGE_OR_RETURN();
    BltSpriteTinted(x, y, img, t);
}
// ReadImage checked the bytes only as run-length data, so reading them as a strip needs a check of
// its own.
void CSpriteFrame::DrawStripBlend(int x, int y, const CDrawTarget* t)
{
    FRAME_IMAGE_OR_RETURN();
    // The run-length bytes read as a strip must still lie inside the image.
    if (!StripFitsRowWidth(img, m_dwLength, 0)) return;
    BltStripHalf(x, y, img, t, 0, 0);
}

int CSpriteFrame::Read(CResFile& file)
{
    CSpriteStream in(file);
    return Read(in);
}

int CSpriteFrame::Load(const char* fileName)
{
    CResFile file(fileName, 1);
    const int result = Read(file);
    file.Close();
    return result;
}

// Drops the old picture first and stores the new one last, so a failure on the way leaves none.
// The length is compared with the bytes left before the buffer is allocated.
int CSpriteFrame::ReadImage(CSpriteStream& in)
{
    m_pImage.reset();
    uint32_t length;
    if (!in.U32(length) || length > in.Left()) return -1;
    m_dwLength = length;
    auto image = std::make_unique_for_overwrite<BYTE[]>(length);
    if (!in.Read(image.get(), length)) return -1;
    if (!ValidateRleImage(image.get(), length)) return -1;
    m_pImage = std::move(image);
    return 0;
}

// Reports before deleting, as the exception object is gone afterwards. The -1 is for the catching
// Read to pass on.
int CSpriteFrame::FailRead(CException* e, bool report)
{
    m_pImage.reset();
    if (report) e->ReportError();
    e->Delete();
    return -1;
}

int CTileFrame::Read(CSpriteStream& in)
{
    try {
        if (!in.U8(m_byFlag)) return -1;
        return ReadImage(in);
    } catch (CException* e) {
        return FailRead(e, true);
    }
}

// On false, the rectangles read so far have already been overwritten.
static bool ReadRects(CSpriteStream& in, RECT* rects)
{
    for (int i = 0; i < 4; ++i)
        if (!in.I32(rects[i].left) || !in.I32(rects[i].top) || !in.I32(rects[i].right) || !in.I32(rects[i].bottom))
            return false;
    return true;
}

static bool ReadPoints(CSpriteStream& in, POINT* points)
{
    for (int i = 0; i < 4; ++i)
        if (!in.I32(points[i].x) || !in.I32(points[i].y)) return false;
    return true;
}

// Reads the fields in the order LoadSlr does: rectangles, points, size, then the image with its
// length. Point 0 doubles as the hotspot.
int CSpriteFrame::ReadRectPoint(CSpriteStream& in, RECT* rects, POINT* points)
{
    if (!ReadRects(in, rects) || !ReadPoints(in, points) || !in.I32(m_size.cx) || !in.I32(m_size.cy))
        return -1;
    m_ptHotspot = points[0];
    return ReadImage(in);
}

int CSlrFrame::Read(CSpriteStream& in)
{
    try {
        return ReadRectPoint(in, m_aRects, m_aPoints);
    } catch (CException* e) {
        return FailRead(e, true);
    }
}

// The pointer leads into the frame itself, so it lasts only as long as the frame.
RECT* CSlrFrame::GetRect(int index) { return index >= 0 && index < 4 ? &m_aRects[index] : nullptr; }
POINT* CSlrFrame::GetPoint(int index) { return index >= 0 && index < 4 ? &m_aPoints[index] : nullptr; }

// Stores a hotspot and size without rectangles, 16 bytes before the image. Unlike the other kinds
// here, it fails without reporting the exception.
int CBuildingFrame::Read(CSpriteStream& in)
{
    try {
        if (!in.I32(m_ptHotspot.x) || !in.I32(m_ptHotspot.y) || !in.I32(m_size.cx) || !in.I32(m_size.cy)) return -1;
        return ReadImage(in);
    } catch (CException* e) {
        return FailRead(e, false);
    }
}

int CShadowFrame::Read(CSpriteStream& in)
{
    try {
        return ReadRectPoint(in, m_aRects, m_aPoints);
    } catch (CException* e) {
        return FailRead(e, true);
    }
}
