// The directory walk and the damage report on disks made by mkfs.fat and mformat and filled by
// mtools, compared with what mdir, mcopy and mshowfat say about the same image.
#include "disk/directory_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "disk/damage_report.h"
#include "disk/directory_entry.h"
#include "disk/layout.h"
#include "disk/sector_holder.h"
#include "support/mtools_image.h"

namespace sx::disk {
namespace {

using testing::MtoolsImage;

// One disk format the fixture runs the whole suite on. The PrintTo friend is found by gtest
// through argument-dependent lookup, so a failing case prints its format command instead of the
// struct's raw bytes.
struct Volume {
  const char* name;
  const char* format;  // {IMG} is the image
  friend void PrintTo(const Volume& volume, std::ostream* out) { *out << volume.format; }
};

// The formats differ in what the tests compute with: sectors per cluster, number of FAT copies,
// root size and reserved sectors. The last one has a single FAT, so no copy can stand in for a
// lost sector, and four reserved sectors, so its FAT begins at sector 5 instead of 2. Tests that
// depend on either branch on the layout, not on the name.
const Volume kVolumes[] = {
    {"Standard", "mkfs.fat -C {IMG} 1440"},
    {"TwoSectorClusters", "mkfs.fat -C -s 2 {IMG} 1440"},
    {"MformatTwoSectorClusters", "mformat -C -f 1440 -c 2 -i {IMG} ::"},
    {"OneFatSmallRootMoreReserved", "mkfs.fat -C -f 1 -r 112 -R 4 {IMG} 1440"},
};

// A directory sector holds 512 / 32 = 16 entries, so these files alone push /DOCS past its first
// sector. The count also enters the number of extracted files expected below.
constexpr int kSmallFiles = 20;

// Subdirectories (one nested, one empty), long and lower-case names, an empty file, a deleted
// file whose hole a later file fills in part (a fragmented chain), a directory of more entries
// than one sector holds, and a file long enough to run through two FAT sectors.
void Fill(MtoolsImage& image, const Volume& volume) {
  std::string error;
  // A failed ASSERT leaves only this function, so the caller has to check HasFatalFailure before
  // it uses the image.
  ASSERT_TRUE(image.Run(volume.format, &error)) << error;
  ASSERT_TRUE(image.Run("mmd -i {IMG} ::/DOCS '::/DOCS/Deep Folder' ::/EMPTYDIR", &error)) << error;
  ASSERT_TRUE(image.Put("::/readme.txt", 300, 1));
  ASSERT_TRUE(image.Put("::/A long file name.text", 1200, 2));
  ASSERT_TRUE(image.Put("::/EMPTY.TXT", 0, 3));
  // 3000 bytes take six one-sector clusters or three two-sector ones. report.doc must be written
  // before this file is deleted, so that the hole has used clusters behind it.
  ASSERT_TRUE(image.Put("::/DOCS/GONE.BIN", 3000, 4));
  ASSERT_TRUE(image.Put("::/DOCS/report.doc", 20000, 5));
  ASSERT_TRUE(image.Run("mdel -i {IMG} ::/DOCS/GONE.BIN", &error)) << error;
  // 9000 bytes need 18 sectors, more than the deleted file's six, so a file that starts in the
  // hole has to go on behind report.doc.
  ASSERT_TRUE(image.Put("::/DOCS/FRAG.BIN", 9000, 6));
  ASSERT_TRUE(image.Put("::/DOCS/Deep Folder/notes with spaces.txt", 700, 7));
  for (int i = 0; i < kSmallFiles; ++i)
    ASSERT_TRUE(image.Put("::/DOCS/f" + std::to_string(i) + ".txt", 100 + i, 10 + i));
  // With one-sector clusters this is 586 clusters, whose 12-bit entries take 879 bytes, more than
  // one 512-byte FAT sector. The tests that lose FAT sectors need such a chain.
  ASSERT_TRUE(image.Put("::/BIG.BIN", 300000, 8));
}

// The starting point for simulated damage: tests then overwrite single elements, indexed by sector
// number counted from 1.
SectorConditions AllRead() {
  SectorConditions conditions;
  conditions.fill(SectorCondition::kRead);
  return conditions;
}

// Builds a fresh filled image for each test and keeps two views of it: the file, which the tools
// read, and `bytes`, which the walk reads. Damage is simulated only through the SectorConditions
// given to Walk. No test here changes `bytes`, so the tools' answers stay valid as the undamaged
// reference.
class DirectoryWalkOnTools : public ::testing::TestWithParam<Volume> {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the bodies can rely on the tools,
    // the bytes and the layout being there.
    if (!testing::ToolsInstalled(
            {"mkfs.fat", "mformat", "mcopy", "mdir", "mmd", "mdel", "mshowfat"}))
      GTEST_SKIP() << "dosfstools or mtools missing";
    Fill(image, GetParam());
    if (HasFatalFailure()) return;
    bytes = image.Bytes();
    ASSERT_EQ(bytes.size(), std::size_t(disk::kGeometry1440.Bytes()));
    // The layout comes from the image's own boot sector, since the formats differ. It is read
    // before any damage is simulated, so tests can mark sector 1 as lost and still walk.
    const std::optional<Layout> read =
        ReadLayout(std::span(bytes).first(disk::kGeometry1440.sectorBytes), disk::kGeometry1440);
    ASSERT_TRUE(read);
    layout = *read;
  }

