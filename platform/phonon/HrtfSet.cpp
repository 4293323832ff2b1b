/*
 * Reads the system's default SOFA set through the lazily loaded libmysofa and turns it into two
 * flat tables that need no library calls afterwards. One table holds every direction's left and
 * right impulse responses, scaled by volume and shifted by their rounded delays. The other holds
 * the nearest measured direction for every whole degree of azimuth and elevation. OpenDefault must
 * run both build steps before it closes the handle, because each reads from it. Nearest then
 * converts a listener-frame vector to degrees and reads the table.
 */
#include "platform/phonon/HrtfSet.h"

#include "platform/phonon/MysofaLibrary.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr const char* DefaultSetPath = "/usr/share/libmysofa/default.sofa";
// Azimuth 0 to 359 and elevation -90 to 90, offset by 90 into 0 to 180, one entry per whole
// degree.
constexpr int AzimuthSteps = 360;
constexpr int ElevationSteps = 181;

// The data set's frame: +x ahead, +y left, +z up.
void ToSofaFrame(float x, float y, float z, float sofa[3])
{
    // Listener -z ahead becomes +x, listener +x right becomes -y (the set's +y is left), and up
    // stays up; for example (0, 0, -1) maps to (1, 0, 0).
    sofa[0] = -z;
    sofa[1] = -x;
    sofa[2] = y;
}

// Seconds; the set keeps one per direction and ear, or one per ear for all directions.
float Delay(const MYSOFA_HRTF* hrtf, int direction, int ear)
{
    const MYSOFA_ARRAY& delays = hrtf->DataDelay;
    // A set without delays contributes none, so every response starts at sample 0.
    if (delays.values == nullptr || delays.elements == 0)
        return 0.0f;
    // Enough values for every direction and receiver means the per-direction layout, indexed d * R
    // + ear; otherwise the ear index is clamped to the last value, and negative delays become 0.
    if (delays.elements >= hrtf->M * hrtf->R)
        return std::max(delays.values[static_cast<std::size_t>(direction) * hrtf->R + ear], 0.0f);
    return std::max(delays.values[std::min<unsigned>(ear, delays.elements - 1)], 0.0f);
}

} // namespace

HrtfSet::~HrtfSet() = default;

std::unique_ptr<HrtfSet> HrtfSet::OpenDefault(int sampleRate, float volume, std::string& error)
{
    const MysofaApi* mysofa = Mysofa();
    if (mysofa == nullptr) {
        error = std::string("cannot read the HRTF set ") + DefaultSetPath + ": " + MysofaFileName +
            " could not be loaded";
        return nullptr;
    }
    int filterLength = 0;
    int status = MYSOFA_OK;
    MYSOFA_EASY* sofa = mysofa->open(DefaultSetPath, static_cast<float>(sampleRate), &filterLength, &status);
    // A handle returned with a bad status is still closed before reporting.
    if (sofa == nullptr || status != MYSOFA_OK) {
        error = std::string("cannot read the HRTF set ") + DefaultSetPath + " (error " + std::to_string(status) + ")";
        if (sofa != nullptr)
            mysofa->close(sofa);
        return nullptr;
    }
    std::unique_ptr<HrtfSet> set(new HrtfSet);
    set->BuildResponses(sofa, filterLength, sampleRate, volume);
    set->BuildDirectionTable(*mysofa, sofa);
    mysofa->close(sofa);
    return set;
}

// Delays the set keeps apart from its responses are put into them, so one FIR per ear does all.
void HrtfSet::BuildResponses(MYSOFA_EASY* sofa, int filterLength, int sampleRate, float volume)
{
    const MYSOFA_HRTF* hrtf = sofa->hrtf;
    directions_ = static_cast<int>(hrtf->M);
    // The longest rounded delay over all directions and ears sets one common length; for example,
    // filters of 256 samples and a largest delay of 0.0005 s at 48000 Hz give 256 + 24 = 280.
    int longestDelay = 0;
    for (int d = 0; d < directions_; ++d)
        for (int ear = 0; ear < 2; ++ear)
            longestDelay = std::max(longestDelay, static_cast<int>(std::lround(Delay(hrtf, d, ear) * sampleRate)));
    length_ = filterLength + longestDelay;
    // Zero-filled, so the samples before each delay and after each filter stay silent.
    responses_.assign(static_cast<std::size_t>(directions_) * 2 * length_, 0.0f);
    for (int d = 0; d < directions_; ++d) {
        for (int ear = 0; ear < 2; ++ear) {
            const float* source = hrtf->DataIR.values + (static_cast<std::size_t>(d) * hrtf->R + ear) * hrtf->N;
            const int delay = static_cast<int>(std::lround(Delay(hrtf, d, ear) * sampleRate));
            // Layout is direction, then ear, then sample; the copy starts delay samples into the
            // slot.
            float* target = responses_.data() + (static_cast<std::size_t>(d) * 2 + ear) * length_ + delay;
            for (int i = 0; i < filterLength; ++i)
                target[i] = source[i] * volume;
        }
    }
}

// libmysofa's neighbour search allocates; asked once per whole degree here, it never runs while
// audio is rendered.
void HrtfSet::BuildDirectionTable(const MysofaApi& mysofa, MYSOFA_EASY* sofa)
{
    nearestTable_.assign(static_cast<std::size_t>(AzimuthSteps) * ElevationSteps, 0);
    for (int e = 0; e < ElevationSteps; ++e) {
        for (int a = 0; a < AzimuthSteps; ++a) {
            // Spherical in the data set's frame: azimuth counter-clockwise from ahead, elevation up.
            float point[3] = {static_cast<float>(a), static_cast<float>(e - 90), 1.0f};
            mysofa.sphericalToCartesian(point);
            const int found = mysofa.lookup(sofa->lookup, point);
            // A failed lookup (negative result) falls back to direction 0.
            nearestTable_[static_cast<std::size_t>(e) * AzimuthSteps + a] = found >= 0 ? found : 0;
        }
    }
}

int HrtfSet::Nearest(float x, float y, float z) const
{
    float sofa[3];
    ToSofaFrame(x, y, z, sofa);
    // A non-finite vector is treated as straight ahead.
    if (!std::isfinite(sofa[0]) || !std::isfinite(sofa[1]) || !std::isfinite(sofa[2]))
        ToSofaFrame(0.0f, 0.0f, -1.0f, sofa);
    constexpr float Degrees = 180.0f / std::numbers::pi_v<float>;
    const float azimuth = std::atan2(sofa[1], sofa[0]) * Degrees;
    const float horizontal = std::sqrt(sofa[0] * sofa[0] + sofa[1] * sofa[1]);
    const float elevation = std::atan2(sofa[2], horizontal) * Degrees;
    // Rounding gives -180 to 180 and the remainder keeps the sign, so negatives wrap: -90.4 rounds
    // to -90 and becomes 270, and -180 becomes 180.
    int a = static_cast<int>(std::lround(azimuth)) % AzimuthSteps;
    if (a < 0)
        a += AzimuthSteps;
    // The clamp keeps rounding at the poles inside 0 to 180.
    const int e = std::clamp(static_cast<int>(std::lround(elevation)) + 90, 0, ElevationSteps - 1);
    return nearestTable_[static_cast<std::size_t>(e) * AzimuthSteps + a];
}

const float* HrtfSet::Response(int direction, int ear) const
{
    // The same direction, ear, sample layout as BuildResponses; no bounds check is made here.
    return responses_.data() + (static_cast<std::size_t>(direction) * 2 + ear) * length_;
}
