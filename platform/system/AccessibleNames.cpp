#include "platform/system/AccessibleNames.h"

#include <gtk/gtk.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

AtkObject* AccessibleOf(void* gtkWidget)
{
    if (gtkWidget == nullptr || !GTK_IS_WIDGET(gtkWidget))
        return nullptr;
    return gtk_widget_get_accessible(GTK_WIDGET(gtkWidget));
}

void SetNameOf(AtkObject* accessible, const std::string& name)
{
    const char* current = atk_object_get_name(accessible);
    if (current == nullptr || std::strcmp(current, name.c_str()) != 0)
        atk_object_set_name(accessible, name.c_str());
}

// The lines of a text joined by spaces, each without the spaces at its ends; empty lines go.
std::string AsOneLine(const char* text)
{
    std::string joined;
    for (const char* line = text; *line != '\0';) {
        const char* end = std::strchr(line, '\n');
        if (end == nullptr)
            end = line + std::strlen(line);
        const char* first = line;
        const char* last = end;
        while (first < last && (*first == ' ' || *first == '\t'))
            ++first;
        while (last > first && (last[-1] == ' ' || last[-1] == '\t' || last[-1] == '\r'))
            --last;
        if (first < last)
            joined.append(joined.empty() ? "" : " ").append(first, last);
        line = *end == '\n' ? end + 1 : end;
    }
    return joined;
}

// speech-dispatcher's modules (0.11) misread a text of several lines that follows a longer one:
// they speak it with pieces of earlier texts and again. The screen reader reads a label by its
// name, so a box's text of several lines goes to it as one line.
void ReadLabelAsShown(GtkWidget* child, gpointer)
{
    if (!GTK_IS_LABEL(child))
        return;
    const char* text = gtk_label_get_text(GTK_LABEL(child));
    if (text == nullptr || *text == '\0') {
        gtk_label_set_selectable(GTK_LABEL(child), FALSE);
        gtk_widget_set_can_focus(child, FALSE);
    } else if (std::strchr(text, '\n') != nullptr) {
        SetNameOf(gtk_widget_get_accessible(child), AsOneLine(text));
    }
}

// Runs as every widget maps; the message area is complete by then.
gboolean OnWidgetMapped(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count == 0)
        return TRUE;
    GObject* instance = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (instance != nullptr && GTK_IS_MESSAGE_DIALOG(instance)) {
        GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(instance));
        gtk_container_foreach(GTK_CONTAINER(area), ReadLabelAsShown, nullptr);
        const char* caption = gtk_window_get_title(GTK_WINDOW(instance));
        if (caption != nullptr && *caption != '\0')
            SetNameOf(gtk_widget_get_accessible(GTK_WIDGET(instance)), caption);
    }
    return TRUE;
}

void CollectFocusable(GtkWidget* widget, gpointer found);

// The focusable widgets at or below widget, the first one found first. Internal children count:
// the button inside a drop-down list is what takes its focus.
void CollectFocusableChildren(GtkWidget* widget, std::vector<GtkWidget*>& found)
{
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), CollectFocusable, &found);
}

void CollectFocusable(GtkWidget* widget, gpointer found)
{
    auto* widgets = static_cast<std::vector<GtkWidget*>*>(found);
    if (gtk_widget_get_can_focus(widget))
        widgets->push_back(widget);
    CollectFocusableChildren(widget, *widgets);
}

// GTK's own rule: a widget without mnemonic handling of its own takes a mnemonic through its
// activate signal or by taking the focus, else it only warns.
bool TakesMnemonic(GtkWidget* widget)
{
    const GtkWidgetClass* own = GTK_WIDGET_GET_CLASS(widget);
    const auto* plain = static_cast<const GtkWidgetClass*>(g_type_class_peek(GTK_TYPE_WIDGET));
    return own->mnemonic_activate != plain->mnemonic_activate || own->activate_signal != 0 || gtk_widget_get_can_focus(widget);
}

// wx ties each label again, to the next control's outer widget, whenever it orders the tab chain.
// A composite control (the date and time pickers) has a container there that cannot take the
// focus, so the label goes on to the first focusable widget inside it, its text field.
void KeepMnemonicFocusable(GObject* label, GParamSpec*, gpointer)
{
    GtkWidget* target = gtk_label_get_mnemonic_widget(GTK_LABEL(label));
    if (target == nullptr || TakesMnemonic(target))
        return;
    std::vector<GtkWidget*> inside;
    CollectFocusableChildren(target, inside);
    if (!inside.empty())
        gtk_label_set_mnemonic_widget(GTK_LABEL(label), inside.front());
}

void TieMnemonic(GtkLabel* label, GtkWidget* target)
{
    gtk_label_set_mnemonic_widget(label, target);
    if (g_signal_handler_find(label, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, reinterpret_cast<gpointer>(KeepMnemonicFocusable), nullptr) == 0)
        g_signal_connect(label, "notify::mnemonic-widget", G_CALLBACK(KeepMnemonicFocusable), nullptr);
}

