<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="it">
<context>
    <name>ControlServer</name>
    <message>
        <source>Riga troppo lunga: una richiesta ha al più %1 byte</source>
        <translation>Line too long: a request has at most %1 bytes</translation>
    </message>
    <message>
        <source>Richiesta non valida: ogni riga è un oggetto JSON con &quot;command&quot;</source>
        <translation>Invalid request: each line is a JSON object with &quot;command&quot;</translation>
    </message>
    <message>
        <source>Manca %1</source>
        <translation>%1 is missing</translation>
    </message>
    <message>
        <source>Valore non valido per %1</source>
        <translation>Invalid value for %1</translation>
    </message>
    <message>
        <source>Nessun messaggio d&apos;errore da chiudere</source>
        <translation>No error message to close</translation>
    </message>
    <message>
        <source>&quot;%1&quot; indica più controlli: usa il suo nome</source>
        <translation>&quot;%1&quot; names several controls: use its name</translation>
    </message>
    <message>
        <source>Controllo sconosciuto: %1</source>
        <translation>Unknown control: %1</translation>
    </message>
    <message>
        <source>Comando sconosciuto: %1</source>
        <translation>Unknown command: %1</translation>
    </message>
    <message>
        <source>È aperto un messaggio d&apos;errore: chiudilo prima (dismiss)</source>
        <translation>An error message is open: close it first (dismiss)</translation>
    </message>
    <message>
        <source>%1 è disabilitato</source>
        <translation>%1 is disabled</translation>
    </message>
    <message>
        <source>%1 non è un campo di testo</source>
        <translation>%1 is not a text field</translation>
    </message>
    <message>
        <source>%1 non è una casella</source>
        <translation>%1 is not a check box</translation>
    </message>
    <message>
        <source>%1 non è un pulsante</source>
        <translation>%1 is not a button</translation>
    </message>
    <message>
        <source>Tempo scaduto</source>
        <translation>Timed out</translation>
    </message>
