// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Text.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The keys of the rig's own sections of the settings file ([Uscita], [Motore], [Ingressi]),
// described once: the readers of the sections, their problems, the documentation's tables and the
// rig's window all take them from here.
namespace settings {

inline constexpr const char *OutputSection = "Uscita";
inline constexpr const char *MotorSection = "Motore";
inline constexpr const char *InputSection = "Ingressi";

enum class RigKeyKind {
    Choice,       // one of a few words
    Line,         // a data line, D0 to D7
    TimeNs,       // nanoseconds
    TimeUs,       // microseconds
    Rate,         // steps/s
    Acceleration, // steps/s²
    Count,        // a plain whole number
};

struct RigKey
{
    const char *section; // "Uscita", "Motore" or "Ingressi"
    const char *key;     // as the file should spell it, UTF-8 ("unità")
    // The further spellings a file may use, UTF-8 ("unita"). Any spelling matches whatever its
    // case, in Windows-1252 as in UTF-8.
    std::span<const char *const> spellings;
    RigKeyKind kind;
    // The range of a number (every kind but Choice and Line), both included.
    std::int64_t min = 0;
    std::int64_t max = 0;
    // The words of a Choice, as the file spells them; case does not matter.
    std::span<const char *const> choices;
    // What the panel takes when the key is absent, as the file would spell it; "" when absence
    // means something of its own (a line not wired, no ramp), which `help` says.
    const char *defaultValue;
    platform::TextSource label; // the key's words capitalised: "Modo", "Velocità iniziale"
    platform::TextSource unit;  // "ns", "µs", "passi/s", "passi/s²"; source "" for none
    platform::TextSource help;  // one line
};

// Every key, [Uscita]'s first, each section's in the order a file would list them.
std::span<const RigKey> RigKeys();
// The keys of one section; none for a section the table does not know.
std::span<const RigKey> RigKeysOf(std::string_view section);

// A key name as the file holds it (Windows-1252 bytes, or UTF-8 bytes from an editor that saved
// UTF-8), as UTF-8.
std::string KeyNameFromFile(std::string_view bytes);
// A UTF-8 name in the form names are compared in: letters in lower case, the accented ones too.
std::string FoldKeyName(std::string_view utf8);

// The key of `section` that a UTF-8 name spells (any accepted spelling, any case), or nullptr.
const RigKey *FindRigKey(std::string_view section, std::string_view name);
// The key of `section` whose spelling is nearest to the name (fewest letters changed, added or
// taken away), for a name FindRigKey does not know; nullptr only for a section without keys.
const RigKey *ClosestRigKey(std::string_view section, std::string_view name);

// What a key accepts, as its problems say: "nanosecondi, da 0 a 1000000", "basso, alto".
platform::Text AcceptedValues(const RigKey &key);
// Decimal digits only: no sign, no blank, no unit, no fraction.
std::optional<std::int64_t> WholeNumber(std::string_view text);
// A number of the key's kind in its range: decimal digits only (no sign, blank, unit or fraction).
std::optional<std::int64_t> RigNumber(const RigKey &key, std::string_view text);
// The index in `choices` of the word (case does not matter), or nothing.
std::optional<std::size_t> RigChoice(const RigKey &key, std::string_view text);

// Turns a text into the words of the page it goes in (the Italian by default).
using TextRenderer = std::function<std::string(const platform::Text &)>;
// The keys of one section as the rows of a Markdown table with the columns key, accepted values,
// default, help ("| `modo` | fasi, mezzi passi, step/dir | fasi | Come ... |"), one line each; a
// default of "" shows as "—". Key names and words of the file stay as the file spells them.
std::string RigKeyTableMarkdown(std::string_view section, const TextRenderer &render = {});
// The same rows in HTML ("<tr><td><code>modo</code></td><td>...</td></tr>"), one line each,
// with &, < and > escaped.
std::string RigKeyTableHtml(std::string_view section, const TextRenderer &render = {});

} // namespace settings
