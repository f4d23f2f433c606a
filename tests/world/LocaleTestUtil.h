// The user's locale as the bilingual texts read it, set through the settings store.
#pragma once

#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <cstring>

namespace localetest {

// Writes the "Locale" value of the international settings (e.g. "00000412").
inline void SetLocale(const char* value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, "Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(std::strlen(value) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

}  // namespace localetest
