#pragma once
// Builds the pages of the Options dialog from their layout (resources/OptionsDialogLayout.h) into
// a notebook: one page per tab in order, its controls in reading order (which is the tab order),
// each focusable control named for the screen reader by its label, texts in the user's language.
class wxNotebook;

void BuildOptionsPages(wxNotebook& notebook);
