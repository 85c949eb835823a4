// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Text.h"

namespace platform {

// Builds texts and renders them in Italian, filling nested texts by recursion: an argument that is
// itself a text is rendered first and goes in as a finished string. Names go in unchanged. Joined
// texts hold their parts as arguments, so each part keeps its own context.
TextArg TextArg::Name(std::string value)
{
    TextArg arg;
    arg.name = std::move(value);
    return arg;
}

TextArg TextArg::Of(Text value)
{
    TextArg arg;
    arg.text.push_back(std::move(value));
    return arg;
}

std::string Text::italian() const
{
    if (!context && args.empty() && !count)
        return source; // a name: no placeholders to fill
    return FillPlaceholders(source, [this](int index) -> std::optional<std::string> {
        if (index == 0)
            return count ? std::optional(std::to_string(*count)) : std::nullopt;
        if (index > int(args.size()))
            return std::nullopt;
        const TextArg &arg = args[std::size_t(index - 1)];
        return arg.isName() ? arg.name : arg.text.front().italian();
    });
}

Text Text::Join(const std::vector<Text> &parts, std::string_view separator)
{
    // A lone part comes back as it is, still translatable, with no layout around it.
    if (parts.size() == 1)
        return parts.front();
    // Placeholders end at %9, so longer lists nest: 20 parts split into 8 and 12, and the 12 into
    // 8 and 4.
    if (parts.size() > 9) {
        const std::vector<Text> head(parts.begin(), parts.begin() + 8);
        const std::vector<Text> tail(parts.begin() + 8, parts.end());
        return Join({Join(head, separator), Join(tail, separator)}, separator);
    }
    Text joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            joined.source += separator;
        joined.source += '%';
        joined.source += char('1' + i);
        joined.args.push_back(TextArg::Of(parts[i]));
    }
    return joined;
}

Text Text::Verbatim(std::string value)
{
    Text text;
    text.source = std::move(value);
    return text;
}

// The base is initialised first, so italian() reads the text before it is moved from.
TextError::TextError(Text text)
    : std::runtime_error(text.italian())
    , m_text(std::move(text))
{}

} // namespace platform
