// The Open and Add Folder dialogs and the folder choosers of the Options dialog finish from the keyboard alone: a path typed into GTK's chooser
// and Enter choose it, as a screen-reader user does.
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "core/Translation.h"
#include "playback/PlayTrack.h"
#include "playback/Playlist.h"
#include "platform/system/TextHelpers.h"
#include "resources/CommandIds.h"
#include "resources/OptionsDialogLayout.h"
#include "shell/CommandDispatch.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <memory>

namespace {

GtkWidget* VisibleChooser()
{
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr; node = node->next) {
        GtkWidget* widget = GTK_WIDGET(node->data);
        if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_visible(widget))
            found = widget;
    }
    g_list_free(toplevels);
    return found;
}

// Once a chooser has the focus, types the path and Enter into it with xdotool and notes the
// chooser's title; a chooser still open long after is cancelled, so a failing test ends.
class TypedPath {
public:
    TypedPath(std::string path, const TempFolder& folder) : path_(std::move(path)), output_(folder / "xdotool.txt")
    {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Step(); });
        timer_.Start(100);
    }
    const std::string& Title() const { return title_; }

private:
    void Step()
    {
        GtkWidget* chooser = VisibleChooser();
        if (chooser == nullptr)
            return;
        if (!typist_ && Activated(GTK_WINDOW(chooser))) {
            title_ = gtk_window_get_title(GTK_WINDOW(chooser)) ?: "";
            typist_ = Xdotool({"type", "--delay", "0", path_});
        } else if (typist_ && !enter_ && !typist_->Running()) {
            // On a busy machine the chooser may not have taken every typed key yet: Enter waits
            // until its field holds the path (at most about five seconds).
            GtkWidget* field = gtk_window_get_focus(GTK_WINDOW(chooser));
            const bool typed = field != nullptr && GTK_IS_ENTRY(field) && gtk_entry_get_text(GTK_ENTRY(field)) == path_;
            if (!typed && ++typingWaits_ < 50)
                return;
            enter_ = Xdotool({"sleep", "0.5", "key", "Return"});
        } else if (++waited_ > 200) {
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        }
    }

    std::unique_ptr<ProgramProcess> Xdotool(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), "/usr/bin/xdotool");
        return std::make_unique<ProgramProcess>(arguments, output_, std::vector<std::string>{});
    }

    std::string path_;
    std::filesystem::path output_;
    wxTimer timer_;
    std::string title_;
    std::unique_ptr<ProgramProcess> typist_;
    std::unique_ptr<ProgramProcess> enter_;
    int typingWaits_ = 0;
    int waited_ = 0;
};

class FileDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder_ / "album");
        for (const char* name : {"album/b.wav", "album/a.wav"})
            RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", (folder_ / name).string(), "synth", "5", "sine", "440"});
    }
    // The next test's window would start with this one's files, gone with its folder.
    void TearDown() override
    {
        SetLanguage("en");
        open_.CloseAndWait();
        Playlist.clear();
        CurrentTrackIndex = -1;
    }
    TempFolder folder_;
    OpenWindow open_;
};

TEST_F(FileDialogs, AddFolderTakesATypedFolderAndEnter)
{
    const std::string album = (folder_ / "album").string();
    TypedPath typed(album + "/", folder_);
    ASSERT_TRUE(DispatchCommand(IDM_ADD_FOLDER));
    EXPECT_EQ(typed.Title(), "Select folder to add to playlist");
    EXPECT_EQ(Playlist, (std::vector<std::wstring>{Utf8ToWide(album + "/a.wav"), Utf8ToWide(album + "/b.wav")}));
}

TEST_F(FileDialogs, OpenTakesATypedFileAndEnter)
{
    const std::string file = (folder_ / "album/b.wav").string();
    TypedPath typed(file, folder_);
    ASSERT_TRUE(DispatchCommand(IDM_OPEN));
    EXPECT_EQ(typed.Title(), "Open");
    // The chosen files are read off the window's thread and play once they are.
    EXPECT_TRUE(PumpUntil([] { return !Playlist.empty(); }));
    ASSERT_GE(CurrentTrackIndex, 0);
    ASSERT_LT(static_cast<size_t>(CurrentTrackIndex), Playlist.size());
    EXPECT_EQ(Playlist[static_cast<size_t>(CurrentTrackIndex)], Utf8ToWide(file));
}

} // namespace

