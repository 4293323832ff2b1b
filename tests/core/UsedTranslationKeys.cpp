#include "UsedTranslationKeys.h"

#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

enum class TokenKind { Name, Text, Mark };

struct Token {
    TokenKind kind;
    std::string text; // a name, a string literal's value (adjacent literals joined) or one character
};

// The value of the escape at text[at] (just after the backslash); at moves past it.
std::string Unescaped(const std::string& text, size_t& at)
{
    const char c = text[at++];
    switch (c) {
    case 'n': return "\n";
    case 't': return "\t";
    case 'r': return "\r";
    case '0': return std::string(1, '\0');
    default: return std::string(1, c); // \\ \" \' and the like
    }
}

// A string literal starting at text[at] (its opening quote, after any L, u8 or R prefix).
std::string Literal(const std::string& text, size_t& at, bool raw)
{
    std::string value;
    if (raw) {
        const size_t open = text.find('(', at);
        const std::string end = ")" + text.substr(at + 1, open - at - 1) + "\"";
        const size_t close = text.find(end, open);
        value = text.substr(open + 1, close - open - 1);
        at = close + end.size();
        return value;
    }
    for (++at; at < text.size() && text[at] != '"';) {
        if (text[at] == '\\') {
            ++at;
            value += Unescaped(text, at);
        } else {
            value += text[at++];
        }
    }
    ++at;
    return value;
}

void SkipSpaceAndComments(const std::string& text, size_t& at)
{
    while (at < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        } else if (text.compare(at, 2, "//") == 0) {
            at = text.find('\n', at);
        } else if (text.compare(at, 2, "/*") == 0) {
            at = text.find("*/", at) + 2;
        } else if (text[at] == '#' && (at == 0 || text[at - 1] == '\n')) {
            at = text.find('\n', at); // a directive: its quoted include is no text
        } else {
            return;
        }
        if (at == std::string::npos)
            at = text.size();
    }
}

bool StartsLiteral(const std::string& text, size_t at, size_t& quote, bool& raw)
{
    for (const char* prefix : {"", "L", "u8"}) {
        const size_t length = std::char_traits<char>::length(prefix);
        if (text.compare(at, length, prefix) != 0)
            continue;
        raw = text.compare(at + length, 2, "R\"") == 0;
        quote = at + length + (raw ? 1 : 0);
        if (text.compare(quote, 1, "\"") == 0)
            return true;
    }
    return false;
}

std::vector<Token> Tokens(const std::string& text)
{
    std::vector<Token> tokens;
    size_t at = 0;
    for (SkipSpaceAndComments(text, at); at < text.size(); SkipSpaceAndComments(text, at)) {
        const char c = text[at];
        size_t quote = 0;
        bool raw = false;
        if (StartsLiteral(text, at, quote, raw)) {
            at = quote;
            std::string value = Literal(text, at, raw);
            if (!tokens.empty() && tokens.back().kind == TokenKind::Text)
                tokens.back().text += value;
            else
                tokens.push_back({TokenKind::Text, std::move(value)});
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const size_t start = at;
            while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_'))
                ++at;
            tokens.push_back({TokenKind::Name, text.substr(start, at - start)});
        } else if (c == '\'') {
            at = text.find('\'', at + (text[at + 1] == '\\' ? 3 : 2)) + 1; // a character literal
        } else {
            tokens.push_back({TokenKind::Mark, std::string(1, c)});
            ++at;
        }
    }
    return tokens;
}

bool IsMark(const std::vector<Token>& tokens, size_t at, char mark)
{
    return at < tokens.size() && tokens[at].kind == TokenKind::Mark && tokens[at].text[0] == mark;
}

// The index of the bracket that closes the one at open.
size_t Closing(const std::vector<Token>& tokens, size_t open)
{
    int depth = 0;
    for (size_t at = open; at < tokens.size(); ++at) {
        if (IsMark(tokens, at, '(') || IsMark(tokens, at, '{') || IsMark(tokens, at, '['))
            ++depth;
        else if ((IsMark(tokens, at, ')') || IsMark(tokens, at, '}') || IsMark(tokens, at, ']')) && --depth == 0)
            return at;
    }
    return tokens.size();
}

