/*
 * Defines both radio entry points with empty bodies, so each call returns at once.
 */
#include "online/RadioDialog.h"

void ShowRadioDialog(wxWindow*) {}

void AddStreamToFavorites(wxWindow*) {}
