/*
 * Sets an effect's name; the zero fill supplies the terminator strncpy may omit.
 */
#include "client/skills/Effect.h"

#include <cstring>

void CEffect::SetEffectName(const char* name)
{
    std::memset(m_szName, 0, sizeof m_szName);
    if (name)
        std::strncpy(m_szName, name, sizeof m_szName - 1);
}
