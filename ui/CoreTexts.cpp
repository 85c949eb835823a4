// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/CoreTexts.h"

#include <QCoreApplication>
#include <QHash>

#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr const char *Context = "CoreTexts";

// What a text of the table is, and so where it may stand in another: the kind of a pattern's
// part is one of these letters; a part in upper case is kept as it is when it is no such text.
//   m  a message: a line of the tooltip or of a report
//   e  what a system error means ("permesso negato")
//   o  a file the driver writes ("file di traccia")
//   p  a file the program keeps ("il file del driver")
//   d  where lost writes were going ("al chip …")
//   x  how to mend lost writes
//   f  what is wrong in a line of the driver file
//   a  the values a key of [Uscita] takes
//   n  a name: a path, a key, a value, a number; never translated
struct Entry
{
    char kind;
    const char *source;
    const char *parts = ""; // the kinds of %1, %2, ...
    bool counted = false;   // %n is a count, which chooses the plural form
};

// Whole texts first, then patterns; among the messages the narrower patterns come before the
// wider ones that would also match, and the sentence that follows another last.
const Entry Table[] = {
    // What a system error means.
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "operazione non permessa")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "file o cartella inesistente")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "operazione interrotta")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "errore di lettura o scrittura del dispositivo")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "dispositivo non presente")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "risorsa momentaneamente non disponibile")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "memoria insufficiente")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "permesso negato")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "dispositivo occupato")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "esiste già")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "dispositivo inesistente")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "una parte del percorso non è una cartella")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "è una cartella")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "argomento non valido")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "troppi file aperti nel sistema")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "troppi file aperti dal programma")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "il dispositivo non accetta questa richiesta")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "file in uso")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "file troppo grande")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "disco pieno")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "file system in sola lettura")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "troppi collegamenti simbolici")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "percorso troppo lungo")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "funzione non offerta dal kernel")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "operazione non supportata")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "quota del disco esaurita")},
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "errore di sistema sconosciuto")},
    //: %1 is the error's name (EREMOTEIO), %2 the system's own English words for it.
    {'e', QT_TRANSLATE_NOOP("CoreTexts", "errore di sistema %1 (%2)"), "nn"},

    // The files the driver writes, and those the program keeps.
    {'o', QT_TRANSLATE_NOOP("CoreTexts", "file di traccia")},
    {'o', QT_TRANSLATE_NOOP("CoreTexts", "file VCD")},
    {'p', QT_TRANSLATE_NOOP("CoreTexts", "il file del driver")},
    {'p', QT_TRANSLATE_NOOP("CoreTexts", "il file della traccia")},
    {'p', QT_TRANSLATE_NOOP("CoreTexts", "il file delle impostazioni")},
    {'p', QT_TRANSLATE_NOOP("CoreTexts", "il file di lavoro della sequenza")},

    // Writes that did not arrive.
    {'d', QT_TRANSLATE_NOOP("CoreTexts", "al chip %1"), "n"},
    {'d', QT_TRANSLATE_NOOP("CoreTexts", "alla porta %1"), "n"},
    {'d', QT_TRANSLATE_NOOP("CoreTexts", "all'adattatore %1"), "n"},
    {'x', QT_TRANSLATE_NOOP("CoreTexts",
                            "se il chip è stato scollegato, ricollegarlo e riavviare Moradel.")},
    {'x',
     QT_TRANSLATE_NOOP("CoreTexts", "se la scheda è stata tolta, rimetterla e riavviare Moradel.")},
    {'x',
     QT_TRANSLATE_NOOP("CoreTexts", "se è stato scollegato, ricollegarlo e riavviare Moradel.")},

    // What is wrong in the driver file; the file's name and the line come before it.
    {'f', QT_TRANSLATE_NOOP("CoreTexts", "contiene caratteri che non sono testo: riscriverlo con "
                                         "righe chiave = valore, come il tavrenio.sys fornito")},
    {'f', QT_TRANSLATE_NOOP("CoreTexts",
                            "manca la chiave port: aggiungere port = virtual, ppdev, direct, gpio "
                            "o ftdi")},
    {'f', QT_TRANSLATE_NOOP("CoreTexts", "con port = direct serve allow, l'intervallo di porte "
                                         "consentito (per esempio allow = 378-37A)")},
    {'f', QT_TRANSLATE_NOOP("CoreTexts", "con port = gpio il chip si indica con chip, non con "
                                         "device (per esempio chip = /dev/gpiochip0)")},
    {'f', QT_TRANSLATE_NOOP("CoreTexts", "con port = gpio serve lines, le linee del chip che D0, "
                                         "D1, ... comandano (per esempio lines = 17 18 27 22)")},
    {'f', QT_TRANSLATE_NOOP("CoreTexts", "manca '=' (le righe sono chiave = valore)")},
    {'f',
     QT_TRANSLATE_NOOP("CoreTexts", "device %1 non valido: con port = ftdi serve la descrizione "
                                    "di libftdi dell'adattatore, come i:0x0403:0x6001 o "
                                    "s:0x0403:0x6001:SERIALE"),
     "n"},
    {'f',
     QT_TRANSLATE_NOOP("CoreTexts",
                       "device %1 non valido: serve un percorso completo come /dev/parport0"),
     "n"},
    {'f',
     QT_TRANSLATE_NOOP("CoreTexts", "chiave sconosciuta %1 (le chiavi sono port, device, base, "
                                    "allow, chip, lines, trace, tracens, vcd, vcdbus)"),
     "n"},
    {'f', QT_TRANSLATE_NOOP("CoreTexts", "la chiave %1 compare due volte: lasciarne una"), "n"},
    {'f', QT_TRANSLATE_NOOP("CoreTexts", "manca il valore di %1"), "n"},
    {'f',
     QT_TRANSLATE_NOOP("CoreTexts",
                       "port %1 non valido: usare virtual, ppdev, direct, gpio o ftdi"),
     "n"},
    {'f',
     QT_TRANSLATE_NOOP("CoreTexts", "base %1 non valido: serve un indirizzo esadecimale da 0 a "
                                    "FFFF, come 378"),
     "n"},
    {'f', QT_TRANSLATE_NOOP("CoreTexts", "vcdbus %1 non valido: usare yes o no"), "n"},
    {'f', QT_TRANSLATE_NOOP("CoreTexts", "tracens %1 non valido: usare yes o no"), "n"},
    {'f',
     QT_TRANSLATE_NOOP("CoreTexts",
                       "allow %1 non valido: serve un intervallo esadecimale come 378-37A"),
     "n"},
    {'f',
     QT_TRANSLATE_NOOP("CoreTexts", "lines %1 non valido: servono da 1 a 8 numeri di linea "
                                    "decimali, come 17 18 27 22"),
     "n"},
    {'f',
     QT_TRANSLATE_NOOP("CoreTexts", "la linea %1 compare due volte in lines: ogni linea comanda "
                                    "un solo bit"),
     "n"},

    // The values of [Uscita] that are words rather than values of the file.
    {'a', QT_TRANSLATE_NOOP("CoreTexts", "da D0 a D7, ogni linea una volta sola")},
    {'a', QT_TRANSLATE_NOOP("CoreTexts", "nanosecondi, da 0 a 1000000")},
    {'a', QT_TRANSLATE_NOOP("CoreTexts", "microsecondi, da 0 a 100000")},
    {'a', QT_TRANSLATE_NOOP("CoreTexts", "microsecondi, da 100 a 1000")},
    {'a', QT_TRANSLATE_NOOP("CoreTexts", "da 1 a 1000000")},

    // The driver as it runs.
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Porta virtuale a %1: nessun hardware collegato, i valori "
                                    "scritti restano in memoria."),
     "n"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts",
                       "Porta parallela %1 a %2 (ppdev): registri dati (%3) e controllo (%4)."),
     "nnnn"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Accesso diretto (ioperm) alle porte %1: le scritture fuori "
                                    "da questo intervallo sono scartate."),
     "n"},
    //: %1 the lines' numbers, %2 the chip, %3 the data lines (D0-D3), %4 the port.
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Linee GPIO %1 del chip %2 come %3 del registro dati a %4; "
                                    "gli altri registri sono scartati."),
     "nnnn"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Adattatore FTDI %1 in bit-bang: i suoi otto piedini sono "
                                    "D0-D7 del registro dati a %2; gli altri registri sono "
                                    "scartati."),
     "nn"},
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "Traccia in %1."), "n"},
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "VCD in %1."), "n"},
    //: %1 the file, %2 which of the program's files it is.
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Traccia disattivata: trace in tavrenio.sys indica %1, che è "
                                    "%2: indicare un altro file."),
     "np"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "VCD disattivato: vcd in tavrenio.sys indica %1, che è %2: "
                                    "indicare un altro file."),
     "np"},
    //: %1 where the writes were going, %2 why they failed, %3 what to do.
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "Attenzione: 1 scrittura non è arrivata %1 (%2): %3"),
     "dex"},
    {'m',
     QT_TRANSLATE_N_NOOP("CoreTexts", "Attenzione: %n scritture non sono arrivate %1 (%2): %3"),
     "dex", true},

    // Why the driver did not start.
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Il driver non è stato avviato: tavrenio.sys deve stare "
                                    "accanto al programma, in una cartella il cui percorso non "
                                    "superi 241 caratteri.")},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Il servizio %1 tiene già il dispositivo del driver: "
                                    "fermarlo prima di avviare %2."),
     "nn"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "La cartella del driver %1 non esiste: avviare il programma "
                                    "dalla sua cartella di compilazione."),
     "n"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "File del driver %1 mancante: ricompilare (cmake --build "
                                    "build) o copiarvi data/tavrenio.sys."),
     "n"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Permesso negato leggendo %1: renderlo leggibile (chmod a+r)."),
     "n"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "%1 è una cartella: al suo posto serve il file del driver "
                                    "(data/tavrenio.sys)."),
     "n"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "%1 è troppo grande per essere il file del driver: "
                                    "rimettere data/tavrenio.sys."),
     "n"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts",
                       "%1 non è un file normale: rimettere al suo posto data/tavrenio.sys."),
     "n"},
    //: %1 which file, %2 its path, %3 its key in the driver file.
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "La cartella del %1 %2 non esiste: crearla o correggere %3 "
                                    "in tavrenio.sys."),
     "onn"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Permesso negato sul %1 %2: scegliere in %3 un file in una "
                                    "cartella scrivibile."),
     "onn"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Il %1 %2 è su un file system in sola lettura: scegliere in "
                                    "%3 un file altrove."),
     "onn"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Il %1 %2 è una cartella: indicare in %3 il nome di un file."),
     "onn"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Nessun programma sta leggendo la FIFO %1 (%2): avviare "
                                    "prima il lettore o togliere %3 da tavrenio.sys."),
     "non"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Impossibile creare il %1 %2: %3. Liberare spazio o "
                                    "togliere %4 da tavrenio.sys."),
     "onen"},
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "Impossibile aprire il %1 %2: %3."), "one"},

    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Dispositivo %1 assente: caricare il modulo ppdev (sudo "
                                    "modprobe ppdev) o correggere device in tavrenio.sys."),
     "n"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Permesso negato su %1: aggiungere l'utente al gruppo lp "
                                    "(sudo usermod -aG lp $USER) e rientrare nella sessione."),
     "n"},
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "%1 è occupato: liberarlo dal modulo lp (sudo rmmod lp)."),
     "n"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Nessuna porta parallela risponde a %1: controllare la porta "
                                    "nel BIOS e il modulo parport_pc (sudo modprobe parport_pc)."),
     "n"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "%1 non è una porta parallela (ppdev): correggere device in "
                                    "tavrenio.sys."),
     "n"},
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "Impossibile riservare %1: %2."), "ne"},
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "Impossibile mettere in uscita %1: %2."), "ne"},
    //: %1 the device, %2 the file in /proc that gives its address.
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Indirizzo base di %1 sconosciuto (%2 illeggibile): "
                                    "aggiungere base = 378, o l'indirizzo della porta, a "
                                    "tavrenio.sys."),
     "nn"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Indirizzo base di %1 sconosciuto: aggiungere base = 378, o "
                                    "l'indirizzo della porta, a tavrenio.sys."),
     "n"},
    //: %1 the device, %2 the kernel's name for whoever holds it (lp0).
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "%1 è già in uso (%2): chiudere il programma che lo tiene e "
                                    "riavviare Moradel."),
     "nn"},

    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Il kernel è in lockdown (Secure Boot) e rifiuta l'accesso "
                                    "diretto alle porte %1 anche a root: usare port = ppdev."),
     "n"},
    //: %1 the ports, %2 the program's file.
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Il kernel rifiuta l'accesso diretto alle porte %1: serve la "
                                    "capacità CAP_SYS_RAWIO (sudo setcap cap_sys_rawio+ep %2, di "
                                    "nuovo dopo ogni compilazione) e un kernel senza lockdown "
                                    "(Secure Boot); altrimenti usare port = ppdev."),
     "nn"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Il kernel non offre l'accesso diretto alle porte (ioperm): "
                                    "è stato compilato senza CONFIG_X86_IOPL_IOPERM; usare port = "
                                    "ppdev o virtual.")},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Questo processore non ha istruzioni di porta: usare port = "
                                    "ppdev o virtual.")},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts",
                       "Il kernel rifiuta l'accesso diretto alle porte %1 (ioperm): %2."),
     "ne"},

    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Permesso negato su %1: su Debian i chip GPIO sono solo di "
                                    "root. Creare la regola udev del README (gruppo gpio), "
                                    "aggiungervi l'utente (sudo usermod -aG gpio $USER) e "
                                    "rientrare nella sessione."),
     "n"},
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "Senza permesso non si leggono i nomi.")},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Chip GPIO %1 assente: correggere chip in tavrenio.sys (ls "
                                    "/dev/gpiochip* mostra i chip)."),
     "n"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Il chip GPIO %1 non risponde: è stato rimosso? Ricollegarlo."),
     "n"},
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "Impossibile aprire il chip GPIO %1: %2."), "ne"},
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "%1 non è un chip GPIO: correggere chip in tavrenio.sys."),
     "n"},
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "Impossibile leggere il chip GPIO %1: %2."), "ne"},
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "Nessun chip GPIO in /dev: questo computer non ne ha o il "
                                         "loro driver non è caricato; correggere port o chip in "
                                         "tavrenio.sys.")},
    //: %1 the chip asked for, %2 the chips there are.
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Nessun chip GPIO si chiama '%1': ci sono %2. Correggere chip "
                                    "in tavrenio.sys."),
     "nn"},
    //: %1 the line, %2 the chip, %n how many lines it has, %3 the last of them.
    {'m',
     QT_TRANSLATE_N_NOOP("CoreTexts", "La linea %1 non esiste: %2 ha %n linee, da 0 a %3. "
                                      "Correggere lines in tavrenio.sys."),
     "nnn", true},
    {'m',
     QT_TRANSLATE_N_NOOP(
         "CoreTexts", "La linea %1 non esiste: %2 ha %n linee. Correggere lines in tavrenio.sys."),
     "nn", true},
    //: %1 the chip, %2 the lines that others hold, with who holds them.
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Linee di %1 già in uso: %2. Chiudere il programma che le "
                                    "tiene (gpioinfo dice chi) o scegliere altre linee, e "
                                    "riavviare Moradel."),
     "nn"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Linee di %1 già in uso. Chiudere il programma che le tiene "
                                    "(gpioinfo dice chi) o scegliere altre linee, e riavviare "
                                    "Moradel."),
     "n"},
    //: %1 the chip, %2 the lines' numbers, %3 why.
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "Il chip %1 non dà le linee %2 come uscite: %3."), "nne"},

    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Nessun adattatore FTDI risponde a %1: collegarlo, o "
                                    "correggere device in tavrenio.sys (lsusb mostra "
                                    "fabbricante:prodotto)."),
     "n"},
    //: %1 the adapter, %2 its USB vendor and product (0403:6001).
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Permesso negato sull'adattatore FTDI %1: creare la regola "
                                    "udev del README per %2 (gruppo plugdev), esserne membri, poi "
                                    "scollegarlo e ricollegarlo."),
     "nn"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "L'adattatore FTDI %1 è già in uso da un altro programma: "
                                    "chiuderlo e riavviare Moradel."),
     "n"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "libftdi non capisce device %1: usare i:0x0403:0x6001 o "
                                    "s:0x0403:0x6001:SERIALE in tavrenio.sys."),
     "n"},
    //: %2 is libftdi's own English words, or why the system refused.
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "Impossibile aprire l'adattatore FTDI %1: %2."), "nE"},
    //: %2 is libftdi's own English words.
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "L'adattatore FTDI %1 non passa al modo bit-bang (%2): serve "
                                    "un chip che lo offra, come FT232R o FT245R."),
     "nn"},

    // The wider patterns, once the narrower ones have had their turn.
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "Impossibile leggere %1: %2."), "ne"},
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "Impossibile aprire %1: %2."), "ne"},
    //: A line of the driver file: %1 the file, %2 the line's number, %3 what is wrong.
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "%1, riga %2: %3."), "nnf"},
    //: The driver file, %1, and what is wrong with it, %2.
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "%1: %2."), "nf"},

    // The section [Uscita] of the settings, one line for each bad key.
    //: %1 the key, %2 its value, %3 what it takes.
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "[Uscita] %1: valore \"%2\" non valido; ammessi: %3"),
     "nnA"},
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "[Uscita] %1: manca (modo = step/dir); ammessi: %2"),
     "nA"},
    {'m',
     QT_TRANSLATE_NOOP("CoreTexts", "Le impostazioni di [Uscita] non sono applicate: il pannello "
                                    "scrive le quattro fasi come le ha, con ritardi in "
                                    "millisecondi.")},

    // One sentence after another, as the driver's description puts them.
    {'m', QT_TRANSLATE_NOOP("CoreTexts", "%1 %2"), "mm"},
};

