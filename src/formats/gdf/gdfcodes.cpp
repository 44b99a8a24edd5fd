/*
 * Turns a GDF event code into its name and its GDF 1 class by searching one constant table row by
 * row. The event loaders also walk the table themselves, creating the event types of each row
 * before they add the events.
 */
#include "formats/gdf/gdfcodes.h"

namespace qexdrv::gdf {

// The number of rows must equal kCodeCount: a row too many does not compile, a row too few leaves
// a last entry with a null name, which the loaders would pass on as an event type's name.
const CodeName kCodes[kCodeCount] = {
    {0x0101, "Artifact_EOG", nullptr, true},
    {0x0102, "Artifact_ECG", nullptr, true},
    {0x0103, "Artifact_EMG", nullptr, true},
    {0x0104, "Artifact_Movement", nullptr, true},
    {0x0105, "Artifact_Failing", "Artifact_Failing Electrode", true},
    {0x0106, "Artifact_Sweat", nullptr, true},
    {0x0107, "Artifact_50/60 Hz Main interference", nullptr, true},
    {0x0108, "Artifact_breathing", nullptr, true},
    {0x0109, "Artifact_pulse", nullptr, true},
    {0x0111, "EEG_Sleep Spindles", nullptr, true},
    {0x0112, "EEG_K-complexes", nullptr, true},
    {0x0113, "EEG_Saw-tooth waves", nullptr, true},
    {0x0300, "Trigger, start of trial", nullptr, false},
    {0x0301, "Left - cue onset", nullptr, false},
    {0x0302, "Right - cue onset", nullptr, false},
    {0x0303, "Foot - cue onset", nullptr, false},
    {0x0304, "Tongue - cue onset", nullptr, false},
    {0x0306, "Down - cue onset", nullptr, false},
    {0x030C, "Up - cue onset", nullptr, false},
    {0x030D, "Feedback (continuous) - onset", nullptr, false},
    {0x030E, "Feedback (discrete) - onset", nullptr, false},
    {0x0311, "Beep (acoustic stimulus)", nullptr, false},
    {0x0312, "Cross on screen", nullptr, false},
    {0x03FF, "Rejection of whole trial", nullptr, false},
    {0x0401, "Obstructive Apnea/Hypopnea Event", nullptr, true},
    {0x0402, "Respiratory Effort Related Arousal", nullptr, true},
    {0x0403, "Central Apnea/Hypopnea Event", nullptr, true},
    {0x0404, "Cheyne-Stokes Breathing", nullptr, true},
    {0x0405, "Sleep Hypoventilation", nullptr, true},
    {0x0410, "Wake", nullptr, true},
    {0x0411, "Stage 1", nullptr, true},
    {0x0412, "Stage 2", nullptr, true},
    {0x0413, "Stage 3", nullptr, true},
    {0x0414, "Stage 4", nullptr, true},
    {0x0415, "REM", nullptr, true},
    {0x0501, "ECG_Fiducial point of QRS complex", nullptr, true},
    {0x0502, "ECG_P-wave", nullptr, true},
    {0x0503, "ECG_Q-point", nullptr, true},
    {0x0504, "ECG_R-point", nullptr, true},
    {0x0505, "ECG_S-point", nullptr, true},
    {0x0506, "ECG_T-point", nullptr, true},
    {0x0507, "ECG_U-wave", nullptr, true},
};

// On a miss `state` is left as it was, so a caller presets it, as the GDF 1 loader does with
// false. The result points into the table and is not to be freed. Code 0x0105 gives
// "Artifact_Failing Electrode" for GDF 1 and "Artifact_Failing" otherwise.
char const* EventCodeName(unsigned int code, bool version1, bool* state) {
  for (CodeName const& c : kCodes) {
    if (c.code != code) continue;
    if (state) *state = c.state;
    return version1 && c.v1Name ? c.v1Name : c.name;
  }
  return nullptr;
}

}  // namespace qexdrv::gdf
