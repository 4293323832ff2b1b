/*
 * Converts the program's "&" mnemonic text to GTK's "_" form and puts it on a GtkButton, with
 * underline parsing on.
 */
#include "platform/system/ButtonText.h"

#include <gtk/gtk.h>

namespace {

// The text with GTK's mnemonic marks: "_" before the letter, "__" for an underscore.
std::string GtkMnemonicText(const std::string& text)
{
    std::string marked;
    // Example: "Save && _Quit" becomes "Save & __Quit": "&&" gives "&", a lone "&" gives "_", and
    // a literal "_" is doubled. A trailing "&" has no letter after it and is copied as is.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            marked += "__";
        } else if (text[i] == '&' && i + 1 < text.size()) {
            marked += text[i + 1] == '&' ? '&' : '_';
            if (text[i + 1] == '&')
                ++i;
        } else {
            marked += text[i];
        }
    }
    return marked;
}

} // namespace

void SetOwnButtonText(void* gtkButton, const std::string& text)
{
    if (gtkButton == nullptr || !GTK_IS_BUTTON(gtkButton))
        return;
    GtkButton* button = GTK_BUTTON(gtkButton);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_button_set_use_stock(button, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_button_set_use_underline(button, TRUE);
    gtk_button_set_label(button, GtkMnemonicText(text).c_str());
}
