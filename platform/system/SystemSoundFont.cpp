#include "platform/system/SystemSoundFont.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace {

// Debian's alternatives link first (it follows whichever GM font is installed), then the fonts
// themselves as Debian, Fedora and Arch name them.
constexpr std::array<const char*, 7> SoundFontFiles = {"sounds/sf2/default-GM.sf2", "sounds/sf3/default-GM.sf3",
    "sounds/sf2/FluidR3_GM.sf2", "sounds/sf3/FluidR3_GM.sf3", "sounds/sf2/TimGM6mb.sf2", "soundfonts/default.sf2",
    "soundfonts/FluidR3_GM.sf2"};

std::string DataFolders()
{
    const char* value = std::getenv("XDG_DATA_DIRS");
    return value != nullptr && *value != '\0' ? value : "/usr/local/share:/usr/share";
}

} // namespace

std::wstring FindSystemSoundFont()
{
    std::istringstream folders(DataFolders());
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (folder.empty())
            continue;
        for (const char* file : SoundFontFiles) {
            const std::filesystem::path path = std::filesystem::path(folder) / file;
            std::error_code error;
            if (std::filesystem::is_regular_file(path, error))
                return path.wstring();
        }
    }
    return {};
}