// wx ties every text before a control to it as its label whenever it orders the tab chain.
void KeepFromLabelling(GObject* label, GParamSpec*, gpointer)
{
    if (gtk_label_get_mnemonic_widget(GTK_LABEL(label)) != nullptr)
        gtk_label_set_mnemonic_widget(GTK_LABEL(label), nullptr);
}

// Runs as every window maps: a wx dialog is a plain window, which ATK reads as a frame.
gboolean OnWindowMapped(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count == 0)
        return TRUE;
    GObject* instance = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (instance == nullptr || !GTK_IS_WINDOW(instance) || GTK_IS_DIALOG(instance) ||
        gtk_window_get_type_hint(GTK_WINDOW(instance)) != GDK_WINDOW_TYPE_HINT_DIALOG)
        return TRUE;
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(instance));
    if (atk_object_get_role(accessible) != ATK_ROLE_DIALOG)
        atk_object_set_role(accessible, ATK_ROLE_DIALOG);
    return TRUE;
}

} // namespace

void KeepTextFromLabelling(void* gtkLabel)
{
    if (gtkLabel == nullptr || !GTK_IS_LABEL(gtkLabel))
        return;
    KeepFromLabelling(G_OBJECT(gtkLabel), nullptr, nullptr);
    g_signal_connect(gtkLabel, "notify::mnemonic-widget", G_CALLBACK(KeepFromLabelling), nullptr);
}

void TieLabelToControl(void* gtkLabel, void* gtkControl, const std::string& name)
{
    if (gtkControl == nullptr || !GTK_IS_WIDGET(gtkControl))
        return;
    GtkWidget* control = GTK_WIDGET(gtkControl);
    std::vector<GtkWidget*> focusable;
    CollectFocusable(control, &focusable);
    // A combo box is read as one object, whatever takes its focus inside.
    SetNameOf(gtk_widget_get_accessible(control), name);
    if (focusable.empty())
        focusable.push_back(control);
    if (gtkLabel != nullptr && GTK_IS_LABEL(gtkLabel))
        TieMnemonic(GTK_LABEL(gtkLabel), focusable.front());
    for (GtkWidget* widget : focusable)
        SetNameOf(gtk_widget_get_accessible(widget), name);
}

void DescribeControlByText(void* gtkLabel, void* gtkControl, const std::string& text)
{
    AtkObject* label = AccessibleOf(gtkLabel);
    if (label == nullptr || gtkControl == nullptr || !GTK_IS_WIDGET(gtkControl))
        return;
    KeepTextFromLabelling(gtkLabel);
    std::vector<GtkWidget*> focusable;
    CollectFocusable(GTK_WIDGET(gtkControl), &focusable);
    if (focusable.empty())
        focusable.push_back(GTK_WIDGET(gtkControl));
    for (GtkWidget* widget : focusable) {
        AtkObject* control = gtk_widget_get_accessible(widget);
        atk_object_set_description(control, text.c_str());
        atk_object_add_relationship(control, ATK_RELATION_DESCRIBED_BY, label);
        atk_object_add_relationship(label, ATK_RELATION_DESCRIPTION_FOR, control);
    }
}

bool PressMnemonic(void* gtkWidget, unsigned keyval)
{
    if (gtkWidget == nullptr || !GTK_IS_WIDGET(gtkWidget))
        return false;
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(gtkWidget));
    if (!GTK_IS_WINDOW(top))
        return false;
    GtkWindow* window = GTK_WINDOW(top);
    return gtk_window_mnemonic_activate(window, gdk_keyval_to_lower(keyval), gtk_window_get_mnemonic_modifier(window));
}

void SetAccessibleName(void* gtkWidget, const std::string& name)
{
    if (AtkObject* accessible = AccessibleOf(gtkWidget))
        SetNameOf(accessible, name);
}

// The scrolled window around a list or text view can take the focus too; it carries the name as
// well, so the screen reader never meets it unnamed.
void SetControlAccessibleName(void* gtkControl, const std::string& name)
{
    TieLabelToControl(nullptr, gtkControl, name);
}

void SetAccessibleStatusBar(void* gtkWidget, const std::string& text)
{
    AtkObject* accessible = AccessibleOf(gtkWidget);
    if (accessible == nullptr)
        return;
    if (atk_object_get_role(accessible) != ATK_ROLE_STATUSBAR)
        atk_object_set_role(accessible, ATK_ROLE_STATUSBAR);
    SetNameOf(accessible, text);
}

void ReadDialogsAsDialogs()
{
    static const gulong hook = g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnWindowMapped,
        nullptr, nullptr);
    (void)hook;
}

void ReadMessageBoxesAsShown()
{
    static const gulong hook = g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnWidgetMapped,
        nullptr, nullptr);
    (void)hook;
}
