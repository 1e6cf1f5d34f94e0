#pragma once
// Every text the main window writes into its device list, message log,
// labels and hints at run time, in one place. Numbers are decimal with a
// leading minus when negative.
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo::ui {

std::u16string DecimalText(std::int64_t value);

// The scan's first two log lines.
inline constexpr std::u16string_view kScanSeparator = u"-----------------------------------";
std::u16string ScanCountLine(std::int32_t deviceCount);

// "Port 1: Büro-KL3" / "Port 0: ungültiger Alias".
std::u16string DeviceRowText(std::int32_t device, bool aliasValid, std::u16string_view alias);
// The scan's log line for one listed box.
std::u16string ScanBoxLine(std::int32_t device, bool aliasValid, std::u16string_view alias);

// The row-selection handler's log lines.
std::u16string SelectedStateLine(std::int32_t selectedDevice, std::u16string_view state);
std::u16string SelectionFailedLine(std::int32_t result);

inline constexpr std::u16string_view kResetCaption = u"RESET";

// The alias and chip service functions' log lines.
inline constexpr std::u16string_view kAliasWrittenLine = u"neue Seriennummer geschrieben";
std::u16string AliasWriteFailedLine(std::int32_t result);
inline constexpr std::u16string_view kAliasInvalidatedLine = u"USB-Gerät ungültig gemacht";
inline constexpr std::u16string_view kAliasInvalidationFailedLine = u"Fehler beim ungültig machen";
std::u16string ConfigurationDoneLine(std::u16string_view rowText);
inline constexpr std::u16string_view kConfigurationFailedLine =
    u"Fehler beim konfigurieren, bResult = FALSE";
std::u16string ConfigurationSelectFailedLine(std::int32_t result);

// The information box instead of writing an alias with a character that a
// box cannot hold: names the character with its code point ("U+20AC"),
// says that nothing was written and which characters a box holds.
std::u16string AliasNotStorableText(std::u16string_view character, char32_t codePoint);

// The question before the chip configuration is written; every line ends
// with CR LF, the last one too.
inline constexpr std::u16string_view kConfigurationQuestion =
    u"Im USB-Chip (= MCP2200) der KL-USB die\r\n"
    u"erforderliche Konfiguration einstellen?\r\n"
    u"\r\n"
    u"IOMap := 11100111b\r\n"
    u"BaudRateParam := 19200\r\n"
    u"RxLEDMode := 0\r\n"
    u"TxLEDMode := 0\r\n"
    u"FLOW := FALSE\r\n"
    u"ULOAD := TRUE\r\n"
    u"SSPND := FALSE\r\n"
    u"INVERT := TRUE\r\n";

// The two hints set at start, each two lines joined by a bare CR.
inline constexpr std::u16string_view kStatusBarHint =
    u"* Doppelklick öffnet das Alias-Edit-Fenster\r"
    u"* SHIFT + Doppelklick löscht den Aliasnamen der angeschlossenen Kelvo-Box";
inline constexpr std::u16string_view kAliasFieldHint =
    u"* Aliasname / max. 20 Zeichen / case sensitiv\r"
    u"* Leerzeichen = letzten Alias (nur Ziffern) hochzählen und einfügen";

}  // namespace kelvo::ui
