// The volume control of the first mixer's MIDI synthesizer line.
#pragma once

#include "platform/Mci.h"

#include <string>

// A default-constructed object starts closed: the handle is null, the range and control id are
// zero and both names are empty. The name getters return references into the object, valid only as
// long as it lives.
class CMixer {
public:
    CMixer() = default;
    ~CMixer();

    int Open();
    int Close();
    int FindSynthVolume();
    int SetVolume(DWORD value);
    int GetVolume(DWORD* value);

    HMIXER GetHandle() const { return m_hMixer; }
    const std::string& GetLineName() const { return m_strLineName; }
    const std::string& GetControlName() const { return m_strControlName; }

private:
    UINT m_nNumDevs = 0;
    HMIXER m_hMixer = nullptr;
    MIXERCAPS m_MixerCaps = {};
    std::string m_strLineName;
    std::string m_strControlName;
    int m_nMinimum = 0;
    int m_nMaximum = 0;
    DWORD m_dwControlId = 0;
};

extern CMixer g_Mixer;
