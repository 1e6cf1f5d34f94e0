/*
 * Tests the 22-byte alias record at EEPROM addresses 230..251: 20 text bytes with zero fill, then
 * the text's byte sum as a big-endian 16-bit value at 250 (high) and 251 (low). WriteAliasRecord
 * first normalises typed text: blanks are removed, empty becomes "no_alias", "all" becomes
 * "xALLx", each UTF-16 unit keeps its low byte, and the result is cut to 20. ReadAliasRecord
 * decodes Latin-1, trims both ends and checks the sum, while InvalidateAliasRecord writes only a
 * marker at 250. FakeBoxes holds each box's memory, and RecordingSimpleIo wraps it to log every
 * call for the order checks.
 */
#include "device/alias_record.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <set>
#include <vector>

#include "device/call_format.h"
#include "testing/recording_simple_io.h"
#include "testing/fake_boxes.h"

namespace kelvo {
namespace {

using testing::FakeBox;
using testing::FakeBoxes;

std::vector<std::int32_t> RecordBytes(const FakeBox& box) {
  // The record's bytes, addresses 230 through 251 inclusive.
  return {box.eeprom.begin() + 230, box.eeprom.begin() + 252};
}

// The 22 bytes a record with this text must hold: the text, zero fill, and
// the big-endian sum given by the test.
std::vector<std::int32_t> Expected(std::vector<std::int32_t> text, int high, int low) {
  // Pads the text with zeros to 20 bytes before appending the two checksum bytes given by the
  // case.
  text.resize(20, 0);
  text.push_back(high);
  text.push_back(low);
  return text;
}

std::vector<std::int32_t> Ascii(std::string_view s) { return {s.begin(), s.end()}; }

struct WriteCase {
  const char* name;
  std::u16string typed;
  std::vector<std::int32_t> expected;
};

class AliasWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(AliasWrite, StoresTheRecordByteForByte) {
  FakeBoxes io = FakeBoxes::WithSelectedBox(FakeBox{});
  ASSERT_EQ(io.GetSelectedDevice(), 0);
  EXPECT_EQ(WriteAliasRecord(io, GetParam().typed), 0);
  EXPECT_EQ(RecordBytes(io.boxes[0]), GetParam().expected);
}

std::vector<std::int32_t> TwentyLetters() {
  std::vector<std::int32_t> letters;
  for (int i = 0; i < 20; ++i) letters.push_back('a' + i);
  return letters;
}

// The sum covers the stored bytes after normalisation. For example, 'a' + 0xA0 + 'b' = 97 + 160 +
// 98 = 355 = 1 × 256 + 99.
INSTANTIATE_TEST_SUITE_P(
    Cases, AliasWrite,
    ::testing::Values(
        // sum 838 = 3 * 256 + 70
        WriteCase{"Empty", u"", Expected(Ascii("no_alias"), 3, 70)},
        WriteCase{"OnlySpaces", u"     ", Expected(Ascii("no_alias"), 3, 70)},
        WriteCase{"OnlyControls", u"\t\r\n", Expected(Ascii("no_alias"), 3, 70)},
        // sum 457 = 1 * 256 + 201
        WriteCase{"AllLowerCase", u"all", Expected(Ascii("xALLx"), 1, 201)},
        WriteCase{"AllMixedCaseWithBlanks", u" a L l ", Expected(Ascii("xALLx"), 1, 201)},
        // 'A' 'L' 'L' 'E' = 65 + 76 + 76 + 69 = 286
        WriteCase{"LongerWordStartingWithAll", u"ALLE", Expected(Ascii("ALLE"), 1, 30)},
        // 'a' + 'b' = 195: spaces inside are removed
        WriteCase{"SpacesInside", u"a b", Expected(Ascii("ab"), 0, 195)},
        // 20 of 25 letters: 'a'..'t' = 20 * 97 + 190 = 2130 = 8 * 256 + 82
        WriteCase{"TwentyFiveLetters", u"abcdefghijklmnopqrstuvwxy", Expected(TwentyLetters(), 8, 82)},
        // ü is byte 252
        WriteCase{"Umlaut", u"\u00fc", Expected({252}, 0, 252)},
        // the euro sign keeps its low byte only: 0xAC
        WriteCase{"AboveLatin1", u"\u20ac", Expected({0xAC}, 0, 0xAC)},
        // a surrogate pair takes two positions: D83D DE00 -> 0x3D 0x00
        WriteCase{"SurrogatePair", u"x\U0001F600", Expected({'x', 0x3D, 0x00}, 0, 'x' + 0x3D)},
        // a no-break space inside stays
        WriteCase{"NoBreakSpaceInside", u"a\u00a0b", Expected({'a', 0xA0, 'b'}, 1, 'a' + 0xA0 + 'b' - 256)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

AliasReadResult ReadFrom(const FakeBox& box) {
  FakeBoxes io = FakeBoxes::WithSelectedBox(box);
  return ReadAliasRecord(io);
}

// Addresses not covered by bytes keep a default FakeBox's contents.
FakeBox WithRecordBytes(std::vector<std::int32_t> bytes) {
  FakeBox box;
  for (std::size_t i = 0; i < bytes.size(); ++i) box.eeprom[230 + i] = bytes[i];
  return box;
}

// A zero sum matches zero text, so an all-zero record is valid and reads as an empty alias.
TEST(AliasRead, AllZeroBytesAreAValidEmptyAlias) {
  const auto result = ReadFrom(WithRecordBytes(std::vector<std::int32_t>(22, 0)));
  EXPECT_TRUE(result.valid);
  EXPECT_EQ(result.alias, u"");
}

TEST(AliasRead, AllFFBytesAreInvalid) {
  // Twenty 0xFF bytes sum to 5100 = 19 × 256 + 236, which does not match a stored sum of 255, 255.
  const auto result = ReadFrom(WithRecordBytes(std::vector<std::int32_t>(22, 255)));
  EXPECT_FALSE(result.valid);
  EXPECT_EQ(result.alias, u"");
}

TEST(AliasRead, MarkerAt250InvalidatesWhateverTheRestHolds) {
  FakeBox box = FakeBox::WithAlias(u"Büro-KL3");
  EXPECT_TRUE(ReadFrom(box).valid);
  // 0xAA (170) is the marker value InvalidateAliasRecord writes.
  box.eeprom[250] = 0xAA;
  EXPECT_FALSE(ReadFrom(box).valid);
}

TEST(AliasRead, TrimsBlanksAndControlsAtBothEndsOnly) {
  // " \x01a b\x00" plus zero fill; sum = 32 + 1 + 97 + 32 + 98 = 260
  const auto result = ReadFrom(WithRecordBytes(Expected({' ', 1, 'a', ' ', 'b', 0}, 1, 4)));
  EXPECT_TRUE(result.valid);
  EXPECT_EQ(result.alias, u"a b");
}

TEST(AliasRead, ReadsBytesAsLatin1) {
  // 'B' + 0xFC = 66 + 252 = 318 = 1 × 256 + 62, and byte 0xFC reads as ü.
  const auto result = ReadFrom(WithRecordBytes(Expected({'B', 0xFC}, 1, 'B' + 0xFC - 256)));
  EXPECT_EQ(result.alias, u"B\u00fc");
}

TEST(AliasRoundTrip, WhatIsWrittenReadsBack) {
  struct Case {
    std::u16string typed;
    std::u16string readBack;
  };
  const Case cases[] = {
      {u"Büro-KL3", u"Büro-KL3"},
      {u"abcdefghijklmnopqrstuvwxy", u"abcdefghijklmnopqrst"},
      {u"\u20ac", u"\u00ac"},
      {u"ab\u0100", u"ab"},           // low byte 0 at the end is trimmed away
      {u"a\u0100b", std::u16string(u"a\0b", 3)},  // inside it stays, as a zero character
      {u"a\u0120b", u"a b"},          // low byte 0x20 inside reads as a space
      {u"", u"no_alias"},
      {u"All", u"xALLx"},
  };
  for (const Case& c : cases) {
    FakeBoxes io = FakeBoxes::WithSelectedBox(FakeBox{});
    ASSERT_EQ(WriteAliasRecord(io, c.typed), 0);
    const auto result = ReadAliasRecord(io);
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(result.alias, c.readBack);
  }
}

// Exactly one read per byte, 230 to 251 in ascending order, each logged with the value the fake
// returned.
TEST(AliasRead, MakesExactly22ReadsInAddressOrder) {
  FakeBoxes boxes = FakeBoxes::WithSelectedBox(FakeBox::WithAlias(u"x"));
  RecordingSimpleIo io(boxes);
  ReadAliasRecord(io);
  std::vector<std::string> expected;
  for (int a = 230; a <= 251; ++a) {
    expected.push_back(FormatCall("ReadEEPROM", {a}, boxes.boxes[0].eeprom[static_cast<std::size_t>(a)]));
  }
  EXPECT_EQ(io.Calls(), expected);
}

// After the failed read at 233, text addresses 234..249 are skipped, but both checksum bytes are
// still read. The result is invalid with an empty alias, although a full read would have
// validated.
TEST(AliasRead, FailedTextReadStopsTextButStillReadsTheChecksum) {
  FakeBox box = FakeBox::WithAlias(u"");  // all zero: valid if read fully
  box.failingReads.insert(233);
  FakeBoxes boxes = FakeBoxes::WithSelectedBox(box);
  RecordingSimpleIo io(boxes);
  const auto result = ReadAliasRecord(io);
  EXPECT_FALSE(result.valid);
  EXPECT_EQ(result.alias, u"");
  EXPECT_EQ(io.Calls(), (std::vector<std::string>{
                            "ReadEEPROM(230) = 0", "ReadEEPROM(231) = 0", "ReadEEPROM(232) = 0",
                            "ReadEEPROM(233) = -5", "ReadEEPROM(250) = 0", "ReadEEPROM(251) = 0"}));
}

TEST(AliasRead, FailedChecksumReadIsInvalidEvenForAZeroSum) {
  FakeBox box = WithRecordBytes(std::vector<std::int32_t>(22, 0));
  // The failed read gives a negative code, which must not be taken as a zero high byte.
  box.failingReads.insert(250);
  EXPECT_FALSE(ReadFrom(box).valid);
}

// A failed read of the low checksum byte is negative, yet 256 * high plus
// that code can equal the text's sum: found by the alias record's fuzz
// target (fuzz/corpus/alias_record_fuzz/failed-low-checksum-read). Results
// outside 0..255 are no bytes either, wherever they come.
TEST(AliasRead, ResultsThatAreNoBytesNeverValidate) {
  // Each record would validate if out-of-range results counted. 256 × 1 − 5 = 251, and 256 × 2 − 5
  // = 507 = 255 + 252. In the third case 255 + 255 + 2 = 512 = 256 + 256, and in the fourth 0x141
  // = 321 = 256 + 65.
  struct Case {
    const char* name;
    std::vector<std::int32_t> record;
    std::set<int> failingReads;  // these give -5
  };
  const std::vector<Case> cases = {
      {"LowChecksumReadFailsWhereSumIs256TimesHighMinus5", Expected({251}, 1, 0), {251}},
      {"LowChecksumReadFailsWithHigh2", Expected({255, 252}, 2, 9), {251}},
      {"LowChecksumAbove255", Expected({255, 255, 2}, 1, 256), {}},
      {"TextByteAbove255", Expected({0x141}, 1, 0x41), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBox box = WithRecordBytes(c.record);
    box.failingReads = c.failingReads;
    const AliasReadResult result = ReadFrom(box);
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(result.alias, u"");
  }
}

TEST(AliasWriteFailure, StopsAtTheFirstFailedWriteAndReturnsItsCode) {
  FakeBox box = FakeBox::WithAlias(u"OLDNAMEOLDNAME");
  // The write to 235 fails with code 7, so only 230..234 take the new text.
  box.failingWrites[235] = 7;
  FakeBoxes io = FakeBoxes::WithSelectedBox(box);
  EXPECT_EQ(WriteAliasRecord(io, u"newname"), 7);
  const auto bytes = RecordBytes(io.boxes[0]);
  const std::vector<std::int32_t> written(bytes.begin(), bytes.begin() + 5);
  EXPECT_EQ(written, Ascii("newna"));
  // behind the failure everything keeps its old contents, checksum included
  const auto old = RecordBytes(box);
  EXPECT_TRUE(std::equal(bytes.begin() + 5, bytes.end(), old.begin() + 5));
}

TEST(AliasWriteFailure, ChecksumWritesComeLastHighBeforeLow) {
  FakeBoxes boxes = FakeBoxes::WithSelectedBox(FakeBox{});
  RecordingSimpleIo io(boxes);
  WriteAliasRecord(io, u"ab");
  // 20 text writes, then the high byte, then the low byte; "ab" sums to 195, so high is 0.
  ASSERT_EQ(io.Calls().size(), 22u);
  EXPECT_EQ(io.Calls()[0], "WriteEEPROM(230, 97) = 0");
  EXPECT_EQ(io.Calls()[19], "WriteEEPROM(249, 0) = 0");
  EXPECT_EQ(io.Calls()[20], "WriteEEPROM(250, 0) = 0");
  EXPECT_EQ(io.Calls()[21], "WriteEEPROM(251, 195) = 0");
}

TEST(AliasInvalidate, WritesOnlyTheMarker) {
  FakeBoxes boxes = FakeBoxes::WithSelectedBox(FakeBox::WithAlias(u"Büro-KL3"));
  RecordingSimpleIo io(boxes);
  EXPECT_EQ(InvalidateAliasRecord(io), 0);
  // Only 170 at 250 is written. A later full write replaces the marker with a real checksum and
  // makes the record valid again.
  EXPECT_EQ(io.Calls(), std::vector<std::string>{"WriteEEPROM(250, 170) = 0"});
  EXPECT_FALSE(ReadAliasRecord(boxes).valid);
  ASSERT_EQ(WriteAliasRecord(boxes, u"neu"), 0);
  EXPECT_TRUE(ReadAliasRecord(boxes).valid);
}

TEST(AliasInvalidate, ReturnsTheFailedWritesCode) {
  FakeBox box = FakeBox::WithAlias(u"x");
  box.failingWrites[250] = 3;
  FakeBoxes io = FakeBoxes::WithSelectedBox(box);
  EXPECT_EQ(InvalidateAliasRecord(io), 3);
  // When the marker write fails, its code is returned and the record still reads as valid.
  EXPECT_TRUE(ReadAliasRecord(io).valid);
}

struct StorableCase {
  std::u16string text;
  // nullopt means the text can be stored as given.
  std::optional<AliasProblem> problem;
};

class AliasStorable : public ::testing::TestWithParam<StorableCase> {};

// Asked about the text exactly as given: nothing is trimmed or cut first.
TEST_P(AliasStorable, AtMostTwentyUnitsNoneAboveLatin1LengthFirst) {
  // Length is checked before characters, so "€ und einundzwanzig!!" reports AliasTooLong{21}
  // rather than the €. 😀 is reported with its code point 0x1F600, though it takes two units. A
  // lone surrogate is reported with its own value. ÿ (0xFF) in a 20-unit text is still storable.
  EXPECT_EQ(ProblemStoring(GetParam().text), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AliasStorable,
    ::testing::Values(StorableCase{u"", std::nullopt}, StorableCase{u"Büro-KL3", std::nullopt},
                      StorableCase{u"ÿ20-Zeichen-Alias-xy", std::nullopt},
                      StorableCase{u" mit Leerzeichen ", std::nullopt},
                      StorableCase{u"ÿ21-Zeichen-Alias-xyz", AliasTooLong{21}},
                      StorableCase{u"Preis€", UnstorableCharacter{u"€", 0x20AC}},
                      StorableCase{u"a😀b", UnstorableCharacter{u"😀", 0x1F600}},
                      StorableCase{std::u16string{u'a', u'\xD800', u'b'},
                                   UnstorableCharacter{std::u16string(1, u'\xD800'), 0xD800}},
                      StorableCase{u"€ und einundzwanzig!!", AliasTooLong{21}}));

struct TypedCase {
  std::u16string typed;
  // beforeCut is the text after trimming, blank removal and replacement, but before the cut to 20.
  // The € case shows that FirstUnstorableCharacter looks only at what survives the cut: a € beyond
  // position 20 yields nullopt.
  std::u16string beforeCut;
  std::u16string stored;
  std::optional<UnstorableCharacter> unstorable;  // of what is stored
};

class AliasTyped : public ::testing::TestWithParam<TypedCase> {};

TEST_P(AliasTyped, IsStoredTrimmedWithoutSpacesReplacedAndCut) {
  EXPECT_EQ(AliasTextBeforeCut(GetParam().typed), GetParam().beforeCut);
  EXPECT_EQ(AliasTextToStore(GetParam().typed), GetParam().stored);
  EXPECT_EQ(FirstUnstorableCharacter(GetParam().typed), GetParam().unstorable);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AliasTyped,
    ::testing::Values(
        TypedCase{u"  Lager 2 ", u"Lager2", u"Lager2", std::nullopt},
        TypedCase{u"   ", u"no_alias", u"no_alias", std::nullopt},
        TypedCase{u" all ", u"xALLx", u"xALLx", std::nullopt},
        TypedCase{u"abcdefghij klmnopqrstu€", u"abcdefghijklmnopqrstu€", u"abcdefghijklmnopqrst",
                  std::nullopt},
        TypedCase{u"K€ller", u"K€ller", u"K€ller", UnstorableCharacter{u"€", 0x20AC}}));

}  // namespace
}  // namespace kelvo