</context>
<context>
    <name>CoreTexts</name>
    <message>
        <source>operazione non permessa</source>
        <translation>operation not permitted</translation>
    </message>
    <message>
        <source>file o cartella inesistente</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>operazione interrotta</source>
        <translation>operation interrupted</translation>
    </message>
    <message>
        <source>errore di lettura o scrittura del dispositivo</source>
        <translation>device read or write error</translation>
    </message>
    <message>
        <source>dispositivo non presente</source>
        <translation>device not present</translation>
    </message>
    <message>
        <source>risorsa momentaneamente non disponibile</source>
        <translation>resource temporarily unavailable</translation>
    </message>
    <message>
        <source>memoria insufficiente</source>
        <translation>not enough memory</translation>
    </message>
    <message>
        <source>permesso negato</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>dispositivo occupato</source>
        <translation>device busy</translation>
    </message>
    <message>
        <source>esiste già</source>
        <translation>already exists</translation>
    </message>
    <message>
        <source>dispositivo inesistente</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>una parte del percorso non è una cartella</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>è una cartella</source>
        <translation>is a folder</translation>
    </message>
    <message>
        <source>argomento non valido</source>
        <translation>invalid argument</translation>
    </message>
    <message>
        <source>troppi file aperti nel sistema</source>
        <translation>too many files open in the system</translation>
    </message>
    <message>
        <source>troppi file aperti dal programma</source>
        <translation>too many files open in the program</translation>
    </message>
    <message>
        <source>il dispositivo non accetta questa richiesta</source>
        <translation>the device does not take this request</translation>
    </message>
    <message>
        <source>file in uso</source>
        <translation>file in use</translation>
    </message>
    <message>
        <source>file troppo grande</source>
        <translation>file too large</translation>
    </message>
    <message>
        <source>disco pieno</source>
        <translation>disk full</translation>
    </message>
    <message>
        <source>file system in sola lettura</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>troppi collegamenti simbolici</source>
        <translation>too many symbolic links</translation>
    </message>
    <message>
        <source>percorso troppo lungo</source>
        <translation>path too long</translation>
    </message>
    <message>
        <source>funzione non offerta dal kernel</source>
        <translation>function not offered by the kernel</translation>
    </message>
    <message>
        <source>operazione non supportata</source>
        <translation>operation not supported</translation>
    </message>
    <message>
        <source>quota del disco esaurita</source>
        <translation>disk quota exceeded</translation>
    </message>
    <message>
        <source>errore di sistema sconosciuto</source>
        <translation>unknown system error</translation>
    </message>
    <message>
        <source>errore di sistema %1 (%2)</source>
        <extracomment>%1 is the error&apos;s name (EREMOTEIO), %2 the system&apos;s own English words for it.</extracomment>
        <translation>system error %1 (%2)</translation>
    </message>
    <message>
        <source>file di traccia</source>
        <translation>trace file</translation>
    </message>
    <message>
        <source>file VCD</source>
        <translation>VCD file</translation>
    </message>
    <message>
        <source>il file del driver</source>
        <translation>the driver file</translation>
    </message>
    <message>
        <source>il file della traccia</source>
        <translation>the trace file</translation>
    </message>
    <message>
        <source>il file delle impostazioni</source>
        <translation>the settings file</translation>
    </message>
    <message>
        <source>il file di lavoro della sequenza</source>
        <translation>the working sequence file</translation>
    </message>
    <message>
        <source>al chip %1</source>
        <translation>the chip %1</translation>
    </message>
    <message>
        <source>alla porta %1</source>
        <translation>the port %1</translation>
    </message>
    <message>
        <source>all&apos;adattatore %1</source>
        <translation>the adapter %1</translation>
    </message>
    <message>
        <source>se il chip è stato scollegato, ricollegarlo e riavviare Moradel.</source>
        <translation>if the chip was disconnected, connect it again and restart Moradel.</translation>
    </message>
    <message>
        <source>se la scheda è stata tolta, rimetterla e riavviare Moradel.</source>
        <translation>if the card was taken out, put it back and restart Moradel.</translation>
    </message>
    <message>
        <source>se è stato scollegato, ricollegarlo e riavviare Moradel.</source>
        <translation>if it was unplugged, plug it in again and restart Moradel.</translation>
    </message>
    <message>
        <source>contiene caratteri che non sono testo: riscriverlo con righe chiave = valore, come il tavrenio.sys fornito</source>
        <translation>holds characters that are not text: write it again as lines of key = value, like the tavrenio.sys supplied</translation>
    </message>
    <message>
        <source>manca la chiave port: aggiungere port = virtual, ppdev, direct, gpio o ftdi</source>
        <translation>the key port is missing: add port = virtual, ppdev, direct, gpio or ftdi</translation>
    </message>
    <message>
        <source>con port = direct serve allow, l&apos;intervallo di porte consentito (per esempio allow = 378-37A)</source>
        <translation>port = direct needs allow, the range of ports allowed (for example allow = 378-37A)</translation>
    </message>
    <message>
        <source>con port = gpio il chip si indica con chip, non con device (per esempio chip = /dev/gpiochip0)</source>
        <translation>with port = gpio the chip is given with chip, not with device (for example chip = /dev/gpiochip0)</translation>
    </message>
    <message>
        <source>con port = gpio serve lines, le linee del chip che D0, D1, ... comandano (per esempio lines = 17 18 27 22)</source>
        <translation>port = gpio needs lines, the chip&apos;s lines that D0, D1, ... drive (for example lines = 17 18 27 22)</translation>
    </message>
    <message>
        <source>manca &apos;=&apos; (le righe sono chiave = valore)</source>
        <translation>&apos;=&apos; is missing (the lines are key = value)</translation>
    </message>
    <message>
        <source>device %1 non valido: con port = ftdi serve la descrizione di libftdi dell&apos;adattatore, come i:0x0403:0x6001 o s:0x0403:0x6001:SERIALE</source>
        <translation>device %1 is not valid: port = ftdi needs libftdi&apos;s description of the adapter, such as i:0x0403:0x6001 or s:0x0403:0x6001:SERIAL</translation>
    </message>
    <message>
        <source>device %1 non valido: serve un percorso completo come /dev/parport0</source>
        <translation>device %1 is not valid: it needs a full path such as /dev/parport0</translation>
    </message>
    <message>
        <source>la chiave %1 compare due volte: lasciarne una</source>
        <translation>the key %1 appears twice: keep one of them</translation>
    </message>
    <message>
        <source>manca il valore di %1</source>
        <translation>the value of %1 is missing</translation>
    </message>
    <message>
        <source>port %1 non valido: usare virtual, ppdev, direct, gpio o ftdi</source>
        <translation>port %1 is not valid: use virtual, ppdev, direct, gpio or ftdi</translation>
    </message>
    <message>
        <source>base %1 non valido: serve un indirizzo esadecimale da 0 a FFFF, come 378</source>
        <translation>base %1 is not valid: it needs a hexadecimal address from 0 to FFFF, such as 378</translation>
    </message>
    <message>
        <source>vcdbus %1 non valido: usare yes o no</source>
        <translation>vcdbus %1 is not valid: use yes or no</translation>
    </message>
    <message>
        <source>tracens %1 non valido: usare yes o no</source>
        <translation>tracens %1 is not valid: use yes or no</translation>
    </message>
    <message>
        <source>allow %1 non valido: serve un intervallo esadecimale come 378-37A</source>
        <translation>allow %1 is not valid: it needs a hexadecimal range such as 378-37A</translation>
    </message>
    <message>
        <source>lines %1 non valido: servono da 1 a 8 numeri di linea decimali, come 17 18 27 22</source>
        <translation>lines %1 is not valid: it needs 1 to 8 decimal line numbers, such as 17 18 27 22</translation>
    </message>
    <message>
        <source>la linea %1 compare due volte in lines: ogni linea comanda un solo bit</source>
        <translation>line %1 appears twice in lines: each line drives one bit only</translation>
    </message>
    <message>
        <source>Porta virtuale a %1: nessun hardware collegato, i valori scritti restano in memoria.</source>
        <translation>Virtual port at %1: no hardware connected, the values written stay in memory.</translation>
    </message>
    <message>
        <source>Porta parallela %1 a %2 (ppdev): registri dati (%3) e controllo (%4).</source>
        <translation>Parallel port %1 at %2 (ppdev): data (%3) and control (%4) registers.</translation>
    </message>
    <message>
        <source>Accesso diretto (ioperm) alle porte %1: le scritture fuori da questo intervallo sono scartate.</source>
        <translation>Direct access (ioperm) to the ports %1: writes outside this range are dropped.</translation>
    </message>
    <message>
        <source>Linee GPIO %1 del chip %2 come %3 del registro dati a %4; gli altri registri sono scartati.</source>
        <extracomment>%1 the lines&apos; numbers, %2 the chip, %3 the data lines (D0-D3), %4 the port.</extracomment>
        <translation>GPIO lines %1 of the chip %2 as %3 of the data register at %4; the other registers are dropped.</translation>
    </message>
    <message>
        <source>Adattatore FTDI %1 in bit-bang: i suoi otto piedini sono D0-D7 del registro dati a %2; gli altri registri sono scartati.</source>
        <translation>FTDI adapter %1 in bit-bang mode: its eight pins are D0-D7 of the data register at %2; the other registers are dropped.</translation>
    </message>
    <message>
        <source>Traccia in %1.</source>
        <translation>Trace in %1.</translation>
    </message>
    <message>
        <source>VCD in %1.</source>
        <translation>VCD in %1.</translation>
    </message>
    <message>
        <source>Traccia disattivata: trace in tavrenio.sys indica %1, che è %2: indicare un altro file.</source>
        <extracomment>%1 the file, %2 which of the program&apos;s files it is.</extracomment>
        <translation>Trace left off: trace in tavrenio.sys names %1, which is %2: name another file.</translation>
    </message>
    <message>
        <source>VCD disattivato: vcd in tavrenio.sys indica %1, che è %2: indicare un altro file.</source>
        <translation>VCD left off: vcd in tavrenio.sys names %1, which is %2: name another file.</translation>
    </message>
    <message>
        <source>Attenzione: 1 scrittura non è arrivata %1 (%2): %3</source>
        <extracomment>%1 where the writes were going, %2 why they failed, %3 what to do.</extracomment>
        <translation>Warning: 1 write did not reach %1 (%2): %3</translation>
    </message>
    <message numerus="yes">
        <source>Attenzione: %n scritture non sono arrivate %1 (%2): %3</source>
        <translation>
            <numerusform>Warning: %n write did not reach %1 (%2): %3</numerusform>
            <numerusform>Warning: %n writes did not reach %1 (%2): %3</numerusform>
        </translation>
    </message>
    <message>
        <source>Il driver non è stato avviato: tavrenio.sys deve stare accanto al programma, in una cartella il cui percorso non superi 241 caratteri.</source>
        <translation>The driver was not started: tavrenio.sys must lie beside the program, in a folder whose path is at most 241 characters long.</translation>
    </message>
    <message>
        <source>Il servizio %1 tiene già il dispositivo del driver: fermarlo prima di avviare %2.</source>
        <translation>The service %1 already holds the driver&apos;s device: stop it before starting %2.</translation>
    </message>
    <message>
        <source>La cartella del driver %1 non esiste: avviare il programma dalla sua cartella di compilazione.</source>
        <translation>The driver&apos;s folder %1 does not exist: start the program from its build folder.</translation>
    </message>
    <message>
        <source>File del driver %1 mancante: ricompilare (cmake --build build) o copiarvi data/tavrenio.sys.</source>
        <translation>Driver file %1 missing: build again (cmake --build build) or copy data/tavrenio.sys there.</translation>
    </message>
    <message>
        <source>Permesso negato leggendo %1: renderlo leggibile (chmod a+r).</source>
        <translation>Permission denied reading %1: make it readable (chmod a+r).</translation>
    </message>
    <message>
        <source>%1 è una cartella: al suo posto serve il file del driver (data/tavrenio.sys).</source>
        <translation>%1 is a folder: the driver file (data/tavrenio.sys) belongs in its place.</translation>
    </message>
    <message>
        <source>%1 è troppo grande per essere il file del driver: rimettere data/tavrenio.sys.</source>
        <translation>%1 is too large to be the driver file: put data/tavrenio.sys back.</translation>
    </message>
    <message>
        <source>%1 non è un file normale: rimettere al suo posto data/tavrenio.sys.</source>
        <translation>%1 is not a regular file: put data/tavrenio.sys in its place.</translation>
    </message>
    <message>
        <source>La cartella del %1 %2 non esiste: crearla o correggere %3 in tavrenio.sys.</source>
        <extracomment>%1 which file, %2 its path, %3 its key in the driver file.</extracomment>
        <translation>The folder of the %1 %2 does not exist: create it or correct %3 in tavrenio.sys.</translation>
    </message>
    <message>
        <source>Permesso negato sul %1 %2: scegliere in %3 un file in una cartella scrivibile.</source>
        <translation>Permission denied on the %1 %2: choose for %3 a file in a writable folder.</translation>
    </message>
    <message>
        <source>Il %1 %2 è su un file system in sola lettura: scegliere in %3 un file altrove.</source>
        <translation>The %1 %2 is on a read-only file system: choose for %3 a file elsewhere.</translation>
    </message>
    <message>
        <source>Il %1 %2 è una cartella: indicare in %3 il nome di un file.</source>
        <translation>The %1 %2 is a folder: give %3 the name of a file.</translation>
    </message>
    <message>
        <source>Nessun programma sta leggendo la FIFO %1 (%2): avviare prima il lettore o togliere %3 da tavrenio.sys.</source>
        <translation>No program is reading the FIFO %1 (%2): start the reader first or remove %3 from tavrenio.sys.</translation>
    </message>
    <message>
        <source>Impossibile creare il %1 %2: %3. Liberare spazio o togliere %4 da tavrenio.sys.</source>
        <translation>Cannot create the %1 %2: %3. Free some space or remove %4 from tavrenio.sys.</translation>
    </message>
    <message>
        <source>Impossibile aprire il %1 %2: %3.</source>
        <translation>Cannot open the %1 %2: %3.</translation>
    </message>
    <message>
        <source>Dispositivo %1 assente: caricare il modulo ppdev (sudo modprobe ppdev) o correggere device in tavrenio.sys.</source>
        <translation>Device %1 absent: load the module ppdev (sudo modprobe ppdev) or correct device in tavrenio.sys.</translation>
    </message>
    <message>
        <source>Permesso negato su %1: aggiungere l&apos;utente al gruppo lp (sudo usermod -aG lp $USER) e rientrare nella sessione.</source>
        <translation>Permission denied on %1: add the user to the group lp (sudo usermod -aG lp $USER) and log in again.</translation>
    </message>
    <message>
        <source>%1 è occupato: liberarlo dal modulo lp (sudo rmmod lp).</source>
        <translation>%1 is busy: free it from the module lp (sudo rmmod lp).</translation>
    </message>
    <message>
        <source>Nessuna porta parallela risponde a %1: controllare la porta nel BIOS e il modulo parport_pc (sudo modprobe parport_pc).</source>
        <translation>No parallel port answers at %1: check the port in the BIOS and the module parport_pc (sudo modprobe parport_pc).</translation>
    </message>
    <message>
        <source>%1 non è una porta parallela (ppdev): correggere device in tavrenio.sys.</source>
        <translation>%1 is not a parallel port (ppdev): correct device in tavrenio.sys.</translation>
    </message>
    <message>
        <source>Impossibile riservare %1: %2.</source>
        <translation>Cannot claim %1: %2.</translation>
    </message>
    <message>
        <source>Impossibile mettere in uscita %1: %2.</source>
        <translation>Cannot make %1 an output: %2.</translation>
    </message>
    <message>
        <source>Indirizzo base di %1 sconosciuto (%2 illeggibile): aggiungere base = 378, o l&apos;indirizzo della porta, a tavrenio.sys.</source>
        <extracomment>%1 the device, %2 the file in /proc that gives its address.</extracomment>
        <translation>Base address of %1 unknown (%2 unreadable): add base = 378, or the port&apos;s address, to tavrenio.sys.</translation>
    </message>
    <message>
        <source>Indirizzo base di %1 sconosciuto: aggiungere base = 378, o l&apos;indirizzo della porta, a tavrenio.sys.</source>
        <translation>Base address of %1 unknown: add base = 378, or the port&apos;s address, to tavrenio.sys.</translation>
    </message>
    <message>
        <source>%1 è già in uso (%2): chiudere il programma che lo tiene e riavviare Moradel.</source>
        <extracomment>%1 the device, %2 the kernel&apos;s name for whoever holds it (lp0).</extracomment>
        <translation>%1 is already in use (%2): close the program that holds it and restart Moradel.</translation>
    </message>
    <message>
        <source>Il kernel è in lockdown (Secure Boot) e rifiuta l&apos;accesso diretto alle porte %1 anche a root: usare port = ppdev.</source>
        <translation>The kernel is in lockdown (Secure Boot) and refuses direct access to the ports %1 even to root: use port = ppdev.</translation>
    </message>
    <message>
        <source>Il kernel rifiuta l&apos;accesso diretto alle porte %1: serve la capacità CAP_SYS_RAWIO (sudo setcap cap_sys_rawio+ep %2, di nuovo dopo ogni compilazione) e un kernel senza lockdown (Secure Boot); altrimenti usare port = ppdev.</source>
        <extracomment>%1 the ports, %2 the program&apos;s file.</extracomment>
        <translation>The kernel refuses direct access to the ports %1: it needs the capability CAP_SYS_RAWIO (sudo setcap cap_sys_rawio+ep %2, again after each build) and a kernel without lockdown (Secure Boot); otherwise use port = ppdev.</translation>
    </message>
    <message>
        <source>Il kernel non offre l&apos;accesso diretto alle porte (ioperm): è stato compilato senza CONFIG_X86_IOPL_IOPERM; usare port = ppdev o virtual.</source>
        <translation>The kernel offers no direct access to the ports (ioperm): it was built without CONFIG_X86_IOPL_IOPERM; use port = ppdev or virtual.</translation>
    </message>
    <message>
        <source>Questo processore non ha istruzioni di porta: usare port = ppdev o virtual.</source>
        <translation>This processor has no port instructions: use port = ppdev or virtual.</translation>
    </message>
    <message>
        <source>Il kernel rifiuta l&apos;accesso diretto alle porte %1 (ioperm): %2.</source>
        <translation>The kernel refuses direct access to the ports %1 (ioperm): %2.</translation>
    </message>
    <message>
        <source>Permesso negato su %1: su Debian i chip GPIO sono solo di root. Creare la regola udev del README (gruppo gpio), aggiungervi l&apos;utente (sudo usermod -aG gpio $USER) e rientrare nella sessione.</source>
        <translation>Permission denied on %1: on Debian the GPIO chips are root&apos;s alone. Create the README&apos;s udev rule (group gpio), add the user to the group (sudo usermod -aG gpio $USER) and log in again.</translation>
    </message>
    <message>
        <source>Senza permesso non si leggono i nomi.</source>
        <translation>Without permission their names cannot be read.</translation>
    </message>
    <message>
        <source>Chip GPIO %1 assente: correggere chip in tavrenio.sys (ls /dev/gpiochip* mostra i chip).</source>
        <translation>GPIO chip %1 absent: correct chip in tavrenio.sys (ls /dev/gpiochip* shows the chips).</translation>
    </message>
    <message>
        <source>Il chip GPIO %1 non risponde: è stato rimosso? Ricollegarlo.</source>
        <translation>The GPIO chip %1 does not answer: was it removed? Connect it again.</translation>
    </message>
    <message>
        <source>Impossibile aprire il chip GPIO %1: %2.</source>
        <translation>Cannot open the GPIO chip %1: %2.</translation>
    </message>
    <message>
        <source>%1 non è un chip GPIO: correggere chip in tavrenio.sys.</source>
        <translation>%1 is not a GPIO chip: correct chip in tavrenio.sys.</translation>
    </message>
    <message>
        <source>Impossibile leggere il chip GPIO %1: %2.</source>
        <translation>Cannot read the GPIO chip %1: %2.</translation>
    </message>
    <message>
        <source>Nessun chip GPIO in /dev: questo computer non ne ha o il loro driver non è caricato; correggere port o chip in tavrenio.sys.</source>
        <translation>No GPIO chip in /dev: this computer has none, or their driver is not loaded; correct port or chip in tavrenio.sys.</translation>
    </message>
    <message>
        <source>Nessun chip GPIO si chiama &apos;%1&apos;: ci sono %2. Correggere chip in tavrenio.sys.</source>
        <extracomment>%1 the chip asked for, %2 the chips there are.</extracomment>
        <translation>No GPIO chip is called &apos;%1&apos;: there are %2. Correct chip in tavrenio.sys.</translation>
    </message>
    <message numerus="yes">
        <source>La linea %1 non esiste: %2 ha %n linee, da 0 a %3. Correggere lines in tavrenio.sys.</source>
        <extracomment>%1 the line, %2 the chip, %n how many lines it has, %3 the last of them.</extracomment>
        <translation>
            <numerusform>Line %1 does not exist: %2 has %n line, 0 to %3. Correct lines in tavrenio.sys.</numerusform>
            <numerusform>Line %1 does not exist: %2 has %n lines, 0 to %3. Correct lines in tavrenio.sys.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>La linea %1 non esiste: %2 ha %n linee. Correggere lines in tavrenio.sys.</source>
        <translation>
            <numerusform>Line %1 does not exist: %2 has %n line. Correct lines in tavrenio.sys.</numerusform>
            <numerusform>Line %1 does not exist: %2 has %n lines. Correct lines in tavrenio.sys.</numerusform>
        </translation>
    </message>
    <message>
        <source>Linee di %1 già in uso: %2. Chiudere il programma che le tiene (gpioinfo dice chi) o scegliere altre linee, e riavviare Moradel.</source>
        <extracomment>%1 the chip, %2 the lines that others hold, with who holds them.</extracomment>
        <translation>Lines of %1 already in use: %2. Close the program that holds them (gpioinfo tells which) or choose other lines, and restart Moradel.</translation>
    </message>
    <message>
        <source>Linee di %1 già in uso. Chiudere il programma che le tiene (gpioinfo dice chi) o scegliere altre linee, e riavviare Moradel.</source>
        <translation>Lines of %1 already in use. Close the program that holds them (gpioinfo tells which) or choose other lines, and restart Moradel.</translation>
    </message>
    <message>
        <source>Il chip %1 non dà le linee %2 come uscite: %3.</source>
        <extracomment>%1 the chip, %2 the lines&apos; numbers, %3 why.</extracomment>
        <translation>The chip %1 does not give the lines %2 as outputs: %3.</translation>
    </message>
    <message>
        <source>Nessun adattatore FTDI risponde a %1: collegarlo, o correggere device in tavrenio.sys (lsusb mostra fabbricante:prodotto).</source>
        <translation>No FTDI adapter answers at %1: plug it in, or correct device in tavrenio.sys (lsusb shows vendor:product).</translation>
    </message>
    <message>
        <source>Permesso negato sull&apos;adattatore FTDI %1: creare la regola udev del README per %2 (gruppo plugdev), esserne membri, poi scollegarlo e ricollegarlo.</source>
        <extracomment>%1 the adapter, %2 its USB vendor and product (0403:6001).</extracomment>
        <translation>Permission denied on the FTDI adapter %1: create the README&apos;s udev rule for %2 (group plugdev), be a member of the group, then unplug the adapter and plug it in again.</translation>
    </message>
    <message>
        <source>L&apos;adattatore FTDI %1 è già in uso da un altro programma: chiuderlo e riavviare Moradel.</source>
        <translation>The FTDI adapter %1 is already in use by another program: close that program and restart Moradel.</translation>
    </message>
    <message>
        <source>libftdi non capisce device %1: usare i:0x0403:0x6001 o s:0x0403:0x6001:SERIALE in tavrenio.sys.</source>
        <translation>libftdi does not understand device %1: use i:0x0403:0x6001 or s:0x0403:0x6001:SERIAL in tavrenio.sys.</translation>
    </message>
    <message>
        <source>Impossibile aprire l&apos;adattatore FTDI %1: %2.</source>
        <extracomment>%2 is libftdi&apos;s own English words, or why the system refused.</extracomment>
        <translation>Cannot open the FTDI adapter %1: %2.</translation>
    </message>
    <message>
        <source>L&apos;adattatore FTDI %1 non passa al modo bit-bang (%2): serve un chip che lo offra, come FT232R o FT245R.</source>
        <extracomment>%2 is libftdi&apos;s own English words.</extracomment>
        <translation>The FTDI adapter %1 does not go into bit-bang mode (%2): it needs a chip that has it, such as FT232R or FT245R.</translation>
    </message>
    <message>
        <source>Impossibile leggere %1: %2.</source>
        <translation>Cannot read %1: %2.</translation>
    </message>
    <message>
        <source>Impossibile aprire %1: %2.</source>
        <translation>Cannot open %1: %2.</translation>
    </message>
    <message>
        <source>%1, riga %2: %3.</source>
        <extracomment>A line of the driver file: %1 the file, %2 the line&apos;s number, %3 what is wrong.</extracomment>
        <translation>%1, line %2: %3.</translation>
    </message>
    <message>
        <source>%1: %2.</source>
        <extracomment>The driver file, %1, and what is wrong with it, %2.</extracomment>
        <translation>%1: %2.</translation>
    </message>
    <message>
        <source>il piedino %1 in ingressi non esiste: l&apos;adattatore FTDI ha i piedini da 0 a 7</source>
        <translation>pin %1 in ingressi does not exist: the FTDI adapter has pins 0 to 7</translation>
    </message>
    <message>
        <source>la linea %1 è sia in lines sia in ingressi: una linea è un&apos;uscita o un ingresso</source>
        <translation>line %1 is both in lines and in ingressi: a line is either an output or an input</translation>
    </message>
    <message>
        <source>chiave sconosciuta %1 (le chiavi sono port, device, base, allow, chip, lines, ingressi, antirimbalzo, trace, tracens, vcd, vcdbus, finecorsa avanti, finecorsa indietro, home, emergenza)</source>
        <translation>unknown key %1 (the keys are port, device, base, allow, chip, lines, ingressi, antirimbalzo, trace, tracens, vcd, vcdbus, finecorsa avanti, finecorsa indietro, home, emergenza)</translation>
    </message>
    <message>
        <source>antirimbalzo %1 non valido: servono i millisecondi, da 0 a 1000</source>
        <translation>antirimbalzo %1 is not valid: it needs the milliseconds, 0 to 1000</translation>
    </message>
    <message>
        <source>emergenza %1 non valido: serve la linea di stato, da S3 a S7 (per esempio emergenza = S6)</source>
        <translation>emergenza %1 is not valid: it needs the status line, S3 to S7 (for example emergenza = S6)</translation>
    </message>
    <message>
        <source>la linea S%1 ha già un altro interruttore: ognuno vuole la sua linea</source>
        <translation>line S%1 already has another switch: each one needs its own line</translation>
    </message>
    <message>
        <source>%1 %2 non valido: servono la linea di stato, da S3 a S7, e i passi dalla partenza (per esempio %3)</source>
        <extracomment>%1 the key, %2 its value, %3 an example of the key with a good value.</extracomment>
        <translation>%1 %2 is not valid: it needs the status line, S3 to S7, and the steps from the start (for example %3)</translation>
    </message>
    <message>
        <source>ingressi %1 non valido: servono fino a 5 numeri decimali, per S3, S4, S5, S6 e S7 in quest&apos;ordine, - per una linea non collegata (per esempio ingressi = 5 6 13 - 19)</source>
        <translation>ingressi %1 is not valid: it needs up to 5 decimal numbers, for S3, S4, S5, S6 and S7 in this order, - for a line not wired (for example ingressi = 5 6 13 - 19)</translation>
    </message>
    <message>
        <source>%1 compare due volte in ingressi: ogni linea legge un solo ingresso</source>
        <translation>%1 appears twice in ingressi: each line reads one input only</translation>
    </message>
    <message>
        <source>Piedini letti come linee di stato, non più comandati: %1.</source>
        <extracomment>%1 which pin reads which status line (S3 = 4, ...).</extracomment>
        <translation>Pins read as status lines, no longer driven: %1.</translation>
    </message>
    <message numerus="yes">
        <source>La linea %1 di ingressi non esiste: %2 ha %n linee, da 0 a %3. Correggere ingressi in tavrenio.sys.</source>
        <extracomment>%1 the line, %2 the chip, %n how many lines it has, %3 the last of them.</extracomment>
        <translation>
            <numerusform>Line %1 of ingressi does not exist: %2 has %n line, 0 to %3. Correct ingressi in tavrenio.sys.</numerusform>
            <numerusform>Line %1 of ingressi does not exist: %2 has %n lines, 0 to %3. Correct ingressi in tavrenio.sys.</numerusform>
        </translation>
    </message>
    <message>
        <source>Il chip %1 non dà le linee %2 come uscite e %3 come ingressi con i loro fronti: %4.</source>
        <extracomment>%1 the chip, %2 the outputs&apos; numbers, %3 the inputs&apos;, %4 why.</extracomment>
        <translation>The chip %1 does not give lines %2 as outputs and %3 as inputs with their edges: %4.</translation>
    </message>
    <message>
        <source>Linee di stato: %1.</source>
        <translation>Status lines: %1.</translation>
    </message>
    <message>
        <source>Linee di stato: %1, con l&apos;antirimbalzo del kernel di %2 ms.</source>
        <extracomment>%1 which line reads which status line, %2 milliseconds.</extracomment>
        <translation>Status lines: %1, with the kernel&apos;s debounce of %2 ms.</translation>
    </message>
    <message>
        <source>Interruttori della macchina: %1.</source>
        <extracomment>%1 the switches as the driver file gives them.</extracomment>
        <translation>The machine&apos;s switches: %1.</translation>
    </message>
    <message>
        <source>Attenzione: 1 lettura degli ingressi non è riuscita (%1).</source>
        <extracomment>%1 why the read of the inputs failed.</extracomment>
        <translation>Warning: 1 read of the inputs failed (%1).</translation>
    </message>
    <message numerus="yes">
        <source>Attenzione: %n letture degli ingressi non sono riuscite (%1).</source>
        <extracomment>%1 why the reads of the inputs failed.</extracomment>
        <translation>
            <numerusform>Warning: %n read of the inputs failed (%1).</numerusform>
            <numerusform>Warning: %n reads of the inputs failed (%1).</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DataLamps</name>
    <message>
        <source>porta = valore (hex)</source>
        <translation>port = value (hex)</translation>
    </message>
