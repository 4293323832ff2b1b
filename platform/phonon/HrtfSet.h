#pragma once
// The measured HRTF set (libmysofa's default set), resampled to one rate: for each measured
// direction a pair of impulse responses with the interaural delay in them. Read-only once made,
// so any number of effects may share it across threads.
#include <memory>
#include <string>
#include <vector>

class HrtfSet {
public:
    // Null with a reason in error when the set cannot be read.
    static std::unique_ptr<HrtfSet> OpenDefault(int sampleRate, float volume, std::string& error);
    ~HrtfSet();

    // Samples of each response, the delay included.
    int Length() const { return length_; }
    // The measured direction nearest to a unit vector of the listener's frame (+x right, +y up,
    // -z ahead): a table lookup, no allocation.
    int Nearest(float x, float y, float z) const;
    // The response of one ear (0 left, 1 right) for a measured direction, Length() samples.
    const float* Response(int direction, int ear) const;

private:
    HrtfSet() = default;
    void BuildResponses(struct MYSOFA_EASY* sofa, int filterLength, int sampleRate, float volume);
    void BuildDirectionTable(const struct MysofaApi& mysofa, struct MYSOFA_EASY* sofa);

    int length_ = 0;
    int directions_ = 0;
    std::vector<float> responses_;  // direction, ear, sample
    std::vector<int> nearestTable_; // by whole degree of azimuth and elevation
};
