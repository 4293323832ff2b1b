#include "ControlNames.h"

#include <gtk/gtk.h>

#include <wx/window.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace {

struct Focusable {
    GtkWidget* widget;
    GtkWidget* owner; // the control the widget belongs to: the labelled one, or the outermost focusable
    std::optional<std::string> label;
    std::string name;
};

struct Label {
    GtkWidget* owner;
    std::string text;
};

void CollectLabelTexts(GtkWidget* widget, gpointer found)
{
    auto* texts = static_cast<std::vector<std::string>*>(found);
    if (GTK_IS_LABEL(widget))
        texts->push_back(gtk_label_get_text(GTK_LABEL(widget)));
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), CollectLabelTexts, found);
}

bool HasWords(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || c > 127; });
}

// A button's own text, as it shows it; none for a text without a letter or digit ("...").
std::optional<std::string> ButtonText(GtkWidget* button)
{
    std::vector<std::string> texts;
    gtk_container_forall(GTK_CONTAINER(button), CollectLabelTexts, &texts);
    if (texts.empty() || !HasWords(texts.front()))
        return std::nullopt;
    return texts.front();
}

// The text of a label tied to the widget that carries a mnemonic: the toolkit ties every text
// before a control to it, hints ("Enter = jump, ...") included, and a button's own "..." too.
std::optional<std::string> MnemonicLabelOf(GtkWidget* widget)
{
    GList* labels = gtk_widget_list_mnemonic_labels(widget);
    std::optional<std::string> text;
    for (GList* node = labels; node != nullptr && !text; node = node->next) {
        GtkLabel* label = GTK_LABEL(node->data);
        if (gtk_label_get_mnemonic_keyval(label) != GDK_KEY_VoidSymbol && HasWords(gtk_label_get_text(label)))
            text = gtk_label_get_text(label);
    }
    g_list_free(labels);
    return text;
}

void CollectMnemonicLabels(GtkWidget* widget, gpointer found)
{
    auto* text = static_cast<std::optional<std::string>*>(found);
    if (!*text)
        *text = MnemonicLabelOf(widget);
    if (!*text && GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), CollectMnemonicLabels, found);
}

// A drop-down list is one control: its label may be tied to its entry or to its button.
std::optional<std::string> ControlLabelOf(GtkWidget* widget)
{
    std::optional<std::string> text = MnemonicLabelOf(widget);
    if (!text && GTK_IS_COMBO_BOX(widget))
        CollectMnemonicLabels(widget, &text);
    return text;
}

std::optional<Label> LabelOf(GtkWidget* widget, GtkWidget* top)
{
        for (GtkWidget* at = gtk_widget_get_parent(widget); at != nullptr && at != top; at = gtk_widget_get_parent(at)) {
        if (GTK_IS_COMBO_BOX(at)) {
            const std::optional<std::string> text = ControlLabelOf(at);
            return text ? std::optional<Label>(Label{at, *text}) : std::nullopt;
        }
    }
    // A button reads its own text; the toolkit ties any text before it as a mnemonic label too.
    if (GTK_IS_BUTTON(widget)) {
        if (std::optional<std::string> text = ButtonText(widget))
            return Label{widget, *text};
    }
    for (GtkWidget* at = widget; at != nullptr && at != top; at = gtk_widget_get_parent(at)) {
        if (std::optional<std::string> text = ControlLabelOf(at))
            return Label{at, *text};
    }
    return std::nullopt;
}

GtkWidget* OutermostFocusable(GtkWidget* widget, GtkWidget* top)
{
    GtkWidget* outermost = widget;
    for (GtkWidget* at = gtk_widget_get_parent(widget); at != nullptr && at != top; at = gtk_widget_get_parent(at)) {
        if (gtk_widget_get_can_focus(at))
            outermost = at;
    }
    return outermost;
}

struct Walk {
    GtkWidget* top;
    std::vector<Focusable> found;
};

void CollectFocusable(GtkWidget* widget, gpointer data)
{
    auto* walk = static_cast<Walk*>(data);
    if (!gtk_widget_get_visible(widget))
        return;
    if (gtk_widget_get_can_focus(widget)) {
        const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
        const std::optional<Label> label = LabelOf(widget, walk->top);
        walk->found.push_back({widget, label ? label->owner : OutermostFocusable(widget, walk->top),
            label ? std::optional<std::string>(label->text) : std::nullopt, name != nullptr ? name : ""});
    }
    // A list's column headers and rows are its own; the list is the control.
    if (GTK_IS_CONTAINER(widget) && !GTK_IS_TREE_VIEW(widget))
        gtk_container_forall(GTK_CONTAINER(widget), CollectFocusable, data);
}

