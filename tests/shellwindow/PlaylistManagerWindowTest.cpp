// The Playlist Manager opened with Ctrl+P's command and driven by keys alone: moving, removing,
// playing, pasting and saving, with the playing item's index kept right and the caret following
// playback.
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/Translation.h"
#include "playback/PlayTrack.h"
#include "playback/Playlist.h"
#include "playback/PlaylistFiles.h"
#include "platform/system/ListCaret.h"
#include "platform/system/TextHelpers.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/listbox.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

namespace {

class PlaylistManagerWindow : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterTranslations();
        SetLanguage("en");
        PlaylistFollow = true;
    }
    void TearDown() override
    {
        window_.CloseAndWait();
        Playlist.clear();
        CurrentTrackIndex = -1;
    }
    std::wstring Tone(const std::string& name)
    {
        const std::string path = (folder_ / name).string();
        RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", path, "synth", "60", "sine", "440"});
        return Utf8ToWide(path);
    }
    void PlayTones(const std::string& letters, int playing)
    {
        std::vector<std::wstring> items;
        for (const char letter : letters)
            items.push_back(Tone(std::string(1, letter) + ".wav"));
        ReplacePlaylistAndPlay(items, playing, true);
    }
    static std::string Letters()
    {
        std::string letters;
        for (const std::wstring& item : Playlist)
            letters += WideToUtf8(GetFileNamePart(item)).substr(0, 1);
        return letters;
    }
    static wxListBox* List(DialogScript& script) { return dynamic_cast<wxListBox*>(script.Dialog()->FindWindow(931)); }
    // The lines as "caret|selected lines|texts".
    static std::string ListState(DialogScript& script)
    {
        wxListBox* list = List(script);
        std::string state = std::to_string(ListCaretLine(list->GetHandle())) + "|";
        for (unsigned int i = 0; i < list->GetCount(); ++i)
            state += list->IsSelected(static_cast<int>(i)) ? std::to_string(i) : "";
        state += "|";
        for (unsigned int i = 0; i < list->GetCount(); ++i)
            state += list->GetString(i).utf8_string() + ";";
        return state;
    }

    TempFolder folder_;
    OpenWindow window_;
};

TEST_F(PlaylistManagerWindow, MovingRemovingAndPlayingKeepThePlayingItemRight)
{
    PlayTones("abcde", 3);
    ASSERT_EQ(CurrentTrackIndex, 3);
    std::string opened, moved, removed;
    int playingAfterMove = -2, playingAfterRemove = -2;
    DialogScript script;
    script.WaitForDialog("Playlist Manager")
        .Then([&] { opened = ListState(script); })
        .Keys({"Home", "Down", "Down", "shift+Down", "alt+Up"})
        .Then([&] { moved = ListState(script); playingAfterMove = CurrentTrackIndex; })
        .Keys({"Delete"})
        .Then([&] { removed = ListState(script); playingAfterRemove = CurrentTrackIndex; })
        .Keys({"Return"});
    ASSERT_TRUE(DispatchCommand(IDM_PLAYLIST));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(opened, "3|3|1. a.wav;2. b.wav;3. c.wav;4. d.wav;5. e.wav;");
    EXPECT_EQ(moved, "1|12|1. a.wav;2. c.wav;3. d.wav;4. b.wav;5. e.wav;");
    EXPECT_EQ(playingAfterMove, 2);
    EXPECT_EQ(removed, "1|1|1. a.wav;2. b.wav;3. e.wav;");
    EXPECT_EQ(playingAfterRemove, -1);
    EXPECT_EQ(Letters(), "abe");
    EXPECT_EQ(CurrentTrackIndex, 1);
    EXPECT_EQ(GetFileNamePart(Playlist[1]), L"b.wav");
}

TEST_F(PlaylistManagerWindow, PastingInsertsAfterTheCaretAndSavingWritesTheList)
{
    PlayTones("abc", 2);
    const std::wstring pasted = Tone("x.wav");
    {
        wxClipboardLocker locker;
        wxTheClipboard->SetData(new wxTextDataObject(wxString(pasted)));
    }
    const std::string saved = (folder_ / "saved.m3u").string();
    std::string afterPaste;
    int playingAfterPaste = -2;
    DialogScript script;
    script.WaitForDialog("Playlist Manager")
        .Keys({"Home", "ctrl+v"})
        .Then([&] { afterPaste = ListState(script); playingAfterPaste = CurrentTrackIndex; })
        .Keys({"alt+s"})
        .WaitUntil([] { return ActiveChooserField() != nullptr; })
        .Keys({"ctrl+a"}).Type(saved)
        .WaitUntil(HoldsOrRetype(ChooserFieldText, saved))
        .Keys({"Return"})
        .WaitUntil([&] { return std::filesystem::exists(saved); })
        .WaitForDialog("Playlist Manager")
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PLAYLIST));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(afterPaste, "1|1|1. a.wav;2. x.wav;3. b.wav;4. c.wav;");
    EXPECT_EQ(playingAfterPaste, 3);
    EXPECT_EQ(ReadM3uPlaylist(Utf8ToWide(saved)), Playlist);
    EXPECT_EQ(Letters(), "axbc");
}