// The arguments of the call whose "(" is at open, as token ranges.
std::vector<std::pair<size_t, size_t>> Arguments(const std::vector<Token>& tokens, size_t open)
{
    const size_t close = Closing(tokens, open);
    std::vector<std::pair<size_t, size_t>> arguments;
    size_t start = open + 1;
    for (size_t at = open + 1; at <= close && at < tokens.size(); ++at) {
        if (IsMark(tokens, at, '(') || IsMark(tokens, at, '{') || IsMark(tokens, at, '[')) {
            at = Closing(tokens, at);
        } else if (at == close || IsMark(tokens, at, ',')) {
            arguments.emplace_back(start, at);
            start = at + 1;
        }
    }
    return arguments;
}

bool IsKeyword(const std::string& name)
{
    return name == "if" || name == "for" || name == "while" || name == "switch" || name == "catch";
}

// A name after ".", "->" or "::": a member, not a parameter of the function around it.
bool IsMember(const std::vector<Token>& tokens, size_t at)
{
    return at >= 2 && (IsMark(tokens, at - 1, '.') || (IsMark(tokens, at - 1, '>') && IsMark(tokens, at - 2, '-')) ||
        (IsMark(tokens, at - 1, ':') && IsMark(tokens, at - 2, ':')));
}

bool IsCall(const std::vector<Token>& tokens, size_t at)
{
    return tokens[at].kind == TokenKind::Name && IsMark(tokens, at + 1, '(') && !IsKeyword(tokens[at].text);
}

// A function defined in a file: its name's token and the braces of its body.
struct Definition {
    size_t name;
    size_t open;
    size_t close;
};

// Every "name ( ... ) [one word] {" of the tokens, in order.
std::vector<Definition> Definitions(const std::vector<Token>& tokens)
{
    std::vector<Definition> found;
    for (size_t at = 0; at + 1 < tokens.size(); ++at) {
        if (!IsCall(tokens, at))
            continue;
        const size_t close = Closing(tokens, at + 1);
        const size_t body = IsMark(tokens, close + 1, '{') ? close + 1 : close + 2;
        if (IsMark(tokens, body, '{'))
            found.push_back({at, body, Closing(tokens, body)});
    }
    return found;
}

struct SourceFile {
    std::string name; // relative to the source folder
    std::vector<Token> tokens;
    std::vector<Definition> definitions;
};

struct Sources {
    std::vector<SourceFile> files;
    std::set<std::string> declared; // every name a header holds
};

// Names of functions with the position of the text argument they take; npos: every argument.
using Calls = std::set<std::pair<std::string, size_t>>;

constexpr size_t EveryArgument = std::string::npos;

std::vector<size_t> CalledPositions(const Token& call, const Calls& calls)
{
    std::vector<size_t> positions;
    for (const auto& [name, position] : calls) {
        if (name == call.text)
            positions.push_back(position);
    }
    return positions;
}

// The token ranges of the arguments at these positions of the call whose name is at `at`.
std::vector<std::pair<size_t, size_t>> ArgumentsAt(const std::vector<Token>& tokens, size_t at,
    const std::vector<size_t>& positions)
{
    const auto arguments = Arguments(tokens, at + 1);
    if (std::find(positions.begin(), positions.end(), EveryArgument) != positions.end())
        return arguments;
    std::vector<std::pair<size_t, size_t>> chosen;
    for (const size_t position : positions) {
        if (position < arguments.size())
            chosen.push_back(arguments[position]);
    }
    return chosen;
}

bool IsTextType(const std::string& name)
{
    return name == "char" || name == "string" || name == "wchar_t" || name == "wstring" || name == "wxString";
}

// Whether the parameters after name hold a text one called parameter; notes its position.
bool ForwardedParameter(const std::vector<Token>& tokens, size_t name, const std::string& parameter,
    Calls& forwarders)
{
    const auto arguments = Arguments(tokens, name + 1);
    for (size_t index = 0; index < arguments.size(); ++index) {
        bool text = false, named = false;
        for (size_t t = arguments[index].first; t < arguments[index].second; ++t) {
            text = text || IsTextType(tokens[t].text);
            named = named || tokens[t].text == parameter;
        }
        if (text && named) {
            forwarders.emplace(tokens[name].text, index);
            return true;
        }
    }
    return false;
}

