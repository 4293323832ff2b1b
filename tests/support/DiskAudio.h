#pragma once
// SDL's disk driver as the audio output: while the object lives, SDL writes what the device plays
// to a file of the folder, in real time, as interleaved floats. Make it before the audio starts:
// SDL reads the driver choice then (ctest runs every test in a process of its own).
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <vector>

class DiskAudio {
public:
    explicit DiskAudio(const TempFolder& folder);

    // Waits until SDL has written two more blocks than the file holds now, so that what was
    // mixed before the call is out; false when that did not happen within 10 s.
    bool WaitForTail() const;
    std::vector<float> Samples() const;

private:
    std::filesystem::path file_;
    ScopedEnvironment driver_;
    ScopedEnvironment fileVariable_;
};
