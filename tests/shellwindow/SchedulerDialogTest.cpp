// The Scheduler dialogs of the real program, driven from the keyboard alone (xdotool) and read as
// a screen reader reads them (AT-SPI): adding, editing, enabling and removing events, a name on
// every control that takes the focus, the date and time pickers reached by their labels' keys,
// and the events still there after a restart.
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "core/Database.h"
#include "core/Translation.h"
#include "online/ScheduleForm.h"
#include "platform/system/TextHelpers.h"
#include "resources/CommandIds.h"
#include "resources/SchedulerDialogLayout.h"
#include "shell/CommandDispatch.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <sqlite3.h>
#include <wx/dialog.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using Tree = std::vector<AccessibleObject>;

// The list lines of the Scheduler dialog as the screen reader reads them.
std::vector<std::string> ScheduleLines(const Tree& tree)
{
    std::vector<std::string> lines;
    for (const AccessibleObject& object : tree) {
        if (object.role == "table cell" && (object.name.starts_with("[On] ") || object.name.starts_with("[Off] ")))
            lines.push_back(object.name);
    }
    return lines;
}

bool HasLineStarting(const Tree& tree, const std::string& start)
{
    for (const std::string& line : ScheduleLines(tree)) {
        if (line.starts_with(start))
            return true;
    }
    return false;
}

struct StoredEvent {
    std::string name;
    std::string path;
    bool enabled;
};

class SchedulerDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(display_.StartError(), "");
        fs::create_directories(folder_ / "app");
        fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder_ / "app" / "larkspindle");
        WriteFileBytes(folder_ / "app" / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n");
        RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", Tone(), "synth", "1", "sine", "440"});
    }

    std::string Tone() const { return (folder_ / "tone.wav").string(); }

    std::unique_ptr<ProgramProcess> Start(const std::vector<std::string>& locale = {})
    {
        // The accessibility tree is read over the test session's bus, so the program joins it.
        std::vector<std::string> environment = PrivateSession(folder_ / "session");
        std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
        environment.push_back(display_.Variable());
        environment.insert(environment.end(), locale.begin(), locale.end());
        auto program = std::make_unique<ProgramProcess>(std::vector<std::string>{(folder_ / "app" / "larkspindle").string()},
            folder_ / "output.txt", environment);
        display_.FocusProgramWindow(*program);
        return program;
    }

    // Keys to whatever has the focus, then the tree once the condition holds.
    Tree Press(pid_t pid, std::vector<std::string> keys, const std::function<bool(const Tree&)>& until)
    {
        keys.insert(keys.begin(), {"key", "--delay", "100"});
        display_.Xdotool(keys);
        return AccessibleTreeWhen(pid, until);
    }

    Tree Type(pid_t pid, const std::string& text, const std::function<bool(const Tree&)>& until)
    {
        display_.Xdotool({"type", "--delay", "20", text});
        return AccessibleTreeWhen(pid, until);
    }

    std::vector<StoredEvent> Stored() const
    {
        std::vector<StoredEvent> events;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((folder_ / "app" / "Larkspindle.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, "SELECT name, source_path, enabled FROM scheduled_events ORDER BY id", -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                events.push_back({reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), sqlite3_column_int(statement, 2) != 0});
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return events;
    }

    PrivateDisplay display_;
    TempFolder folder_;
};

// Dialogs are read as dialogs.
const auto SchedulerOpen = [](const Tree& tree) { return HasObject(tree, "dialog", "Scheduler"); };
const auto AddOpen = [](const Tree& tree) { return HasObject(tree, "dialog", "Add Scheduled Event"); };
const auto EditOpen = [](const Tree& tree) { return HasObject(tree, "dialog", "Edit Scheduled Event"); };

TEST_F(SchedulerDialogs, EventsAreAddedEditedToggledAndRemovedFromTheKeyboardAndSurviveARestart)
{
    auto program = Start();
    const pid_t pid = program->Pid();
    Tree tree = Press(pid, {"ctrl+s"}, SchedulerOpen);
    ASSERT_TRUE(SchedulerOpen(tree)) << program->Output();
    EXPECT_EQ(UnnamedFocusable(tree), "");
    bool listNamed = false;
    for (const AccessibleObject& object : tree)
        listNamed = listNamed || (object.focusable && object.name == "Scheduled events (Enter = toggle, Delete = remove, Escape = close):");
    EXPECT_TRUE(listNamed);

    tree = Press(pid, {"alt+a"}, AddOpen);
    ASSERT_TRUE(AddOpen(tree));
    EXPECT_EQ(UnnamedFocusable(tree), "");
    // Each label names its control too (a combo box is read as one object, not focusable itself).
    for (const char* name : {"Name:", "Action:", "Source:", "File:", "Date:", "Time:", "Repeat:", "Duration:", "Stop:"}) {
        bool found = false;
        for (const AccessibleObject& object : tree)
            found = found || (object.role != "label" && object.name == name);
        EXPECT_TRUE(found) << name;
    }
    // The focus starts on the name; an empty name keeps the dialog open with its warning.
    tree = Press(pid, {"Return"}, [](const Tree& t) { return HasObject(t, "label", "Please enter a name."); });
    ASSERT_TRUE(HasObject(tree, "label", "Please enter a name.")) << program->Output();
    tree = Press(pid, {"Return"}, [](const Tree& t) { return !HasObject(t, "label", "Please enter a name."); });
    Type(pid, "News", [](const Tree&) { return true; });
    Press(pid, {"alt+f"}, [](const Tree&) { return true; });
    Type(pid, Tone(), [](const Tree&) { return true; });
    tree = Press(pid, {"Return"}, [](const Tree& t) { return HasLineStarting(t, "[On] News - Play @ "); });
    ASSERT_TRUE(HasLineStarting(tree, "[On] News - Play @ ")) << program->Output();

    tree = Press(pid, {"alt+e"}, EditOpen);
    ASSERT_TRUE(EditOpen(tree));
    Press(pid, {"ctrl+a"}, [](const Tree&) { return true; });
    Type(pid, "Evening news", [](const Tree&) { return true; });
    tree = Press(pid, {"Return"}, [](const Tree& t) { return HasLineStarting(t, "[On] Evening news - Play @ "); });
    ASSERT_TRUE(HasLineStarting(tree, "[On] Evening news - Play @ ")) << program->Output();

    // Enter on the line turns it off; a second event, then Delete on the first line removes it.
    tree = Press(pid, {"Return"}, [](const Tree& t) { return HasLineStarting(t, "[Off] Evening news"); });
    ASSERT_TRUE(HasLineStarting(tree, "[Off] Evening news"));
    Press(pid, {"alt+a"}, AddOpen);
    Type(pid, "Second", [](const Tree&) { return true; });
    Press(pid, {"alt+f"}, [](const Tree&) { return true; });
    Type(pid, Tone(), [](const Tree&) { return true; });
    tree = Press(pid, {"Return"}, [](const Tree& t) { return ScheduleLines(t).size() == 2; });
    ASSERT_EQ(ScheduleLines(tree).size(), 2u);
    const std::string removed = ScheduleLines(tree).front();
    tree = Press(pid, {"Delete"}, [](const Tree& t) { return ScheduleLines(t).size() == 1; });
    ASSERT_EQ(ScheduleLines(tree).size(), 1u);
    const std::string kept = ScheduleLines(tree).front();
    EXPECT_NE(kept, removed);

    tree = Press(pid, {"Escape"}, [](const Tree& t) { return !SchedulerOpen(t); });
    EXPECT_FALSE(SchedulerOpen(tree));
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
    const std::vector<StoredEvent> stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].path, Tone());
    EXPECT_NE(kept.find(stored[0].name), std::string::npos) << kept;

    auto again = Start();
    tree = Press(again->Pid(), {"ctrl+s"}, SchedulerOpen);
    EXPECT_EQ(ScheduleLines(tree), std::vector<std::string>{kept});
    Press(again->Pid(), {"Escape"}, [](const Tree& t) { return !SchedulerOpen(t); });
    EXPECT_EQ(display_.CloseWindowAndWait(*again, 30s), 0) << again->Output();
}

