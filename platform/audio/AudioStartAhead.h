#pragma once
// What the first sound needs that takes longest to make ready, begun on a thread of its own as the
// program starts, so that it is done while the main window is built: SDL's audio subsystem
// started and FFmpeg's libraries loaded. Their first users wait for what is
// under way, or do it themselves where nothing began it (the test programs).
#include <thread>

class AudioStartAhead {
public:
    AudioStartAhead();
    // Waits for the thread: none is left running at exit.
    ~AudioStartAhead();
    AudioStartAhead(const AudioStartAhead&) = delete;
    AudioStartAhead& operator=(const AudioStartAhead&) = delete;

private:
    std::thread thread_;
};