  DirectoryWalk Walk(const SectorConditions& conditions) {
    ImageSectorSource source(bytes, &conditions);
    return WalkDirectories(layout, source);
  }
  int ClusterBytes() const { return layout.sectorsPerCluster * disk::kGeometry1440.sectorBytes; }
  // Index 0 is the root, which is also what a miss returns after recording the failure. ASSERT
  // cannot be used in a function that returns a value, and 0 keeps the caller's indexing in range.
  int IndexOf(const DirectoryWalk& walk, const std::string& path) {
    for (std::size_t i = 0; i < walk.entries.size(); ++i)
      if (walk.PathOf(int(i)) == path) return int(i);
    ADD_FAILURE() << path << " not walked";
    return 0;
  }
  // Starts at 1 because the root has no line of its own in the tools' listing. The walk's order is
  // kept, so comparisons with this result check order too.
  std::vector<std::string> Paths(const DirectoryWalk& walk) {
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < walk.entries.size(); ++i)
      paths.push_back(walk.PathOf(int(i)));
    return paths;
  }
  // Turns a sector list back into a cluster chain by dropping neighbouring repeats: with two
  // sectors per cluster, sectors of clusters 5, 5, 6, 6 give 5, 6. Only neighbours are compared,
  // so a cluster that came back later in a chain would show up twice.
  std::vector<int> ClustersOf(const WalkedEntry& entry) {
    std::vector<int> clusters;
    for (const int sector : entry.sectors)
      if (const int c = layout.ClusterOfSector(sector); clusters.empty() || clusters.back() != c)
        clusters.push_back(c);
    return clusters;
  }

  MtoolsImage image;
  std::vector<std::uint8_t> bytes;
  Layout layout;
};

