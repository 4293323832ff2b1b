#include "online/VideoSearch.h"

void ClearVideoSearch() {}

void ShowVideoSearch(wxWindow*) {}
