/*
 * Builds the German error text from a LibraryLoadFailure. An empty function name selects the
 * "cannot be loaded" variant, which gives the folder and, if present, the reason. Any other name
 * selects the "lacks function" variant, which gives the full path. Both variants end with a line
 * saying that the program ends.
 */
#include "app/windows/library_failure_message.h"

#include "text/utf.h"

namespace kelvo {
namespace {

constexpr std::u16string_view kNewLine = u"\r\n";

std::u16string FileNameOf(const std::u16string& path) {
  // Both kinds of slash are accepted. "C:\p\SimpleIO-UM.dll" gives the name SimpleIO-UM.dll and
  // the folder C:\p; a path with no slash is all name and has an empty folder.
  const std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string FolderOf(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// German quotation marks around `text`.
std::u16string Quoted(std::u16string_view text) {
  std::u16string quoted;
  // U+201E opens and U+201C closes, the German style of quotation marks.
  quoted += u'\u201E';
  quoted += text;
  quoted += u'\u201C';
  return quoted;
}

}  // namespace

std::u16string LibraryFailureMessage(const LibraryLoadFailure& failure) {
  const std::u16string name = FileNameOf(failure.file);
  std::u16string text;
  if (failure.function.empty()) {
    text += u"Die Zugriffsbibliothek ";
    text += Quoted(name);
    text += u" kann nicht geladen werden.";
    text += kNewLine;
    text += kNewLine;
    text += u"Sie muss im selben Ordner wie das Programm liegen:";
    text += kNewLine;
    text += FolderOf(failure.file);
    // The reason is UTF-8 and must be converted; an empty reason adds neither blank lines nor
    // parentheses.
    if (!failure.reason.empty()) {
      text += kNewLine;
      text += kNewLine;
      text += u'(';
      text += Utf8ToUtf16(failure.reason);
      text += u')';
    }
  } else {
    text += u"Die Zugriffsbibliothek ";
    text += Quoted(name);
    text += u" enthält die Funktion ";
    text += Quoted(Utf8ToUtf16(failure.function));
    text += u" nicht.";
    text += kNewLine;
    text += kNewLine;
    text += u"Geladen wurde:";
    text += kNewLine;
    text += failure.file;
  }
  text += kNewLine;
  text += kNewLine;
  text += u"Das Programm wird beendet.";
  return text;
}

}  // namespace kelvo
