// What the real screen reader says as a listener goes through the program by keys, in English and
// in French: Orca runs on a desktop of the test's own and speaks into a speech-dispatcher that
// writes it down. One desktop serves every step of a language, since Orca's start takes seconds.
#include "DialogScript.h"

#include "core/Translation.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScreenReaderDesktop.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A text as the screen reader says it: without its mnemonic, its key hint and a closing "...".
std::string Said(const char* key)
{
    std::string text = TranslateUtf8(key);
    text = text.substr(0, text.find('\t'));
    std::erase(text, '&');
    if (text.ends_with("..."))
        text.resize(text.size() - 3);
    return text;
}

bool Holds(const std::string& utterance, const std::string& part)
{
    return utterance.find(part) != std::string::npos;
}

std::string Joined(const std::vector<std::string>& lines, size_t from)
{
    std::string joined;
    for (size_t i = from; i < lines.size(); ++i)
        joined += "\n  " + lines[i];
    return joined;
}

// A part heard when the focus is back in the main window: Orca reads the frame and the area in it
// that holds the focus, or under load that area alone (it drops the window's event when the
// focus event has come meanwhile).
const std::string BackInTheWindow = "(back in the main window)";

bool Heard(const std::string& utterance, const std::string& part)
{
    if (part == BackInTheWindow)
        return Holds(utterance, " frame") || Holds(utterance, Said("Player") + " panel");
    return Holds(utterance, part);
}

// One step of the walk: the keys, what Orca says after them (each part in some utterance), what
// it must not say, and whether the program must stay silent itself.
struct HeardStep {
    const char* what;
    std::vector<std::string> keys;
    std::vector<std::string> heard;
    std::string unheard = {};
    bool programSilent = false;
};

class ScreenReaderSpeech : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        RegisterTranslations();
        SetLanguage(GetParam());
        ASSERT_EQ(desktop_.StartError(), "");
        std::filesystem::create_directories(folder_ / "app");
        std::filesystem::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder_ / "app" / "larkspindle");
        WriteFileBytes(folder_ / "app" / "Larkspindle.ini",
            std::string("[Playback]\nCheckForUpdates=0\n[General]\nLanguage=") + GetParam() + "\n");
        std::vector<std::string> arguments{(folder_ / "app" / "larkspindle").string()};
        for (const std::string& item : Items())
            arguments.push_back(item);
        program_ = std::make_unique<ProgramProcess>(arguments, folder_ / "program.txt", desktop_.Environment());
        // "Larkspindle frame", or "Larkspindle - item frame" with an item.
        ASSERT_TRUE(desktop_.WaitForOrca(0, [](const std::string& said) {
            return said.starts_with("Larkspindle") && Holds(said, " frame");
        })) << Joined(desktop_.OrcaSaid(), 0) << program_->Output();
    }
    void TearDown() override
    {
        // Closed the way the window manager closes a window.
        if (program_) {
            desktop_.Keys({"alt+F4"});
            EXPECT_EQ(program_->WaitForExit(30s), std::optional<int>(0)) << program_->Output();
        }
        SetLanguage("en");
    }

    // What the program is started with, after its path.
    virtual std::vector<std::string> Items() { return {}; }

    void Walk(const std::vector<HeardStep>& steps)
    {
        for (const HeardStep& step : steps) {
            const size_t from = desktop_.OrcaSaid().size();
            const size_t programFrom = desktop_.ProgramSaid().size();
            desktop_.Keys(step.keys);
            for (const std::string& part : step.heard) {
                EXPECT_TRUE(desktop_.WaitForOrca(from, [&](const std::string& said) { return Heard(said, part); }))
                    << step.what << ": \"" << part << "\" was not said; Orca said:" << Joined(desktop_.OrcaSaid(), from);
            }
            const std::vector<std::string> said = desktop_.OrcaSaid();
            if (!step.unheard.empty()) {
                const auto count = std::count_if(said.begin() + static_cast<std::ptrdiff_t>(from), said.end(),
                    [&](const std::string& line) { return Holds(line, step.unheard); });
                EXPECT_EQ(count, 0) << step.what << ": Orca said" << Joined(said, from);
            }
            if (step.programSilent)
                EXPECT_EQ(Joined(desktop_.ProgramSaid(), programFrom), "") << step.what;
        }
    }

    // A drop-down list is read once, by its label, and with its value at once: since `from`, its
    // label and role are said once, and its current item follows them in the same utterance.
    void ExpectReadOnceWithItsValue(size_t from, const std::string& label) const
    {
        const std::string read = label + " combo box ";
        size_t times = 0;
        std::string withValue;
        for (const std::string& said : SaidWith(from, read)) {
            for (size_t at = said.find(read); at != std::string::npos; at = said.find(read, at + 1)) {
                ++times;
                if (said.size() > at + read.size())
                    withValue = said;
            }
        }
        EXPECT_EQ(times, 1u) << read << Joined(desktop_.OrcaSaid(), from);
        EXPECT_NE(withValue, "") << read << "read without its value:" << Joined(desktop_.OrcaSaid(), from);
    }

    // What the program's text fields hold, "name\ttext" lines, read over the desktop's bus.
    std::string FieldTexts() const
    {
        std::vector<std::string> command{"env"};
        for (const std::string& variable : desktop_.Environment())
            command.push_back(variable);
        command.insert(command.end(), {"/usr/bin/python3", LARKSPINDLE_SOURCE_DIR "/tests/support/accessible_tree.py",
            std::to_string(program_->Pid()), "--field-texts"});
        return RunProcess(command).output;
    }

    // Types the text into the focused field, again while the field holds something else: under
    // load xdotool can lose the Shift of a character (":" comes out as ";").
    bool TypeIntoField(const std::string& text) const
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            desktop_.Keys({"ctrl+a"});
            desktop_.Display().Xdotool({"type", "--delay", "10", text});
            if (WaitUntil([&] { return FieldTexts().find("\t" + text + "\n") != std::string::npos; }, 20s))
                return true;
        }
        return false;
    }

    // The utterances since `from` that hold the text.
    std::vector<std::string> SaidWith(size_t from, const std::string& text) const
    {
        std::vector<std::string> found;
        const std::vector<std::string> said = desktop_.OrcaSaid();
        for (size_t i = from; i < said.size(); ++i) {
            if (Holds(said[i], text))
                found.push_back(said[i]);
        }
        return found;
    }

    ScreenReaderDesktop desktop_;
    TempFolder folder_;
    std::unique_ptr<ProgramProcess> program_;
};

