// The two ways the 3D engine renders a block: two virtual sources (binaural) or an upmix to five
// or six virtual speakers (5.1). Both read the 3D parameters at each block, without a lock.
#include "effects/Audio3DEngine.h"

#include <algorithm>
#include <cmath>

#include "core/EffectParams.h"

namespace {

struct Placement {
    float width, rotation, x, y, z;
};

Placement CurrentPlacement()
{
    using namespace EffectParamId;
    return {GetEffectParamValue(SpatialWidth), GetEffectParamValue(SpatialRotation), GetEffectParamValue(SpatialX),
        GetEffectParamValue(SpatialY), GetEffectParamValue(SpatialZ)};
}

bool RearCentreOn()
{
    return GetEffectParamValue(EffectParamId::SpatialRearCenter) >= 0.5f;
}

} // namespace

PhononVector3 DirectionFromAzimuth(float azimuthDegrees, float x, float y, float z)
{
    const float radians = azimuthDegrees * 0.017453292f;
    const float vx = std::sin(radians) - x;
    const float vy = -y;
    const float vz = -std::cos(radians) - z;
    const float length = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (length < 1e-4f)
        return {0.0f, 0.0f, -1.0f};
    return {vx / length, vy / length, vz / length};
}

// Rotation is subtracted from the sources' azimuths here and added to the speakers' in 5.1, so
// the same value turns the stage in opposite directions in the two modes.
void Audio3DEngine::RenderBinaural(float* left, float* right)
{
    const Placement p = CurrentPlacement();
    std::copy_n(left, BlockFrames, mono_.begin());
    Apply(binaural_[0], DirectionFromAzimuth(-p.width - p.rotation, p.x, p.y, p.z));
    savedLeft_ = earLeft_;
    savedRight_ = earRight_;
    std::copy_n(right, BlockFrames, mono_.begin());
    Apply(binaural_[1], DirectionFromAzimuth(p.width - p.rotation, p.x, p.y, p.z));
    for (int i = 0; i < BlockFrames; ++i) {
        left[i] = (savedLeft_[i] + earLeft_[i]) * 0.707f;
        right[i] = (savedRight_[i] + earRight_[i]) * 0.707f;
    }
}

void Audio3DEngine::RenderSurround(float* left, float* right)
{
    const Placement p = CurrentPlacement();
    const bool rear = RearCentreOn();
    float* speaker[6];
    for (int s = 0; s < 6; ++s)
        speaker[s] = upmix_.data() + s * BlockFrames;
    for (int i = 0; i < BlockFrames; ++i) {
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = (left[i] - right[i]) * 0.5f;
        speaker[0][i] = left[i];
        speaker[1][i] = right[i];
        speaker[2][i] = 0.6f * mid;
        speaker[3][i] = 0.5f * left[i] + side;
        speaker[4][i] = 0.5f * right[i] - side;
        speaker[5][i] = 0.9f * mid;
    }
    const float surround = rear ? 180.0f - 0.5f * p.width : 90.0f + 0.33f * p.width;
    const float azimuths[6] = {p.rotation - p.width, p.rotation + p.width, p.rotation, p.rotation - surround,
        p.rotation + surround, p.rotation + 180.0f};
    const float gains[6] = {0.9f, 0.9f, 0.7f, 1.0f, 1.0f, 1.0f};
    std::fill(sumLeft_.begin(), sumLeft_.end(), 0.0f);
    std::fill(sumRight_.begin(), sumRight_.end(), 0.0f);
    for (int s = 0; s < (rear ? 6 : 5); ++s) {
        std::copy_n(speaker[s], BlockFrames, mono_.begin());
        Apply(surround_[s], DirectionFromAzimuth(azimuths[s], p.x, p.y, p.z));
        for (int i = 0; i < BlockFrames; ++i) {
            sumLeft_[i] += gains[s] * earLeft_[i];
            sumRight_[i] += gains[s] * earRight_[i];
        }
    }
    const float scale = rear ? 0.33f : 0.38f;
    for (int i = 0; i < BlockFrames; ++i) {
        left[i] = sumLeft_[i] * scale;
        right[i] = sumRight_[i] * scale;
    }
}