</context>
<context>
    <name>ErrorReport</name>
    <message>
        <source>Errore sconosciuto</source>
        <translation>Unknown error</translation>
    </message>
</context>
<context>
    <name>HelpBrowser</name>
    <message>
        <source>La pagina si apre al termine del movimento.</source>
        <translation>The page opens when the motion ends.</translation>
    </message>
    <message>
        <source>Il collegamento %1 non si apre: la guida apre solo le pagine della sua cartella e gli indirizzi http, https e mailto.</source>
        <translation>The link %1 does not open: the help opens only the pages of its folder and http, https and mailto addresses.</translation>
    </message>
    <message>
        <source>La pagina %1 non è mostrata: non si può leggere.</source>
        <translation>The page %1 is not shown: it cannot be read.</translation>
    </message>
    <message>
        <source>La pagina %1 non è mostrata: supera %2 KB.</source>
        <translation>The page %1 is not shown: it is larger than %2 KB.</translation>
    </message>
    <message>
        <source>La pagina %1 non è mostrata: ha elementi annidati oltre %2 livelli.</source>
        <translation>The page %1 is not shown: its elements are nested more than %2 levels deep.</translation>
    </message>
    <message>
        <source>La pagina %1 non è mostrata: ha tabelle annidate oltre %2 livelli.</source>
        <translation>The page %1 is not shown: its tables are nested more than %2 levels deep.</translation>
    </message>
    <message>
        <source>La pagina %1 non è mostrata: le sue tabelle hanno oltre %2 celle.</source>
        <extracomment>The cells of a nested table count twice, those of a table nested in it four times.</extracomment>
        <translation>The page %1 is not shown: its tables have more than %2 cells.</translation>
    </message>
    <message>
        <source>La pagina %1 non è mostrata: una cella si estende su oltre %2 righe o colonne.</source>
        <translation>The page %1 is not shown: a cell spans more than %2 rows or columns.</translation>
    </message>
    <message>
        <source>La pagina %1 non è mostrata: ha oltre %2 immagini.</source>
        <translation>The page %1 is not shown: it has more than %2 images.</translation>
    </message>
    <message>
        <source>La pagina %1 non è mostrata: le sue immagini superano %2 milioni di pixel.</source>
        <translation>The page %1 is not shown: its images exceed %2 million pixels.</translation>
    </message>
