#pragma once
// What the tag, chapter and track-information tests share: tagged recordings made at test time
// with ffmpeg or python3-mutagen, and the answers the program speaks, heard through a real
// speech-dispatcher.
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/SpeechCapture.h"
#include "tests/support/TempFolder.h"

#include <optional>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tagtest {

// A 440 Hz tone of the given length encoded by ffmpeg into file; arguments (codec, tags) go
// before the output name. Fails the current test when ffmpeg fails.
void MakeTaggedTone(const std::filesystem::path& file, const std::vector<std::string>& arguments,
    double seconds = 1);

// Runs a Python program with mutagen (Debian's python3-mutagen) on the arguments.
void RunMutagen(const std::string& program, const std::vector<std::string>& arguments);
// The same, giving what the program printed; fails the current test when it does not exit with 0.
std::string MutagenOutput(const std::string& program, const std::vector<std::string>& arguments);

// A private speech-dispatcher that lets every text through; the speech queue runs with a
// notifier that does nothing, so each Hear drains it as the window would.
class SpokenAnswers {
public:
    SpokenAnswers();
    ~SpokenAnswers();
    const std::string& StartError() const { return capture_.StartError(); }
    // Runs what speaks, drains the queue once and gives the one text that reached the speech
    // service (answers queued together are joined by ", "); empty when nothing was spoken.
    std::string Hear(const std::function<void()>& speak);

private:
    SpeechCapture capture_;
    std::size_t seen_ = 0;
};

// The audio engine started on the test's settings, with a speech service and a stand-in window;
// the item opened is the whole playlist.
class PlayingTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Open(const std::filesystem::path& file);
    void OpenPaused(const std::filesystem::path& file);
    std::string Hear(const std::function<void()>& speak) { return speech_.Hear(speak); }

    TempFolder folder_;
    std::optional<playbacktest::LoadedSettings> settings_;
    playbacktest::BoxRecorder boxes_;
    SpokenAnswers speech_;
};

} // namespace tagtest
