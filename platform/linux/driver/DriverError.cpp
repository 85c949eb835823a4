// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/DriverError.h"

#include <cerrno>
#include <cstring>

namespace backends {

// Several errno values share one code, so the code alone does not tell them apart; errnoMeaning
// gives the finer wording. A value not listed becomes ERROR_GEN_FAILURE.
DWORD systemCode(int errnoValue)
{
    switch (errnoValue) {
    case 0:
        return platform::ERROR_SUCCESS;
    // A plain missing file. outputFileError answers ENOENT with ERROR_PATH_NOT_FOUND instead,
    // because there it stands for a missing folder.
    case ENOENT:
        return platform::ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return platform::ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return platform::ERROR_ACCESS_DENIED;
    case EBUSY:
        return ERROR_BUSY;
    case ENXIO:
    case ENODEV:
        return platform::ERROR_DEVICE_NOT_CONNECTED;
    case ENOSYS:
    case ENOTTY:
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    case EFBIG:
    case EINVAL:
        return platform::ERROR_BAD_FORMAT;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// The phrases begin in lower case and have no full stop because they are set inside longer
// sentences, such as "Impossibile aprire il %1 %2: %3."
platform::Text errnoMeaning(int errnoValue)
{
    switch (errnoValue) {
    case EPERM:
        return MORADEL_TEXT("CoreTexts", "operazione non permessa");
    case ENOENT:
        return MORADEL_TEXT("CoreTexts", "file o cartella inesistente");
    case EINTR:
        return MORADEL_TEXT("CoreTexts", "operazione interrotta");
    case EIO:
        return MORADEL_TEXT("CoreTexts", "errore di lettura o scrittura del dispositivo");
    case ENXIO:
        return MORADEL_TEXT("CoreTexts", "dispositivo non presente");
    case EAGAIN:
        return MORADEL_TEXT("CoreTexts", "risorsa momentaneamente non disponibile");
    case ENOMEM:
        return MORADEL_TEXT("CoreTexts", "memoria insufficiente");
    case EACCES:
        return MORADEL_TEXT("CoreTexts", "permesso negato");
    case EBUSY:
        return MORADEL_TEXT("CoreTexts", "dispositivo occupato");
    case EEXIST:
        return MORADEL_TEXT("CoreTexts", "esiste già");
    case ENODEV:
        return MORADEL_TEXT("CoreTexts", "dispositivo inesistente");
    case ENOTDIR:
        return MORADEL_TEXT("CoreTexts", "una parte del percorso non è una cartella");
    case EISDIR:
        return MORADEL_TEXT("CoreTexts", "è una cartella");
    case EINVAL:
        return MORADEL_TEXT("CoreTexts", "argomento non valido");
    case ENFILE:
        return MORADEL_TEXT("CoreTexts", "troppi file aperti nel sistema");
    case EMFILE:
        return MORADEL_TEXT("CoreTexts", "troppi file aperti dal programma");
    case ENOTTY:
        return MORADEL_TEXT("CoreTexts", "il dispositivo non accetta questa richiesta");
    case ETXTBSY:
        return MORADEL_TEXT("CoreTexts", "file in uso");
    case EFBIG:
        return MORADEL_TEXT("CoreTexts", "file troppo grande");
    case ENOSPC:
        return MORADEL_TEXT("CoreTexts", "disco pieno");
    case EROFS:
        return MORADEL_TEXT("CoreTexts", "file system in sola lettura");
    case ELOOP:
        return MORADEL_TEXT("CoreTexts", "troppi collegamenti simbolici");
    case ENAMETOOLONG:
        return MORADEL_TEXT("CoreTexts", "percorso troppo lungo");
    case ENOSYS:
        return MORADEL_TEXT("CoreTexts", "funzione non offerta dal kernel");
    case EOPNOTSUPP:
        return MORADEL_TEXT("CoreTexts", "operazione non supportata");
    case EDQUOT:
        return MORADEL_TEXT("CoreTexts", "quota del disco esaurita");
    default:
        break;
    }
    // Rare enough to be left to the system's own words.
    const char *name = ::strerrorname_np(errnoValue);
    const char *text = ::strerrordesc_np(errnoValue);
    // Both functions return null for a number the C library does not know. This has to be caught
    // before Name, since a std::string cannot be built from a null pointer.
    if (!name || !text)
        return MORADEL_TEXT("CoreTexts", "errore di sistema sconosciuto");
    //: %1 is the error's name (EREMOTEIO), %2 the system's own English words for it.
    return platform::Text(MORADEL_TEXT("CoreTexts", "errore di sistema %1 (%2)"),
                          {Name(name), Name(text)});
}

std::string shownPath(std::string_view path)
{
    constexpr std::size_t Head = 24; // characters before the "…"; the end matters more
    // With 60 characters in all and 24 at the start, 35 are left for the end once the "…" has
    // taken one. Changing MaxShownPath alone therefore changes the tail, and it must stay above
    // 25.
    constexpr std::size_t Tail = MaxShownPath - Head - 1;
    // True for a byte that begins a UTF-8 character; continuation bytes have the form 10xxxxxx. An
    // "à" takes two bytes but counts once, so lengths here are in characters and no cut falls
    // inside one.
    const auto starts = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::size_t characters = 0;
    for (const char c : path)
        characters += starts(c) ? 1 : 0;
    // A path of exactly 60 characters is returned whole. One of 61 becomes 24 + 1 + 35 = 60, with
    // two characters replaced by the "…".
    if (characters <= MaxShownPath)
        return std::string(path);
    std::size_t headEnd = 0;
    // Stops at the first byte of the 25th character, so headEnd takes in all the bytes of the
    // first 24. The count goes up only on bytes that begin a character, because the right side of
    // the && is skipped for the others.
    for (std::size_t seen = 0; headEnd < path.size(); ++headEnd) {
        if (starts(path[headEnd]) && seen++ == Head)
            break;
    }
    std::size_t tailStart = path.size();
    // Walks back from the end until the first byte of the 35th character from there has been
    // passed, so the tail starts on a whole character. Head and tail cannot overlap, as the path
    // has more than 59 characters here.
    for (std::size_t seen = 0; tailStart > 0 && seen < Tail;) {
        if (starts(path[--tailStart]))
            ++seen;
    }
    std::string shown(path.substr(0, headEnd));
    shown += "…";
    shown += path.substr(tailStart);
    return shown;
}

// Chooses a reason that tells the user what to change, so most cases name the key to correct. The
// result always carries an error code, so it is to be called after a failed open and with errno
// saved from it, before another call changes it.
DriverError outputFileError(int errnoValue, const std::string &path, const platform::Text &what,
                            const std::string &key)
{
    // Serves the messages that take their arguments in the order file, path, key. Messages with
    // another order, or with the meaning of the errno, build their own Text below. The captures
    // are references, so the lambda must not outlive this call.
    const auto reason = [&](platform::TextSource source) {
        return platform::Text(source, {Of(what), Name(shownPath(path)), Name(key)});
    };
    switch (errnoValue) {
    // Both values are reported as a folder that does not exist, hence the path code and not the
    // one systemCode gives for ENOENT.
    case ENOENT:
    case ENOTDIR:
        //: %1 which file, %2 its path, %3 its key in the driver file.
        return {platform::ERROR_PATH_NOT_FOUND,
                reason(MORADEL_TEXT("CoreTexts", "La cartella del %1 %2 non esiste: crearla o "
                                                 "correggere %3 in tavrenio.sys."))};
    case EACCES:
    case EPERM:
        return {platform::ERROR_ACCESS_DENIED,
                reason(MORADEL_TEXT("CoreTexts", "Permesso negato sul %1 %2: scegliere in %3 un "
                                                 "file in una cartella scrivibile."))};
    case EROFS:
        return {platform::ERROR_ACCESS_DENIED,
                reason(MORADEL_TEXT("CoreTexts", "Il %1 %2 è su un file system in sola lettura: "
                                                 "scegliere in %3 un file altrove."))};
    case EISDIR:
        return {platform::ERROR_ACCESS_DENIED,
                reason(MORADEL_TEXT(
                    "CoreTexts", "Il %1 %2 è una cartella: indicare in %3 il nome di un file."))};
    // The arguments are in a different order here: %1 is the path and %2 the kind of file.
    case ENXIO:
        // Opening a FIFO for writing without waiting fails while no program reads it.
        return {systemCode(errnoValue),
                platform::Text(MORADEL_TEXT("CoreTexts",
                                            "Nessun programma sta leggendo la FIFO %1 (%2): "
                                            "avviare prima il lettore o togliere %3 da "
                                            "tavrenio.sys."),
                               {Name(shownPath(path)), Of(what), Name(key)})};
    // systemCode has no entry for these two, so the code is the general ERROR_GEN_FAILURE, and the
    // text from errnoMeaning is what tells a full disk from a spent quota.
    case ENOSPC:
    case EDQUOT:
        return {systemCode(errnoValue),
                platform::Text(
                    MORADEL_TEXT("CoreTexts", "Impossibile creare il %1 %2: %3. "
                                              "Liberare spazio o togliere %4 da "
                                              "tavrenio.sys."),
                    {Of(what), Name(shownPath(path)), Of(errnoMeaning(errnoValue)), Name(key)})};
    // The key is not mentioned, as the cause may have nothing to do with the driver file's
    // setting.
    default:
        return {systemCode(errnoValue),
                platform::Text(MORADEL_TEXT("CoreTexts", "Impossibile aprire il %1 %2: %3."),
                               {Of(what), Name(shownPath(path)), Of(errnoMeaning(errnoValue))})};
    }
}

std::string hexText(DWORD value)
{
    static const char digits[] = "0123456789ABCDEF";
    // Eight digits are enough for the 32 bits of a DWORD. No terminator is stored, as the
    // characters are copied out by count.
    char buffer[8];
    int n = 0;
    // The digits come out lowest first: 37A fills the buffer with A, 7, 3, and the loop below
    // reads it backwards. The test stands at the end so that 0 still gives one digit, "0".
    do {
        buffer[n++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string text;
    while (n > 0)
        text += buffer[--n];
    return text;
}

} // namespace backends
