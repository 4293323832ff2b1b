/*
 * Shows real message boxes in English and French and checks, through GTK itself, the title, text,
 * button labels and returned ID of each. A 20 ms GLib timeout runs inside the box's own modal
 * loop, finds the mapped GtkMessageDialog, copies what it shows into a BoxVisit and then answers
 * with the chosen response. The test then compares the visit with the translated strings and the
 * expected wx ID.
 */
#include "core/Translation.h"
#include "shell/MessageBox.h"
#include "tests/shell/WxTestApp.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/msgdlg.h>

#include <map>
#include <string>

namespace {

// What the open box shows, read back from the toolkit, and the button to press.
struct BoxVisit {
    GtkResponseType press;
    std::string title;
    std::string text;
    std::map<GtkResponseType, std::string> buttons;
    bool pressed = false;
};

GtkWidget* OpenMessageBox()
{
    // Keeps the last mapped message dialog among the top-level windows. It returns null while the
    // box is not yet on screen, and ReadAndPress then tries again.
    GtkWidget* box = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
        if (GTK_IS_MESSAGE_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data)))
            box = GTK_WIDGET(it->data);
    }
    g_list_free(windows);
    return box;
}

// Polled from the box's own modal loop until the box is on screen.
gboolean ReadAndPress(gpointer data)
{
    auto* visit = static_cast<BoxVisit*>(data);
    GtkWidget* box = OpenMessageBox();
    // Returning G_SOURCE_CONTINUE keeps the 20 ms timeout firing until the box is mapped.
    if (box == nullptr)
        return G_SOURCE_CONTINUE;
    visit->title = gtk_window_get_title(GTK_WINDOW(box));
    gchar* text = nullptr;
    g_object_get(box, "text", &text, nullptr);
    visit->text = text != nullptr ? text : "";
    g_free(text);
    // Only these four responses are probed. A label enters the map only when the dialog has that
    // button, so the map must equal the case's labels exactly, with no extra buttons.
    for (GtkResponseType response : { GTK_RESPONSE_OK, GTK_RESPONSE_CANCEL, GTK_RESPONSE_YES, GTK_RESPONSE_NO }) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response);
        if (button != nullptr && GTK_IS_BUTTON(button))
            visit->buttons[response] = gtk_button_get_label(GTK_BUTTON(button));
    }
    // Sending the response ends the box's modal loop, and ShowMessageBox returns with the matching
    // wx ID.
    gtk_dialog_response(GTK_DIALOG(box), visit->press);
    // This tells the test that the source has removed itself, so it must not be removed a second
    // time.
    visit->pressed = true;
    return G_SOURCE_REMOVE;
}

class MessageBox : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartWxForTests());
        RegisterTranslations();
    }
    // Each case sets its own language. This puts English back for whatever runs next.
    void TearDown() override { SetLanguage("en"); }
};

} // namespace

TEST_F(MessageBox, LabelsItsButtonsInTheCurrentLanguageAndReturnsThePressedOne)
{
    using Labels = std::map<GtkResponseType, std::string>;
    // A style with only an icon, as in the third case, is still expected to show a single OK
    // button and to return wxID_OK.
    const struct {
        const char* language;
        long style;
        GtkResponseType press;
        int expected;
        Labels labels;
    } cases[] = {
        { "en", wxOK | wxICON_INFORMATION, GTK_RESPONSE_OK, wxID_OK, { { GTK_RESPONSE_OK, "_OK" } } },
        { "en", wxYES_NO | wxICON_QUESTION, GTK_RESPONSE_YES, wxID_YES,
            { { GTK_RESPONSE_YES, "_Yes" }, { GTK_RESPONSE_NO, "_No" } } },
        { "fr", wxICON_ERROR, GTK_RESPONSE_OK, wxID_OK, { { GTK_RESPONSE_OK, "_OK" } } },
        { "fr", wxOK | wxCANCEL | wxICON_WARNING, GTK_RESPONSE_CANCEL, wxID_CANCEL,
            { { GTK_RESPONSE_OK, "_OK" }, { GTK_RESPONSE_CANCEL, "_Annuler" } } },
        { "fr", wxYES_NO | wxICON_QUESTION, GTK_RESPONSE_NO, wxID_NO,
            { { GTK_RESPONSE_YES, "_Oui" }, { GTK_RESPONSE_NO, "_Non" } } },
        { "fr", wxYES_NO | wxCANCEL | wxICON_QUESTION, GTK_RESPONSE_YES, wxID_YES,
            { { GTK_RESPONSE_YES, "_Oui" }, { GTK_RESPONSE_NO, "_Non" }, { GTK_RESPONSE_CANCEL, "_Annuler" } } },
    };
    for (const auto& c : cases) {
        SetLanguage(c.language);
        BoxVisit visit { c.press, {}, {}, {}, false };
        const guint poll = g_timeout_add(20, ReadAndPress, &visit);
        const int result
            = ShowMessageBox(nullptr, Translate("Clear all song history?"), Translate("Song History"), c.style);
        // When the box was never pressed, the timeout is still registered. Removing it stops it
        // from firing after visit has gone out of scope.
        if (!visit.pressed)
            g_source_remove(poll);
        EXPECT_EQ(result, c.expected) << c.language << " " << c.style;
        EXPECT_EQ(visit.buttons, c.labels) << c.language << " " << c.style;
        EXPECT_EQ(visit.title, TranslateUtf8("Song History"));
        EXPECT_EQ(visit.text, TranslateUtf8("Clear all song history?"));
    }
}
