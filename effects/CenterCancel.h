#pragma once
// Centre cancel: a positive amount removes what is common to both channels bin by bin (a
// short-time Fourier transform with overlap-add), a negative one narrows the stereo image in the
// time domain, 0 passes the sound through. One instance, created by the first centre-cancel
// callback and used only on the audio library's update thread (no lock).
#include <complex>
#include <cstdint>
#include <vector>

class CenterCancelProcessor {
public:
    // Null until CreateInstance.
    static CenterCancelProcessor* Instance();
    // Creates and initialises the instance when there is none; the instance keeps the rate of the
    // first stream that used it.
    static void CreateInstance(int sampleRate);

    // size a power of two; the hop is a quarter of it. Clears every buffer. Returns true.
    bool Init(int sampleRate, int size);
    bool IsReady() const { return ready_; }
    void SetAmount(float amount) { amount_ = amount; }
    // Starts over with silent buffers when dsp is not the callback handle of the last call: a
    // member switched on again, or put on a new stream, must not replay what it held before.
    void Follow(std::uint32_t dsp);

    // Interleaved stereo from source into destination (separate buffers); frames written is always
    // the frame count. A positive amount delays the sound by size - 1 frames, silent at first.
    void ProcessFloat(const float* source, int frames, float* destination, int& framesWritten);
    void ProcessInt16(const std::int16_t* source, int frames, std::int16_t* destination, int& framesWritten);

private:
    void Narrow(const float* source, int frames, float* destination) const;
    void Remove(const float* source, int frames, float* destination);
    void ProcessFrame();
    void ScaleCentre(int bin);
    void OverlapAdd();
    void Clear();

    bool ready_ = false;
    int sampleRate_ = 44100;
    int size_ = 4096;
    int hop_ = 1024;
    float amount_ = 0.0f;
    std::vector<float> inputL_, inputR_;
    std::vector<float> ringL_, ringR_;
    std::vector<float> window_;
    std::vector<std::complex<float>> spectrumL_, spectrumR_;
    int inputFill_ = 0;
    int readPosition_ = 0;
    int framesReady_ = 0;
    std::uint32_t dsp_ = 0;
    std::vector<float> scratchIn_, scratchOut_; // ProcessInt16's, grown as needed
};