// The main window's plain keys (the arrows seek and step the volume) stay out of open menus.
TEST_P(ScreenReaderSpeech, MenusAreReadByNameAndTheirItemsTakeTheKeys)
{
    Walk({
        {"F10 opens the File menu", {"F10"}, {Said("&File") + " menu"}},
        {"Down goes to the menu's first item, not to the volume", {"Down"}, {Said("&Open...\tCtrl+O")}, {}, true},
        {"A opens the output-device menu on the device in use", {"Escape", "Escape", "a"},
            {Said("Output device") + " menu", "check menu item checked"}},
        {"P opens the preset menu on its first item", {"Escape", "p"},
            {Said("Presets") + " menu", Said("&Save current as new preset...")}},
        {"the preset menu closes", {"Escape"}, {"Larkspindle"}},
    });
}

// Dialogs are read as dialogs, by name; a control is read by its own label, a drop-down list once
// with its value.
TEST_P(ScreenReaderSpeech, DialogsAndTheirControlsAreReadByTheirOwnNames)
{
    const std::string device = Said("&Output device:");
    Walk({
        {"the Options dialog says its name", {"ctrl+comma"}, {Said("Options") + " dialog"}},
        {"the output device list", {"Tab"}, {device + " combo box "}},
    });
    const std::vector<std::string> deviceSaid = SaidWith(0, device);
    ASSERT_EQ(deviceSaid.size(), 1u) << Joined(deviceSaid, 0);
    EXPECT_GT(deviceSaid.front().size(), deviceSaid.front().find(" combo box ") + 11) << "read without its value";
    Walk({
        {"a check box after the page's hint", {"ctrl+Tab", "ctrl+Tab", "ctrl+Tab"},
            {Said("&Announce track changes") + " check box"}, Said("Configure speech feedback for various events."), true},
        // Each dialog is closed, and the main window back, before the next key: a key pressed
        // while a dialog still closes is that dialog's.
        {"the Options dialog closes", {"Escape"}, {BackInTheWindow}},
        {"the radio dialog says its name", {"ctrl+r"}, {Said("Internet Radio") + " dialog"}},
        {"the radio dialog closes", {"Escape"}, {BackInTheWindow}},
        {"the podcasts dialog says its name", {"ctrl+shift+p"}, {Said("Podcasts") + " dialog"}},
        {"the podcasts dialog closes", {"Escape"}, {BackInTheWindow}},
    });
}

