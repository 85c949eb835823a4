// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the settings' [Uscita] problems, which settings/ still writes as finished
// sentences: listed here only for lupdate, so that their translations stay in the .ts files
// until settings/ marks its texts itself. Never compiled; goes once it does.
#include "platform/Text.h"

namespace {

[[maybe_unused]] const platform::TextSource SettingsTexts[] = {
    // The values of [Uscita] that are words rather than values of the file.
    MORADEL_TEXT("CoreTexts", "da D0 a D7, ogni linea una volta sola"),
    MORADEL_TEXT("CoreTexts", "nanosecondi, da 0 a 1000000"),
    MORADEL_TEXT("CoreTexts", "microsecondi, da 0 a 100000"),
    MORADEL_TEXT("CoreTexts", "microsecondi, da 100 a 1000"),
    MORADEL_TEXT("CoreTexts", "da 1 a 1000000"),
    // One line for each bad key.
    //: %1 the key, %2 its value, %3 what it takes.
    MORADEL_TEXT("CoreTexts", "[Uscita] %1: valore \"%2\" non valido; ammessi: %3"),
    MORADEL_TEXT("CoreTexts", "[Uscita] %1: manca (modo = step/dir); ammessi: %2"),
    MORADEL_TEXT("CoreTexts", "Le impostazioni di [Uscita] non sono applicate: il pannello "
                              "scrive le quattro fasi come le ha, con ritardi in millisecondi."),
};

} // namespace
