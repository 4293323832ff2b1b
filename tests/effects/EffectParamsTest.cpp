/*
 * Checks the parameter table's shape and lookup, and clamping and read-back through SetEffectParam
 * and GetEffectParamValue. It also checks that the stream-control values live in the playback
 * floats, and that the reverb group's switch follows the algorithm. These tests change globals
 * with no fixture to restore them, so AllowAmplify is reset by hand.
 */
#include "core/AppSettings.h"
#include "core/EffectGroups.h"
#include "core/EffectParams.h"
#include "effects/EffectControl.h"

#include <gtest/gtest.h>

#include <limits>

TEST(EffectParams, RowsAreInIdOrderWithDefaultsInRange)
{
    // Each row's id equals its index and lookup returns that very row. Only the first four rows,
    // the stream controls, have a negative group.
    ASSERT_EQ(EffectParamTable.size(), 38u);
    for (size_t i = 0; i < EffectParamTable.size(); ++i) {
        const EffectParamInfo& row = EffectParamTable[i];
        EXPECT_EQ(row.id, static_cast<int>(i));
        EXPECT_EQ(FindEffectParamInfo(row.id), &row);
        EXPECT_LE(row.min, row.defaultValue) << row.name;
        EXPECT_LE(row.defaultValue, row.max) << row.name;
        EXPECT_EQ(row.group < 0, i < 4) << row.name;
    }
    // One past the last id and a negative id both find nothing.
    EXPECT_EQ(FindEffectParamInfo(38), nullptr);
    EXPECT_EQ(FindEffectParamInfo(-1), nullptr);
}

TEST(EffectParams, SetClampsStoresAndReadsBack)
{
    // The cases show that Volume's ceiling is 1.0 without amplify and 4.0 with it, and that
    // SpatialMode keeps fractional values rather than rounding them.
    const struct {
        int id;
        bool amplify;
        float value;
        float stored;
    } cases[] = {
        { EffectParamId::Volume, false, 2.5f, 1.0f },
        { EffectParamId::Volume, true, 2.5f, 2.5f },
        { EffectParamId::Volume, true, 9.0f, 4.0f },
        { EffectParamId::Volume, false, -1.0f, 0.0f },
        { EffectParamId::Pitch, false, 13.0f, 12.0f },
        { EffectParamId::Tempo, false, -100.0f, -75.0f },
        { EffectParamId::Rate, false, 0.1f, 0.25f },
        { EffectParamId::SpatialMode, false, 0.7f, 0.7f },
        { EffectParamId::SpatialMode, false, 0.2f, 0.2f },
        { EffectParamId::CompAttack, false, 0.0f, 0.01f },
        { EffectParamId::I3DL2Room, false, 5.0f, 0.0f },
        // Not finite: the row's default, since no clamp could correct it.
        { EffectParamId::EchoDelay, false, std::numeric_limits<float>::quiet_NaN(), 300.0f },
        { EffectParamId::CompRatio, false, std::numeric_limits<float>::infinity(), 4.0f },
        { EffectParamId::Pitch, false, -std::numeric_limits<float>::infinity(), 0.0f },
    };
    for (const auto& c : cases) {
        AllowAmplify = c.amplify;
        SetEffectParam(c.id, c.value);
        EXPECT_FLOAT_EQ(GetEffectParamValue(c.id), c.stored) << EffectParamTable[c.id].name << " " << c.value;
        // The clamped value is also what EffectParamValues holds at the id's index.
        EXPECT_FLOAT_EQ(EffectParamValues[c.id], c.stored) << EffectParamTable[c.id].name;
    }
    AllowAmplify = false;
    // An out-of-range set is ignored, and an out-of-range get reads 0.
    SetEffectParam(38, 5.0f);
    EXPECT_EQ(GetEffectParamValue(38), 0.0f);
    EXPECT_EQ(GetEffectParamValue(-1), 0.0f);
}

TEST(EffectParams, StreamControlsLiveInThePlaybackFloats)
{
    // Pitch and rate are stored straight into the playback floats, and tempo is read back from
    // PlaybackTempo.
    SetEffectParam(EffectParamId::Pitch, 3.0f);
    SetEffectParam(EffectParamId::Rate, 1.5f);
    EXPECT_FLOAT_EQ(PlaybackPitch, 3.0f);
    EXPECT_FLOAT_EQ(PlaybackRate, 1.5f);
    PlaybackTempo = 25.0f;
    EXPECT_FLOAT_EQ(GetEffectParamValue(EffectParamId::Tempo), 25.0f);

    SetEffectParam(EffectParamId::EchoMix, 80.0f);
    // Reset returns the table to its defaults, but leaves the playback floats alone, so the Pitch
    // entry reads 0 while PlaybackPitch stays 3.
    ResetEffectParamValues();
    EXPECT_FLOAT_EQ(GetEffectParamValue(EffectParamId::EchoMix), 30.0f);
    EXPECT_FLOAT_EQ(PlaybackPitch, 3.0f) << "resetting the table leaves the playback floats alone";
    EXPECT_FLOAT_EQ(EffectParamValues[EffectParamId::Pitch], 0.0f);
}

TEST(EffectGroups, TheReverbSwitchFollowsTheAlgorithm)
{
    // Whether group 0 counts as enabled follows CurrentReverbAlgorithm being nonzero, not the
    // stored switch.
    SetEffectGroupEnabled(0, true);
    CurrentReverbAlgorithm = 0;
    EXPECT_FALSE(IsEffectGroupEnabled(0));
    CurrentReverbAlgorithm = 3;
    EXPECT_TRUE(IsEffectGroupEnabled(0));
    CurrentReverbAlgorithm = 0;

    SetEffectGroupEnabled(7, true);
    EXPECT_TRUE(IsEffectGroupEnabled(7));
    SetEffectGroupEnabled(7, false);
    EXPECT_FALSE(IsEffectGroupEnabled(7));
    SetEffectGroupEnabled(8, true);
    // Group 8 and group -1 lie outside the groups and always read false, even after an attempt to
    // enable one.
    EXPECT_FALSE(IsEffectGroupEnabled(8));
    EXPECT_FALSE(IsEffectGroupEnabled(-1));
}
