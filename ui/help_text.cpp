/*
 * Holds the help box text as one compile-time constant and hands it out as a view. The compiler
 * joins the literal pieces into a single UTF-16 string. Each piece ends in CR LF except the last,
 * which is one blank. The text covers starting without parameters (the window) and starting with
 * an alias and a command word (switching from the command line, including the alias ALL and the
 * reset command). It also lists the ERRORLEVEL values 10, 11, 12 and 20.
 */
#include "ui/help_text.h"

namespace kelvo::ui {
namespace {

// One line per source line; keep every blank where it stands, trailing ones
// included.
constexpr std::u16string_view kHelpText =
    u"Aufruf von \"KelvoUSB-C\"\r\n"
    u" \r\n"
    u" * ohne Parameter ---> manuelles Schalten im Hauptfenster des Windows-Programmes (also das hier!)\r\n"
    u" \r\n"
    u" \r\n"
    u" * mit 2 Parametern ---> direktes Schalten der KelvoUSB-C mit Aufrufparameter\r\n"
    u" \r\n"
    u"   In dieser Variante arbeitet die Software als Kommandozeilen-Version mit Parametern in\r\n"
    u"   der Kommandozeile (also ohne eigenes Fenster) und kann bedient werden\r\n"
    u"    - über Windows Terminal (die Eingabeaufforderung via \"cmd\"), also in einem \"DOS-Fenster\"\r\n"
    u"    - über Windows PowerShell\r\n"
    u"    - oder durch den Aufruf aus einer eigenen Software (z.B. C, C++, C#, Delphi, Python etc.) \r\n"
    u" \r\n"
    u" \r\n"
    u"   Beispiele für eine KelvoUSB-C mit dem Namen \"Büro-KL3\", angesteuert über das \"Terminal\":\r\n"
    u" \r\n"
    u"     Programmname:                                  KelvoUSB-C\r\n"
    u"     Alias-Name der KelvoUSB-C:     Büro-KL3               [kann vom User geändert werden]\r\n"
    u"     Schaltbefehl:                                         ein                           [ein, on, 1, aus, off, 0, reset]\r\n"
    u" \r\n"
    u"     KelvoUSB-C.exe  Büro-KL3  ein       ---> schaltet die Box mit dem Namen \"Büro-KL3\" ein\r\n"
    u"     KelvoUSB-C.exe  Büro-KL3  OFF     ---> schaltet die Box mit dem Namen \"Büro-KL3\" aus\r\n"
    u"     KelvoUSB-C.exe  Büro-KL3  Reset   ---> 5 sekündiger Reset der Box mit dem Namen \"Büro-KL3\"        \r\n"
    u" \r\n"
    u"     Wenn der Alias-Name \"ALL\" angegeben wird, werden alle angeschlossenen und erkannten Kelvoen\r\n"
    u"     eines Systems angesprochen und ein- oder ausgeschaltet. Das EINschalten mehrerer Kelvoen erfolgt\r\n"
    u"     jeweils mit einer kurzen Verzögerung, um ein mögliches Auslösen der Netzsicherung zu vermeiden.\r\n"
    u"     ACHTUNG: Der Befehl \"Reset\" kann NICHT auf alle Kelvoen angewendet werden!\r\n"
    u" \r\n"
    u"     Der Alias-Name einer KelvoUSB-C kann geändert werden. Dazu das Windows-Programm starten, auf\r\n"
    u"     \"Alias-Namen\" in der Menü-Zeile klicken und den neuen Namen eintragen. Max. Wortlänge ist 20 Zeichen.          \r\n"
    u"     (ACHTUNG: dabei Groß-/Kleinschreibung beachten!)\r\n"
    u" \r\n"
    u"     Die Schreibweise der Befehlswörter im Aufruf (also die Parameter) ist dagegen nicht case-sensitiv.\r\n"
    u" \r\n"
    u"     Das Kommandozeilen-Programm gibt nach Beendigung folgende Informationen über ERRORLEVEL zurück:\r\n"
    u"    - 10 = Kelvo-USB ausgeschaltet\r\n"
    u"    - 11 = Kelvo-USB eingeschaltet\r\n"
    u"    - 12 = Kelvo-USB wurde resettet und ist jetzt wieder eingeschaltet\r\n"
    u"    - 20 = Fehler in den Parametern\r\n"
    u" ";

}  // namespace

// The view points into a namespace-scope constant, so it stays valid for the whole run and nothing
// is allocated here. Callers that need an owned string, as Help1Click does, copy it.
std::u16string_view HelpText() { return kHelpText; }

}  // namespace kelvo::ui
