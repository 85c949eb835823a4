// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/DriverError.h"

#include <cerrno>
#include <cstring>

namespace backends {

DWORD systemCode(int errnoValue)
{
    switch (errnoValue) {
    case 0:
        return platform::ERROR_SUCCESS;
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

std::string errnoMeaning(int errnoValue)
{
    switch (errnoValue) {
    case EPERM:
        return "operazione non permessa";
    case ENOENT:
        return "file o cartella inesistente";
    case EINTR:
        return "operazione interrotta";
    case EIO:
        return "errore di lettura o scrittura del dispositivo";
    case ENXIO:
        return "dispositivo non presente";
    case EAGAIN:
        return "risorsa momentaneamente non disponibile";
    case ENOMEM:
        return "memoria insufficiente";
    case EACCES:
        return "permesso negato";
    case EBUSY:
        return "dispositivo occupato";
    case EEXIST:
        return "esiste già";
    case ENODEV:
        return "dispositivo inesistente";
    case ENOTDIR:
        return "una parte del percorso non è una cartella";
    case EISDIR:
        return "è una cartella";
    case EINVAL:
        return "argomento non valido";
    case ENFILE:
        return "troppi file aperti nel sistema";
    case EMFILE:
        return "troppi file aperti dal programma";
    case ENOTTY:
        return "il dispositivo non accetta questa richiesta";
    case ETXTBSY:
        return "file in uso";
    case EFBIG:
        return "file troppo grande";
    case ENOSPC:
        return "disco pieno";
    case EROFS:
        return "file system in sola lettura";
    case ELOOP:
        return "troppi collegamenti simbolici";
    case ENAMETOOLONG:
        return "percorso troppo lungo";
    case ENOSYS:
        return "funzione non offerta dal kernel";
    case EOPNOTSUPP:
        return "operazione non supportata";
    case EDQUOT:
        return "quota del disco esaurita";
    default:
        break;
    }
    // Rare enough to be left to the system's own words.
    const char *name = ::strerrorname_np(errnoValue);
    const char *text = ::strerrordesc_np(errnoValue);
    if (!name || !text)
        return "errore di sistema sconosciuto";
    return std::string("errore di sistema ") + name + " (" + text + ")";
}

std::string shownPath(std::string_view path)
{
    constexpr std::size_t Head = 24; // characters before the "…"; the end matters more
    constexpr std::size_t Tail = MaxShownPath - Head - 1;
    const auto starts = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::size_t characters = 0;
    for (const char c : path)
        characters += starts(c) ? 1 : 0;
    if (characters <= MaxShownPath)
        return std::string(path);
    std::size_t headEnd = 0;
    for (std::size_t seen = 0; headEnd < path.size(); ++headEnd) {
        if (starts(path[headEnd]) && seen++ == Head)
            break;
    }
    std::size_t tailStart = path.size();
    for (std::size_t seen = 0; tailStart > 0 && seen < Tail;) {
        if (starts(path[--tailStart]))
            ++seen;
    }
    std::string shown(path.substr(0, headEnd));
    shown += "…";
    shown += path.substr(tailStart);
    return shown;
}

DriverError outputFileError(int errnoValue, const std::string &path, const std::string &what,
                            const std::string &key)
{
    const std::string shown = shownPath(path);
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
        return {platform::ERROR_PATH_NOT_FOUND, "La cartella del " + what + " " + shown +
                                                    " non esiste: crearla o correggere " + key +
                                                    " in tavrenio.sys."};
    case EACCES:
    case EPERM:
        return {platform::ERROR_ACCESS_DENIED, "Permesso negato sul " + what + " " + shown +
                                                   ": scegliere in " + key +
                                                   " un file in una cartella scrivibile."};
    case EROFS:
        return {platform::ERROR_ACCESS_DENIED,
                "Il " + what + " " + shown + " è su un file system in sola lettura: scegliere in " +
                    key + " un file altrove."};
    case EISDIR:
        return {platform::ERROR_ACCESS_DENIED, "Il " + what + " " + shown +
                                                   " è una cartella: indicare in " + key +
                                                   " il nome di un file."};
    case ENXIO:
        // Opening a FIFO for writing without waiting fails while no program reads it.
        return {systemCode(errnoValue), "Nessun programma sta leggendo la FIFO " + shown + " (" +
                                            what + "): avviare prima il lettore o togliere " + key +
                                            " da tavrenio.sys."};
    case ENOSPC:
    case EDQUOT:
        return {systemCode(errnoValue),
                "Impossibile creare il " + what + " " + shown + ": " + errnoMeaning(errnoValue) +
                    ". Liberare spazio o togliere " + key + " da tavrenio.sys."};
    default:
        return {systemCode(errnoValue), "Impossibile aprire il " + what + " " + shown + ": " +
                                            errnoMeaning(errnoValue) + "."};
    }
}

std::string hexText(DWORD value)
{
    static const char digits[] = "0123456789ABCDEF";
    char buffer[8];
    int n = 0;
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