</context>
<context>
    <name>Inputs</name>
    <message>
        <source>l&apos;indirizzo della porta non è valido</source>
        <translation>the port&apos;s address is not valid</translation>
    </message>
    <message>
        <source>la lettura della porta non riesce</source>
        <translation>the port cannot be read</translation>
    </message>
    <message>
        <source>una linea di [Ingressi] non è collegata nel file del driver</source>
        <translation>a line of [Ingressi] is not wired in the driver file</translation>
    </message>
    <message>
        <source>Nessun interruttore di home in [Ingressi]</source>
        <translation>No home switch in [Ingressi]</translation>
    </message>
    <message numerus="yes">
        <source>Home non trovata in %n passi: motore fermato</source>
        <translation>
            <numerusform>Home not found in %n step: motor stopped</numerusform>
            <numerusform>Home not found in %n steps: motor stopped</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Home non rilasciata in %n passi: motore fermato</source>
        <translation>
            <numerusform>Home not released in %n step: motor stopped</numerusform>
            <numerusform>Home not released in %n steps: motor stopped</numerusform>
        </translation>
    </message>
    <message>
        <source>Finecorsa avanti: motore fermato</source>
        <translation>Forward limit switch: motor stopped</translation>
    </message>
    <message>
        <source>Finecorsa indietro: motore fermato</source>
        <translation>Backward limit switch: motor stopped</translation>
    </message>
    <message>
        <source>Ingressi non leggibili (%1): motore fermato</source>
        <translation>Inputs cannot be read (%1): motor stopped</translation>
    </message>
    <message>
        <source>Emergenza: motore fermato</source>
        <translation>Emergency stop: motor stopped</translation>
    </message>
    <message>
        <source>Il motore resta fermo finché non si preme &quot;Azzera porta&quot;</source>
        <translation>The motor stays still until &quot;Azzera porta&quot; is pressed</translation>
    </message>
