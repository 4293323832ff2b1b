// The output-device menu (A) lists the devices without key bindings of its own: its items must
// not take the stock items' accelerators that GTK gives ids of wx's stock range.
#include "WindowTestSupport.h"

#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

struct ShownItem {
    std::string label;
    guint accelWidth = 0; // the width of the accelerator text GTK shows, from any source
};

void NoteItem(GtkWidget* widget, gpointer data)
{
    auto* items = static_cast<std::vector<ShownItem>*>(data);
    GtkWidget* child = GTK_IS_MENU_ITEM(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
    if (child == nullptr || !GTK_IS_ACCEL_LABEL(child))
        return;
    ShownItem item;
    item.label = gtk_label_get_text(GTK_LABEL(child)) ?: "";
    gtk_accel_label_refetch(GTK_ACCEL_LABEL(child));
    item.accelWidth = gtk_accel_label_get_accel_width(GTK_ACCEL_LABEL(child));
    items->push_back(item);
}

// Notes the items of the first popup menu shown, then cancels it as Escape would.
class MenuReader {
public:
    MenuReader()
    {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Read(); });
        timer_.Start(50);
    }
    bool Seen() const { return seen_; }
    const std::vector<ShownItem>& Items() const { return items_; }

private:
    void Read()
    {
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* node = toplevels; node != nullptr; node = node->next) {
            GtkWidget* widget = GTK_WIDGET(node->data);
            GtkWidget* child = GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
            if (child == nullptr || !GTK_IS_MENU(child) || !gtk_widget_get_visible(widget))
                continue;
            if (!seen_)
                gtk_container_foreach(GTK_CONTAINER(child), NoteItem, &items_);
            seen_ = true;
            gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
        }
        g_list_free(toplevels);
    }

    wxTimer timer_;
    bool seen_ = false;
    std::vector<ShownItem> items_;
};

TEST(DeviceMenu, ItsItemsCarryNoAcceleratorOfTheirOwn)
{
    OpenWindow open;
    MenuReader reader;
    ASSERT_TRUE(DispatchCommand(IDM_DEVICE_MENU));
    PumpUntil([&] { return reader.Seen(); });
    ASSERT_TRUE(reader.Seen());
    ASSERT_FALSE(reader.Items().empty());
    for (const ShownItem& item : reader.Items())
        EXPECT_EQ(item.accelWidth, 0u) << item.label;
}

} // namespace
