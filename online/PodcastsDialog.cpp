/*
 * An empty dialog function: the owner is ignored and nothing is shown.
 */
#include "online/PodcastsDialog.h"

void ShowPodcastsDialog(wxWindow*) {}