</context>
<context>
    <name>QtFileDialog</name>
    <message>
        <source>File di testo (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
</context>
<context>
    <name>RigSettings</name>
    <message>
        <source>Le impostazioni di [%1] non sono applicate: il motore parte e si ferma senza rampa.</source>
        <translation>The settings of [%1] are not applied: the motor starts and stops without a ramp.</translation>
    </message>
    <message>
        <source>Le impostazioni di [%1] non sono applicate: il pannello scrive le quattro fasi come le ha, con ritardi in millisecondi.</source>
        <translation>The settings of [%1] are not applied: the panel writes the four phases as it has them, with delays in milliseconds.</translation>
    </message>
    <message>
        <source>ns</source>
        <translation>ns</translation>
    </message>
    <message>
        <source>µs</source>
        <translation>µs</translation>
    </message>
    <message>
        <source>passi/s</source>
        <translation>steps/s</translation>
    </message>
    <message>
        <source>passi/s²</source>
        <translation>steps/s²</translation>
    </message>
    <message>
        <source>Modo</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Come una fase raggiunge la porta: i quattro valori come sono scritti, mezzi passi da essi o impulsi STEP/DIR.</source>
        <translation>How a phase reaches the port: the four values as typed, half steps made from them, or STEP/DIR pulses.</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>La linea dati degli impulsi STEP; serve con modo = step/dir.</source>
        <translation>The data line of the STEP pulses; needed with modo = step/dir.</translation>
    </message>
    <message>
        <source>Dir</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>La linea dati del verso; serve con modo = step/dir.</source>
        <translation>The data line of the direction; needed with modo = step/dir.</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>La linea dati che abilita il driver; senza, il driver resta sempre abilitato.</source>
        <translation>The data line that enables the driver; without it, the driver stays enabled all the time.</translation>
    </message>
    <message>
        <source>Enable attivo</source>
        <translation>Enable active</translation>
    </message>
    <message>
        <source>Il livello della linea enable che abilita il driver.</source>
        <translation>The level of the enable line that enables the driver.</translation>
    </message>
    <message>
        <source>Driver</source>
        <translation>Driver</translation>
    </message>
    <message>
        <source>La scheda del driver, di cui prendere i tempi minimi; senza, 5 µs per ogni tempo e 2 ms di risveglio.</source>
        <translation>The driver board whose shortest times to take; without it, 5 µs for each time and 2 ms to wake up.</translation>
    </message>
    <message>
        <source>Steplen</source>
        <translation>Step length</translation>
    </message>
    <message>
        <source>Quanto resta alto un impulso STEP, almeno.</source>
        <translation>How long a STEP pulse stays high, at least.</translation>
    </message>
    <message>
        <source>Stepspace</source>
        <translation>Step space</translation>
    </message>
    <message>
        <source>Quanto resta basso STEP prima del fronte di salita seguente, almeno.</source>
        <translation>How long STEP stays low before the next rising edge, at least.</translation>
    </message>
    <message>
        <source>Dirsetup</source>
        <translation>Direction set-up</translation>
    </message>
    <message>
        <source>Quanto resta fermo DIR prima di un fronte di salita di STEP, almeno.</source>
        <translation>How long DIR stays steady before a rising edge of STEP, at least.</translation>
    </message>
    <message>
        <source>Dirhold</source>
        <translation>Direction hold</translation>
    </message>
    <message>
        <source>Quanto resta fermo DIR dopo un fronte di discesa di STEP, almeno.</source>
        <translation>How long DIR stays steady after a falling edge of STEP, at least.</translation>
    </message>
    <message>
        <source>Risveglio</source>
        <translation>Wake-up</translation>
    </message>
    <message>
        <source>Dall&apos;abilitazione del driver al primo impulso dopo la quiete.</source>
        <translation>From enabling the driver to the first pulse after a rest.</translation>
    </message>
    <message>
        <source>Passi per giro</source>
        <translation>Steps per turn</translation>
    </message>
    <message>
        <source>I passi (o impulsi STEP) di un giro, come li disegna la finestra del motore.</source>
        <translation>The steps (or STEP pulses) of one turn, as the motor window draws them.</translation>
    </message>
    <message>
        <source>Unità</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>L&apos;unità dei ritardi di una fase (i campi dei ritardi e le righe START).</source>
        <translation>The unit of a phase&apos;s delays (the delay fields and the START lines).</translation>
    </message>
    <message>
        <source>Accelerazione</source>
        <translation>Acceleration</translation>
    </message>
    <message>
        <source>L&apos;accelerazione di una partenza; senza, nessuna rampa.</source>
        <translation>The acceleration of a start; without it, no ramp.</translation>
    </message>
    <message>
        <source>Decelerazione</source>
        <translation>Deceleration</translation>
    </message>
    <message>
        <source>La decelerazione di un arresto; senza, quanto l&apos;accelerazione.</source>
        <translation>The deceleration of a stop; without it, as much as the acceleration.</translation>
    </message>
    <message>
        <source>Velocità iniziale</source>
        <translation>Starting speed</translation>
    </message>
    <message>
        <source>La velocità da cui parte e a cui finisce una rampa.</source>
        <translation>The speed a ramp starts from and ends at.</translation>
    </message>
    <message>
        <source>Arresto</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Come ferma il motore &quot;&amp;STOP&quot;: subito o con la rampa.</source>
        <translation>How &quot;&amp;STOP&quot; stops the motor: at once or with the ramp.</translation>
    </message>
    <message>
        <source>Frequenza di avvio</source>
        <translation>Pull-in rate</translation>
    </message>
    <message>
        <source>La frequenza più alta a cui il motore parte da fermo, per il modello dei passi persi.</source>
        <translation>The highest rate at which the motor starts from rest, for the lost-step model.</translation>
    </message>
    <message>
        <source>Accelerazione massima</source>
        <translation>Maximum acceleration</translation>
    </message>
    <message>
        <source>L&apos;accelerazione più alta che il motore segue, per il modello dei passi persi.</source>
        <translation>The highest acceleration the motor follows, for the lost-step model.</translation>
    </message>
    <message>
        <source>da D0 a D7, ogni linea una volta sola</source>
        <translation>D0 to D7, each line once only</translation>
    </message>
    <message>
        <source>nanosecondi, da %1 a %2</source>
        <translation>nanoseconds, %1 to %2</translation>
    </message>
    <message>
        <source>microsecondi, da %1 a %2</source>
        <translation>microseconds, %1 to %2</translation>
    </message>
    <message>
        <source>passi/s, da %1 a %2</source>
        <translation>steps/s, %1 to %2</translation>
    </message>
    <message>
        <source>passi/s², da %1 a %2</source>
        <translation>steps/s², %1 to %2</translation>
    </message>
    <message>
        <source>da %1 a %2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>[%1] %2: chiave sconosciuta; forse %3?</source>
        <translation>[%1] %2: unknown key; did you mean %3?</translation>
    </message>
    <message>
        <source>[%1] %2: chiave già data come %3 alla riga %4; lasciarne una sola</source>
        <translation>[%1] %2: key already given as %3 on line %4; leave only one</translation>
    </message>
    <message>
        <source>Riga %1 del file delle impostazioni: &quot;%2&quot; non è un&apos;intestazione di sezione (manca &quot;]&quot;)</source>
        <translation>Line %1 of the settings file: &quot;%2&quot; is not a section header (&quot;]&quot; is missing)</translation>
    </message>
    <message>
        <source>[%1] %2: valore &quot;%3&quot; non valido; ammessi: %4</source>
        <translation>[%1] %2: value &quot;%3&quot; is not valid; accepted: %4</translation>
    </message>
    <message>
        <source>[%1] %2: manca (modo = step/dir); ammessi: %3</source>
        <translation>[%1] %2: missing (modo = step/dir); accepted: %3</translation>
    </message>
    <message>
        <source>[%1] %2: manca; le altre chiavi della rampa valgono solo con essa; ammessi: %3</source>
        <translation>[%1] %2: missing; the ramp&apos;s other keys apply only with it; accepted: %3</translation>
    </message>
    <message>
        <source>Le impostazioni di [%1] non sono applicate: il pannello non muove il motore finché non sono corrette.</source>
        <translation>The settings of [%1] are not applied: the panel moves nothing until they are corrected.</translation>
    </message>
    <message>
        <source>Step attivo</source>
        <translation>Step active</translation>
    </message>
    <message>
        <source>Il livello di un impulso STEP: basso per le schede con optoisolatori ad anodo comune.</source>
        <translation>The level of a STEP pulse: basso (low) for boards with common-anode opto-isolators.</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>passi</source>
        <translation>steps</translation>
    </message>
    <message>
        <source>Finecorsa avanti</source>
        <translation>Forward limit switch</translation>
    </message>
    <message>
        <source>La linea di stato del finecorsa in avanti; senza, nessun finecorsa in avanti.</source>
        <translation>The status line of the forward limit switch; without it, no forward limit switch.</translation>
    </message>
    <message>
        <source>Finecorsa avanti attivo</source>
        <translation>Forward limit switch active</translation>
    </message>
    <message>
        <source>Il livello che la linea legge quando il finecorsa in avanti scatta.</source>
        <translation>The level the line reads when the forward limit switch trips.</translation>
    </message>
    <message>
        <source>Finecorsa indietro</source>
        <translation>Backward limit switch</translation>
    </message>
    <message>
        <source>La linea di stato del finecorsa all&apos;indietro; senza, nessun finecorsa all&apos;indietro.</source>
        <translation>The status line of the backward limit switch; without it, no backward limit switch.</translation>
    </message>
    <message>
        <source>Finecorsa indietro attivo</source>
        <translation>Backward limit switch active</translation>
    </message>
    <message>
        <source>Il livello che la linea legge quando il finecorsa all&apos;indietro scatta.</source>
        <translation>The level the line reads when the backward limit switch trips.</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>La linea di stato dell&apos;interruttore di home; serve per cercare la home.</source>
        <translation>The status line of the home switch; needed to search for home.</translation>
    </message>
    <message>
        <source>Home attivo</source>
        <translation>Home active</translation>
    </message>
    <message>
        <source>Il livello che la linea legge quando l&apos;interruttore di home scatta.</source>
        <translation>The level the line reads when the home switch trips.</translation>
    </message>
    <message>
        <source>Emergenza</source>
        <translation>Emergency stop</translation>
    </message>
    <message>
        <source>La linea di stato del pulsante di emergenza; senza, nessun arresto di emergenza.</source>
        <translation>The status line of the emergency stop button; without it, no emergency stop.</translation>
    </message>
    <message>
        <source>Emergenza attivo</source>
        <translation>Emergency stop active</translation>
    </message>
    <message>
        <source>Il livello che la linea legge quando l&apos;emergenza è premuta.</source>
        <translation>The level the line reads while the emergency stop is pressed.</translation>
    </message>
    <message>
        <source>Antirimbalzo</source>
        <translation>Debounce</translation>
    </message>
    <message>
        <source>Quanto una linea resta inattiva prima che il suo interruttore conti come rilasciato.</source>
        <translation>How long a line stays inactive before its switch counts as released.</translation>
    </message>
    <message>
        <source>Home verso</source>
        <translation>Home direction</translation>
    </message>
    <message>
        <source>Il verso in cui la ricerca della home muove il motore.</source>
        <translation>The direction in which the home search moves the motor.</translation>
    </message>
    <message>
        <source>Velocità home</source>
        <translation>Home speed</translation>
    </message>
    <message>
        <source>La velocità della ricerca della home; il ritorno va a un quarto di essa.</source>
        <translation>The speed of the home search; the back-off goes at a quarter of it.</translation>
    </message>
    <message>
        <source>Ritorno home</source>
        <translation>Home back-off</translation>
    </message>
    <message>
        <source>Quanti passi al più la ricerca torna indietro perché l&apos;interruttore di home si rilasci.</source>
        <translation>How many steps at most the search backs off for the home switch to release.</translation>
    </message>
    <message>
        <source>Corsa home</source>
        <translation>Home travel</translation>
    </message>
    <message>
        <source>Quanti passi al più la ricerca muove senza trovare la home.</source>
        <translation>How many steps at most the search moves without finding home.</translation>
    </message>
