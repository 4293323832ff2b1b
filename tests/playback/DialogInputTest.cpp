// What the Jump to Time and Open URL fields accept.
#include "playback/DialogInput.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Colon fields are read from the right as seconds, minutes and hours (1:02:03 = 3600 + 120 + 3 =
// 3723), and a field may pass 59 (1:75 = 60 + 75 = 135). A lone number is seconds and may carry a
// fraction. Signs, spaces inside, empty fields, four fields, a fraction before a colon, overflow
// and the words nan or inf give nullopt.
TEST(JumpTimeText, TimesAndSecondsAreTakenAndEverythingElseRefused)
{
    struct Case {
        const wchar_t* text;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {L"1:02:03", 3723}, {L"2:5", 125}, {L"1:30", 90}, {L"90", 90}, {L"75.5", 75.5}, {L" 0:00 ", 0},
        {L"0", 0}, {L"1:75", 135},
        {L"abc", std::nullopt}, {L"-10", std::nullopt}, {L"1:-5", std::nullopt}, {L"", std::nullopt},
        {L"1:30abc", std::nullopt}, {L"1::2", std::nullopt}, {L"1:2:3:4", std::nullopt}, {L"1.5:20", std::nullopt},
        {L"+5", std::nullopt}, {L"1 : 30", std::nullopt},
        // Too large for 64 bits: refused, never wrapped into another time.
        {L"99999999999999999999:00", std::nullopt},
        {L"nan", std::nullopt}, {L"NAN", std::nullopt}, {L"inf", std::nullopt}, {L"infinity", std::nullopt},
        {L"nan:00", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseJumpTime(c.text), c.seconds) << "\"" << testing::PrintToString(std::wstring(c.text)) << "\"";
}

// http or https in any case counts when something follows the scheme; other text counts only when
// it names an existing file, not a folder.
TEST(OpenUrlText, WebAddressesAndExistingFilesAreOpenable)
{
    TempFolder folder;
    WriteFileBytes(folder / "song.mp3", "x");
    const struct {
        std::wstring text;
        bool openable;
    } cases[] = {
        {L"http://radio.example/live", true}, {L"HTTPS://radio.example/live", true}, {(folder / "song.mp3").wstring(), true},
        {L"https://", false}, {L"ftp://radio.example/live", false}, {L"radio.example/live", false},
        {(folder / "missing.mp3").wstring(), false}, {folder.Path().wstring(), false}, {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOpenableAddress(c.text), c.openable) << testing::PrintToString(c.text);
}

} // namespace