// Under Language=fr and a French locale, the lines read in French with the date day first, as the
// system writes dates, and so does the event's date field.
TEST_F(SchedulerDialogs, InFrenchTheLinesAndTheDateFieldReadInFrenchAndInTheSystemsDateOrder)
{
    WriteFileBytes(folder_ / "app" / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n[General]\nLanguage=fr\n");
    ASSERT_TRUE(DbOpen((folder_ / "app" / "Larkspindle.db").wstring()));
    ASSERT_GE(DbAddScheduledEvent(L"Cours", ScheduleActionPlay, ScheduleSourceFile, Utf8ToWide(Tone()), 0,
                  LocalMinuteTime(2026, 12, 17, 20, 56), RepeatTypeOnce, true, 30, StopActionBoth),
        0);
    DbClose();
    auto program = Start({"LC_ALL=", "LC_TIME=", "LANG=fr_FR.UTF-8"});
    const pid_t pid = program->Pid();
    const std::string line = "[Activ\u00e9] Cours - Lire @ 17/12/2026 20:56 (Une fois) [30 min]";
    Tree tree = Press(pid, {"ctrl+s"}, [&](const Tree& t) { return HasObject(t, "table cell", line); });
    EXPECT_TRUE(HasObject(tree, "table cell", line)) << AccessibleTreeText(pid) << program->Output();

    RegisterTranslations();
    SetLanguage("fr");
    const std::string edit = TranslateUtf8("Edit Scheduled Event");
    const std::string editKey = MnemonicKey(SchedulerLayout::EditText);
    SetLanguage("en");
    tree = Press(pid, {editKey}, [&](const Tree& t) { return HasObject(t, "dialog", edit); });
    ASSERT_TRUE(HasObject(tree, "dialog", edit)) << AccessibleTreeText(pid);
    const std::string fields = AccessibleFieldTexts(pid);
    EXPECT_NE(fields.find("\t17/12/2026\n"), std::string::npos) << fields;
    Press(pid, {"Escape"}, [&](const Tree& t) { return !HasObject(t, "dialog", edit); });
    Press(pid, {"Escape"}, [&](const Tree& t) { return !HasObject(t, "table cell", line); });
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// One label's key in the edit dialog and where the focus must land: the control and the name
// the screen reader says there.
struct FocusMove {
    const char* key;
    int control;
    const char* name;
};

// The edit dialog in each language, with the keys its labels give there. The date and time
// pickers and the duration field filter what is typed; each move leaves one of them.
struct EditDialogKeys {
    const char* language;
    const char* edit; // the Scheduler's Edit button
    std::vector<FocusMove> moves;
};

void PrintTo(const EditDialogKeys& keys, std::ostream* out)
{
    *out << keys.language;
}

namespace EditLayout = ScheduleEditLayout;

const EditDialogKeys EditKeys[] = {
    {"en", "alt+e",
        {{"alt+d", EditLayout::Date, "Date:"}, {"alt+t", EditLayout::Time, "Time:"},
            {"alt+u", EditLayout::Duration, "Duration:"}, {"alt+t", EditLayout::Time, "Time:"}}},
    {"fr", "alt+m",
        {{"alt+e", EditLayout::Date, "Date :"}, {"alt+h", EditLayout::Time, "Heure :"},
            {"alt+u", EditLayout::Duration, "Durée :"}, {"alt+h", EditLayout::Time, "Heure :"}}},
};

// The accessible name of the focused widget once the focus is inside the dialog's control with
// this id, "" until then.
std::string FocusedNameInside(wxDialog* dialog, int id)
{
    wxWindow* control = dialog != nullptr ? dialog->FindWindow(id) : nullptr;
    wxWindow* focus = wxWindow::FindFocus();
    if (control == nullptr || focus == nullptr || !control->IsDescendant(focus))
        return "";
    GtkWidget* widget = gtk_window_get_focus(GTK_WINDOW(dialog->GetHandle()));
    const char* name = widget != nullptr ? atk_object_get_name(gtk_widget_get_accessible(widget)) : nullptr;
    return name != nullptr ? name : "";
}

// A script step that waits until the focus is inside the control, keeping the focused widget's
// name, and gives up after 15 seconds: the script goes on, so a failure ends the nested dialogs
// the way a user would instead of leaving them open.
std::function<bool()> FocusInside(const DialogScript& script, int id, std::string& name)
{
    auto deadline = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    return [&script, id, &name, deadline] {
        const auto now = std::chrono::steady_clock::now();
        if (!*deadline)
            *deadline = now + 15s;
        name = FocusedNameInside(script.Dialog(), id);
        return !name.empty() || now > **deadline;
    };
}

class SchedulerEditKeys : public testing::TestWithParam<EditDialogKeys> {
protected:
    void SetUp() override
    {
        RegisterTranslations();
        SetLanguage(GetParam().language);
    }
    void TearDown() override
    {
        window_.CloseAndWait();
        DbClose();
        SetLanguage("en");
    }
    TempFolder folder_;
    OpenWindow window_{[this] {
        DbClose();
        ASSERT_TRUE(DbOpen((folder_ / "library.db").wstring()));
    }};
};

TEST_P(SchedulerEditKeys, LabelKeysReachThePickersFromEveryFieldAndEnterInTheTimeFieldSaves)
{
    const EditDialogKeys& keys = GetParam();
    const std::wstring tone = (folder_ / "tone.wav").wstring();
    ASSERT_GE(DbAddScheduledEvent(L"News", ScheduleActionPlay, ScheduleSourceFile, tone, 0, std::time(nullptr) + 3600,
                  RepeatTypeOnce, true, 0, StopActionBoth),
        1);
    std::vector<std::string> reached(keys.moves.size()), expected;
    DialogScript script;
    script.WaitForDialog(TranslateUtf8(SchedulerLayout::Title))
        .Keys({keys.edit})
        .WaitForDialog(TranslateUtf8(EditLayout::EditTitle))
        .Keys({"ctrl+a"})
        .Type("evening");
    for (size_t i = 0; i < keys.moves.size(); ++i) {
        script.Keys({keys.moves[i].key}).WaitUntil(FocusInside(script, keys.moves[i].control, reached[i]));
        expected.push_back(keys.moves[i].name);
    }
    // The last move ends in the time field, where Enter presses OK as in every other field.
    script.Keys({"Return"}).WaitForDialog(TranslateUtf8(SchedulerLayout::Title)).Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_SCHEDULE));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(reached, expected);
    const std::vector<ScheduledEvent> events = DbLoadScheduledEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, L"evening");
}

INSTANTIATE_TEST_SUITE_P(Languages, SchedulerEditKeys, testing::ValuesIn(EditKeys),
    [](const testing::TestParamInfo<EditDialogKeys>& info) { return std::string(info.param.language); });

} // namespace