</context>
<context>
    <name>RigTestsPage</name>
    <message>
        <source>Il motore è in moto: la prova parte a motore fermo.</source>
        <translation>The motor is moving: the test starts once it is at rest.</translation>
    </message>
    <message>
        <source>Prova in corso: il motore aspetta che finisca.</source>
        <translation>Test under way: the motor waits for it to end.</translation>
    </message>
    <message>
        <source>Prova fermata: le cifre valgono per il tempo misurato.</source>
        <translation>Test stopped: the figures are those of the time measured.</translation>
    </message>
    <message>
        <source>Nessuna misura.</source>
        <translation>Nothing measured.</translation>
    </message>
    <message>
        <source>Ritardo dei risvegli: p50 %1 µs, p99 %2 µs, max %3 µs (risvegli misurati: %4)</source>
        <translation>Lateness of the wake-ups: p50 %1 µs, p99 %2 µs, max %3 µs (wake-ups measured: %4)</translation>
    </message>
    <message>
        <source>Con questa macchina: fino a %1 passi/s in step/dir</source>
        <translation>With this machine: up to %1 steps/s in step/dir</translation>
    </message>
    <message>
        <source>Con questa macchina: fino a %1 passi/s in fasi</source>
        <translation>With this machine: up to %1 steps/s in phases (fasi)</translation>
    </message>
    <message>
        <source>Con questa macchina: fino a %1 mezzi passi/s in mezzi passi</source>
        <translation>With this machine: up to %1 half steps/s in half steps (mezzi passi)</translation>
    </message>
    <message>
        <source>(il p99 dei ritardi sommato ai tempi di un passo, in unità di %1 µs)</source>
        <translation>(the p99 of the lateness added to the times of a step, in units of %1 µs)</translation>
    </message>
    <message>
        <source>La velocità in cima al cursore (Tempo di ritardo a Vmax %1: %2 passi/s) è entro questo limite.</source>
        <translation>The speed at the top of the slider (Delay at Vmax %1: %2 steps/s) is within this limit.</translation>
    </message>
    <message>
        <source>La velocità in cima al cursore (Tempo di ritardo a Vmax %1: %2 passi/s) è oltre questo limite: un Tempo di ritardo a Vmax di almeno %3 ci sta.</source>
        <translation>The speed at the top of the slider (Delay at Vmax %1: %2 steps/s) is beyond this limit: a Delay at Vmax of %3 or more fits.</translation>
    </message>
    <message>
        <source>Il Tempo di ritardo a Vmax non è un numero di unità.</source>
        <translation>The Delay at Vmax is not a number of units.</translation>
    </message>
    <message>
        <source>Tempo ritardo %1 unità di %2 µs: %3 passi/s</source>
        <translation>Step delay %1 units of %2 µs: %3 steps/s</translation>
    </message>
    <message>
        <source>Prova in corso…</source>
        <translation>Test under way…</translation>
    </message>
    <message>
        <source>%1 passi/s e %2 passi/s²</source>
        <translation>%1 steps/s and %2 steps/s²</translation>
    </message>
    <message>
        <source>Andate e ritorni fatti a %1: %2. Guardare il segno sull&apos;albero.</source>
        <translation>Round trips done at %1: %2. Look at the mark on the shaft.</translation>
    </message>
    <message>
        <source>Andate e ritorni a %1 senza passi persi: %2.</source>
        <translation>Round trips at %1 without lost steps: %2.</translation>
    </message>
    <message>
        <source>Il motore virtuale non ha limiti ([Motore]: frequenza di avvio, accelerazione massima): segue ogni passo.</source>
        <translation>The virtual motor has no limits ([Motore]: frequenza di avvio, accelerazione massima): it follows every step.</translation>
    </message>
    <message>
        <source>Non tornato al segno: passi persi a %1.</source>
        <translation>Not back at the mark: steps lost at %1.</translation>
    </message>
    <message>
        <source>La partenza a %1 passi/s supera la frequenza di avvio di %2 passi/s.</source>
        <translation>The start at %1 steps/s exceeds the pull-in rate of %2 steps/s.</translation>
    </message>
    <message>
        <source>L&apos;accelerazione di %1 passi/s² supera l&apos;accelerazione massima di %2 passi/s².</source>
        <translation>The acceleration of %1 steps/s² exceeds the maximum acceleration of %2 steps/s².</translation>
    </message>
    <message>
        <source>Passi persi all&apos;andata e ritorno %1 a %2: %3.</source>
        <translation>Steps lost in round trip %1 at %2: %3.</translation>
    </message>
    <message>
        <source>Prova fermata. Andate e ritorni finiti: %1.</source>
        <translation>Test stopped. Round trips finished: %1.</translation>
    </message>
    <message>
        <source>Ultimi valori buoni: %1 passi/s e %2 passi/s²</source>
        <translation>Last good values: %1 steps/s and %2 steps/s²</translation>
    </message>
    <message>
        <source>%1 non si legge: %2</source>
        <translation>%1 cannot be read: %2</translation>
    </message>
    <message>
        <source>Scritto in %1: %2</source>
        <translation>Written to %1: %2</translation>
    </message>
    <message>
        <source>Prova latenza</source>
        <translation>Latency test</translation>
    </message>
    <message>
        <source>Le pause del pannello all&apos;unità della macchina, con la finestra che disegna: quanto tardi arrivano i risvegli.</source>
        <translation>The panel&apos;s pauses at the rig&apos;s unit, with the window drawing: how late the wake-ups come.</translation>
    </message>
    <message>
        <source>&amp;Durata (s)</source>
        <translation>&amp;Duration (s)</translation>
    </message>
    <message>
        <source>Durata (s)</source>
        <translation>Duration (s)</translation>
    </message>
    <message>
        <source>Avvia la prova &amp;latenza</source>
        <translation>Start the &amp;latency test</translation>
    </message>
    <message>
        <source>Avvia la prova latenza</source>
        <translation>Start the latency test</translation>
    </message>
    <message>
        <source>&amp;Ferma</source>
        <translation>&amp;Stop</translation>
    </message>
    <message>
        <source>Ferma la prova latenza</source>
        <translation>Stop the latency test</translation>
    </message>
    <message>
        <source>Avanzamento della prova latenza</source>
        <translation>Progress of the latency test</translation>
    </message>
    <message>
        <source>Ritardo dei risvegli</source>
        <translation>Lateness of the wake-ups</translation>
    </message>
    <message>
        <source>Istogramma dei ritardi</source>
        <translation>Histogram of the lateness</translation>
    </message>
    <message>
        <source>Velocità sicure</source>
        <translation>Safe rates</translation>
    </message>
    <message>
        <source>Velocità del cursore</source>
        <translation>The slider&apos;s rate</translation>
    </message>
    <message>
        <source>Prova asse</source>
        <translation>Axis test</translation>
    </message>
    <message>
        <source>N passi avanti e N indietro, R volte, alla velocità e all&apos;accelerazione date.</source>
        <translation>N steps forward and N back, R times, at the rate and acceleration given.</translation>
    </message>
    <message>
        <source>N° pass&amp;i</source>
        <translation>Ste&amp;ps</translation>
    </message>
    <message>
        <source>N° passi</source>
        <translation>Steps</translation>
    </message>
    <message>
        <source>&amp;Ripetizioni</source>
        <translation>&amp;Repeats</translation>
    </message>
    <message>
        <source>Ripetizioni</source>
        <translation>Repeats</translation>
    </message>
    <message>
        <source>&amp;Velocità (passi/s)</source>
        <translation>Ra&amp;te (steps/s)</translation>
    </message>
    <message>
        <source>Velocità (passi/s)</source>
        <translation>Rate (steps/s)</translation>
    </message>
    <message>
        <source>A&amp;ccelerazione (passi/s²)</source>
        <translation>A&amp;cceleration (steps/s²)</translation>
    </message>
    <message>
        <source>Accelerazione (passi/s²)</source>
        <translation>Acceleration (steps/s²)</translation>
    </message>
    <message>
        <source>0: nessuna rampa, la velocità dal primo passo</source>
        <translation>0: no ramp, the rate from the first step</translation>
    </message>
    <message>
        <source>+10%</source>
        <translation>+10%</translation>
    </message>
    <message>
        <source>Velocità +10%</source>
        <translation>Rate +10%</translation>
    </message>
    <message>
        <source>−10%</source>
        <translation>−10%</translation>
    </message>
    <message>
        <source>Velocità −10%</source>
        <translation>Rate −10%</translation>
    </message>
    <message>
        <source>Accelerazione +10%</source>
        <translation>Acceleration +10%</translation>
    </message>
    <message>
        <source>Accelerazione −10%</source>
        <translation>Acceleration −10%</translation>
    </message>
    <message>
        <source>Avvia la prova ass&amp;e</source>
        <translation>Start the a&amp;xis test</translation>
    </message>
    <message>
        <source>Avvia la prova asse</source>
        <translation>Start the axis test</translation>
    </message>
    <message>
        <source>Fer&amp;ma</source>
        <translation>St&amp;op</translation>
    </message>
    <message>
        <source>Ferma la prova asse</source>
        <translation>Stop the axis test</translation>
    </message>
    <message>
        <source>Esito della prova asse</source>
        <translation>Result of the axis test</translation>
    </message>
    <message>
        <source>Tornato al segno?</source>
        <translation>Back at the mark?</translation>
    </message>
    <message>
        <source>&amp;Sì</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>Tornato al segno: sì</source>
        <translation>Back at the mark: yes</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>Tornato al segno: no</source>
        <translation>Back at the mark: no</translation>
    </message>
    <message>
        <source>Mar&amp;gine (%)</source>
        <translation>Mar&amp;gin (%)</translation>
    </message>
    <message>
        <source>Margine (%)</source>
        <translation>Margin (%)</translation>
    </message>
    <message>
        <source>Anche il &amp;Tempo di ritardo a Vmax</source>
        <translation>Also the Delay at V&amp;max</translation>
    </message>
    <message>
        <source>Anche il Tempo di ritardo a Vmax</source>
        <translation>Also the Delay at Vmax</translation>
    </message>
    <message>
        <source>Usa &amp;questi valori</source>
        <translation>Use t&amp;hese values</translation>
    </message>
    <message>
        <source>Usa questi valori</source>
        <translation>Use these values</translation>
    </message>
    <message>
        <source>Scrive in [Motore] la frequenza di avvio e l&apos;accelerazione massima, meno il margine</source>
        <translation>Writes the pull-in rate (frequenza di avvio) and the maximum acceleration (accelerazione massima) into [Motore], less the margin</translation>
    </message>
    <message>
        <source>Valori scritti</source>
        <translation>Values written</translation>
    </message>
    <message>
        <source>Una prova è in corso: il motore parte quando è finita.</source>
        <translation>A test is under way: the motor starts once it has ended.</translation>
    </message>
</context>
<context>
    <name>RigWindow</name>
    <message>
        <source>%1 (%2)</source>
        <extracomment>A field of the settings window: %1 the translated words of the key, %2 the key as the file spells it, %3 the unit.</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 (%2), %3</source>
        <translation>%1 (%2), %3</translation>
    </message>
    <message>
        <source>&amp;Porta</source>
        <translation>&amp;Port</translation>
    </message>
    <message>
        <source>&amp;Uscita</source>
        <translation>&amp;Output</translation>
    </message>
    <message>
        <source>&amp;Motore</source>
        <translation>&amp;Motor</translation>
    </message>
    <message>
        <source>P&amp;rove</source>
        <translation>&amp;Tests</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;Annulla</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Appl&amp;ica</source>
        <translation>&amp;Apply</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>&amp;Dispositivi trovati:</source>
        <translation>&amp;Devices found:</translation>
    </message>
    <message>
        <source>&amp;Cerca di nuovo</source>
        <translation>Sear&amp;ch again</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Chip</source>
        <translation>Chip</translation>
    </message>
    <message>
        <source>Base</source>
        <translation>Base</translation>
    </message>
    <message>
        <source>Lines</source>
        <translation>Lines</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Allow</translation>
    </message>
    <message>
        <source>Trace</source>
        <translation>Trace</translation>
    </message>
    <message>
        <source>Tracens</source>
        <translation>Tracens</translation>
    </message>
    <message>
        <source>Vcd</source>
        <translation>Vcd</translation>
    </message>
    <message>
        <source>Vcdbus</source>
        <translation>Vcdbus</translation>
    </message>
    <message>
        <source>invertito (attivo basso)</source>
        <extracomment>The box of an active level: ticked, the line is active when low.</extracomment>
        <translation>inverted (active low)</translation>
    </message>
    <message>
        <source>%1: %2
Ammessi: %3</source>
        <extracomment>A field&apos;s tooltip: %1 the key as the file spells it, %2 its help, %3 what it accepts.</extracomment>
        <translation>%1: %2
