#pragma once
// What the listener hears when a server cannot be reached, the same for the directory searches
// and for an address opened to play: the common reasons, in the listener's language.
#include "platform/net/NetworkFailure.h"

#include <string>

// The translated sentence for a reason; empty for NetworkFailure::Other, where the caller says
// what it knows.
std::wstring NetworkFailureText(NetworkFailure failure);

// The reason behind an audio library error of a URL open; Other for errors of another kind.
NetworkFailure UrlOpenFailure(int audioError);
