// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TextTranslation.h"

#include <QCoreApplication>

#include <climits>
#include <cstddef>
#include <string>

namespace {

// Builds display text in two steps: pick the pattern, translated or raw, then fill %n and %1 to %9
// from the count and the arguments. An argument that is itself a text goes through the same
// function first.
QString fromBytes(const std::string &bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

QString TranslateText(const platform::Text &text)
{
    QString pattern;
    if (text.translatable()) {
        // Qt fills %n itself once it has chosen the form by the count; a count beyond its
        // reach is left for the pass below.
        const bool counted = text.count && *text.count >= 0 && *text.count <= INT_MAX;
        pattern = QCoreApplication::translate(text.context, text.source.c_str(), nullptr,
                                              counted ? int(*text.count) : -1);
    } else {
        pattern = fromBytes(text.source);
        if (!text.count && text.args.empty())
            return pattern;
    }
    QString out;
    out.reserve(pattern.size());
    // Inserted text goes to a separate string and is not scanned again, so a name containing "%2"
    // stays as it is.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        const QChar next = i + 1 < pattern.size() ? pattern[i + 1] : QChar();
        if (c == u'%' && next == u'n' && text.count) {
            out += QString::number(*text.count);
            ++i;
            continue;
        }
        if (c == u'%' && next >= u'1' && next <= u'9') {
            const auto index = std::size_t(next.unicode() - u'1');
            // A placeholder without an argument stays visible: "%3" with two arguments gives index
            // 2, which fails the test, and its characters are copied unchanged.
            if (index < text.args.size()) {
                const platform::TextArg &arg = text.args[index];
                out += arg.isName() ? fromBytes(arg.name) : TranslateText(arg.text.front());
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