Accepted: %3</translation>
    </message>
    <message>
        <source>Collegamenti</source>
        <translation>Wiring</translation>
    </message>
    <message>
        <source>Con il pannello com&apos;è</source>
        <translation>With the panel as it is</translation>
    </message>
    <message>
        <source>Dove vanno le scritture della porta: virtual, ppdev, direct, gpio o ftdi.</source>
        <translation>Where the port&apos;s writes go: virtual, ppdev, direct, gpio or ftdi.</translation>
    </message>
    <message>
        <source>ppdev: il dispositivo (predefinito /dev/parport0); ftdi: la descrizione di libftdi dell&apos;adattatore (i:0x0403:0x6001, s:0x0403:0x6001:SERIALE).</source>
        <translation>ppdev: the device (default /dev/parport0); ftdi: libftdi&apos;s description of the adapter (i:0x0403:0x6001, s:0x0403:0x6001:SERIAL).</translation>
    </message>
    <message>
        <source>gpio: il chip, un percorso (predefinito /dev/gpiochip0) o il nome o l&apos;etichetta di un chip.</source>
        <translation>gpio: the chip, a path (default /dev/gpiochip0) or a chip&apos;s name or label.</translation>
    </message>
    <message>
        <source>L&apos;indirizzo a cui risponde la porta, in esadecimale (predefinito 378; ppdev lo legge da /proc).</source>
        <translation>The address the port answers at, in hexadecimal (default 378; ppdev reads it from /proc).</translation>
    </message>
    <message>
        <source>gpio: le linee del chip che D0, D1, ... comandano, da 1 a 8 numeri decimali (per esempio 17 18 27 22).</source>
        <translation>gpio: the chip&apos;s lines that D0, D1, ... drive, 1 to 8 decimal numbers (for example 17 18 27 22).</translation>
    </message>
    <message>
        <source>direct: le sole porte che può toccare, per esempio 378-37A; serve con direct.</source>
        <translation>direct: the only ports it may touch, for example 378-37A; required with direct.</translation>
    </message>
    <message>
        <source>Un file con una riga per scrittura; un percorso relativo parte dalla cartella del file del driver.</source>
        <translation>A file with one line per write; a relative path starts at the driver file&apos;s folder.</translation>
    </message>
    <message>
        <source>I tempi della traccia al nanosecondo.</source>
        <translation>The trace&apos;s times to the nanosecond.</translation>
    </message>
    <message>
        <source>Un file Value Change Dump delle linee D0-D7, per PulseView o GTKWave.</source>
        <translation>A Value Change Dump file of the lines D0-D7, for PulseView or GTKWave.</translation>
    </message>
    <message>
        <source>Il dump porta anche il bus a 8 bit &quot;dati&quot;, per GTKWave.</source>
        <translation>The dump also carries the 8-bit bus &quot;dati&quot;, for GTKWave.</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>A driver file field&apos;s tooltip: %1 the key, %2 its help.</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Con privilegi elevati il file del driver in uso, %1, è solo mostrato: nessun file è scritto.</source>
        <translation>With raised privileges the driver file in use, %1, is only shown: no file is written.</translation>
    </message>
    <message>
        <source>File del driver: %1, creato da %2 alla prima modifica.</source>
        <translation>Driver file: %1, made from %2 at the first change.</translation>
    </message>
    <message>
        <source>File del driver: %1</source>
        <translation>Driver file: %1</translation>
    </message>
    <message>
        <source>?</source>
        <translation>?</translation>
    </message>
    <message>
        <source>Questo utente può aprirla.</source>
        <translation>This user may open it.</translation>
    </message>
    <message>
        <source>Questo utente è nel gruppo %1, ma non ancora in questa sessione: uscire e rientrare.</source>
        <translation>This user is in the group %1, but not yet in this session: log out and in again.</translation>
    </message>
    <message>
        <source>Questo utente non può aprirla: aggiungerlo al gruppo %1 (sudo adduser $USER %1), poi uscire e rientrare.</source>
        <translation>This user may not open it: add them to the group %1 (sudo adduser $USER %1), then log out and in again.</translation>
    </message>
    <message>
        <source>%1 (ppdev), base %2</source>
        <translation>%1 (ppdev), base %2</translation>
    </message>
    <message>
        <source>Le sue linee non hanno nomi.</source>
        <translation>Its lines have no names.</translation>
    </message>
    <message>
        <source>Linee: %1</source>
        <translation>Lines: %1</translation>
    </message>
    <message>
        <source>Questo utente non può aprirlo: aggiungerlo al gruppo del dispositivo (spesso gpio), poi uscire e rientrare.</source>
        <translation>This user may not open it: add them to the device&apos;s group (often gpio), then log out and in again.</translation>
    </message>
    <message>
        <source>%1 (gpio), %2</source>
        <translation>%1 (gpio), %2</translation>
    </message>
    <message>
        <source>%1 (ftdi), numero di serie %2</source>
        <translation>%1 (ftdi), serial number %2</translation>
    </message>
    <message>
        <source>nessuno</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Nessuna porta parallela, chip GPIO o adattatore FTDI trovato: il back end virtual non ne ha bisogno.</source>
        <translation>No parallel port, GPIO chip or FTDI adapter found: the virtual back end needs none.</translation>
    </message>
    <message>
        <source>Invio su un dispositivo lo sceglie.</source>
        <translation>Enter on a device chooses it.</translation>
    </message>
    <message>
        <source>Adattatori FTDI non cercati: %1</source>
        <translation>FTDI adapters not looked for: %1</translation>
    </message>
    <message>
        <source>meno di %1 %2 di %3</source>
        <extracomment>A time below a driver preset&apos;s: %1 the preset&apos;s figure, %2 its unit, %3 the preset.</extracomment>
        <translation>less than the %1 %2 of %3</translation>
    </message>
    <message>
        <source>Header GPIO (a 40 piedini, come quello del Raspberry Pi)</source>
        <translation>GPIO header (40 pins, as a Raspberry Pi&apos;s)</translation>
    </message>
    <message>
        <source>linea %1, piedino %2</source>
        <translation>line %1, pin %2</translation>
    </message>
    <message>
        <source>linea %1</source>
        <translation>line %1</translation>
    </message>
    <message>
        <source>Massa</source>
        <translation>Ground</translation>
    </message>
    <message>
        <source>piedini 6, 9, 14, 20, 25, 30, 34, 39</source>
        <translation>pins 6, 9, 14, 20, 25, 30, 34, 39</translation>
    </message>
    <message>
        <source>Adattatore FT232R</source>
        <translation>FT232R adapter</translation>
    </message>
    <message>
        <source>Connettore DB-25 (porta virtuale: nessun filo)</source>
        <translation>DB-25 connector (virtual port: no wires)</translation>
    </message>
    <message>
        <source>Connettore DB-25 della porta parallela</source>
        <translation>The parallel port&apos;s DB-25 connector</translation>
    </message>
    <message>
        <source>piedino %1</source>
        <translation>pin %1</translation>
    </message>
    <message>
        <source>piedini 18–25</source>
        <translation>pins 18–25</translation>
    </message>
    <message>
        <source>Il ritardo a Vmax (%1) non dà una velocità massima.</source>
        <translation>The delay at Vmax (%1) gives no top speed.</translation>
    </message>
    <message>
        <source>Velocità massima del cursore: %1 passi/s, subito dal primo passo (nessuna rampa).</source>
        <translation>The slider&apos;s top speed: %1 steps/s, from the first step (no ramp).</translation>
    </message>
    <message>
        <source>Velocità massima del cursore: %1 passi/s, raggiunta in %2 s e %3 passi; un arresto da lì richiede %4 passi.</source>
        <translation>The slider&apos;s top speed: %1 steps/s, reached in %2 s and %3 steps; a stop from there takes %4 steps.</translation>
    </message>
    <message>
        <source>Impostazioni</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Le impostazioni sono scritte: il pannello le prende quando il moto in corso finisce.</source>
        <translation>The settings are written: the panel takes them when the running motion ends.</translation>
    </message>
    <message>
        <source>Il moto è finito: il pannello ha preso le nuove impostazioni.</source>
        <translation>The motion has ended: the panel has taken the new settings.</translation>
    </message>
    <message>
        <source>Le modifiche non sono applicate. Applicarle?</source>
        <translation>The changes are not applied. Apply them?</translation>
    </message>
    <message>
        <source>&amp;Non applicare</source>
        <translation>&amp;Don&apos;t apply</translation>
    </message>
    <message>
        <source>I&amp;ngressi</source>
        <translation>&amp;Inputs</translation>
    </message>
    <message>
        <source>non collegato</source>
        <extracomment>The entry of a switch&apos;s status line that leaves the switch out.</extracomment>
        <translation>not wired</translation>
    </message>
    <message>
        <source>S7 (BUSY) è invertita dalla porta; il pannello la inverte di nuovo, così ogni linea si legge com&apos;è sul piedino.</source>
        <translation>S7 (BUSY) is inverted by the port; the panel inverts it back, so every line reads as it stands on its pin.</translation>
    </message>
    <message>
        <source>Un interruttore normalmente chiuso verso massa, con una resistenza di pull-up, legge alto quando scatta o quando il suo filo si rompe: con attivo alto un filo rotto ferma il motore.</source>
        <translation>A normally-closed switch to ground, with a pull-up resistor, reads high when it trips or when its wire breaks: active high, a broken wire stops the motor.</translation>
    </message>
</context>
<context>
    <name>SwitchesPanel</name>
    <message>
        <source>Finecorsa avanti</source>
        <translation>Forward limit switch</translation>
    </message>
    <message>
        <source>Finecorsa indietro</source>
        <translation>Backward limit switch</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>Emergenza</source>
        <translation>Emergency stop</translation>
    </message>
    <message>
        <source>Posizione</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Cerca &amp;home</source>
        <translation>Search &amp;home</translation>
    </message>
    <message>
        <source>&amp;Emergenza</source>
        <translation>&amp;Emergency stop</translation>
    </message>
    <message>
        <source>attivo</source>
        <translation>active</translation>
    </message>
    <message>
        <source>a riposo</source>
        <translation>at rest</translation>
    </message>
    <message numerus="yes">
        <source>Posizione: %n passi</source>
        <translation>
            <numerusform>Position: %n step</numerusform>
            <numerusform>Position: %n steps</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 (posizione incerta)</source>
        <translation>%1 (position uncertain)</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>© 2026 Progetto Moradel</source>
        <extracomment>The About window&apos;s labels are as wide as their Italian texts: no English text wider.</extracomment>
        <translation>© 2026 Moradel Project</translation>
    </message>
    <message>
        <source>Accesso alla porta I/O: driver tavrenio</source>
        <translation>I/O port access: tavrenio driver</translation>
    </message>
    <message>
        <source>Aggiornamenti sul sito: </source>
        <extracomment>Followed by the link to the home page.</extracomment>
        <translation>Updates on the site: </translation>
    </message>
    <message>
        <source>Per il circuito di interfaccia consiglio il sito di </source>
        <extracomment>Followed by the link to the interface circuit&apos;s site, &quot;Circuiti LPT&quot;.</extracomment>
        <translation>For the interface circuit, I recommend </translation>
    </message>
    <message>
        <source>Circuiti LPT</source>
        <translation>LPT circuits</translation>
    </message>
