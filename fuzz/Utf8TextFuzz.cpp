// UTF-8 from files and the network: valid text comes back unchanged from wide text, and what
// conversion gives is always valid.
#include "platform/system/TextHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string again = WideToUtf8(Utf8ToWide(text));
    if (!IsValidUtf8(again))
        __builtin_trap();
    const std::string_view upToZero = text.substr(0, text.find('\0'));
    if (IsValidUtf8(upToZero) && again != upToZero)
        __builtin_trap();
    return 0;
}
