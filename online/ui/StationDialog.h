#pragma once
// The station dialog: a name and a stream address, for adding a favourite and for editing one.
#include <string>

class wxWindow;

// Adds a favourite: the address field starts with initialUrl; OK checks both fields and stores
// the station, staying open with a box when that fails. True when a station was added.
bool ShowAddStationDialog(wxWindow* owner, const std::wstring& initialUrl);
// Edits the texts in place; true when the user chose OK. Nothing is checked or stored here.
bool ShowEditStationDialog(wxWindow* owner, std::wstring& name, std::wstring& url);