</context>
<context>
    <name>TMain</name>
    <message>
        <source>SEQUENZE AUTOMATICHE MOVIMENTO Motori Passo-Passo   </source>
        <translation>AUTOMATIC MOTION SEQUENCES Stepper Motors   </translation>
    </message>
    <message>
        <source>Sequenza istruzioni :</source>
        <translation>Instructions :</translation>
    </message>
    <message>
        <source>Motore ON</source>
        <translation>Motor ON</translation>
    </message>
    <message>
        <source>Impostazioni</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Sequenza passi in esadecimale</source>
        <translation>Step pattern in hexadecimal</translation>
    </message>
    <message>
        <source>Indirizzo porta:</source>
        <translation>Port address:</translation>
    </message>
    <message>
        <source> Movimento continuo </source>
        <translation> Continuous motion </translation>
    </message>
    <message>
        <source>Tempo di ritardo a Vmax :</source>
        <translation>Delay at Vmax :</translation>
    </message>
    <message>
        <source>Inverti moto</source>
        <translation>Reverse</translation>
    </message>
    <message>
        <source>&amp;Avvia</source>
        <translation>St&amp;art</translation>
    </message>
    <message>
        <source>Azzera porta</source>
        <translation>Zero port</translation>
    </message>
    <message>
        <source> Movimento passi </source>
        <translation> Step motion </translation>
    </message>
    <message>
        <source>Tempo ritardo</source>
        <translation>Step delay</translation>
    </message>
    <message>
        <source>N° passi</source>
        <translation>Steps</translation>
    </message>
    <message>
        <source>Passo corrente</source>
        <translation>Current step</translation>
    </message>
    <message>
        <source>&amp;Salva ed Esci</source>
        <translation>Save and E&amp;xit</translation>
    </message>
    <message>
        <source>Avvia</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Ferma</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Ripeti ciclo</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>Edit mod</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source> Salva</source>
        <translation> Save</translation>
    </message>
    <message>
        <source>Driver avviato con successo !</source>
        <translation>Driver started successfully!</translation>
    </message>
    <message>
        <source>Non è possibile avviare il driver. Qualcosa è sbagliato !</source>
        <translation>The driver cannot be started. Something is wrong!</translation>
    </message>
    <message>
        <source>Tempo di ritardo corrente in ms</source>
        <translation>Current delay in ms</translation>
    </message>
    <message>
        <source>Tempo di ritardo corrente in unità di %1 µs</source>
        <translation>Current delay in units of %1 µs</translation>
    </message>
    <message>
        <source>Sequenza passi in esadecimale, fase %1</source>
        <translation>Step pattern in hexadecimal, phase %1</translation>
    </message>
    <message>
        <source>Velocità, da Vmin a Vmax</source>
        <translation>Speed, from Vmin to Vmax</translation>
    </message>
    <message>
        <source>Tempo di ritardo corrente</source>
        <translation>Current delay</translation>
    </message>
    <message>
        <source>Fermo: %1 da correggere</source>
        <translation>Stopped: fix %1</translation>
    </message>
    <message>
        <source>Impostazioni (%1)</source>
        <extracomment>The gear button&apos;s tooltip: %1 its keyboard shortcut.</extracomment>
        <translation>Settings (%1)</translation>
    </message>
</context>
<context>
    <name>TimingDiagram</name>
    <message>
        <source>ora</source>
        <translation>now</translation>
    </message>
</context>
<context>
    <name>VirtualMotorWindow</name>
    <message>
        <source>Periodo di fase: 000,00 ms</source>
        <translatorcomment>Only its width counts: the widest line of the figures, which is the direction in English.</translatorcomment>
        <translation>Direction: backward (CCW)</translation>
    </message>
    <message>
        <source>Esporta VCD...</source>
        <translation>Export VCD...</translation>
    </message>
    <message>
        <source>Motore virtuale</source>
        <translation>Virtual motor</translation>
    </message>
    <message>
        <source>Salva in un file VCD (PulseView, GTKWave) le scritture degli ultimi secondi</source>
        <translation>Saves the writes of the last seconds to a VCD file (PulseView, GTKWave)</translation>
    </message>
    <message>
        <source>Linee D0-D7 negli ultimi 4 secondi</source>
        <translation>Lines D0-D7 over the last 4 seconds</translation>
    </message>
    <message>
        <source>Il driver della porta virtuale non è in funzione.</source>
        <translation>The virtual port&apos;s driver is not running.</translation>
    </message>
    <message>
        <source>fermo</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>avanti (orario)</source>
        <translation>forward (CW)</translation>
    </message>
    <message>
        <source>indietro (antiorario)</source>
        <translation>backward (CCW)</translation>
    </message>
    <message>
        <source>Passi: %1
Verso: %2
Velocità: %3 passi/s
       (%4 giri/min)
Periodo di fase: %5
Albero: %6°
Salti di 180°: %7</source>
        <translation>Steps: %1
Direction: %2
Speed: %3 steps/s
       (%4 rpm)
Phase period: %5
Shaft: %6°
180° jumps: %7</translation>
    </message>
    <message>
        <source>Salto di 180°: il campo ha fatto mezzo giro in una volta e il rotore può andare da una parte o dall&apos;altra. Controllare l&apos;ordine delle fasi.</source>
        <translation>A 180° jump: the field turned by half a turn at once, and the rotor may go either way. Check the order of the phases.</translation>
    </message>
    <message>
        <source>Bobine opposte alimentate insieme: il campo si annulla, ma un motore vero assorbe corrente e si scalda.</source>
        <translation>Opposite coils energised together: the field cancels out, but a real motor draws current and warms up.</translation>
    </message>
    <message>
        <source>Motore fermo con le bobine alimentate: un motore vero assorbe corrente e si scalda. Dopo STOP la porta tiene l&apos;ultimo valore; &quot;Azzera porta&quot; spegne le bobine.</source>
        <translation>Motor stopped with its coils energised: a real motor draws current and warms up. After STOP the port keeps its last value; &quot;Zero port&quot; switches the coils off.</translation>
    </message>
    <message>
        <source>Nessuna bobina alimentata: il rotore è libero.</source>
        <translation>No coil energised: the rotor is free.</translation>
    </message>
    <message>
        <source>Esporta VCD</source>
        <translation>Export VCD</translation>
    </message>
    <message>
        <source>Value Change Dump, linee D0-D7 (*.vcd)</source>
        <translation>Value Change Dump, lines D0-D7 (*.vcd)</translation>
    </message>
    <message>
        <source>Value Change Dump, linee D0-D7 e bus a 8 bit per GTKWave (*.vcd)</source>
        <translation>Value Change Dump, lines D0-D7 and an 8-bit bus for GTKWave (*.vcd)</translation>
    </message>
    <message>
        <source>La porta virtuale non è in funzione: nulla da esportare.</source>
        <translation>The virtual port is not running: nothing to export.</translation>
    </message>
    <message>
        <source>Impossibile salvare %1: %2</source>
        <translation>Cannot save %1: %2</translation>
    </message>
    <message>
        <source>Driver verde: abilitato. Segno giallo: l&apos;albero (%1 passi al giro, uno per fronte di salita di STEP; DIR alto = avanti = orario).</source>
        <translation>Green driver: enabled. Yellow mark: the shaft (%1 steps a turn, one per rising edge of STEP; DIR high = forward = clockwise).</translation>
    </message>
    <message>
        <source>Bobine colorate: percorse da corrente. Freccia bianca: il campo. Segno giallo: l&apos;albero (%1 passi al giro, orario = avanti).</source>
        <translation>Coloured coils: carrying current. White arrow: the field. Yellow mark: the shaft (%1 steps a turn, clockwise = forward).</translation>
    </message>
    <message>
        <source>Velocità: 0000 mezzi passi/s</source>
        <translation>Speed: 0000 half steps/s</translation>
    </message>
    <message>
        <source>Mezzi passi: %1
Verso: %2
Velocità: %3 mezzi passi/s
       (%4 giri/min)
Periodo di fase: %5
Albero: %6°
Salti di 180°: %7</source>
        <translation>Half steps: %1
Direction: %2
Speed: %3 half steps/s
       (%4 rpm)
Phase period: %5
Shaft: %6°
180° jumps: %7</translation>
    </message>
    <message>
        <source>Passi: %1
Verso: %2
Velocità: %3 passi/s
       (%4 giri/min)
Periodo di fase: %5
Albero: %6°
Fronti in anticipo: %7</source>
        <translation>Steps: %1
Direction: %2
Speed: %3 steps/s
       (%4 rpm)
Phase period: %5
Shaft: %6°
Early edges: %7</translation>
    </message>
    <message>
        <source>Fronte in anticipo: STEP o DIR è cambiato prima dei tempi minimi del driver, o STEP è salito a driver disabilitato. Un driver vero può perdere il passo o farlo nel verso sbagliato.</source>
        <translation>Early edge: STEP or DIR changed before the driver&apos;s minimum times, or STEP rose while the driver was disabled. A real driver may lose the step or take it the wrong way.</translation>
    </message>
    <message>
        <source>Motore fermo con il driver abilitato: un motore vero assorbe corrente e si scalda. &quot;Azzera porta&quot; disabilita il driver (EN).</source>
        <translation>Motor stopped with the driver enabled: a real motor draws current and warms up. &quot;Zero port&quot; disables the driver (EN).</translation>
    </message>
    <message>
        <source>Motore fermo con il driver abilitato (senza linea EN, sempre): un motore vero assorbe corrente e si scalda.</source>
        <translation>Motor stopped with the driver enabled (no EN line: always): a real motor draws current and warms up.</translation>
    </message>
    <message>
        <source>Driver disabilitato (EN): il rotore è libero.</source>
        <translation>Driver disabled (EN): the rotor is free.</translation>
    </message>
    <message numerus="yes">
        <source>
Non disegnate: %n scritture</source>
        <translation>
            <numerusform>
Not drawn: %n write</numerusform>
            <numerusform>
Not drawn: %n writes</numerusform>
        </translation>
    </message>
    <message>
        <source>partenza a %1 mezzi passi/s: oltre la frequenza di avvio di %2</source>
        <translation>start at %1 half steps/s: beyond the pull-in rate of %2</translation>
    </message>
    <message>
        <source>partenza a %1 passi/s: oltre la frequenza di avvio di %2</source>
        <translation>start at %1 steps/s: beyond the pull-in rate of %2</translation>
    </message>
    <message>
        <source>accelerazione di %1 mezzi passi/s²: oltre l&apos;accelerazione massima di %2</source>
        <translation>acceleration of %1 half steps/s²: beyond the maximum acceleration of %2</translation>
    </message>
    <message>
        <source>accelerazione di %1 passi/s²: oltre l&apos;accelerazione massima di %2</source>
        <translation>acceleration of %1 steps/s²: beyond the maximum acceleration of %2</translation>
    </message>
    <message>
        <source>
Mezzi passi persi: %1</source>
        <translation>
Lost half steps: %1</translation>
    </message>
    <message>
        <source>
Passi persi: %1</source>
        <translation>
Lost steps: %1</translation>
    </message>
    <message>
        <source>Obiettivo: %1 mezzi passi/s</source>
        <translation>Target: %1 half steps/s</translation>
    </message>
    <message>
        <source>Obiettivo: %1 passi/s</source>
        <translation>Target: %1 steps/s</translation>
    </message>
    <message>
        <source>Obiettivo: 0000 mezzi passi/s</source>
        <translation>Target: 0000 half steps/s</translation>
    </message>
    <message>
        <source>Obiettivo: 0000 passi/s</source>
        <translation>Target: 0000 steps/s</translation>
    </message>
    <message>
        <source>Azzera i conteggi</source>
        <translation>Reset the counts</translation>
    </message>
    <message>
        <source>Conteggi del motore</source>
        <translation>Motor counts</translation>
    </message>
    <message>
        <source>Doppio clic o Ctrl+R: azzera i conteggi (passi, passi persi e il loro motivo, salti o fronti in anticipo)</source>
        <translation>Double click or Ctrl+R: resets the counts (steps, lost steps and their reason, jumps or early edges)</translation>
    </message>
    <message>
        <source>Motore — %1</source>
        <translation>Motor — %1</translation>
    </message>
</context>
</TS>