// Checks names, sizes, contents and chains of an undamaged walk against three tools, so that the
// damage tests can use a clean walk as their reference.
TEST_P(DirectoryWalkOnTools, ListsWhatMdirListsWithTheBytesMcopyGives) {
  const DirectoryWalk walk = Walk(AllRead());
  std::vector<std::string> directories;
  EXPECT_EQ(Paths(walk), image.ListedPaths(&directories));
  EXPECT_TRUE(walk.unknownEntries.empty());
  EXPECT_TRUE(walk.unknownFatSectors.empty());

  const auto extracted = image.ExtractedFiles();
  // The seven are readme.txt, the long-named file, EMPTY.TXT, report.doc, FRAG.BIN, the notes file
  // and BIG.BIN; GONE.BIN is deleted.
  ASSERT_EQ(extracted.size(), std::size_t(kSmallFiles + 7));
  int files = 0;
  for (std::size_t i = 1; i < walk.entries.size(); ++i) {
    const WalkedEntry& entry = walk.entries[i];
    const std::string path = walk.PathOf(int(i));
    EXPECT_EQ(entry.chain, ChainEnd::kComplete) << path;
    EXPECT_EQ(entry.directory, std::count(directories.begin(), directories.end(), path) == 1)
        << path;
    if (entry.directory) continue;
    ++files;
    ASSERT_TRUE(extracted.count(path)) << path;
    EXPECT_EQ(entry.size, extracted.at(path).size()) << path;
    EXPECT_EQ(entry.knownBytes, entry.size) << path;
    std::vector<std::uint8_t> read;
    // Sector n covers bytes (n - 1) * 512 up to n * 512. The last sector is copied whole, so the
    // slack behind the file's end is cut off before comparing.
    for (const int sector : entry.sectors)
      read.insert(read.end(), bytes.begin() + (sector - 1) * disk::kGeometry1440.sectorBytes,
                  bytes.begin() + sector * disk::kGeometry1440.sectorBytes);
    ASSERT_GE(read.size(), entry.size) << path;
    read.resize(entry.size);
    EXPECT_TRUE(read == extracted.at(path)) << path << " differs from mcopy's copy";
  }
  // The loop shows that each walked file was extracted; equal counts show that no extracted file
  // was missed by the walk.
  EXPECT_EQ(files, int(extracted.size()));

  // The chains in the order mshowfat gives them, a fragmented one among them.
  for (const char* path : {"/DOCS/FRAG.BIN", "/BIG.BIN", "/DOCS/report.doc"})
    EXPECT_EQ(ClustersOf(walk.entries[IndexOf(walk, path)]), image.Clusters(path)) << path;
  const std::vector<int> frag = image.Clusters("/DOCS/FRAG.BIN");
  // An unbroken chain is sorted and spans exactly its length: 5, 6, 7 gives 7 - 5 + 1 = 3. For 5,
  // 6, 40 the span is 36, not 3. Without this check the chain comparison could pass without ever
  // meeting a fragmented file.
  EXPECT_FALSE(std::is_sorted(frag.begin(), frag.end()) &&
               frag.back() - frag.front() + 1 == int(frag.size()))
      << "the fixture's FRAG.BIN should be fragmented";

  // Each sector is given to at most one entry, and the owner map agrees with the lists.
  const std::vector<int> owners = SectorOwners(walk);
  // The map has one owner per sector, so a sector listed by two entries fails for one of them. The
  // root, entry 0, is included.
  for (std::size_t i = 0; i < walk.entries.size(); ++i)
    for (const int sector : walk.entries[i].sectors)
      EXPECT_EQ(owners[sector - 1], int(i));
}

// Each entry's slot holds its own short entry, and its long name (the names here are ASCII)
// lies in as many long-name parts as its length needs, each carrying its short name's checksum.
TEST_P(DirectoryWalkOnTools, EachEntryNamesWhereItsBytesLie) {
  const DirectoryWalk walk = Walk(AllRead());
  auto at = [&](const EntrySlot& slot) {
    return DirEntry(
        bytes.data() + (slot.sector - 1) * disk::kGeometry1440.sectorBytes + slot.offset,
        kDirEntryBytes);
  };
  int longNames = 0;
  for (std::size_t i = 1; i < walk.entries.size(); ++i) {
    const WalkedEntry& entry = walk.entries[i];
    const std::string path = walk.PathOf(int(i));
    const DirEntry stored = at(entry.slot);
    EXPECT_EQ(StoredShortName(stored), entry.shortName) << path;
    EXPECT_EQ(FirstClusterOf(stored), entry.firstCluster) << path;
    const bool longName = entry.name != DisplayedShortName(stored);
    // A long-name part holds 13 characters, and adding 12 rounds up: the 21 characters of "A long
    // file name.text" give 33 / 13 = 2 parts. Counting bytes is right only while the names are
    // ASCII.
    const std::size_t parts = longName ? (entry.name.size() + 12) / 13 : 0;
    EXPECT_EQ(entry.longNameSlots.size(), parts) << path;
    for (const EntrySlot& slot : entry.longNameSlots) {
      EXPECT_EQ(KindOfEntry(at(slot)), EntryKind::kLongNamePart) << path;
      EXPECT_EQ(LongNameChecksumOf(at(slot)), ShortNameChecksum(stored)) << path;
    }
    longNames += longName;
  }
  // Keeps the checks on long-name parts from passing merely because no entry had a long name.
  EXPECT_GE(longNames, 2);
}

