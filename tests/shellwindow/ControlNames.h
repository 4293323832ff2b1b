#pragma once
// What a screen reader announces for each control of a window, checked against what a sighted
// user reads beside it. The names are those of the widgets' ATK objects, which AT-SPI exposes
// unchanged; walking the widgets in process also reaches the controls of hidden notebook pages
// and the inner widgets (a drop-down list's button) that take the focus.
#include <string>

class wxWindow;

// One line per fault, "" when there is none: a focusable widget labelled (by its labelled-by
// relation, which the screen reader reads before the name) by any text but its own label, one
// whose name is not the text of its label (the mnemonic label tied to it or to the control
// holding it, a button's own text), an unlabelled one without a name or named with the window's
// caption (a notebook may read the caption), and an unlabelled name that another control also
// carries.
std::string ControlNameFaults(wxWindow* window);

// One line per pair of texts that carry the same mnemonic where both are reachable at once (the
// window's own controls with every notebook page's, each page's among themselves), the
// toolkit's stock buttons included; "" when every Alt+letter reaches one control.
std::string SharedMnemonicFaults(wxWindow* window);
