// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Marks a text of the Qt-free core for lupdate (read through -tr-function-alias as
// QT_TRANSLATE_NOOP and QT_TRANSLATE_N_NOOP) without translating it: the window translates.
#define MORADEL_TEXT(context, source)                                                              \
    ::platform::TextSource                                                                         \
    {                                                                                              \
        context, source                                                                            \
    }
#define MORADEL_TEXT_N(context, source)                                                            \
    ::platform::TextSource                                                                         \
    {                                                                                              \
        context, source                                                                            \
    }

namespace platform {

struct TextSource
{
    const char *context;
    const char *source;
};

struct Text;

// What fills a %N of a text: a name (a path, a key, a value, a number), always shown as it is,
// or a text of its own, translated in turn.
struct TextArg
{
    std::string name;
    std::vector<Text> text; // empty for a name, one text otherwise

    static TextArg Name(std::string value);
    static TextArg Of(Text value);
    bool isName() const { return text.empty(); }
};

// A text that the core hands the window: the source in Italian and what fills it. The Italian
// panel shows italian(); the window translates the source by its context and fills the same
// arguments, translating the ones that are texts, in one pass, so that no argument is ever
// read as part of the sentence around it.
struct Text
{
    const char *context = nullptr; // nullptr: a layout or a name, never translated
    std::string source;            // Italian, with %1 ... %9, and %n for the count
    std::vector<TextArg> args;
    std::optional<std::int64_t> count; // chooses the plural form; fills %n

    Text() = default;
    Text(TextSource s, std::vector<TextArg> a = {}, std::optional<std::int64_t> n = {})
        : context(s.context)
        , source(s.source)
        , args(std::move(a))
        , count(n)
    {}

    bool empty() const { return source.empty(); }
    bool translatable() const { return context != nullptr; }
    std::string italian() const;

    // Several texts one after another, with `separator` between them ("\n" for lines, " " for
    // sentences): a layout, never translated itself.
    static Text Join(const std::vector<Text> &parts, std::string_view separator);
    // A name alone, shown as it is (a system's own words, a path).
    static Text Verbatim(std::string value);
};

// Fills %1 ... %9 and %n of `source` in one pass with `fill(i)` (i from 1; 0 for %n). A % not
// followed by a digit or n, or whose argument is missing, stays as it is.
template<typename Fill>
std::string FillPlaceholders(std::string_view source, Fill fill)
{
    std::string out;
    out.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '%' && i + 1 < source.size()) {
            const char d = source[i + 1];
            if (d == 'n' || (d >= '1' && d <= '9')) {
                const int index = d == 'n' ? 0 : d - '0';
                if (const std::optional<std::string> value = fill(index)) {
                    out += *value;
                    ++i;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

// An error that carries a text for the window. what() is the Italian text, as before; the
// window shows text(), which keeps every byte of its arguments (a NUL included).
class TextError : public std::runtime_error
{
public:
    explicit TextError(Text text);
    const Text &text() const { return m_text; }

private:
    Text m_text;
};

} // namespace platform