// Probes the first and last sectors of the areas, where an error of one would show, on each
// layout.
TEST_P(DirectoryWalkOnTools, EachSectorIsNamedByWhatHoldsIt) {
  const DirectoryWalk walk = Walk(AllRead());
  const std::vector<int> owners = SectorOwners(walk);
  const int frag = IndexOf(walk, "/DOCS/FRAG.BIN"), docs = IndexOf(walk, "/DOCS");
  using Kind = SectorHolder::Kind;
  // The FAT copies end right before the root directory, so this sector belongs to the last copy,
  // which is copy 0 when there is only one.
  const int lastFat = layout.FirstRootSector() - 1;
  const std::pair<int, SectorHolder> cases[] = {
      {1, {Kind::kBootSector}},
      {2, layout.reservedSectors > 1 ? SectorHolder{Kind::kReserved} : SectorHolder{Kind::kFat}},
      {layout.FirstFatSector(0), {Kind::kFat, 0}},
      {lastFat, {Kind::kFat, layout.fatCount - 1}},
      {layout.FirstRootSector(), {Kind::kRootDirectory}},
      {layout.FirstDataSector() - 1, {Kind::kRootDirectory}},
      {walk.entries[frag].sectors.back(), {Kind::kEntry, 0, frag}},
      {walk.entries[docs].sectors.front(), {Kind::kEntry, 0, docs}},
      {disk::kGeometry1440.Sectors(), {}},  // free
  };
  for (const auto& [sector, holder] : cases)
    EXPECT_TRUE(HolderOf(walk, owners, sector) == holder) << "sector " << sector;
}

// A clean walk supplies the sector numbers to damage; a second walk under the changed conditions
// feeds the report. The files are expected in walk order, those of the root before those of /DOCS.
TEST_P(DirectoryWalkOnTools, DataSectorsHitGiveTheFilesAndTheirLostBytes) {
  const DirectoryWalk clean = Walk(AllRead());
  const WalkedEntry& report = clean.entries[IndexOf(clean, "/DOCS/report.doc")];
  const WalkedEntry& readme = clean.entries[IndexOf(clean, "/readme.txt")];
  const WalkedEntry& big = clean.entries[IndexOf(clean, "/BIG.BIN")];
  SectorConditions conditions = AllRead();
  conditions[report.sectors[2]] = SectorCondition::kUnreadable;
  conditions[report.sectors[3]] = SectorCondition::kNotRead;
  conditions[readme.sectors[0]] = SectorCondition::kNotRead;
  conditions[big.sectors.back()] = SectorCondition::kUnreadable;
  conditions[disk::kGeometry1440.Sectors()] =
      SectorCondition::kUnreadable;  // free: the disk is not full

  const DamageReport damage = AnalyseDamage(Walk(conditions), conditions);
  ASSERT_EQ(damage.files.size(), 3u);
  EXPECT_EQ(damage.files[0].path, "/readme.txt");
  // Lost ranges are half-open and end at the file's size, so the one lost sector of this 300-byte
  // file counts 300 bytes, not 512.
  EXPECT_EQ(damage.files[0].lostRanges, (std::vector<ByteRange>{{0, 300}}));
  EXPECT_EQ(damage.files[1].path, "/BIG.BIN");
  // The file fills 586 sectors, so the last starts at 585 * 512 = 299520 and only 480 of its bytes
  // belong to the file.
  const std::int64_t lastStart = (big.sectors.size() - 1) * disk::kGeometry1440.sectorBytes;
  EXPECT_EQ(damage.files[1].lostRanges, (std::vector<ByteRange>{{lastStart, 300000}}));
  EXPECT_EQ(damage.files[2].path, "/DOCS/report.doc");
  // Sectors 2 and 3 of the file, counted from 0, cover 1024 to 1536 and 1536 to 2048. They join
  // into one range although one is unreadable and the other not read. The text below gives the
  // last lost byte, 2047, instead of the end.
  EXPECT_EQ(damage.files[2].lostRanges, (std::vector<ByteRange>{{1024, 2048}}));
  EXPECT_EQ(damage.files[2].sectors, (std::vector<int>{report.sectors[2], report.sectors[3]}));
  EXPECT_EQ(damage.otherSectorsHit, std::vector<int>{disk::kGeometry1440.Sectors()});
  EXPECT_TRUE(damage.unknownEntries.empty() && damage.reservedSectorsHit.empty());

  const auto lines = DescribeDamage(damage, conditions);
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "/DOCS/report.doc (20000 bytes): lost bytes 1024-2047"),
      lines.end());
}