// The folder choosers of the Options dialog start in a folder (GTK's "Recent" view takes no
// typed path), so a typed folder and Enter fill the field, whatever the field held before.
TEST_F(FileDialogs, OptionsFolderChoosersTakeATypedFolderAndEnter)
{
    const std::string album = (folder_ / "album").string();
    for (const auto& [browse, field] : {std::pair{IDC_OPT_DOWNLOADS_BROWSE, IDC_OPT_DOWNLOADS}, std::pair{IDC_OPT_REC_BROWSE, IDC_OPT_REC_PATH}}) {
        TypedPath typed(album + "/", folder_);
        std::string chosen;
        DialogScript script;
        script.WaitForDialog(TranslateUtf8("Options"))
            .Then([&, browse = browse, field = field] {
                wxWindow* button = script.Dialog()->FindWindow(browse);
                auto* pages = dynamic_cast<wxNotebook*>(button->GetParent()->GetParent());
                pages->SetSelection(static_cast<size_t>(pages->FindPage(button->GetParent())));
                dynamic_cast<wxTextCtrl*>(script.Dialog()->FindWindow(field))->ChangeValue(album + "/missing");
                button->SetFocus();
            })
            .Keys({"Return"})
            .WaitUntil([] { return VisibleChooser() != nullptr; })
            .WaitUntil([] { return VisibleChooser() == nullptr; })
            .WaitForDialog(TranslateUtf8("Options"))
            .Then([&, field = field] { chosen = dynamic_cast<wxTextCtrl*>(script.Dialog()->FindWindow(field))->GetValue().utf8_string(); })
            .Keys({"Escape"});
        ASSERT_TRUE(DispatchCommand(IDM_OPTIONS));
        EXPECT_TRUE(script.Finished());
        EXPECT_FALSE(typed.Title().empty()) << browse;
        EXPECT_EQ(chosen, album) << browse;
    }
}

namespace {

// The kinds of file a chooser offers, as it shows them, and whether its first kind lets a file
// of this name through.
struct ChooserKinds {
    std::vector<std::string> names;
    bool firstTakes = false;
};

ChooserKinds KindsOf(GtkWidget* chooser, const char* fileName)
{
    ChooserKinds kinds;
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
    for (GSList* node = filters; node != nullptr; node = node->next)
        kinds.names.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(node->data)) ?: "");
    if (filters != nullptr) {
        GtkFileFilterInfo file{};
        file.contains = GTK_FILE_FILTER_DISPLAY_NAME;
        file.display_name = fileName;
        kinds.firstTakes = gtk_file_filter_filter(GTK_FILE_FILTER(filters->data), &file);
    }
    g_slist_free(filters);
    return kinds;
}

} // namespace

// In French the Options' file choosers name their kinds of file in French, and a file named in
// capitals, as some systems write them, is among them.
TEST_F(FileDialogs, TheOptionsFileChoosersNameTheirKindsInTheListenersLanguage)
{
    RegisterTranslations();
    SetLanguage("fr");
    const struct {
        int browse;
        const char* file;
        std::vector<std::string> kinds;
    } choosers[] = {
        {IDC_OPT_SOUNDFONT_BROWSE, "GM.SF2", {"Fichiers SoundFont (*.sf2;*.sf3)", "Tous les fichiers (*.*)"}},
        {IDC_OPT_IR_CHOOSE, "HALL.WAV",
            {"R\xC3\xA9ponses impulsionnelles (*.wav;*.flac;*.ogg;*.mp3)", "Fichiers WAV (*.wav)",
                "Fichiers FLAC (*.flac)", "Tous les fichiers (*.*)"}},
    };
    for (const auto& chooser : choosers) {
        ChooserKinds shown;
        DialogScript script;
        script.WaitForDialog(TranslateUtf8("Options"))
            .Then([&] {
                wxWindow* button = script.Dialog()->FindWindow(chooser.browse);
                auto* pages = dynamic_cast<wxNotebook*>(button->GetParent()->GetParent());
                pages->SetSelection(static_cast<size_t>(pages->FindPage(button->GetParent())));
                button->SetFocus();
            })
            .Keys({"Return"})
            .WaitUntil([] { return VisibleChooser() != nullptr && Activated(GTK_WINDOW(VisibleChooser())); })
            .Then([&] { shown = KindsOf(VisibleChooser(), chooser.file); })
            .Keys({"Escape"})
            .WaitUntil([] { return VisibleChooser() == nullptr; })
            .WaitForDialog(TranslateUtf8("Options"))
            .Keys({"Escape"});
        ASSERT_TRUE(DispatchCommand(IDM_OPTIONS));
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(shown.names, chooser.kinds) << chooser.file;
        EXPECT_TRUE(shown.firstTakes) << chooser.file;
    }
}

