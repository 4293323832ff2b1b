// Text in the single-byte code page: one character for every byte, or a refusal.
#include "platform/system/AnsiCodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto wide = AnsiToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    if (wide && wide->size() != size)
        __builtin_trap();
    return 0;
}
