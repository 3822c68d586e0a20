// Directory entries and long names as a damaged disk may hold them.
#include "disk/directory_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sx::disk {
namespace {

using Entry = std::array<std::uint8_t, kDirEntryBytes>;

// The reference to an array of 12 accepts only a literal of exactly 11 characters plus its
// terminator, so a name or extension that is too short must be padded with blanks by the caller.
// Bytes not set here stay zero.
Entry ShortEntry(const char (&name11)[12], std::uint8_t attributes, std::uint8_t caseFlags = 0) {
  Entry entry{};
  std::copy_n(name11, 11, entry.begin());
  entry[11] = attributes;
  entry[12] = caseFlags;
  return entry;
}

// Part `sequence` (1-based) of the long name `units`, the 13 units it holds.
Entry LongPart(const std::u16string& units, int sequence, bool last, std::uint8_t checksum) {
  // Byte offsets of the 13 UTF-16 units, in runs of 5, 6 and 2. The gaps leave out bytes 11 to 13,
  // which hold the attributes and the checksum, and bytes 26 and 27.
  static constexpr int kAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  Entry entry{};
  // Bit 0x40 marks the part that ends the name, so part 2 of 2 gets 0x42.
  entry[0] = std::uint8_t(sequence | (last ? 0x40 : 0));
  entry[11] = 0x0F;
  entry[13] = checksum;
  for (int i = 0; i < 13; ++i) {
    const std::size_t at = std::size_t(sequence - 1) * 13 + i;
    // A single zero unit follows the name and 0xFFFF fills the rest. For the 15 units of "Hello
    // World.txt", part 2 holds units 13 and 14, a zero at 15, then ten fillers.
    const char16_t unit = at < units.size() ? units[at] : at == units.size() ? 0 : 0xFFFF;
    entry[kAt[i]] = std::uint8_t(unit);
    entry[kAt[i] + 1] = std::uint8_t(unit >> 8);
  }
  return entry;
}

// Feeds the parts in the order they would be stored, then asks for the name that belongs to the
// short entry. An empty optional means the parts were refused.
std::optional<std::string> Collect(const std::vector<Entry>& parts, const Entry& shortEntry) {
  LongNameCollector collector;
  for (const Entry& part : parts)
    collector.Add(part);
  return collector.Take(shortEntry);
}

TEST(DirectoryEntry, KindsAndShortNames) {
  EXPECT_EQ(KindOfEntry(Entry{}), EntryKind::kEnd);
  Entry deleted = ShortEntry("README  TXT", 0x20);
  // The attribute still says plain file, so the first byte has to be looked at before the
  // attributes.
  deleted[0] = 0xE5;
  EXPECT_EQ(KindOfEntry(deleted), EntryKind::kDeleted);
  // 0x0F contains the volume label bit 0x08, so a test for that bit alone would take a long name
  // part for a label.
  EXPECT_EQ(KindOfEntry(ShortEntry("ABCDEFGHIJK", 0x0F)), EntryKind::kLongNamePart);
  EXPECT_EQ(KindOfEntry(ShortEntry("MY DISK    ", 0x08)), EntryKind::kVolumeLabel);
  EXPECT_EQ(KindOfEntry(ShortEntry("..         ", 0x10)), EntryKind::kDotEntry);
  EXPECT_EQ(KindOfEntry(ShortEntry("DOCS       ", 0x10)), EntryKind::kDirectory);
  // 0x21 adds the read-only bit to the archive bit, which must not change the kind.
  EXPECT_EQ(KindOfEntry(ShortEntry("README  TXT", 0x21)), EntryKind::kFile);

  struct Case {
    Entry entry;
    const char* stored;
    const char* shown;
  };
  Entry kanji = ShortEntry("XNAME   TXT", 0x20);
  kanji[0] = 0x05;  // stands for a first byte E5
  Entry control = ShortEntry("A B/C   TX ", 0x20);
  // Replaces the blank after the A, so the name holds a control byte and a slash; both come out as
  // a question mark.
  control[1] = 0x07;
  // In the case flags 0x08 lowers the base name and 0x10 the extension; 0x18 lowers both. The
  // flags affect the shown name and leave the stored one alone. The literals are split after a hex
  // escape because a following B would be read as another hex digit.
  const Case cases[] = {
      {ShortEntry("README  TXT", 0x20, 0x18), "README.TXT", "readme.txt"},
      {ShortEntry("README  TXT", 0x20, 0x08), "README.TXT", "readme.TXT"},
      {ShortEntry("README  TXT", 0x20, 0x10), "README.TXT", "README.txt"},
      {ShortEntry("NOEXT      ", 0x20), "NOEXT", "NOEXT"},
      {kanji, "\xC3\x95NAME.TXT", "\xC3\x95NAME.TXT"},  // E5 is O-tilde in code page 850
      {ShortEntry("\x9a"
                  "BUNG   TXT",
                  0x20, 0x18),
       "\xC3\x9C"
       "BUNG.TXT",
       "\xC3\x9C"
       "bung.txt"},
      {control, "A?B?C.TX", "A?B?C.TX"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoredShortName(c.entry), c.stored);
    EXPECT_EQ(DisplayedShortName(c.entry), c.shown);
  }
  control[12] = 0x18;
  EXPECT_EQ(DisplayedShortName(control), "a?b?c.tx");
}

TEST(DirectoryEntry, LongNamesNeedEveryPartInOrderWithTheShortNamesChecksum) {
  const Entry shortEntry = ShortEntry("HELLOW~1TXT", 0x20);
  const std::uint8_t sum = ShortNameChecksum(shortEntry);
  const std::u16string name = u"Hello World.txt";  // two parts
  // The part that ends the name is stored first, so `first` carries sequence 2 with the 0x40 mark
  // and `second` carries sequence 1.
  const Entry first = LongPart(name, 2, true, sum), second = LongPart(name, 1, false, sum);
  EXPECT_EQ(Collect({first, second}, shortEntry), "Hello World.txt");

  struct Case {
    const char* what;
    std::vector<Entry> parts;
  };
  // Each row departs from the accepted pair above in one way. The row with a gap uses a name of 30
  // units, which needs three parts, and leaves out part 2.
  const Case refused[] = {
      {"wrong checksum", {LongPart(name, 2, true, sum + 1), LongPart(name, 1, false, sum + 1)}},
      {"checksums differ", {first, LongPart(name, 1, false, sum + 1)}},
      {"last part missing", {first}},
      {"first stored part missing", {second}},
      {"parts swapped", {second, first}},
      {"a part between missing",
       {LongPart(u"A name of thirty characters...", 3, true, sum),
        LongPart(u"A name of thirty characters...", 1, false, sum)}},
      {"sequence 0",
       {LongPart(name, 2, true, sum),
        [&] {
          Entry zero = second;
          zero[0] = 0;
          return zero;
        }()}},
  };
  for (const Case& c : refused)
    EXPECT_EQ(Collect(c.parts, shortEntry), std::nullopt) << c.what;

  // A name of 13 units exactly has no terminator; one part beyond 20 is refused.
  const std::u16string thirteen = u"ABCDEFGHIJKLM";
  EXPECT_EQ(Collect({LongPart(thirteen, 1, true, sum)}, shortEntry), "ABCDEFGHIJKLM");
  Entry tooMany = LongPart(thirteen, 1, true, sum);
  // Claims to be part 21 and the last one; the 20 parts allowed already hold 260 units.
  tooMany[0] = 0x40 | 21;
  EXPECT_EQ(Collect({tooMany}, shortEntry), std::nullopt);

  // The collection restarts after each short entry.
  LongNameCollector collector;
  collector.Add(first);
  collector.Add(second);
  EXPECT_TRUE(collector.Take(shortEntry));
  EXPECT_EQ(collector.Take(shortEntry), std::nullopt);
}

TEST(DirectoryEntry, LongNameCharactersBecomePrintableUtf8) {
  const Entry shortEntry = ShortEntry("X       TXT", 0x20);
  const std::uint8_t sum = ShortNameChecksum(shortEntry);
  struct Case {
    std::u16string units;
    std::string name;
  };
  // A surrogate pair becomes one four-byte character, while a surrogate on its own becomes the
  // replacement character U+FFFD. A slash, a control character and 0x7F each turn into a question
  // mark.
  const Case cases[] = {
      {u"R\u00e9sum\u00e9.doc", "R\xC3\xA9sum\xC3\xA9.doc"},
      {u"\u20ac.txt", "\xE2\x82\xAC.txt"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(u"a") + char16_t(0xD800) + u"b",
       "a\xEF\xBF\xBD"
       "b"},
      {u"a/b\x01\x7F", "a?b??"},
  };
  for (const Case& c : cases) {
    std::vector<Entry> parts;
    // Rounds up to whole parts: 13 units give 25 / 13 = 1, and 14 would give 26 / 13 = 2.
    const int count = int(c.units.size() + 12) / 13;
    for (int sequence = count; sequence >= 1; --sequence)
      parts.push_back(LongPart(c.units, sequence, sequence == count, sum));
    EXPECT_EQ(Collect(parts, shortEntry), c.name);
  }
  // "." and ".." are never a name.
  EXPECT_EQ(Collect({LongPart(u"..", 1, true, sum)}, shortEntry), std::nullopt);
}

}  // namespace
}  // namespace sx::disk
