// A list item that owns one ".slr" sprite, with the three calls that reach its
// notification slots.
#pragma once

#include "client/gfx/SlrSprite.h"
#include "client/text/ObjectList.h"

#include <cstdint>

class CSpriteListItem : public CListItem {
public:
    virtual void Notify(int value) { (void)value; }
    virtual void NotifyAt(int x, int y, const uint8_t* data)
    {
        (void)x;
        (void)y;
        (void)data;
    }
    virtual int Check() { return 1; }
    CSlrSprite& Sprite() { return m_Sprite; }

private:
    CSlrSprite m_Sprite;
};

// Each answers 1 after the call, and nothing for a null item.
int CallItemNotify(CSpriteListItem* item, int value);
// The record begins with x and y as little-endian u16; the item gets the bytes after them.
int CallItemNotifyAt(CSpriteListItem* item, const uint8_t* record);
// 1 when the item's check answers 0, else 0.
int CallItemCheck(CSpriteListItem* item);
