/*
 * Cancels a visible GTK dialog through its response, which ends the gtk_dialog_run loop showing
 * it.
 */
#include "platform/system/NativeDialog.h"

#include <gtk/gtk.h>

bool CancelShownNativeDialog(void* gtkWidget)
{
    if (gtkWidget == nullptr || !GTK_IS_DIALOG(gtkWidget) || !gtk_widget_get_visible(GTK_WIDGET(gtkWidget)))
        return false;
    gtk_dialog_response(GTK_DIALOG(gtkWidget), GTK_RESPONSE_CANCEL);
    return true;
}
