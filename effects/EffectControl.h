#pragma once
// Changing an effect value or switch and applying it at once to what plays: the playing stream's
// attributes, the tempo processor and the members of the effects chain. Without a stream the
// value or switch is only stored and takes effect when the next stream's chain is built.
// User-interface thread.

// Clamps and stores the value (StoreEffectParam), then applies it by id: volume to the stream's
// attribute with LegacyVolume (the volume callback reads it otherwise), pitch to the processor
// (live streams too), tempo and rate only to streams that are not live, 4 to 25 to their effect.
void SetEffectParam(int id, float value);

// Sets a group switch (0 to 7; others are ignored); off to on builds what is missing of the chain,
// on to off takes the group's members off the stream.
void SetEffectGroupEnabled(int group, bool on);

// 0 Off, 1 Freeverb, 2 DX8 Reverb, 3 I3DL2 Reverb; others are ignored. The reverb on the stream is
// replaced by the new algorithm's, with its current parameters.
void SetReverbAlgorithm(int algorithm);

// Hands the saved impulse-response file (ConvolutionIRPath) to the convolution engine at start.
// A file that cannot be used leaves the path set; one refused for a reason the user can act on
// (too long) is told in a warning box.
void LoadSavedImpulseResponse();
