/*
 * Builds every run-time UTF-16 text of the main window by joining fixed pieces with the decimal or
 * hexadecimal renderings of port numbers, counts and result codes, and with the aliases passed in.
 */
#include "ui/window_texts.h"

#include <string>

#include "device/alias_record.h"

namespace kelvo::ui {
namespace {

// Appends the pieces in the order given, so each caller spells its line left to right as one list
// of views.
std::u16string Concat(std::initializer_list<std::u16string_view> parts) {
  std::u16string text;
  for (std::u16string_view part : parts) text += part;
  return text;
}

}  // namespace

// "U+20AC": at least four upper-case hex digits.
std::u16string CodePointText(char32_t codePoint) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string digits;
  // Takes four bits per round and puts each digit in front, then keeps going with zero digits
  // until four are there: 0x20AC gives C, A, 0, 2 and "20AC"; 0x41 gives "0041"; 0 gives "0000";
  // 0x1F600 gives five digits.
  for (char32_t rest = codePoint; rest != 0 || digits.size() < 4; rest >>= 4) {
    digits.insert(digits.begin(), kDigits[rest & 0xF]);
  }
  return u"U+" + digits;
}

std::u16string DecimalText(std::int64_t value) {
  // std::to_string yields only ASCII digits and a leading '-', and each of those has the same
  // value as a char16_t, so copying the chars one by one widens the text correctly.
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string ScanCountLine(std::int32_t deviceCount) {
  return Concat({DecimalText(deviceCount), u" Kelvo-USB Type-C gefunden"});
}

std::u16string DeviceRowText(std::int32_t device, bool aliasValid, std::u16string_view alias) {
  // An invalid alias is never shown: the row then carries the shared invalid-alias text from the
  // alias record instead of whatever `alias` holds.
  return Concat({u"Port ", DecimalText(device), u": ", aliasValid ? alias : kInvalidAliasText});
}

std::u16string ScanBoxLine(std::int32_t device, bool aliasValid, std::u16string_view alias) {
  // An invalid alias gets its own wording and leaves `alias` unused.
  if (!aliasValid) {
    return Concat({u"* auf Port ", DecimalText(device), u": ungültiger Alias / fremdes USB-Gerät"});
  }
  return Concat({u"* auf Port ", DecimalText(device), u": KL-USB mit Alias-Name = ", alias});
}

std::u16string SelectedStateLine(std::int32_t selectedDevice, std::u16string_view state) {
  return Concat(
      {u"selektiertes USB-Device ", DecimalText(selectedDevice), u": aktueller Status: ", state});
}

std::u16string SelectionFailedLine(std::int32_t result) {
  return Concat({u"Fehler beim Selektieren, iResult = ", DecimalText(result)});
}

std::u16string AliasWriteFailedLine(std::int32_t result) {
  return Concat({u"Fehler beim Schreiben der Seriennummer, iResult = ", DecimalText(result)});
}

std::u16string ConfigurationDoneLine(std::u16string_view rowText) {
  return Concat({u"Configuration von \"", rowText, u"\" erfolgreich"});
}

std::u16string ConfigurationSelectFailedLine(std::int32_t result) {
  return Concat({u"Fehler beim konfigurieren, iResult = ", DecimalText(result)});
}

std::u16string AliasNotStorableText(std::u16string_view character, char32_t codePoint) {
  // The character is shown both as itself, between German low and high quotes, and as its code
  // point, so that an invisible or look-alike character can still be named; the two paragraphs are
  // split by CR LF.
  return Concat({u"Der Alias wurde nicht geschrieben: Das Zeichen \u201E", character, u"\u201C (",
                 CodePointText(codePoint),
                 u") kann eine Kelvo-Box nicht speichern.\r\n"
                 u"Eine Box speichert nur die Zeichen U+0000 bis U+00FF (ISO 8859-1): "
                 u"Ziffern, Buchstaben ohne und mit Akzent, Umlaute, \u00DF und die "
                 u"üblichen Satzzeichen."});
}

}  // namespace kelvo::ui