TEST_P(DirectoryWalkOnTools, UnreadableDirectorySectorMakesItsEntriesUnknown) {
  const DirectoryWalk clean = Walk(AllRead());
  const int docs = IndexOf(clean, "/DOCS");
  const int lost = clean.entries[docs].sectors[0];
  SectorConditions conditions = AllRead();
  conditions[lost] = SectorCondition::kUnreadable;
  const DirectoryWalk walk = Walk(conditions);

  ASSERT_EQ(walk.unknownEntries.size(), 1u);
  EXPECT_EQ(walk.PathOf(walk.unknownEntries[0].directory), "/DOCS");
  EXPECT_EQ(walk.unknownEntries[0].firstEntry, 0);
  EXPECT_EQ(walk.unknownEntries[0].count, 16);
  EXPECT_EQ(walk.unknownEntries[0].sector, lost);
  // What is still walked is what mdir lists, but for entries that sector held.
  const std::vector<std::string> listed = image.ListedPaths();
  const std::vector<std::string> walked = Paths(walk);
  for (const std::string& path : walked)
    EXPECT_NE(std::find(listed.begin(), listed.end(), path), listed.end()) << path;
  // The lost sector also hides the file inside Deep Folder, but that folder's long name uses up a
  // slot of its own, so the bound of 14 paths still holds.
  EXPECT_GE(walked.size() + 14, listed.size());  // 16 slots less ".", ".."
  EXPECT_LT(walked.size(), listed.size());
  for (const std::string& path : listed)
    if (std::find(walked.begin(), walked.end(), path) == walked.end()) {
      // rfind with position 0 matches only at the start, so this says that nothing outside /DOCS
      // went missing.
      EXPECT_EQ(path.rfind("/DOCS/", 0), 0u) << path;
    }

  const DamageReport damage = AnalyseDamage(walk, conditions);
  EXPECT_TRUE(damage.files.empty());
  const auto lines = DescribeDamage(damage, conditions);
  ASSERT_EQ(lines.size(), 1u);
  // The text counts entries from 1, while firstEntry counts from 0.
  EXPECT_EQ(lines[0], "/DOCS: entries 1-16 unknown (sector " + std::to_string(lost) +
                          " unreadable); the files they held cannot be named.");
}

// Damages only the first FAT copy. With a second copy the walk must come out as on a clean disk,
// though the report still names the damaged sectors; with a single FAT both sectors are lost.
TEST_P(DirectoryWalkOnTools, FatSectorOfOneCopyIsTakenFromAnother) {
  const DirectoryWalk clean = Walk(AllRead());
  SectorConditions conditions = AllRead();
  conditions[layout.FirstFatSector(0) + 1] = SectorCondition::kUnreadable;
  conditions[layout.FirstFatSector(0)] = SectorCondition::kNotRead;
  const DirectoryWalk walk = Walk(conditions);
  if (layout.fatCount == 1) {  // nothing stands in
    // These are offsets within one FAT copy, counted from 0, not disk sector numbers; the
    // description counts them from 1.
    EXPECT_EQ(walk.unknownFatSectors, (std::vector<int>{0, 1}));
    const auto lines = DescribeDamage(AnalyseDamage(walk, conditions), conditions);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "FAT 1: sector " + std::to_string(layout.FirstFatSector(0)) +
                            " not read (lost in every copy), sector " +
                            std::to_string(layout.FirstFatSector(0) + 1) +
                            " unreadable (lost in every copy).");
    EXPECT_EQ(lines[1],
              "FAT sector 1 of the table lost in every copy: each chain through it is unknown "
              "from there.");
    return;
  }
  ASSERT_EQ(walk.entries.size(), clean.entries.size());
  for (std::size_t i = 0; i < walk.entries.size(); ++i) {
    EXPECT_EQ(walk.entries[i].sectors, clean.entries[i].sectors);
    EXPECT_EQ(walk.entries[i].chain, ChainEnd::kComplete);
  }
  const DamageReport damage = AnalyseDamage(walk, conditions);
  EXPECT_EQ(damage.fatCopySectorsHit[0],
            (std::vector<int>{layout.FirstFatSector(0), layout.FirstFatSector(0) + 1}));
  EXPECT_TRUE(damage.fatCopySectorsHit[1].empty());
  EXPECT_TRUE(damage.fatSectorsLost.empty() && damage.files.empty());
  const int first = layout.FirstFatSector(0);
  // Comparing the whole list also proves that nothing else is reported.
  EXPECT_EQ(DescribeDamage(damage, conditions),
            std::vector<std::string>{"FAT 1: sector " + std::to_string(first) +
                                     " not read (FAT 2 stands in), sector " +
                                     std::to_string(first + 1) + " unreadable (FAT 2 stands in)."});
}