// A pattern cut at its parts: literal texts between placeholders.
struct Piece
{
    QString literal; // before the placeholder
    int part = 0;    // 1 to 9; 0 for %n; -1 after the last placeholder
};

struct Compiled
{
    const Entry *entry;
    std::vector<Piece> pieces;
    QString fault; // empty when the entry is sound
};

Compiled compile(const Entry &entry)
{
    Compiled compiled{&entry, {}, {}};
    const QString source = QString::fromUtf8(entry.source);
    const qsizetype kinds = qsizetype(qstrlen(entry.parts));
    QString literal;
    int expected = 1;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        const QChar next = i + 1 < source.size() ? source[i + 1] : QChar();
        const bool numbered = next >= u'1' && next <= u'9';
        if (c != u'%' || (!numbered && next != u'n')) {
            literal += c;
            continue;
        }
        const int part = numbered ? next.digitValue() : 0;
        if (part != 0 && part != expected++)
            compiled.fault = QStringLiteral("parts out of order");
        if (part == 0 && !entry.counted)
            compiled.fault = QStringLiteral("%n without a count");
        if (literal.isEmpty() && !compiled.pieces.empty())
            compiled.fault = QStringLiteral("two parts side by side");
        compiled.pieces.push_back({literal, part});
        literal.clear();
        ++i;
    }
    compiled.pieces.push_back({literal, -1});
    if (expected - 1 != kinds)
        compiled.fault = QStringLiteral("%1 parts, %2 kinds").arg(expected - 1).arg(kinds);
    for (const char *kind = entry.parts; *kind; ++kind) {
        if (!std::strchr("nmeopdxfaEA", *kind))
            compiled.fault = QStringLiteral("a part of no kind");
    }
    return compiled;
}

