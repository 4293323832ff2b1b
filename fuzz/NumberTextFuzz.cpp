// Numbers read from settings and files, in any text: finite results; and fixed-point text of
// any double and precision.
#include "platform/system/NumberText.h"
#include "platform/system/TextHelpers.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!std::isfinite(ReadDecimal(text)))
        __builtin_trap();
    (void)ReadLeadingInt(text);
    if (size >= sizeof(double) + 1) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        const std::wstring fixed = FormatFixed(value, static_cast<int>(data[sizeof value]) - 64);
        if (fixed.empty())
            __builtin_trap();
    }
    return 0;
}