// Where a FAT sector is lost in every copy, a chain is known up to the first cluster whose
// entry lies in it; mshowfat gives the chain.
TEST_P(DirectoryWalkOnTools, FatSectorLostInEveryCopyMakesChainsUnknownFromThere) {
  for (const int lostOffset : {0, 1}) {
    SCOPED_TRACE("FAT sector offset " + std::to_string(lostOffset));
    SectorConditions conditions = AllRead();
    // The same offset is lost in each copy, so no copy can stand in.
    for (int copy = 0; copy < layout.fatCount; ++copy)
      conditions[layout.FirstFatSector(copy) + lostOffset] = SectorCondition::kUnreadable;
    const DirectoryWalk walk = Walk(conditions);
    EXPECT_EQ(walk.unknownFatSectors, std::vector<int>{lostOffset});
    const DamageReport damage = AnalyseDamage(walk, conditions);
    EXPECT_EQ(damage.fatSectorsLost, std::vector<int>{lostOffset});

    std::map<std::string, std::int64_t> expected;  // path -> bytes known
    for (const auto& [path, contents] : image.ExtractedFiles()) {
      const std::vector<int> chain = image.Clusters(path);
      // The last cluster is left out: its entry holds only the end mark, and losing that hides
      // none of the file's data.
      for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
        // A 12-bit entry starts at byte cluster * 3 / 2 and touches two bytes, which may lie in
        // different sectors: cluster 341 uses bytes 511 and 512. Such an entry is unknown when
        // either sector is lost, so both bytes are tested.
        const int at = chain[k] * 3 / 2;
        if (at / disk::kGeometry1440.sectorBytes == lostOffset ||
            (at + 1) / disk::kGeometry1440.sectorBytes == lostOffset) {
          // Cluster k is still reached through the entry before it; only its successor is unknown.
          // If the third cluster's entry (k = 2) is lost, three clusters are known, 1536 bytes
          // with one-sector clusters.
          expected[path] = std::int64_t(k + 1) * ClusterBytes();
          break;
        }
      }
    }
    std::map<std::string, std::int64_t> listed;
    for (const DamagedFile& file : damage.files) {
      EXPECT_EQ(file.chain, ChainEnd::kFatUnknown) << file.path;
      EXPECT_TRUE(file.lostRanges.empty()) << file.path;
      listed[file.path] = file.chainKnownBytes;
    }
    // Files in a directory whose own chain is cut are not seen at all.
    for (const UnknownDirectoryEntries& unknown : damage.unknownEntries) {
      EXPECT_EQ(unknown.entries.count, 0);
      for (auto it = expected.begin(); it != expected.end();)
        it = it->first.rfind(unknown.directory + "/", 0) == 0 && !listed.count(it->first)
                 ? expected.erase(it)
                 : std::next(it);
    }
    // Comparing whole maps catches missing files, files wrongly reported and wrong byte counts
    // alike.
    EXPECT_EQ(listed, expected);
    EXPECT_FALSE(expected.empty());
  }
  const DirectoryWalk walk = [&] {
    SectorConditions conditions = AllRead();
    for (int copy = 0; copy < layout.fatCount; ++copy)
      conditions[layout.FirstFatSector(copy) + 1] = SectorCondition::kUnreadable;
    return Walk(conditions);
  }();
  SectorConditions conditions = AllRead();
  for (int copy = 0; copy < layout.fatCount; ++copy)
    conditions[layout.FirstFatSector(copy) + 1] = SectorCondition::kUnreadable;
  const auto lines = DescribeDamage(AnalyseDamage(walk, conditions), conditions);
  // Only the wording is tested from here on, so the number may come from the walk itself; the loop
  // above has checked such counts against mshowfat's chains.
  const WalkedEntry& big = walk.entries[IndexOf(walk, "/BIG.BIN")];
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "/BIG.BIN (300000 bytes): chain unknown after byte " +
                          std::to_string(big.knownBytes)),
            lines.end());
}

