/*
 * Wraps the audio library's tempo stream over the decode stream. Creation applies the [SoundTouch]
 * tuning options and the stored tempo, pitch and rate, and each setter stores its value and sets
 * the matching attribute at once while a stream exists. The stored values survive ReleaseStream,
 * so the next CreateStream starts with them. Length, position and seeking go through the tempo
 * stream and give 0 or do nothing while there is none.
 */
#include "playback/TempoSoundTouch.h"

#include "core/AppSettings.h"
#include "platform/audio/AudioLibrary.h"

namespace {

// Boolean options go to the library as 1 or 0.
float Switch(bool on)
{
    return on ? 1.0f : 0.0f;
}

void SetTuningOptions(std::uint32_t stream)
{
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER, Switch(AntiAliasFilter));
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH, static_cast<float>(AAFilterLength));
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO, Switch(QuickAlgorithm));
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS, static_cast<float>(SequenceMs));
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS, static_cast<float>(SeekWindowMs));
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS, static_cast<float>(OverlapMs));
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK, Switch(PreventClick));
}

} // namespace

SoundTouchProcessor::~SoundTouchProcessor()
{
    if (tempoStream_ != 0)
        BASS_StreamFree(tempoStream_);
}

std::uint32_t SoundTouchProcessor::CreateStream(std::uint32_t source, float sampleRate)
{
    source_ = source;
    sampleRate_ = sampleRate;
    // On failure the decode stream stays the caller's to free.
    tempoStream_ = BASS_FX_TempoCreate(source, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE);
    if (tempoStream_ == 0)
        return 0;
    SetTuningOptions(tempoStream_);
    BASS_ChannelSetAttribute(tempoStream_, BASS_ATTRIB_TEMPO, tempo_);
    BASS_ChannelSetAttribute(tempoStream_, BASS_ATTRIB_TEMPO_PITCH, pitch_);
    // Rate is set as a playback frequency: at 44100 Hz a rate of 1.25 asks for 55125 Hz, which
    // changes speed and pitch together.
    BASS_ChannelSetAttribute(tempoStream_, BASS_ATTRIB_TEMPO_FREQ, rate_ * sampleRate_);
    return tempoStream_;
}

void SoundTouchProcessor::ReleaseStream()
{
    if (tempoStream_ != 0)
        BASS_StreamFree(tempoStream_);
    // Only the handle of the source is forgotten: freeing the tempo stream, created with the
    // free-source flag, has freed the source too.
    source_ = 0;
    tempoStream_ = 0;
}

void SoundTouchProcessor::SetTempo(float percent)
{
    tempo_ = percent;
    if (tempoStream_ != 0)
        BASS_ChannelSetAttribute(tempoStream_, BASS_ATTRIB_TEMPO, percent);
}

void SoundTouchProcessor::SetPitch(float semitones)
{
    pitch_ = semitones;
    if (tempoStream_ != 0)
        BASS_ChannelSetAttribute(tempoStream_, BASS_ATTRIB_TEMPO_PITCH, semitones);
}

void SoundTouchProcessor::SetRate(float factor)
{
    rate_ = factor;
    if (tempoStream_ != 0)
        BASS_ChannelSetAttribute(tempoStream_, BASS_ATTRIB_TEMPO_FREQ, factor * sampleRate_);
}

double SoundTouchProcessor::GetLengthSeconds() const
{
    if (tempoStream_ == 0)
        return 0;
    std::uint64_t bytes = BASS_ChannelGetLength(tempoStream_, BASS_POS_BYTE);
    // UnknownBytes reads as 0 seconds rather than as a huge time.
    return bytes == UnknownBytes ? 0 : BASS_ChannelBytes2Seconds(tempoStream_, bytes);
}

double SoundTouchProcessor::GetPositionSeconds() const
{
    if (tempoStream_ == 0)
        return 0;
    std::uint64_t bytes = BASS_ChannelGetPosition(tempoStream_, BASS_POS_BYTE);
    return bytes == UnknownBytes ? 0 : BASS_ChannelBytes2Seconds(tempoStream_, bytes);
}

void SoundTouchProcessor::SeekSeconds(double seconds)
{
    if (tempoStream_ == 0)
        return;
    // The flush flag drops what the tempo stream had buffered, so playback resumes at the new
    // time.
    BASS_ChannelSetPosition(tempoStream_, BASS_ChannelSeconds2Bytes(tempoStream_, seconds),
        BASS_POS_BYTE | BASS_POS_FLUSH);
}