std::string DescribeControl(const Focusable& control)
{
    return std::string(G_OBJECT_TYPE_NAME(control.widget)) + " named \"" + control.name + "\"";
}

// What the screen reader reads as the control's label: the objects its labelled-by relation
// names. Each must be the control's own label, which carries the control's name (a hint before
// it that the toolkit tied as its label is read in its place).
std::string ForeignLabelOf(const Focusable& control)
{
    AtkRelationSet* relations = atk_object_ref_relation_set(gtk_widget_get_accessible(control.widget));
    std::string foreign;
    AtkRelation* labelledBy = relations != nullptr ? atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY) : nullptr;
    GPtrArray* targets = labelledBy != nullptr ? atk_relation_get_target(labelledBy) : nullptr;
    for (guint i = 0; targets != nullptr && i < targets->len && foreign.empty(); ++i) {
        const char* name = atk_object_get_name(ATK_OBJECT(g_ptr_array_index(targets, i)));
        if (name == nullptr || control.name != name)
            foreign = name != nullptr ? name : "";
    }
    if (relations != nullptr)
        g_object_unref(relations);
    return foreign;
}

std::string FaultOf(const Focusable& control, const std::vector<Focusable>& all, const std::string& caption)
{
    if (const std::string foreign = ForeignLabelOf(control); !foreign.empty())
        return DescribeControl(control) + " labelled by \"" + foreign + "\"";
    if (control.label)
        return control.name == *control.label ? "" : DescribeControl(control) + " beside the label \"" + *control.label + "\"";
    if (control.name.empty())
        return DescribeControl(control) + " without a label";
    if (control.name == caption && !GTK_IS_NOTEBOOK(control.widget))
        return DescribeControl(control) + " after the window";
    for (const Focusable& other : all) {
        if (other.owner != control.owner && other.name == control.name)
            return DescribeControl(control) + " as another control is";
    }
    return "";
}

struct MnemonicLabel {
    GtkWidget* page; // the notebook page holding it, null outside every notebook
    guint key;
    std::string text;
};

GtkWidget* NotebookPageOf(GtkWidget* widget)
{
    for (GtkWidget* at = widget; at != nullptr; at = gtk_widget_get_parent(at)) {
        GtkWidget* parent = gtk_widget_get_parent(at);
        if (parent != nullptr && GTK_IS_NOTEBOOK(parent))
            return at;
    }
    return nullptr;
}

void CollectMnemonics(GtkWidget* widget, gpointer data)
{
    auto* found = static_cast<std::vector<MnemonicLabel>*>(data);
    if (!gtk_widget_get_visible(widget))
        return;
    if (GTK_IS_LABEL(widget) && gtk_label_get_mnemonic_keyval(GTK_LABEL(widget)) != GDK_KEY_VoidSymbol)
        found->push_back({NotebookPageOf(widget), gdk_keyval_to_lower(gtk_label_get_mnemonic_keyval(GTK_LABEL(widget))),
            gtk_label_get_text(GTK_LABEL(widget))});
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), CollectMnemonics, data);
}

} // namespace

std::string SharedMnemonicFaults(wxWindow* window)
{
    std::vector<MnemonicLabel> labels;
    gtk_container_forall(GTK_CONTAINER(window->GetHandle()), CollectMnemonics, &labels);
    std::string faults;
    for (size_t i = 0; i < labels.size(); ++i) {
        for (size_t j = i + 1; j < labels.size(); ++j) {
            const bool together = labels[i].page == labels[j].page || labels[i].page == nullptr || labels[j].page == nullptr;
            if (together && labels[i].key == labels[j].key)
                faults += "\"" + labels[i].text + "\" and \"" + labels[j].text + "\" share Alt+" + gdk_keyval_name(labels[i].key) + "\n";
        }
    }
    return faults;
}

std::string ControlNameFaults(wxWindow* window)
{
    Walk walk{GTK_WIDGET(window->GetHandle()), {}};
    gtk_container_forall(GTK_CONTAINER(walk.top), CollectFocusable, &walk);
    const char* title = gtk_window_get_title(GTK_WINDOW(walk.top));
    const std::string caption = title != nullptr ? title : "";
    std::string faults;
    for (const Focusable& control : walk.found) {
        const std::string fault = FaultOf(control, walk.found, caption);
        if (!fault.empty())
            faults += fault + "\n";
    }
    return faults;
}