TEST_P(DirectoryWalkOnTools, BootAndRootSectorsHit) {
  SectorConditions conditions = AllRead();
  conditions[1] = SectorCondition::kNotRead;
  conditions[layout.FirstRootSector()] = SectorCondition::kUnreadable;
  const DirectoryWalk walk = Walk(conditions);
  const DamageReport damage = AnalyseDamage(walk, conditions);
  EXPECT_EQ(damage.reservedSectorsHit, std::vector<int>{1});
  ASSERT_EQ(damage.unknownEntries.size(), 1u);
  EXPECT_EQ(damage.unknownEntries[0].directory, "/");
  // The size is tested first because PathOf(1) needs a second entry, and a lost root sector may
  // leave only the root.
  EXPECT_TRUE(walk.entries.size() == 1 || walk.PathOf(1) != "/DOCS")
      << "the first root sector held /DOCS";
  const auto lines = DescribeDamage(damage, conditions);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Boot sector not read: the disk's layout cannot be read from it.");
}

// DOS-era disks have short names only, in the DOS code page; mdir reads them as code page 850.
TEST(DirectoryWalkShortNames, CodePageNamesAsMdirShowsThem) {
  if (!testing::ToolsInstalled({"mkfs.fat", "mcopy", "mdir"})) GTEST_SKIP() << "tools missing";
  MtoolsImage image;
  std::string error;
  ASSERT_TRUE(image.Run("mkfs.fat -C {IMG} 1440", &error)) << error;
  // Plain letters stand in for the first bytes, which are patched in the image afterwards.
  ASSERT_TRUE(image.Put("::/UBUNG.TXT", 10, 1));
  ASSERT_TRUE(image.Put("::/XAVER.DOC", 10, 2));
  std::vector<std::uint8_t> bytes = image.Bytes();
  const std::size_t root =
      std::size_t(kStandardLayout.FirstRootSector() - 1) * disk::kGeometry1440.sectorBytes;
  // Confirms that the two short entries are the first two 32-byte slots of the root, so that the
  // patches below hit the names.
  ASSERT_EQ(bytes[root], 'U');
  ASSERT_EQ(bytes[root + 32], 'X');
  bytes[root] = 0x9A;       // U-umlaut
  // A first byte of E5 marks a deleted entry, so a name that really begins with E5 is stored with
  // 05 instead.
  bytes[root + 32] = 0x05;  // stands for E5, O-tilde
  // The temporary stream closes at the end of this statement, so the patched image is on disk
  // before mdir reads it.
  std::ofstream(image.Path(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  ImageSectorSource source(bytes);
  const DirectoryWalk walk = WalkDirectories(kStandardLayout, source);
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < walk.entries.size(); ++i)
    paths.push_back(walk.PathOf(int(i)));
  EXPECT_EQ(paths, image.ListedPaths());
  // The expected names are UTF-8. The literals are split because a hex escape takes in all hex
  // digits that follow, and the B and A of the names would become part of it.
  EXPECT_EQ(paths, (std::vector<std::string>{"/\xC3\x9C"
                                             "BUNG.TXT",
                                             "/\xC3\x95"
                                             "AVER.DOC"}));
}

// The volume's name becomes the last part of each test's name, where gtest allows only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, DirectoryWalkOnTools, ::testing::ValuesIn(kVolumes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sx::disk