const std::vector<Compiled> &compiledTable()
{
    static const std::vector<Compiled> table = [] {
        std::vector<Compiled> compiled;
        for (const Entry &entry : Table)
            compiled.push_back(compile(entry));
        return compiled;
    }();
    return table;
}

// Fills %1 to %9 in one pass, so that a part that holds "%1" is never filled in turn.
QString filled(const QString &pattern, const QStringList &parts)
{
    QString text;
    text.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar next = i + 1 < pattern.size() ? pattern[i + 1] : QChar();
        const int part = next >= u'1' && next <= u'9' ? next.digitValue() : 0;
        if (pattern[i] == u'%' && part >= 1 && part <= parts.size()) {
            text += parts[part - 1];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

// A count as the core writes it: decimal digits, no leading zero.
std::optional<int> count(QStringView text)
{
    if (text.isEmpty() || text.size() > 9 || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (!c.isDigit() || c.unicode() > 0x7F)
            return std::nullopt;
        value = value * 10 + c.digitValue();
    }
    return value;
}

// Whether a sentence begins inside `text`: a name holds none, so that a pattern that ends with
// one leaves the next sentence to the next pattern.
bool beginsSentence(QStringView text)
{
    for (qsizetype i = 0; i + 2 < text.size(); ++i) {
        if (text[i] == u'.' && text[i + 1] == u' ' && text[i + 2].isUpper())
            return true;
    }
    return false;
}

class Translation
{
public:
    // The translation of `text` as a text of `kind`, or nothing when it is none.
    std::optional<QString> of(char kind, const QString &text)
    {
        const QString key = QChar::fromLatin1(kind) + text;
        if (const auto found = m_done.constFind(key); found != m_done.constEnd())
            return *found;
        std::optional<QString> result;
        for (const Compiled &compiled : compiledTable()) {
            if (compiled.entry->kind != kind || !compiled.fault.isEmpty())
                continue;
            if ((result = matched(compiled, text)))
                break;
        }
        m_done.insert(key, result);
        return result;
    }

private:
    struct Match
    {
        QStringList parts;
        int count = -1;
    };

    std::optional<QString> matched(const Compiled &compiled, const QString &text)
    {
        Match match;
        match.parts.resize(qsizetype(qstrlen(compiled.entry->parts)));
        if (!step(compiled, 0, text, 0, match))
            return std::nullopt;
        const QString translated =
            QCoreApplication::translate(Context, compiled.entry->source, nullptr, match.count);
        return filled(translated, match.parts);
    }

    // Matches the pieces from `piece` on against `text` from `at`.
    bool step(const Compiled &compiled, std::size_t piece, const QString &text, qsizetype at,
              Match &match)
    {
        const Piece &here = compiled.pieces[piece];
        if (!QStringView(text).mid(at).startsWith(here.literal))
            return false;
        at += here.literal.size();
        if (here.part < 0)
            return at == text.size();
        const QString &next = compiled.pieces[piece + 1].literal;
        const bool last = compiled.pieces[piece + 1].part < 0;
        // Every place where the next literal could begin, shortest part first.
        for (qsizetype end = at + 1; end <= text.size(); ++end) {
            if (last) {
                end = text.size() - next.size();
                if (end <= at || !QStringView(text).mid(end).startsWith(next))
                    return false;
            } else {
                end = text.indexOf(next, end);
                if (end < 0)
                    return false;
            }
            const Match before = match;
            if (accept(compiled, here.part, text.mid(at, end - at), match) &&
                step(compiled, piece + 1, text, end, match))
                return true;
            match = before;
            if (last)
                return false;
        }
        return false;
    }

    bool accept(const Compiled &compiled, int part, const QString &value, Match &match)
    {
        if (part == 0) {
            const auto n = count(value);
            if (n)
                match.count = *n;
            return n.has_value();
        }
        const char kind = compiled.entry->parts[part - 1];
        QString &slot = match.parts[part - 1];
        if (kind == 'n') {
            slot = value;
            return !beginsSentence(value);
        }
        const bool optional = kind >= 'A' && kind <= 'Z';
        const auto translated = of(optional ? char(kind - 'A' + 'a') : kind, value);
        if (!translated && !optional)
            return false;
        slot = translated.value_or(value);
        return true;
    }

    QHash<QString, std::optional<QString>> m_done;
};

} // namespace

QString TranslateCoreText(const std::string &text)
{
    const QString whole = QString::fromStdString(text);
    Translation translation;
    QStringList lines = whole.split(u'\n');
    for (QString &line : lines) {
        if (const auto translated = translation.of('m', line))
            line = *translated;
    }
    return lines.join(u'\n');
}

QStringList CoreTextTableFaults()
{
    QStringList faults;
    for (const Compiled &compiled : compiledTable()) {
        if (!compiled.fault.isEmpty())
            faults << QString::fromUtf8(compiled.entry->source) + QStringLiteral(": ") +
                          compiled.fault;
    }
    return faults;
}
