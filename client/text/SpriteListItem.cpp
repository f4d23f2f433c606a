/*
 * Forwards calls to an item's virtual methods after checking the pointers for null.
 */
#include "client/text/SpriteListItem.h"

int CallItemNotify(CSpriteListItem* item, int value)
{
    if (!item)
        return 0;
    item->Notify(value);
    return 1;
}

int CallItemNotifyAt(CSpriteListItem* item, const uint8_t* record)
{
    if (!item || !record)
        return 0;
    // Low byte first: 0x34, 0x12 make 0x1234. The record needs four bytes at least.
    const int x = record[0] | (record[1] << 8);
    const int y = record[2] | (record[3] << 8);
    item->NotifyAt(x, y, record + 4);
    return 1;
}

int CallItemCheck(CSpriteListItem* item)
{
    if (!item)
        return 0;
    return item->Check() == 0 ? 1 : 0;
}
