// The probe's turbo-trigger settings. Field names are the keys under which they are saved or
// written; integer fields hold whatever a setup document carries, no range is enforced.
#pragma once

#include <cstdint>
#include <string>

struct TurboSettings {
    std::u16string TurboModeInstanceName;    // as agreed with the host
    std::u16string ProbeBaseName;            // from the registry
    std::u16string ProbeModuleName;          // only saved and restored
    std::int32_t PreferencesMenuHandle = 0;  // the host's handle of "Properties..."
    std::int32_t ModuleHandle = 0;           // the attached analyzer module; 0 = none
    std::int32_t TurboTriggerMode = 0;       // 0 regular, anything else enhanced
    std::int32_t SDRClockEdge = 0;           // 0 rising, anything else falling
    std::int32_t QualValue = 0;              // 0 don't care, 1 low, 2 high
    std::int32_t Clock = 2;                  // the qualified clock: 2, 3 or 4
};
