#pragma once
// The values of the Options dialog's controls: filled from the settings when it opens, and on OK
// checked, written back and applied in their order, then saved.
#include <cstddef>

class wxDialog;

inline constexpr size_t MaxOptionsPathLength = 259;

void FillOptionsPages(wxDialog& dialog);
void ApplyOptionsPages(wxDialog& dialog);

// The bitrate applies to the compressed formats only (MP3 and OGG).
void EnableBitrateByFormat(wxDialog& dialog);
// The impulse-response field shows the file name of ConvolutionIRPath.
void ShowImpulseResponseName(wxDialog& dialog);
