// What the real program has loaded once its window is up: nothing of the OpenGL stack (nothing
// draws with it, and it costs a start most of its loading) and not libmpv, which a video loads
// when one opens.
#include "tests/support/ProgramProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using namespace std::chrono_literals;

namespace {

std::set<std::string> LoadedObjects(pid_t pid)
{
    std::set<std::string> objects;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            objects.insert(line.substr(slash + 1));
    }
    return objects;
}

bool StartsWithAny(const std::string& name, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes) {
        if (name.starts_with(prefix))
            return true;
    }
    return false;
}

} // namespace

TEST(LibrariesAtStart, TheWindowComesUpWithoutTheGlStackOrLibmpv)
{
    TempFolder folder;
    ProgramProcess program({LARKSPINDLE_BINARY_DIR "/larkspindle"}, folder / "output.txt", PrivateSession(folder.Path()));
    ASSERT_TRUE(WaitUntil([&] { return HasProgramWindow(program.Pid()); }, 60s)) << program.Output();

    const std::set<std::string> objects = LoadedObjects(program.Pid());
    ASSERT_TRUE(std::any_of(objects.begin(), objects.end(), [](const std::string& o) { return o.starts_with("libgtk-3"); }));
    for (const std::string& object : objects)
        EXPECT_FALSE(StartsWithAny(object, {"libGL", "libEGL", "libLLVM", "libmpv", "libdrm_"})) << object;
    EXPECT_EQ(program.CloseWindowAndWait(30s), 0) << program.Output();
}