// Notes the innermost function around the token at `at` of which parameter is a text parameter.
void NoteEnclosingForwarder(const SourceFile& file, size_t at, const std::string& parameter, Calls& forwarders)
{
    for (auto d = file.definitions.rbegin(); d != file.definitions.rend(); ++d) {
        // A block inside the function (an if, a loop) is passed on the way out.
        if (d->open < at && at < d->close && ForwardedParameter(file.tokens, d->name, parameter, forwarders))
            return;
    }
}

// Functions of the program that hand a text parameter, as it stands, on to a lookup: found where
// a body calls Translate(parameter), or a function that does so, itself.
void FindLookupForwarders(const SourceFile& file, const Calls& lookups, Calls& found)
{
    for (size_t at = 0; at + 1 < file.tokens.size(); ++at) {
        if (!IsCall(file.tokens, at))
            continue;
        const auto arguments = ArgumentsAt(file.tokens, at, CalledPositions(file.tokens[at], lookups));
        for (const auto& [first, last] : arguments) {
            if (last == first + 1 && file.tokens[first].kind == TokenKind::Name)
                NoteEnclosingForwarder(file, at, file.tokens[first].text, found);
        }
    }
}

// A forwarder is called from its own file, or from any file when a header declares it; two files
// may each have a helper of one name of their own.
Calls SeenFrom(const std::string& file, const std::map<std::string, Calls>& byFile,
    const std::set<std::string>& declared, const Calls& given)
{
    Calls seen = given;
    for (const auto& [where, forwarders] : byFile) {
        for (const auto& forwarder : forwarders) {
            if (where == file || declared.count(forwarder.first) != 0)
                seen.insert(forwarder);
        }
    }
    return seen;
}

using FindForwarders = std::function<void(size_t file, const Calls& seen, Calls& found)>;

// The forwarders of every file, searched again until no file finds a new one: a helper may hand
// its text to another helper.
std::map<std::string, Calls> ForwardersByFile(const Sources& sources, const Calls& given,
    const FindForwarders& find)
{
    std::map<std::string, Calls> byFile;
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < sources.files.size(); ++i) {
            const Calls seen = SeenFrom(sources.files[i].name, byFile, sources.declared, given);
            Calls& own = byFile[sources.files[i].name];
            const size_t before = own.size();
            find(i, seen, own);
            grew = grew || own.size() != before;
        }
    }
    return byFile;
}

const Calls Lookups = {{"Translate", 0}, {"TranslateUtf8", 0}};

// Every file's lookups: the two functions and the program's forwarders seen from it.
std::vector<Calls> LookupsOfFiles(const Sources& sources)
{
    const auto find = [&](size_t file, const Calls& seen, Calls& found) {
        FindLookupForwarders(sources.files[file], seen, found);
    };
    const auto forwarders = ForwardersByFile(sources, Lookups, find);
    std::vector<Calls> lookups;
    for (const SourceFile& file : sources.files)
        lookups.push_back(SeenFrom(file.name, forwarders, sources.declared, Lookups));
    return lookups;
}

void CollectCalls(const std::vector<Token>& tokens, const Calls& lookups, const std::string& file,
    std::vector<UsedKey>& keys)
{
    for (size_t at = 0; at + 1 < tokens.size(); ++at) {
        if (!IsCall(tokens, at))
            continue;
        // Both texts of "on ? a : b" are keys.
        for (const auto& [first, last] : ArgumentsAt(tokens, at, CalledPositions(tokens[at], lookups))) {
            for (size_t t = first; t < last; ++t) {
                if (tokens[t].kind == TokenKind::Text)
                    keys.push_back({tokens[t].text, file});
            }
        }
    }
}

