#pragma once
// The last error of each thread, as BASS_ErrorGetCode reports it.
#include <cstdint>

namespace audio {

void SetError(int code);

// Sets the error and returns the failure value of the call, so a failing path reads
// `return Fail(BASS_ERROR_HANDLE);` for handles and `return FailFalse(...)` for bools.
inline std::uint32_t Fail(int code)
{
    SetError(code);
    return 0;
}

inline bool FailFalse(int code)
{
    SetError(code);
    return false;
}

inline bool Succeed()
{
    SetError(0);
    return true;
}

} // namespace audio
