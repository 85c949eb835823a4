// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RigKeys.h"

#include "platform/AsciiText.h"
#include "platform/FileIO.h"

#include <algorithm>
#include <array>
#include <vector>

namespace settings {

namespace {

using platform::TextSource;

// Holds one table of the settings file's keys, from which both the checking of values and the
// user's documentation are drawn. A name read from the file is turned into UTF-8, folded and
// looked up within its section; the row found then tells how to check the value, as a number in a
// range or as a position in a list of words. The same rows yield the accepted values and the
// Markdown and HTML tables, so a change to a row reaches all of these. The functions keep no
// state, and the pointers and spans they return refer to the constant table.
constexpr const char *Context = "RigSettings";

// The order is part of the meaning: RigChoice returns a position, and OutputSettings.cpp uses it
// to index its Modes. "mezzi passi" is 1, which is HalfSteps there, so both lists must change
// together.
constexpr const char *ModeChoices[] = {"fasi", "mezzi passi", "step/dir"};
// "basso" has to stay first, because OutputSettings.cpp takes position 0 as active low.
constexpr const char *LevelChoices[] = {"basso", "alto"};
// Runs parallel to Presets in OutputSettings.cpp, which is indexed by the position found: "dm542"
// is 4 and takes the fifth preset. A word added here without a preset would index past that array.
constexpr const char *DriverChoices[] = {"a4988", "drv8825", "tmc2208", "tmc2209", "dm542"};
constexpr const char *StopChoices[] = {"immediato", "rampa"};
// The spelling without the accent, for those who type plain letters. Folding changes case but
// keeps accents, so this form has to be listed by itself.
constexpr const char *UnitSpellings[] = {"unita"};
constexpr const char *StartSpeedSpellings[] = {"velocita iniziale"};
// The position is not the number in the word: S3 is position 0 and S7 is position 4.
constexpr const char *StatusLineChoices[] = {"S3", "S4", "S5", "S6", "S7"};
constexpr const char *WayChoices[] = {"avanti", "indietro"};
constexpr const char *HomeSpeedSpellings[] = {"velocita home"};

constexpr TextSource NoUnit{Context, ""};
constexpr TextSource Ns = MORADEL_TEXT("RigSettings", "ns");
constexpr TextSource Us = MORADEL_TEXT("RigSettings", "µs");
constexpr TextSource StepsPerSecond = MORADEL_TEXT("RigSettings", "passi/s");
constexpr TextSource StepsPerSecondSquared = MORADEL_TEXT("RigSettings", "passi/s²");
constexpr TextSource Ms = MORADEL_TEXT("RigSettings", "ms");
constexpr TextSource Steps = MORADEL_TEXT("RigSettings", "passi");

constexpr std::int64_t MaxPulseNs = 1'000'000;
// Counted in microseconds, unlike the pulse times. OutputSettings.cpp multiplies the value by
// 1000, so the largest becomes 100'000'000 ns.
constexpr std::int64_t MaxWakeUs = 100'000;
constexpr std::int64_t MaxRate = 100'000;
constexpr std::int64_t MaxAcceleration = 10'000'000;
constexpr std::int64_t MaxDebounceMs = 1000;
// The largest signed 32-bit value, so an accepted count of steps fits such an integer.
constexpr std::int64_t MaxSteps = 2'147'483'647;

using K = RigKeyKind;

// The fields go by position: section, key, other spellings, kind, least and greatest value,
// choices, default, label, unit and help. The rows of one section must stay together, since
// RigKeysOf takes a single unbroken run, and their order is the order of the printed tables.
// Choice and Line rows carry 0 and 0 as a range that is not used, because RigNumber turns those
// kinds away. The default is text, and is empty where there is none.
const RigKey Keys[] = {
    {"Uscita",
     "modo",
     {},
     K::Choice,
     0,
     0,
     ModeChoices,
     "fasi",
     MORADEL_TEXT("RigSettings", "Modo"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "Come una fase raggiunge la porta: i quattro valori come sono "
                                 "scritti, mezzi passi da essi o impulsi STEP/DIR.")},
    {"Uscita",
     "step",
     {},
     K::Line,
     0,
     0,
     {},
     "",
     MORADEL_TEXT("RigSettings", "Step"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "La linea dati degli impulsi STEP; serve con modo = step/dir.")},
    {"Uscita",
     "step attivo",
     {},
     K::Choice,
     0,
     0,
     LevelChoices,
     "alto",
     MORADEL_TEXT("RigSettings", "Step attivo"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "Il livello di un impulso STEP: basso per le schede con "
                                 "optoisolatori ad anodo comune.")},
    {"Uscita",
     "dir",
     {},
     K::Line,
     0,
     0,
     {},
     "",
     MORADEL_TEXT("RigSettings", "Dir"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "La linea dati del verso; serve con modo = step/dir.")},
    {"Uscita",
     "enable",
     {},
     K::Line,
     0,
     0,
     {},
     "",
     MORADEL_TEXT("RigSettings", "Enable"),
     NoUnit,
     MORADEL_TEXT("RigSettings",
                  "La linea dati che abilita il driver; senza, il driver resta sempre abilitato.")},
    {"Uscita",
     "enable attivo",
     {},
     K::Choice,
     0,
     0,
     LevelChoices,
     "basso",
     MORADEL_TEXT("RigSettings", "Enable attivo"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "Il livello della linea enable che abilita il driver.")},
    {"Uscita",
     "driver",
     {},
     K::Choice,
     0,
     0,
     DriverChoices,
     "",
     MORADEL_TEXT("RigSettings", "Driver"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "La scheda del driver, di cui prendere i tempi minimi; senza, "
                                 "5 µs per ogni tempo e 2 ms di risveglio.")},
    {"Uscita",
     "steplen",
     {},
     K::TimeNs,
     0,
     MaxPulseNs,
     {},
     "5000",
     MORADEL_TEXT("RigSettings", "Steplen"),
     Ns,
     MORADEL_TEXT("RigSettings", "Quanto resta alto un impulso STEP, almeno.")},
    {"Uscita",
     "stepspace",
     {},
     K::TimeNs,
     0,
     MaxPulseNs,
     {},
     "5000",
     MORADEL_TEXT("RigSettings", "Stepspace"),
     Ns,
     MORADEL_TEXT("RigSettings", "Quanto resta basso STEP prima del fronte di salita seguente, "
                                 "almeno.")},
    {"Uscita",
     "dirsetup",
     {},
     K::TimeNs,
     0,
     MaxPulseNs,
     {},
     "5000",
     MORADEL_TEXT("RigSettings", "Dirsetup"),
     Ns,
     MORADEL_TEXT("RigSettings", "Quanto resta fermo DIR prima di un fronte di salita di STEP, "
                                 "almeno.")},
    {"Uscita",
     "dirhold",
     {},
     K::TimeNs,
     0,
     MaxPulseNs,
     {},
     "5000",
     MORADEL_TEXT("RigSettings", "Dirhold"),
     Ns,
     MORADEL_TEXT("RigSettings", "Quanto resta fermo DIR dopo un fronte di discesa di STEP, "
                                 "almeno.")},
    {"Uscita",
     "risveglio",
     {},
     K::TimeUs,
     0,
     MaxWakeUs,
     {},
     "2000",
     MORADEL_TEXT("RigSettings", "Risveglio"),
     Us,
     MORADEL_TEXT("RigSettings", "Dall'abilitazione del driver al primo impulso dopo la quiete.")},
    {"Uscita",
     "passi per giro",
     {},
     K::Count,
     1,
     1'000'000,
     {},
     "200",
     MORADEL_TEXT("RigSettings", "Passi per giro"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "I passi (o impulsi STEP) di un giro, come li disegna la "
                                 "finestra del motore.")},
    {"Uscita",
     "unit\u00E0",
     UnitSpellings,
     K::TimeUs,
     100,
     1000,
     {},
     "1000",
     MORADEL_TEXT("RigSettings", "Unità"),
     Us,
     MORADEL_TEXT("RigSettings", "L'unità dei ritardi di una fase (i campi dei ritardi e le righe "
                                 "START).")},

    {"Motore",
     "accelerazione",
     {},
     K::Acceleration,
     1,
     MaxAcceleration,
     {},
     "",
     MORADEL_TEXT("RigSettings", "Accelerazione"),
     StepsPerSecondSquared,
     MORADEL_TEXT("RigSettings", "L'accelerazione di una partenza; senza, nessuna rampa.")},
    {"Motore",
     "decelerazione",
     {},
     K::Acceleration,
     1,
     MaxAcceleration,
     {},
     "",
     MORADEL_TEXT("RigSettings", "Decelerazione"),
     StepsPerSecondSquared,
     MORADEL_TEXT("RigSettings", "La decelerazione di un arresto; senza, quanto l'accelerazione.")},
    {"Motore",
     "velocit\u00E0 iniziale",
     StartSpeedSpellings,
     K::Rate,
     0,
     MaxRate,
     {},
     "0",
     MORADEL_TEXT("RigSettings", "Velocità iniziale"),
     StepsPerSecond,
     MORADEL_TEXT("RigSettings", "La velocità da cui parte e a cui finisce una rampa.")},
    {"Motore",
     "arresto",
     {},
     K::Choice,
     0,
     0,
     StopChoices,
     "immediato",
     MORADEL_TEXT("RigSettings", "Arresto"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "Come ferma il motore \"&STOP\": subito o con la rampa.")},
    {"Motore",
     "frequenza di avvio",
     {},
     K::Rate,
     1,
     MaxRate,
     {},
     "",
     MORADEL_TEXT("RigSettings", "Frequenza di avvio"),
     StepsPerSecond,
     MORADEL_TEXT("RigSettings", "La frequenza più alta a cui il motore parte da fermo, per il "
                                 "modello dei passi persi.")},
    {"Motore",
     "accelerazione massima",
     {},
     K::Acceleration,
     1,
     MaxAcceleration,
     {},
     "",
     MORADEL_TEXT("RigSettings", "Accelerazione massima"),
     StepsPerSecondSquared,
     MORADEL_TEXT("RigSettings", "L'accelerazione più alta che il motore segue, per il modello "
                                 "dei passi persi.")},
    {"Ingressi",
     "finecorsa avanti",
     {},
     K::Choice,
     0,
     0,
     StatusLineChoices,
     "",
     MORADEL_TEXT("RigSettings", "Finecorsa avanti"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "La linea di stato del finecorsa in avanti; senza, nessun "
                                 "finecorsa in avanti.")},
    {"Ingressi",
     "finecorsa avanti attivo",
     {},
     K::Choice,
     0,
     0,
     LevelChoices,
     "alto",
     MORADEL_TEXT("RigSettings", "Finecorsa avanti attivo"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "Il livello che la linea legge quando il finecorsa in avanti "
                                 "scatta.")},
    {"Ingressi",
     "finecorsa indietro",
     {},
     K::Choice,
     0,
     0,
     StatusLineChoices,
     "",
     MORADEL_TEXT("RigSettings", "Finecorsa indietro"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "La linea di stato del finecorsa all'indietro; senza, nessun "
                                 "finecorsa all'indietro.")},
    {"Ingressi",
     "finecorsa indietro attivo",
     {},
     K::Choice,
     0,
     0,
     LevelChoices,
     "alto",
     MORADEL_TEXT("RigSettings", "Finecorsa indietro attivo"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "Il livello che la linea legge quando il finecorsa "
                                 "all'indietro scatta.")},
    {"Ingressi",
     "home",
     {},
     K::Choice,
     0,
     0,
     StatusLineChoices,
     "",
     MORADEL_TEXT("RigSettings", "Home"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "La linea di stato dell'interruttore di home; serve per "
                                 "cercare la home.")},
    {"Ingressi",
     "home attivo",
     {},
     K::Choice,
     0,
     0,
     LevelChoices,
     "alto",
     MORADEL_TEXT("RigSettings", "Home attivo"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "Il livello che la linea legge quando l'interruttore di home "
                                 "scatta.")},
    {"Ingressi",
     "emergenza",
     {},
     K::Choice,
     0,
     0,
     StatusLineChoices,
     "",
     MORADEL_TEXT("RigSettings", "Emergenza"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "La linea di stato del pulsante di emergenza; senza, nessun "
                                 "arresto di emergenza.")},
    {"Ingressi",
     "emergenza attivo",
     {},
     K::Choice,
     0,
     0,
     LevelChoices,
     "alto",
     MORADEL_TEXT("RigSettings", "Emergenza attivo"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "Il livello che la linea legge quando l'emergenza è premuta.")},
    {"Ingressi",
     "antirimbalzo",
     {},
     K::Count,
     0,
     MaxDebounceMs,
     {},
     "5",
     MORADEL_TEXT("RigSettings", "Antirimbalzo"),
     Ms,
     MORADEL_TEXT("RigSettings", "Quanto una linea resta inattiva prima che il suo "
                                 "interruttore conti come rilasciato.")},
    {"Ingressi",
     "home verso",
     {},
     K::Choice,
     0,
     0,
     WayChoices,
     "indietro",
     MORADEL_TEXT("RigSettings", "Home verso"),
     NoUnit,
     MORADEL_TEXT("RigSettings", "Il verso in cui la ricerca della home muove il motore.")},
    {"Ingressi",
     "velocit\u00E0 home",
     HomeSpeedSpellings,
     K::Rate,
     1,
     MaxRate,
     {},
     "100",
     MORADEL_TEXT("RigSettings", "Velocità home"),
     StepsPerSecond,
     MORADEL_TEXT("RigSettings", "La velocità della ricerca della home; il ritorno va a un "
                                 "quarto di essa.")},
    {"Ingressi",
     "ritorno home",
     {},
     K::Count,
     0,
     MaxSteps,
     {},
     "200",
     MORADEL_TEXT("RigSettings", "Ritorno home"),
     Steps,
     MORADEL_TEXT("RigSettings", "Quanti passi al più la ricerca torna indietro perché "
                                 "l'interruttore di home si rilasci.")},
    {"Ingressi",
     "corsa home",
     {},
     K::Count,
     1,
     MaxSteps,
     {},
     "100000",
     MORADEL_TEXT("RigSettings", "Corsa home"),
     Steps,
     MORADEL_TEXT("RigSettings", "Quanti passi al più la ricerca muove senza trovare la home.")},
};

// A strict check: the shortest form of every character, no surrogates, nothing past U+10FFFF.
bool isUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t least = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 are left out because they could only begin an overlong form of an ASCII
        // character. Bytes 80 to BF continue a character and cannot begin one, and those from F5
        // on would go past U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        // Tested before the loop reads ahead, so a character cut off at the end is refused instead
        // of read past the end.
        if (i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The smallest code for each length catches overlong forms: E0 80 AF decodes to 0x2F,
        // below 0x800, and is refused. ED A0 80 gives 0xD800, a surrogate, and is refused too.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// The characters of valid UTF-8.
std::u32string decode(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone decides the length, with no check of the kind isUtf8 makes.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead. For à, bytes C3 A0, the lead leaves 3, and 3
        // shifted by 6 with 0x20 added is 0xE0.
        char32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        // The second condition stops at the end of the text when the last character is incomplete.
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += code;
        i += length;
    }
    return out;
}

// The edit distance of two words: the fewest characters added, dropped or replaced to turn one
// into the other. One row is kept in place of the full table, and row[j] is the distance from the
// part of a handled so far to the first j characters of b. Two swapped letters count as two edits,
// so "setp" is 2 away from "step".
std::size_t distance(const std::u32string &a, const std::u32string &b)
{
    std::vector<std::size_t> row(b.size() + 1);
    // With nothing of a taken yet, reaching j characters of b takes j additions.
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, as the next column needs this value of the previous
            // row as its diagonal.
            const std::size_t above = row[j];
            // In order, the three costs are dropping a character of a, adding one of b, and going
            // on from the diagonal, which is free when the two characters are equal and costs 1
            // when they differ.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Visits the main name and then the other spellings, so that FindRigKey and ClosestRigKey agree on
// the names a key answers to. The visitor cannot end the walk early.
template<typename Visit>
void forEachSpelling(const RigKey &key, Visit visit)
{
    visit(key.key);
    for (const char *spelling : key.spellings)
        visit(spelling);
}

// Works character by character on the source, so the "&" of an entity just added is not escaped
// again. Quotes stay as they are, which suits text between tags but not attribute values.
std::string escapeHtml(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Plain text without markup; each table function adds its own and escapes where its format needs
// it.
struct Row
{
    std::string key;
    std::string accepted;
    std::string defaultValue;
    std::string help;
};

// Gathers the cells for both table formats, so the two cannot differ in content. A section name
// that is not in the table gives no rows.
std::vector<Row> rows(std::string_view section, const TextRenderer &render)
{
    // Without a renderer the texts stay in Italian, the language they are written in.
    const auto text = [&render](const platform::Text &t) {
        return render ? render(t) : t.italian();
    };
    std::vector<Row> out;
    for (const RigKey &key : RigKeysOf(section)) {
        std::string accepted = text(AcceptedValues(key));
        // The test reads the first character of the default, so that pointer must never be null;
        // an empty default is shown as a dash.
        Row row{key.key, accepted, *key.defaultValue ? key.defaultValue : "\u2014",
                text(platform::Text(key.help))};
        for (const char *spelling : key.spellings) {
            // The table functions split the names again at this separator, so no key or spelling
            // may itself contain a slash between two spaces.
            row.key += " / ";
            row.key += spelling;
        }
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace

std::span<const RigKey> RigKeys()
{
    return Keys;
}

// Finds the first row of the section and the first row after it that belongs to another. For
// "Motore" that skips the 14 rows of "Uscita" and takes 6. The section name must match exactly,
// capitals included, and an unknown one gives an empty span because both searches end at the end
// of the table.
std::span<const RigKey> RigKeysOf(std::string_view section)
{
    const std::span<const RigKey> all = Keys;
    const auto first = std::find_if(all.begin(), all.end(),
                                    [section](const RigKey &k) { return k.section == section; });
    const auto last =
        std::find_if(first, all.end(), [section](const RigKey &k) { return k.section != section; });
    return all.subspan(std::size_t(first - all.begin()), std::size_t(last - first));
}

// The file may have been saved in either encoding, so the bytes decide. "unità" in UTF-8 ends in
// C3 A0 and is kept as it is; in Windows-1252 it ends in a lone E0, which is not valid UTF-8, and
// is converted. Bytes that are valid UTF-8 beyond ASCII count as UTF-8 even if they could be read
// the other way.
std::string KeyNameFromFile(std::string_view bytes)
{
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && isUtf8(bytes))
        return std::string(bytes);
    return platform::Windows1252ToUtf8(bytes);
}

// Folds in place without changing the length, since a capital and its small letter take the same
// number of bytes here. Only ASCII and the accented capitals handled below change, and accents
// stay, so "UNITÀ" becomes "unità" and not "unita".
std::string FoldKeyName(std::string_view utf8)
{
    std::string out(utf8);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        if (byte >= 'A' && byte <= 'Z') {
            out[i] = char(byte + 32);
        } else if (byte == 0xC3 && i + 1 < out.size()) {
            // U+00C0 to U+00DE (À to Þ, but ×) have their small letter 32 places on.
            const auto next = static_cast<unsigned char>(out[i + 1]);
            // The second byte runs from 80 for À to 9E for Þ, and 97 is ×. Adding 32 turns C3 80
            // into C3 A0, which is à; ß, at 9F, lies just outside the range.
            if (next >= 0x80 && next <= 0x9E && next != 0x97)
                out[i + 1] = char(next + 32);
            ++i;
        }
    }
    return out;
}

// Both sides are folded, so case does not matter, but blanks do: the name must come already
// trimmed. Gives null when the section has no such key, even if another section has one.
const RigKey *FindRigKey(std::string_view section, std::string_view name)
{
    const std::string folded = FoldKeyName(name);
    for (const RigKey &key : RigKeysOf(section)) {
        bool found = false;
        // The earlier result is carried along, or a later spelling that does not match would wipe
        // out a hit.
        forEachSpelling(
            key, [&](const char *spelling) { found = found || FoldKeyName(spelling) == folded; });
        if (found)
            return &key;
    }
    return nullptr;
}

// Sets no limit on the distance: a section that has rows always gives some key, however unlike the
// name. Null comes back only for a section without rows, so a caller who wants only near matches
// has to judge that itself. For "stepln" it picks "steplen" at distance 1 over "step" at 2.
const RigKey *ClosestRigKey(std::string_view section, std::string_view name)
{
    const std::u32string written = decode(FoldKeyName(name));
    const RigKey *best = nullptr;
    std::size_t bestDistance = 0;
    for (const RigKey &key : RigKeysOf(section)) {
        forEachSpelling(key, [&](const char *spelling) {
            // Compared as characters and not as bytes, so à written for a counts as one change
            // instead of two.
            const std::size_t d = distance(written, decode(FoldKeyName(spelling)));
            // The strict comparison lets the earlier row win a tie, which keeps the result
            // dependent on table order alone.
            if (!best || d < bestDistance) {
                best = &key;
                bestDistance = d;
            }
        });
    }
    return best;
}

// Describes the same limits that RigNumber and RigChoice enforce, taken from the same row, so the
// documentation follows the check.
platform::Text AcceptedValues(const RigKey &key)
{
    using platform::Text;
    using platform::TextArg;
    const std::vector<TextArg> range = {TextArg::Name(std::to_string(key.min)),
                                        TextArg::Name(std::to_string(key.max))};
    switch (key.kind) {
    case RigKeyKind::Choice: {
        std::string words;
        for (const char *choice : key.choices) {
            if (!words.empty())
                words += ", ";
            words += choice;
        }
        // The words are given as they stand and not as a text to translate, because the file has
        // to contain these very words.
        return Text::Verbatim(words);
    }
    case RigKeyKind::Line:
        return Text(MORADEL_TEXT("RigSettings", "da D0 a D7, ogni linea una volta sola"));
    case RigKeyKind::TimeNs:
        return Text(MORADEL_TEXT("RigSettings", "nanosecondi, da %1 a %2"), range);
    case RigKeyKind::TimeUs:
        return Text(MORADEL_TEXT("RigSettings", "microsecondi, da %1 a %2"), range);
    case RigKeyKind::Rate:
        return Text(MORADEL_TEXT("RigSettings", "passi/s, da %1 a %2"), range);
    case RigKeyKind::Acceleration:
        return Text(MORADEL_TEXT("RigSettings", "passi/s\u00B2, da %1 a %2"), range);
    case RigKeyKind::Count:
        // A plain count has no unit to name, so it leaves the switch for the general sentence
        // below: "passi per giro" reads "da 1 a 1000000".
        break;
    }
    return Text(MORADEL_TEXT("RigSettings", "da %1 a %2"), range);
}

// Takes digits and nothing else, so a sign, a blank or a decimal point makes the whole text
// invalid. Leading zeros are allowed and count towards the length.
std::optional<std::int64_t> WholeNumber(std::string_view text)
{
    // Twelve digits reach 999'999'999'999 at most, far inside 64 bits, so the loop below needs no
    // overflow test.
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The result is in the key's own unit, and both limits are allowed: for "unità", 100 and 1000 pass
// and 99 does not. Malformed text and a number out of range give the same empty result.
std::optional<std::int64_t> RigNumber(const RigKey &key, std::string_view text)
{
    // The unused range of these kinds is 0 to 0, so without this test the text "0" would pass as
    // their number.
    if (key.kind == RigKeyKind::Choice || key.kind == RigKeyKind::Line)
        return std::nullopt;
    const std::optional<std::int64_t> number = WholeNumber(text);
    if (!number)
        return std::nullopt;
    const std::int64_t value = *number;
    if (value < key.min || value > key.max)
        return std::nullopt;
    return value;
}

// Gives the position in the row's list, which callers use as an index, and not the word. Case is
// ignored for ASCII letters, so "STEP/DIR" is 2 for "modo". A key of another kind has an empty
// list and never matches.
std::optional<std::size_t> RigChoice(const RigKey &key, std::string_view text)
{
    for (std::size_t i = 0; i < key.choices.size(); ++i) {
        if (platform::EqualsIgnoringAsciiCase(text, key.choices[i]))
            return i;
    }
    return std::nullopt;
}

// Gives body rows only; the heading is left to the caller. The cells go in unescaped, so the texts
// and whatever the renderer returns must hold no "|" and no line break, or the columns would
// shift.
std::string RigKeyTableMarkdown(std::string_view section, const TextRenderer &render)
{
    std::string out;
    for (const Row &row : rows(section, render)) {
        std::string key;
        // Puts each name in its own code mark, with the separator outside: "unità / unita" becomes
        // two marked names with a plain slash between them.
        for (std::size_t from = 0;;) {
            const auto slash = row.key.find(" / ", from);
            key += '`';
            // At the last name slash is npos, and the very large length that results is cut by
            // substr to the rest of the text.
            key += row.key.substr(from, slash - from);
            key += '`';
            if (slash == std::string::npos)
                break;
            key += " / ";
            // 3 is the length of the separator, a slash with a space on each side.
            from = slash + 3;
        }
        out += "| " + key + " | " + row.accepted + " | " + row.defaultValue + " | " + row.help +
               " |\n";
    }
    return out;
}

// Builds the same rows as the Markdown table, also without a heading, but escapes the text of each
// cell.
std::string RigKeyTableHtml(std::string_view section, const TextRenderer &render)
{
    std::string out;
    for (const Row &row : rows(section, render)) {
        std::string key;
        for (std::size_t from = 0;;) {
            const auto slash = row.key.find(" / ", from);
            key += "<code>";
            // Each name is escaped before the tags go around it; escaping the finished cell would
            // turn the tags themselves into visible text.
            key += escapeHtml(row.key.substr(from, slash - from));
            key += "</code>";
            if (slash == std::string::npos)
                break;
            key += " / ";
            from = slash + 3;
        }
        out += "<tr><td>" + key + "</td><td>" + escapeHtml(row.accepted) + "</td><td>" +
               escapeHtml(row.defaultValue) + "</td><td>" + escapeHtml(row.help) + "</td></tr>\n";
    }
    return out;
}

} // namespace settings