// The chooser's "All Files" filter, under which the chooser adds no extension of its own.
void ChooseAllFilesFilter()
{
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr; node = node->next) {
        if (!GTK_IS_FILE_CHOOSER_DIALOG(node->data) || !gtk_widget_get_visible(GTK_WIDGET(node->data)))
            continue;
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(node->data);
        GSList* filters = gtk_file_chooser_list_filters(chooser);
        if (filters != nullptr)
            gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(g_slist_last(filters)->data));
        g_slist_free(filters);
    }
    g_list_free(toplevels);
}

// The chooser inserts the rest of a matching file's name when the folder's listing comes in while
// the field has the focus, which may be after the name was checked and before Return reaches it:
// "kept" would then become "kept.m3u" and the chooser, not the program, would ask about it. A
// handler that says the insertion is done keeps the name as typed.
gboolean InsertNoPrefix(GtkEntryCompletion*, gchar*, gpointer)
{
    return TRUE;
}

void TurnOffNameCompletion()
{
    GtkWidget* field = ActiveChooserField();
    GtkEntryCompletion* completion = field != nullptr && GTK_IS_ENTRY(field) ? gtk_entry_get_completion(GTK_ENTRY(field)) : nullptr;
    ASSERT_NE(completion, nullptr);
    g_signal_connect(completion, "insert-prefix", G_CALLBACK(InsertNoPrefix), nullptr);
    gtk_entry_completion_set_popup_completion(completion, FALSE);
}

// A name typed without its extension under "All Files" is saved as the ".m3u" file beside it,
// which the chooser did not ask about: when that exists, the question comes before anything is
// written; Cancel keeps the file, OK replaces it.
TEST_F(PlaylistManagerWindow, SavingOverAnExistingPlaylistByItsBareNameAsksFirst)
{
    PlayTones("ab", 0);
    const std::string typed = (folder_ / "kept").string();
    const std::string existing = typed + ".m3u";
    const std::string before = "#EXTM3U\n/music/old.mp3\n";
    for (const char* answer : {"Escape", "Return"}) {
        WriteFileBytes(existing, before);
        DialogScript script;
        script.WaitForDialog("Playlist Manager")
            .Keys({"alt+s"})
            .WaitUntil([] { return ActiveChooserField() != nullptr; })
            .Then(ChooseAllFilesFilter)
            .WaitUntil([] { return ActiveChooserField() != nullptr; })
            .Then(TurnOffNameCompletion)
            .Keys({"ctrl+a"}).Type(typed)
            .WaitUntil(HoldsOrRetype(ChooserFieldText, typed))
            .Keys({"Return"})
            .AnswerMessageBox({answer})
            .WaitForDialog("Playlist Manager")
            .Keys({"Escape"});
        ASSERT_TRUE(DispatchCommand(IDM_PLAYLIST));
        ASSERT_TRUE(script.Finished());
        EXPECT_EQ(script.MessageBoxes(),
            (std::vector<std::string>{"Save Playlist|A file named \"kept.m3u\" already exists. Do you want to replace it?"}));
        if (std::string(answer) == "Escape")
            EXPECT_EQ(ReadFileBytes(existing), before);
        else
            EXPECT_EQ(ReadM3uPlaylist(Utf8ToWide(existing)), Playlist);
    }
    EXPECT_FALSE(std::filesystem::exists(typed));
}

