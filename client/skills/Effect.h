// The base of the effects: what the rest of the client asks of an effect.
#pragma once

#include <cstdint>

class CEffect {
public:
    virtual ~CEffect() = default;
    uint8_t IsActive() const { return m_byActive; }
    void Deactivate() { m_byActive = 0; }

protected:
    uint8_t m_byActive = 0;
};
