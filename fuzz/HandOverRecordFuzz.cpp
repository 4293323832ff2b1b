// Frames a second start sends over the instance socket: a frame that decodes encodes back to
// itself.
#include "platform/system/HandOverRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view frame(reinterpret_cast<const char*>(data), size);
    if (frame.size() >= HandOverHeaderSize)
        (void)HandOverDataSize(frame.substr(0, HandOverHeaderSize));
    const auto record = DecodeHandOverRecord(frame);
    if (!record)
        return 0;
    const std::string again = EncodeHandOverRecord(record->dwData, record->path);
    const auto twice = DecodeHandOverRecord(again);
    if (!twice || twice->path != record->path || twice->dwData != record->dwData)
        __builtin_trap();
    return 0;
}