// A playlist of 100,000 entries: the manager opens on the playing line with every entry listed,
// answers keys, the screen reader reads the last line as the last of all after End, it selects
// them all, closes on Escape, and the main window answers after it.
TEST_F(PlaylistManagerWindow, AHundredThousandEntriesOpenAnswerAndClose)
{
    constexpr int entries = 100000;
    for (int i = 0; i < entries; ++i)
        Playlist.push_back(L"/music/track" + std::to_wstring(i) + L".mp3");
    CurrentTrackIndex = 70000;
    int caretAtOpening = -2, caretAfterKey = -2;
    std::string lastLine;
    std::unique_ptr<ProgramProcess> reader;
    std::string heard;
    int selected = 0;
    DialogScript script;
    script.WaitForDialog("Playlist Manager")
        .WaitUntil([&] { return List(script)->GetCount() == entries && ListCaretLine(List(script)->GetHandle()) == 70000; })
        .Then([&] { caretAtOpening = ListCaretLine(List(script)->GetHandle()); })
        .Keys({"End"})
        .WaitUntil([&] { return ListCaretLine(List(script)->GetHandle()) == entries - 1; })
        .Then([&] {
            caretAfterKey = ListCaretLine(List(script)->GetHandle());
            lastLine = List(script)->GetString(entries - 1).utf8_string();
            // Over AT-SPI, as the screen reader asks, while the dialog keeps answering.
            reader = std::make_unique<ProgramProcess>(std::vector<std::string>{"/usr/bin/python3",
                LARKSPINDLE_SOURCE_DIR "/tests/support/accessible_tree.py", std::to_string(getpid()), "--focused-row"},
                folder_ / "row.txt", std::vector<std::string>{}, folder_ / "row.err");
        })
        .WaitUntil([&] { return !reader->Running(); })
        .Then([&] { heard = reader->Output(); })
        .Keys({"ctrl+a"})
        .Then([&] {
            wxArrayInt lines;
            selected = List(script)->GetSelections(lines);
        })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PLAYLIST));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(caretAtOpening, 70000);
    EXPECT_EQ(caretAfterKey, entries - 1);
    EXPECT_EQ(lastLine, "100000. track99999.mp3");
    EXPECT_EQ(heard, "100000. track99999.mp3\t100000\t100000\n");
    EXPECT_EQ(selected, entries);
    bool answered = false;
    window_.Window()->CallAfter([&] { answered = true; });
    EXPECT_TRUE(PumpUntil([&] { return answered; }));
    EXPECT_EQ(Playlist.size(), static_cast<size_t>(entries));
}

TEST_F(PlaylistManagerWindow, AnEmptyListSavesNothingAndEnterLeavesItOpen)
{
    bool openAfterEnter = false;
    DialogScript script;
    script.WaitForDialog("Playlist Manager")
        .Keys({"Return"})
        .Then([&] { openAfterEnter = script.Dialog()->IsModal(); })
        .Keys({"alt+s"})
        .AnswerMessageBox({"Return"})
        .WaitForDialog("Playlist Manager")
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PLAYLIST));
    ASSERT_TRUE(script.Finished());
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(script.MessageBoxes(), (std::vector<std::string>{"Save Playlist|Playlist is empty."}));
}

TEST_F(PlaylistManagerWindow, TheCaretFollowsPlaybackUnlessFollowingIsOff)
{
    PlayTones("abc", 0);
    int followed = -2, kept = -2;
    bool followDelivered = false;
    DialogScript script;
    script.WaitForDialog("Playlist Manager")
        .Then([] { PlayTrackAt(2, true); })
        .WaitUntil([&] { return ListCaretLine(List(script)->GetHandle()) == 2; })
        .Then([&] {
            followed = ListCaretLine(List(script)->GetHandle());
            PlaylistFollow = false;
            PlayTrackAt(1, true);
            // Queued behind the dialog's follow call, so that has run once this has.
            script.Dialog()->CallAfter([&] { followDelivered = true; });
        })
        .WaitUntil([&] { return followDelivered; })
        .Then([&] { kept = ListCaretLine(List(script)->GetHandle()); })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PLAYLIST));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(followed, 2);
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(CurrentTrackIndex, 1);
}

// A listener reading another line keeps reading it when the next track starts (or the same one
// starts again); a caret on the playing item goes on with the new one.
TEST_F(PlaylistManagerWindow, TheCaretFollowsPlaybackOnlyFromThePlayingItem)
{
    PlayTones("abcd", 0);
    DialogScript script;
    std::vector<int> carets;
    int delivered = 0;
    const auto playAndNote = [&](int item) {
        return [&, item] {
            PlayTrackAt(item, true);
            // Queued behind the dialog's follow call, so that has run once this has.
            script.Dialog()->CallAfter([&] { ++delivered; });
        };
    };
    const auto noteCaret = [&] { carets.push_back(ListCaretLine(List(script)->GetHandle())); };
    script.WaitForDialog("Playlist Manager")
        .Keys({"Down"})
        .Then(playAndNote(2))
        .WaitUntil([&] { return delivered == 1; })
        .Then(noteCaret)
        .Then(playAndNote(2))
        .WaitUntil([&] { return delivered == 2; })
        .Then(noteCaret)
        .Keys({"Down"})
        .Then(playAndNote(3))
        .WaitUntil([&] { return delivered == 3; })
        .Then(noteCaret)
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_PLAYLIST));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(carets, (std::vector<int>{1, 1, 3}));
}

} // namespace