// The toolkit's and the program's own calls that show or say the texts of their arguments:
// speech, message boxes, menu entries, list items, titles, labels, status texts and the names the
// screen reader reads.
Calls ShowingCalls()
{
    Calls calls;
    for (const char* name : {"Speak", "SpeakUtf8", "SpeakWide", "SpeakWideText", "SpeakLastWords",
             "ShowMessageBox", "ShowWindowMessageBox", "ShowProgramMessageBox", "Append", "AppendCheckItem",
             "AppendRadioItem", "AppendSubMenu", "Insert", "Prepend", "SetItemLabel", "SetMenuLabel",
             "SetLabel", "SetLabelText", "SetTitle", "SetStatusText", "SetToolTip", "SetString", "SetValue",
             "ChangeValue", "SetAccessibleName", "SetControlAccessibleName", "SetAccessibleStatusBar",
             "NamePopupMenu"})
        calls.emplace(name, EveryArgument);
    return calls;
}

// Marks the tokens inside the looked-up arguments of every lookup call: their texts are keys.
std::vector<bool> LookedUpTokens(const std::vector<Token>& tokens, const Calls& lookups)
{
    std::vector<bool> looked(tokens.size(), false);
    for (size_t at = 0; at + 1 < tokens.size(); ++at) {
        if (!IsCall(tokens, at))
            continue;
        for (const auto& [first, last] : ArgumentsAt(tokens, at, CalledPositions(tokens[at], lookups))) {
            std::fill(looked.begin() + static_cast<std::ptrdiff_t>(first),
                looked.begin() + static_cast<std::ptrdiff_t>(last), true);
        }
    }
    return looked;
}

// Calls visit(index) for every token, not looked up, of the arguments that showing calls show.
void VisitShownArguments(const std::vector<Token>& tokens, const Calls& showing,
    const std::vector<bool>& looked, const std::function<void(size_t)>& visit)
{
    for (size_t at = 0; at + 1 < tokens.size(); ++at) {
        if (!IsCall(tokens, at))
            continue;
        for (const auto& [first, last] : ArgumentsAt(tokens, at, CalledPositions(tokens[at], showing))) {
            for (size_t t = first; t < last; ++t) {
                if (!looked[t])
                    visit(t);
            }
        }
    }
}

// The token ranges of the return statements in a function's body.
std::vector<std::pair<size_t, size_t>> Returns(const std::vector<Token>& tokens, const Definition& function)
{
    std::vector<std::pair<size_t, size_t>> returns;
    for (size_t at = function.open; at < function.close; ++at) {
        if (tokens[at].kind != TokenKind::Name || tokens[at].text != "return")
            continue;
        size_t end = at + 1;
        for (; end < function.close && !IsMark(tokens, end, ';'); ++end) {
            if (IsMark(tokens, end, '(') || IsMark(tokens, end, '{') || IsMark(tokens, end, '['))
                end = Closing(tokens, end);
        }
        returns.emplace_back(at + 1, end);
        at = end;
    }
    return returns;
}

// What the program shows or says: the literals of the showing calls' arguments and of the
// returns of the functions whose result those arguments call for, transitively, wherever no lookup
// stands between.
class ShownTexts {
public:
    explicit ShownTexts(const Sources& sources) : sources_(sources), lookups_(LookupsOfFiles(sources))
    {
        for (size_t i = 0; i < sources.files.size(); ++i)
            looked_.push_back(LookedUpTokens(sources.files[i].tokens, lookups_[i]));
        // A plain name in a shown argument may be a text parameter of the function around it.
        const auto find = [&](size_t file, const Calls& seen, Calls& found) {
            const std::vector<Token>& tokens = sources.files[file].tokens;
            VisitShownArguments(tokens, seen, looked_[file], [&](size_t t) {
                if (tokens[t].kind == TokenKind::Name && !IsMark(tokens, t + 1, '(') && !IsMember(tokens, t))
                    NoteEnclosingForwarder(sources.files[file], t, tokens[t].text, found);
            });
        };
        const auto forwarders = ForwardersByFile(sources, ShowingCalls(), find);
        for (const SourceFile& file : sources.files)
            showing_.push_back(SeenFrom(file.name, forwarders, sources.declared, ShowingCalls()));
    }

