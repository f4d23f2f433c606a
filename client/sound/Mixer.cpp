/*
 * Reads and sets the volume of the synthesizer line through the Windows mixer. The calls build on
 * each other: Open gets the handle, FindSynthVolume uses it to find the control and keeps its id
 * and names, and SetVolume and GetVolume work with that id. Both return 0 while the handle or
 * either name is missing.
 */
#include "client/sound/Mixer.h"

#include "platform/Afx.h"

#include <cstring>

namespace {

// The request for the one value of a single-channel control.
MIXERCONTROLDETAILS OneValue(DWORD controlId, MIXERCONTROLDETAILS_UNSIGNED* detail) {
    MIXERCONTROLDETAILS details = {};
    details.cbStruct = sizeof details;
    details.dwControlID = controlId;
    // One channel makes the mixer treat the control as uniform, so a single value covers all its
    // channels.
    details.cChannels = 1;
    details.cbDetails = sizeof *detail;
    // Only the address is stored, so the caller's detail must live until the mixer call is done.
    details.paDetails = detail;
    return details;
}

}  // namespace

CMixer::~CMixer() { Close(); }

int CMixer::Open() {
    m_nNumDevs = mixerGetNumDevs();
    m_hMixer = nullptr;
    m_MixerCaps = MIXERCAPS{};
    // A machine without mixer devices counts as success, but the handle stays null and the later
    // calls return 0.
    if (m_nNumDevs == 0) return 1;
    HWND callback = nullptr;
    if (CWnd* main = AfxGetMainWnd()) callback = main->GetSafeHwnd();
    if (mixerOpen(&m_hMixer, 0, (uintptr_t)callback, 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR) {
        m_hMixer = nullptr;
        return 0;
    }
    // On failure here the handle stays open until Close or the destructor releases it.
    if (mixerGetDevCaps((uintptr_t)m_hMixer, &m_MixerCaps, sizeof m_MixerCaps) != MMSYSERR_NOERROR) return 0;
    return 1;
}

// Nothing open counts as success, so the destructor may follow an explicit Close. The handle is
// forgotten even when mixerClose fails.
int CMixer::Close() {
    if (!m_hMixer) return 1;
    MMRESULT rc = mixerClose(m_hMixer);
    m_hMixer = nullptr;
    return rc == MMSYSERR_NOERROR;
}

int CMixer::FindSynthVolume() {
    // Clearing the names first means a failed search also turns off SetVolume and GetVolume,
    // instead of leaving them on an earlier control.
    m_strLineName.clear();
    m_strControlName.clear();
    if (!m_hMixer) return 0;
    MIXERLINE line = {};
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER;
    if (mixerGetLineInfo(m_hMixer, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) !=
        MMSYSERR_NOERROR)
        return 0;
    MIXERCONTROL control = {};
    MIXERLINECONTROLS controls = {};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    // Room for exactly one control, which is what the ONEBYTYPE query fills in.
    controls.cControls = 1;
    controls.cbmxctrl = sizeof control;
    controls.pamxctrl = &control;
    if (mixerGetLineControls(m_hMixer, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
        MMSYSERR_NOERROR)
        return 0;
    // The length is bounded by the array, so a name that fills it without a terminator is not read
    // past its end.
    m_strLineName.assign(line.szName, strnlen(line.szName, sizeof line.szName));
    m_strControlName.assign(control.szName, strnlen(control.szName, sizeof control.szName));
    m_nMinimum = control.lMinimum;
    m_nMaximum = control.lMaximum;
    m_dwControlId = control.dwControlID;
    return 1;
}

// The value goes to the control unscaled. CMidiMusic::SetMusicVolume passes per cent times 655, so
// 50 arrives as 32750 and 100 as 65500.
int CMixer::SetVolume(DWORD value) {
    if (!m_hMixer || m_strLineName.empty() || m_strControlName.empty()) return 0;
    MIXERCONTROLDETAILS_UNSIGNED detail = {value};
    MIXERCONTROLDETAILS details = OneValue(m_dwControlId, &detail);
    return mixerSetControlDetails(m_hMixer, &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
}

// Writes to value only on success; on a 0 result the caller's variable is unchanged.
int CMixer::GetVolume(DWORD* value) {
    if (!value || !m_hMixer || m_strLineName.empty() || m_strControlName.empty()) return 0;
    MIXERCONTROLDETAILS_UNSIGNED detail = {0};
    MIXERCONTROLDETAILS details = OneValue(m_dwControlId, &detail);
    if (mixerGetControlDetails(m_hMixer, &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) !=
        MMSYSERR_NOERROR)
        return 0;
    *value = detail.dwValue;
    return 1;
}
