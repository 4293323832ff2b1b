#include "platform/system/AccessibleNames.h"

#include <gtk/gtk.h>

#include <cstring>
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

void LeaveOutEmptyLabels(GtkWidget* child, gpointer)
{
    if (!GTK_IS_LABEL(child))
        return;
    const char* text = gtk_label_get_text(GTK_LABEL(child));
    if (text == nullptr || *text == '\0') {
        gtk_label_set_selectable(GTK_LABEL(child), FALSE);
        gtk_widget_set_can_focus(child, FALSE);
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
        gtk_container_foreach(GTK_CONTAINER(area), LeaveOutEmptyLabels, nullptr);
    }
    return TRUE;
}

// The focusable widgets at or below widget; the first one found comes first.
void CollectFocusable(GtkWidget* widget, std::vector<GtkWidget*>& found)
{
    if (gtk_widget_get_can_focus(widget))
        found.push_back(widget);
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next)
            CollectFocusable(GTK_WIDGET(child->data), found);
        g_list_free(children);
    }
}

} // namespace

void TieLabelToControl(void* gtkLabel, void* gtkControl, const std::string& name)
{
    if (gtkControl == nullptr || !GTK_IS_WIDGET(gtkControl))
        return;
    std::vector<GtkWidget*> focusable;
    CollectFocusable(GTK_WIDGET(gtkControl), focusable);
    // A combo box is read as one object, whatever takes its focus inside.
    SetNameOf(gtk_widget_get_accessible(GTK_WIDGET(gtkControl)), name);
    if (focusable.empty())
        focusable.push_back(GTK_WIDGET(gtkControl));
    if (gtkLabel != nullptr && GTK_IS_LABEL(gtkLabel))
        gtk_label_set_mnemonic_widget(GTK_LABEL(gtkLabel), focusable.front());
    for (GtkWidget* widget : focusable)
        SetNameOf(gtk_widget_get_accessible(widget), name);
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

void LeaveOutEmptyMessageLabels()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnWidgetMapped, nullptr, nullptr);
}