    std::vector<UsedKey> Collect()
    {
        for (size_t i = 0; i < sources_.files.size(); ++i) {
            const auto take = [this, i](size_t t) { Take(i, t); };
            VisitShownArguments(sources_.files[i].tokens, showing_[i], looked_[i], take);
        }
        while (!pending_.empty()) {
            const auto [file, name] = *pending_.begin();
            pending_.erase(pending_.begin());
            TakeReturnsOf(file, name);
        }
        return texts_;
    }

private:
    // A literal is a shown text; a call asks for its function's returns.
    void Take(size_t file, size_t at)
    {
        const SourceFile& source = sources_.files[file];
        const Token& token = source.tokens[at];
        if (token.kind == TokenKind::Text && HasWords(token.text))
            texts_.push_back({token.text, source.name});
        else if (IsCall(source.tokens, at) && CalledPositions(token, lookups_[file]).empty() &&
            called_.emplace(file, token.text).second)
            pending_.emplace(file, token.text);
    }

    // The definitions of name that a call in the file reaches: its own, or any a header declares.
    void TakeReturnsOf(size_t caller, const std::string& name)
    {
        const bool declared = sources_.declared.count(name) != 0;
        for (size_t i = 0; i < sources_.files.size(); ++i) {
            if (i != caller && !declared)
                continue;
            for (const Definition& function : sources_.files[i].definitions) {
                if (sources_.files[i].tokens[function.name].text != name)
                    continue;
                for (const auto& [first, last] : Returns(sources_.files[i].tokens, function)) {
                    for (size_t t = first; t < last; ++t) {
                        if (!looked_[i][t])
                            Take(i, t);
                    }
                }
            }
        }
    }

    // A text with a letter in it outside its printf conversions: ", ", " - " and "%d%%" are no
    // language.
    static bool HasWords(const std::string& text)
    {
        for (size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '%') {
                at = text.find_first_not_of("-+#0123456789.hlLzjt", at + 1);
                if (at == std::string::npos)
                    return false;
            } else if (const auto c = static_cast<unsigned char>(text[at]); std::isalpha(c) || c >= 0x80) {
                return true;
            }
        }
        return false;
    }

    const Sources& sources_;
    std::vector<Calls> lookups_;
    std::vector<std::vector<bool>> looked_;
    std::vector<Calls> showing_;
    std::set<std::pair<size_t, std::string>> called_; // the calling file and the function's name
    std::set<std::pair<size_t, std::string>> pending_;
    std::vector<UsedKey> texts_;
};

std::vector<fs::path> SourceFiles(const fs::path& root, const std::vector<std::string>& folders)
{
    std::vector<fs::path> files;
    for (const std::string& folder : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

Sources ReadSources(const fs::path& root, const std::vector<std::string>& folders)
{
    Sources sources;
    for (const fs::path& path : SourceFiles(root, folders)) {
        SourceFile file{fs::relative(path, root).string(), Tokens(ReadFileBytes(path)), {}};
        file.definitions = Definitions(file.tokens);
        if (path.extension() == ".h") {
            for (const Token& token : file.tokens) {
                if (token.kind == TokenKind::Name)
                    sources.declared.insert(token.text);
            }
        }
        sources.files.push_back(std::move(file));
    }
    return sources;
}

// The resource tables are texts and nothing else; the desktop entry is not shown by us.
bool IsResourceTable(const std::string& file)
{
    return file.starts_with("resources/") && !file.starts_with("resources/DesktopEntry");
}

} // namespace

std::vector<UsedKey> UsedTranslationKeys(const fs::path& root, const std::vector<std::string>& folders)
{
    const Sources sources = ReadSources(root, folders);
    const std::vector<Calls> lookups = LookupsOfFiles(sources);
    std::vector<UsedKey> keys;
    for (size_t i = 0; i < sources.files.size(); ++i) {
        const SourceFile& file = sources.files[i];
        if (!IsResourceTable(file.name)) {
            CollectCalls(file.tokens, lookups[i], file.name, keys);
            continue;
        }
        for (const Token& token : file.tokens) {
            if (token.kind == TokenKind::Text)
                keys.push_back({token.text, file.name});
        }
    }
    return keys;
}

std::vector<UsedKey> UntranslatedShownTexts(const fs::path& root, const std::vector<std::string>& folders)
{
    const Sources sources = ReadSources(root, folders);
    return ShownTexts(sources).Collect();
}
