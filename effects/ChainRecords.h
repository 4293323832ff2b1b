#pragma once
// The parameter records of the chain's library effects, filled from the current effect values.
// The Fill functions overwrite only the fields the parameters govern, so that a record read back
// from an effect keeps the rest; the New functions give the whole record an added effect gets.
#include "platform/audio/AudioLibrary.h"

void FillFreeverbRecord(BASS_BFX_FREEVERB& record);
void FillDx8ReverbRecord(BASS_DX8_REVERB& record);
void FillI3dl2ReverbRecord(BASS_DX8_I3DL2REVERB& record);
void FillEchoRecord(BASS_BFX_ECHO4& record);
void FillCompressorRecord(BASS_BFX_COMPRESSOR2& record);

BASS_BFX_FREEVERB NewFreeverbRecord();
BASS_DX8_REVERB NewDx8ReverbRecord();
BASS_DX8_I3DL2REVERB NewI3dl2ReverbRecord();
BASS_BFX_ECHO4 NewEchoRecord();
BASS_BFX_VOLUME NewEqPreampRecord();
// bandParam: EQBass, EQMid or EQTreble. The centre comes from the settings (EQBassFreq, ...),
// kept between 10 Hz and 0.45 times the stream's rate so that the band stays a valid filter.
BASS_BFX_PEAKEQ NewEqBandRecord(int bandParam, float streamRate);
BASS_BFX_COMPRESSOR2 NewCompressorRecord();

// The settings' centre frequency of an EQ band parameter.
float EqBandCentre(int bandParam);