// The drop-down lists of the hotkey, scheduled-event and radio dialogs are read as GTK's own when
// the listener comes to them: once, by their label, with their value.
TEST_P(ScreenReaderSpeech, DropDownListsAreReadOnceWithTheirValue)
{
    const std::string action = Said("&Action:");
    Walk({
        {"the Options dialog opens", {"ctrl+comma"}, {Said("Options") + " dialog"}},
        {"its Global Hotkeys page", {"ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab"}, {Said("Global Hotkeys")}},
        {"the hotkey dialog opens", {MnemonicKey("&Add...")}, {Said("Add Global Hotkey") + " dialog"}},
        {"its hotkey field", {"Tab"}, {Said("&Hotkey:")}},
    });
    size_t from = desktop_.OrcaSaid().size();
    Walk({{"back to its action list", {"shift+Tab"}, {action + " combo box "}}});
    ExpectReadOnceWithItsValue(from, action);
    Walk({
        {"the hotkey dialog closes", {"Escape"}, {Said("Options") + " dialog"}},
        {"the Options dialog closes", {"Escape"}, {BackInTheWindow}},
        {"the scheduler opens", {"ctrl+s"}, {Said("Scheduler") + " dialog"}},
        // The unit after the duration field is that field's description, not the dialog's.
        {"the event dialog opens on its name", {MnemonicKey("&Add...")}, {Said("Add Scheduled Event") + " dialog"},
            Said("minutes (0 = no limit)")},
    });
    from = desktop_.OrcaSaid().size();
    Walk({{"its action list", {"Tab"}, {action + " combo box "}}});
    ExpectReadOnceWithItsValue(from, action);
    Walk({
        {"the event dialog closes", {"Escape"}, {Said("Scheduler") + " dialog"}},
        {"the scheduler closes", {"Escape"}, {BackInTheWindow}},
        {"the radio dialog opens", {"ctrl+r"}, {Said("Internet Radio") + " dialog"}},
    });
    const std::string source = Said("&Source:");
    from = desktop_.OrcaSaid().size();
    Walk({{"its search page, on its source list", {"ctrl+Tab"}, {Said("Search"), source + " combo box "}}});
    ExpectReadOnceWithItsValue(from, source);
    Walk({{"the radio dialog closes", {"Escape"}, {BackInTheWindow}}});
}

// Texts as they are heard one after another, as one: a line break sounds as a space, and a run of
// spaces as one. The speech module speaks a long text in pieces, each an entry of its own.
std::string HeardAsOne(const std::vector<std::string>& pieces)
{
    std::string heard;
    for (const std::string& piece : pieces) {
        for (const char c : piece) {
            const bool space = c == ' ' || c == '\n';
            if (!space || (!heard.empty() && heard.back() != ' '))
                heard += space ? ' ' : c;
        }
    }
    return heard;
}

