#include "UsedTranslationKeys.h"

#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cctype>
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

bool IsLookup(const Token& token)
{
    return token.kind == TokenKind::Name && (token.text == "Translate" || token.text == "TranslateUtf8");
}

// Whether the parameters after name hold a text one called parameter; notes its position.
bool ForwardedParameter(const std::vector<Token>& tokens, size_t name, const std::string& parameter,
    std::set<std::pair<std::string, size_t>>& forwarders)
{
    const auto arguments = Arguments(tokens, name + 1);
    for (size_t index = 0; index < arguments.size(); ++index) {
        bool text = false, named = false;
        for (size_t t = arguments[index].first; t < arguments[index].second; ++t) {
            text = text || tokens[t].text == "char" || tokens[t].text == "string";
            named = named || tokens[t].text == parameter;
        }
        if (text && named) {
            forwarders.emplace(tokens[name].text, index);
            return true;
        }
    }
    return false;
}

// Functions of the program that hand one text parameter on to the lookup: name and the position
// of that parameter. Found where a function's body calls Translate(parameter) itself.
void FindForwarders(const std::vector<Token>& tokens, std::set<std::pair<std::string, size_t>>& forwarders)
{
    for (size_t at = 0; at + 3 < tokens.size(); ++at) {
        if (!IsLookup(tokens[at]) || !IsMark(tokens, at + 1, '(') || tokens[at + 2].kind != TokenKind::Name ||
            !IsMark(tokens, at + 3, ')'))
            continue;
        const std::string& parameter = tokens[at + 2].text;
        // The nearest definition before it: name ( ... text type ... parameter ... ) [const] {
        for (size_t name = at; name-- > 0;) {
            if (tokens[name].kind != TokenKind::Name || !IsMark(tokens, name + 1, '(') || IsKeyword(tokens[name].text))
                continue;
            const size_t close = Closing(tokens, name + 1);
            const size_t body = IsMark(tokens, close + 1, '{') ? close + 1 : close + 2;
            if (!IsMark(tokens, body, '{') || Closing(tokens, body) < at)
                continue;
            // A block inside the function (an if, a loop) is passed on the way out.
            if (ForwardedParameter(tokens, name, parameter, forwarders))
                break;
        }
    }
}

void CollectCalls(const std::vector<Token>& tokens, const std::set<std::pair<std::string, size_t>>& forwarders,
    const std::string& file, std::vector<UsedKey>& keys)
{
    for (size_t at = 0; at + 1 < tokens.size(); ++at) {
        if (tokens[at].kind != TokenKind::Name || !IsMark(tokens, at + 1, '('))
            continue;
        std::vector<size_t> positions;
        if (IsLookup(tokens[at]))
            positions.push_back(0);
        for (const auto& [name, position] : forwarders) {
            if (name == tokens[at].text)
                positions.push_back(position);
        }
        if (positions.empty())
            continue;
        const auto arguments = Arguments(tokens, at + 1);
        for (const size_t position : positions) {
            if (position >= arguments.size())
                continue;
            // Both texts of "on ? a : b" are keys.
            for (size_t t = arguments[position].first; t < arguments[position].second; ++t) {
                if (tokens[t].kind == TokenKind::Text)
                    keys.push_back({tokens[t].text, file});
            }
        }
    }
}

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

// A forwarder is called from its own file, or from any file when a header declares it; two files
// may each have a helper of one name of their own.
std::set<std::pair<std::string, size_t>> ForwardersSeenFrom(const std::string& file,
    const std::map<std::string, std::set<std::pair<std::string, size_t>>>& byFile, const std::set<std::string>& declared)
{
    std::set<std::pair<std::string, size_t>> seen;
    for (const auto& [where, forwarders] : byFile) {
        for (const auto& forwarder : forwarders) {
            if (where == file || declared.count(forwarder.first) != 0)
                seen.insert(forwarder);
        }
    }
    return seen;
}

} // namespace

std::vector<UsedKey> UsedTranslationKeys(const fs::path& root, const std::vector<std::string>& folders)
{
    std::vector<std::pair<std::string, std::vector<Token>>> sources;
    std::map<std::string, std::set<std::pair<std::string, size_t>>> forwardersByFile;
    std::set<std::string> declared;
    for (const fs::path& file : SourceFiles(root, folders)) {
        const std::string name = fs::relative(file, root).string();
        sources.emplace_back(name, Tokens(ReadFileBytes(file)));
        FindForwarders(sources.back().second, forwardersByFile[name]);
        if (file.extension() == ".h") {
            for (const Token& token : sources.back().second) {
                if (token.kind == TokenKind::Name)
                    declared.insert(token.text);
            }
        }
    }
    std::vector<UsedKey> keys;
    for (const auto& [file, tokens] : sources) {
        // The resource tables are texts and nothing else; the desktop entry is not shown by us.
        if (file.starts_with("resources/") && !file.starts_with("resources/DesktopEntry")) {
            for (const Token& token : tokens) {
                if (token.kind == TokenKind::Text)
                    keys.push_back({token.text, file});
            }
            continue;
        }
        CollectCalls(tokens, ForwardersSeenFrom(file, forwardersByFile, declared), file, keys);
    }
    return keys;
}
