// The little of COM that the DirectX stand-ins share: result codes, interface
// ids and the reference-counted interface base.
#pragma once

#include "platform/Windows.h"

typedef LONG HRESULT;

#define S_OK ((HRESULT)0)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_FAIL ((HRESULT)0x80004005L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef const GUID& REFIID;
bool operator==(const GUID& a, const GUID& b);

class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual DWORD AddRef() = 0;
    virtual DWORD Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// An interface implemented by an object that deletes itself at its last
// Release. QueryInterface knows no other interface unless a class overrides it.
template <class Base>
class RefCounted : public Base {
public:
    HRESULT QueryInterface(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    DWORD AddRef() override { return ++m_nRefs; }
    DWORD Release() override
    {
        DWORD left = --m_nRefs;
        if (!left)
            delete this;
        return left;
    }

protected:
    unsigned m_nRefs = 1;
};
