/*
 * Stores one flag, false at start, read and written without any locking.
 */
#include "core/VideoMode.h"

namespace {

bool VideoMode = false;

} // namespace

void SetVideoMode(bool on)
{
    VideoMode = on;
}

bool GetVideoMode()
{
    return VideoMode;
}