// A box shown after the Playlist Manager was read (the longest text Orca has said until then):
// read once, with nothing of an earlier text. speech-dispatcher garbled a text of several lines
// in some tries only, so the round is done eight times.
TEST_P(ScreenReaderSpeech, AMessageBoxIsReadOnceWithItsOwnTexts)
{
    const std::string address = "http://127.0.0.1:9/stream.mp3";
    const std::string box = HeardAsOne({"alert Larkspindle " + TranslateUtf8("Cannot play URL:") + " " + address + " " +
        TranslateUtf8("Error: ") + TranslateUtf8("The server refused the connection.") + " (" + TranslateUtf8("code ") + "1004)"});
    for (int round = 1; round <= 8; ++round) {
        Walk({
            {"the Playlist Manager opens", {"ctrl+p"}, {Said("Playlist Manager") + " dialog"}},
            {"the Playlist Manager closes", {"Escape"}, {BackInTheWindow}},
            {"Open URL opens", {"ctrl+u"}, {Said("Open URL") + " dialog"}},
        });
        ASSERT_TRUE(TypeIntoField(address)) << FieldTexts();
        const size_t from = desktop_.OrcaSaid().size();
        desktop_.Keys({"Return"});
        ASSERT_TRUE(desktop_.WaitForOrca(from, [](const std::string& said) { return Holds(said, " push button"); }))
            << Joined(desktop_.OrcaSaid(), from);
        const std::vector<std::string> said = desktop_.OrcaSaid();
        const auto alert = std::find_if(said.begin() + static_cast<std::ptrdiff_t>(from), said.end(),
            [](const std::string& line) { return line.starts_with("alert "); });
        const auto button = std::find_if(alert, said.end(), [](const std::string& line) { return Holds(line, " push button"); });
        // The end of the reading may be cut off by the button's; what was read is the box's.
        const std::string heard = HeardAsOne(std::vector<std::string>(alert, button));
        EXPECT_TRUE(box.starts_with(heard) && Holds(heard, address))
            << "round " << round << ": the box holds \"" << box << "\"; Orca said:" << Joined(said, from);
        Walk({{"the box closes", {"Escape"}, {BackInTheWindow}}});
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenReaderSpeech, testing::Values("en", "fr"));

// Started on the first of two items, which outlast the test.
class ScreenReaderSpeechOfItems : public ScreenReaderSpeech {
protected:
    std::vector<std::string> Items() override
    {
        std::vector<std::string> items;
        for (const char* name : {"first.wav", "second.wav"}) {
            items.push_back((folder_ / name).string());
            RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", items.back(), "synth", "300", "sine", "440"});
        }
        return items;
    }

    // How often Orca said the text since `from`, up to its first utterance that holds `until`.
    size_t TimesSaidBefore(size_t from, const std::string& text, const std::string& until) const
    {
        size_t times = 0;
        const std::vector<std::string> said = desktop_.OrcaSaid();
        for (size_t i = from; i < said.size() && !Holds(said[i], until); ++i) {
            for (size_t at = said[i].find(text); at != std::string::npos; at = said[i].find(text, at + 1))
                ++times;
        }
        return times;
    }
};

// The caption names the item; the area inside the window that holds the focus is read by what it
// is, so that the caption is heard once where the item changes and where the window comes back.
// What Orca says of each comes before what it says of the dialog opened next.
TEST_P(ScreenReaderSpeechOfItems, TheCaptionIsReadOnceAtAnItemChangeAndAReturnToTheWindow)
{
    const std::string caption = "Larkspindle - second.wav";
    // The window takes its first key once the area that holds the focus has it.
    ASSERT_TRUE(desktop_.WaitForOrca(0, [](const std::string& said) { return Heard(said, Said("Player") + " panel"); }))
        << Joined(desktop_.OrcaSaid(), 0);
    size_t from = desktop_.OrcaSaid().size();
    Walk({
        {"the next item", {"b"}, {caption}},
        {"the Options dialog opens", {"ctrl+comma"}, {Said("Options") + " dialog"}},
    });
    EXPECT_EQ(TimesSaidBefore(from, caption, Said("Options") + " dialog"), 1u) << Joined(desktop_.OrcaSaid(), from);
    from = desktop_.OrcaSaid().size();
    Walk({
        {"the Options dialog closes", {"Escape"}, {BackInTheWindow}},
        {"the Playlist Manager opens", {"ctrl+p"}, {Said("Playlist Manager") + " dialog"}},
    });
    // Under load Orca may read the focused area alone.
    EXPECT_LE(TimesSaidBefore(from, caption, Said("Playlist Manager") + " dialog"), 1u) << Joined(desktop_.OrcaSaid(), from);
    Walk({{"the Playlist Manager closes", {"Escape"}, {BackInTheWindow}}});
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenReaderSpeechOfItems, testing::Values("en", "fr"));

} // namespace
