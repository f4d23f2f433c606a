#include "client/net/AccountRequests.h"

#include "client/net/NetDispatch.h"
#include "client/net/WireBytes.h"

namespace {
size_t Done(const CWireWriter& w) { return w.Ok() ? w.Size() : 0; }
}  // namespace

size_t BuildLoginRequest(BYTE* out, size_t size, const char* id, const char* password)
{
    CWireWriter w(out, size);
    w.U8(120).Text(id, 12).Text(password, 10);
    return Done(w);
}

size_t BuildSignUpRequest(BYTE* out, size_t size, const BYTE* record341)
{
    if (!record341)
        return 0;
    CWireWriter w(out, size);
    w.U8(121).Bytes(record341, kAccountRecordSize);
    return Done(w);
}

size_t BuildNewCharNameRequest(BYTE* out, size_t size, const char* name)
{
    CWireWriter w(out, size);
    w.U8(125).Text(name, 12);
    return Done(w);
}

size_t BuildCommand122(BYTE* out, size_t size, BYTE value, const char* text1, const char* text2)
{
    CWireWriter w(out, size);
    w.U8(122).U8(value).Text(text1, 17).Text(text2, 17);
    return Done(w);
}
