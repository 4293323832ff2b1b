// What the audio tests read back of SDL's disk output, including before its first block.
#include "tests/support/DiskAudio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

TEST(DiskAudio, SamplesAreTheWholeFloatsTheOutputFileHoldsSoFar)
{
    // The two floats are copied byte for byte, so the file holds exactly two whole samples in the
    // machine's own float layout.
    const float two[] = {0.25f, -1.0f};
    std::string twoFloats(sizeof two, '\0');
    std::memcpy(twoFloats.data(), two, sizeof two);
    const struct {
        const char* name;
        std::optional<std::string> file;
        std::vector<float> samples;
    } cases[] = {
        {"no file yet", std::nullopt, {}},
        {"an empty file", "", {}},
        {"less than one float", "\x01\x02\x03", {}},
        {"two floats and a partial one", twoFloats + "\x01", {0.25f, -1.0f}},
    };
    // Each case gets a fresh folder, so no file is left over from an earlier case.
    for (const auto& c : cases) {
        TempFolder folder;
        const DiskAudio output(folder);
        if (c.file)
            WriteFileBytes(folder / "output.raw", *c.file);
        // Bytes short of a whole float, alone or after whole ones, are expected to be left out.
        EXPECT_EQ(output.Samples(), c.samples) << c.name;
    }
}
