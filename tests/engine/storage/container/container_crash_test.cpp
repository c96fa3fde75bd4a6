// Crashes at every write of a commit: a kill (the process dies before write N), a
// power cut (writes not yet synced are lost, all of them or a random part) and a
// full disk. After each, the container opens, PerformCheck finds nothing, and the
// container holds the state before the commit or the state after it, file by file
// and as a whole.
//
// The kill is simulated in the process: the fault layer lets no change through
// from write N on, the engine objects are then closed (their further writes fail as
// well) and the file is what the operating system holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/errors/exceptions.h"
#include "tests/engine/storage/container/container_test_util.h"
#include "tests/support/fault_file_layer.h"
#include "tests/support/temp_dir.h"

namespace tdb {
namespace {

using Mode = toto::test::FaultFileLayer::Mode;
using Snapshot = std::map<std::string, std::string>;

// Walks a directory recursively and reads each file whole under its full path. Subdirectories are
// only collected during the search and descended after FindFileClose, so one search record is in
// use at a time. With the root passed as "", paths come out as "\name".
void ReadTree(TdwCompoundFileIntf& cf, const std::string& dir, Snapshot& out) {
  TdwFindFileRec rec;
  std::vector<std::string> subdirs;
  for (bool ok = cf.FindFirstFile(dir + "\\*", faAnyFile, rec); ok; ok = cf.FindNextFile(rec)) {
    const std::string path = dir + "\\" + rec.Name;
    if (rec.Attr & faDirectory) subdirs.push_back(path);
    else out[path] = test::GetFile(cf, path);
  }
  cf.FindFileClose(rec);
  for (const std::string& d : subdirs) {
    // Directories get a key with a trailing backslash and the value "<dir>", so an empty directory
    // still shows in the snapshot.
    out[d + "\\"] = "<dir>";
    ReadTree(cf, d, out);
  }
}

// Opens its own object on the file, so the snapshot reflects what is on disk, not any cached
// state.
Snapshot ReadContainer(const std::string& name) {
  TdwCompoundFileIntf cf(name);
  cf.Open();
  Snapshot s;
  ReadTree(cf, "", s);
  cf.Close();
  return s;
}

// Closes after a failure: further failures of the dead process are expected.
void CloseQuietly(TdwCompoundFileIntf& cf) {
  // A container already closed by the failure is skipped. An Exception from Close is expected
  // after an injected fault and is swallowed, so the test can go on to inspect the file.
  try {
    if (cf.IsOpen()) cf.Close();
  } catch (const Exception&) {
  }
}

std::string Describe(const Snapshot& s) {
  std::string out;
  for (const auto& [k, v] : s) out += k + "(" + std::to_string(v.size()) + ") ";
  return out;
}

// PerformCheck is clean and the container is `before` or `after`, file by file and
// as a whole.
void ExpectOldOrNew(const std::string& name, const Snapshot& before, const Snapshot& after,
                    const std::string& context) {
  TdwCompoundFileIntf cf(name);
  std::vector<std::string> defects;
  int n = -1;
  // PerformCheck runs on the closed file first. If it throws, the container cannot even be opened,
  // and the remaining checks are skipped.
  try {
    n = cf.PerformCheck(
        [&](const std::string& f, const std::string& m) { defects.push_back(f + ": " + m); });
  } catch (const Exception& e) {
    ADD_FAILURE() << context << ": the container does not open: " << e.what();
    return;
  }
  // Only the first defect is printed, to keep the message short.
  EXPECT_EQ(n, 0) << context << ": " << (defects.empty() ? "" : defects[0]);
  Snapshot now;
  try {
    now = ReadContainer(name);
  } catch (const Exception& e) {
    ADD_FAILURE() << context << ": reading fails: " << e.what();
    return;
  }
  // The union of names across the three snapshots, so a file present in only one of them compares
  // as "<missing>". For example, a file the commit creates must be either absent or hold its new
  // content.
  std::set<std::string> names;
  for (const Snapshot* s : std::initializer_list<const Snapshot*>{&before, &after, &now})
    for (const auto& [k, v] : *s) names.insert(k);
  for (const std::string& f : names) {
    auto get = [&](const Snapshot& s) {
      auto it = s.find(f);
      return it == s.end() ? std::string("<missing>") : it->second;
    };
    const std::string v = get(now);
    EXPECT_TRUE(v == get(before) || v == get(after))
        << context << ": " << f << " is neither old nor new (" << v.size() << " bytes)";
  }
  // Per-file checks alone would accept a state where some files are old and others new. This
  // checks the container as a whole.
  EXPECT_TRUE(now == before || now == after)
      << context << ": a mix of old and new: " << Describe(now) << " / old " << Describe(before)
      << " / new " << Describe(after);
}

// Deterministic filler from rng. The base letter is chosen per call, and the offset (i*7 + i/8192)
// % 13 shifts from tile to tile, so a tile placed at the wrong spot changes the bytes.
std::string Pattern(std::mt19937& rng, std::size_t n) {
  std::string s(n, '\0');
  const char base = char('A' + rng() % 26);
  for (std::size_t i = 0; i < n; ++i) s[i] = char(base + (i * 7 + i / 8192) % 13);
  return s;
}

// Random changes: creating, writing, growing, shrinking, deleting, renaming files in
// the root and in "\d".
void RandomOps(TdwCompoundFileIntf& cf, std::mt19937& rng, int count) {
  // Only ten names exist, "\f0".."\f4" and "\d\g0".."\d\g4", with \d\g picked one time in three.
  // Later operations therefore often hit files made earlier.
  auto name = [&] {
    return (rng() % 3 == 0 ? std::string("\\d\\g") : std::string("\\f")) +
           std::to_string(rng() % 5);
  };
  for (int k = 0; k < count; ++k) {
    const std::string f = name();
    switch (rng() % 6) {
      case 0: {
        const int h = cf.CreateFile(f);
        // A negative handle means the create failed, and the operation is skipped.
        if (h < 0) break;
        const std::string data = Pattern(rng, rng() % (4 * 8192 + 100));
        cf.FileWrite(h, data.data(), std::int64_t(data.size()), 0);
        cf.CloseFile(h);
        break;
      }
      case 1: {
        const int h = cf.OpenFile(f, fmOpenReadWrite | fmShareDenyNone);
        if (h < 0) break;
        const std::int64_t size = cf.GetFileSize(h);
        // pos falls in [0, size], so a write may start exactly at the end and extend the file.
        // With size 0, pos is always 0.
        const std::int64_t pos = std::int64_t(rng() % std::uint32_t(size + 1));
        const std::string data = Pattern(rng, 1 + rng() % (2 * 8192 + 50));
        cf.FileWrite(h, data.data(), std::int64_t(data.size()), pos);
        cf.CloseFile(h);
        break;
      }
      case 2:
      case 3: {
        const int h = cf.OpenFile(f, fmOpenReadWrite | fmShareDenyNone);
        if (h < 0) break;
        // Any size below five tiles, so this may either grow or shrink the file.
        cf.SetFileSize(h, std::int64_t(rng() % (5 * 8192)));
        cf.CloseFile(h);
        break;
      }
      case 4:
        cf.DeleteFile(f);
        break;
      default: {
        // Keeps the directory part up to and including the last backslash. For example, "\d\g3"
        // becomes "\d\r1" and "\f2" becomes "\r0".
        const std::string to = f.substr(0, f.rfind('\\') + 1) + "r" + std::to_string(rng() % 3);
        cf.RenameFile(f, to);
        break;
      }
    }
  }
}

// One commit of random changes: under one write lock, made durable by FlushFile.
void RandomCommit(const std::string& name, std::uint32_t seed) {
  // A fixed seed replays the same operations, so the counting run and every faulted run make the
  // same commit with the same sequence of writes.
  std::mt19937 rng(seed);
  TdwCompoundFileIntf cf(name);
  try {
    cf.Open();
    // The anchor is opened before the write lock. FlushFile on it is what makes the whole commit
    // durable.
    const int anchor = cf.OpenFile("\\anchor", fmOpenReadWrite | fmShareDenyNone);
    // Turns a refused lock into an Exception, so callers handle it like any other failure.
    if (!cf.BeginWrite()) throw EInOutError("no write lock");
    RandomOps(cf, rng, 6);
    cf.FlushFile(anchor);
    cf.EndWrite();
    cf.CloseFile(anchor);
    cf.Close();
  } catch (const Exception&) {
    CloseQuietly(cf);
    // Rethrown after the quiet close, so the fault still reaches the test.
    throw;
  }
}

class ContainerCrash : public ::testing::Test {
 protected:
  // A container with "\anchor", "\d" and random files: its state and bytes, the
  // number of writes RandomCommit(commitSeed) makes on it, and the state after that.
  struct Base {
    Snapshot Before, After;
    std::vector<std::uint8_t> Image;
    long Writes = 0;
  };
  // Builds the base container and records its snapshot and raw bytes. It then runs the commit once
  // under a counting layer to learn its write count, and reads the result with the layer disarmed.
  Base MakeBase(std::uint32_t opsSeed, std::uint32_t commitSeed) {
    Base b;
    {
      TdwCompoundFileIntf cf(name);
      cf.NewFile();
      cf.Open();
      EXPECT_TRUE(cf.CreateDir("d"));
      test::PutFile(cf, "anchor", "a");
      std::mt19937 rng(opsSeed);
      RandomOps(cf, rng, 12);
      cf.Close();
    }
    b.Before = ReadContainer(name);
    b.Image = test::ReadBytes(name);
    toto::test::FaultFileLayer layer(name);
    // Count mode only tallies writes. Events() afterwards gives the number of write indices the
    // faulted runs iterate over.
    layer.Arm(Mode::Count);
    try {
      RandomCommit(name, commitSeed);
    } catch (const Exception& e) {
      ADD_FAILURE() << "seed " << commitSeed << ": " << e.what();
    }
    b.Writes = layer.Events();
    layer.Disarm();
    b.After = ReadContainer(name);
    // A commit that changes nothing would make the old-or-new check pass trivially.
    EXPECT_TRUE(b.Before != b.After) << "the commit changed nothing";
    return b;
  }
  // Deletes the .tmp and .bak files next to the container, so leftovers from a faulted run cannot
  // affect the next open. Then it puts back the original bytes.
  void Restore(const std::vector<std::uint8_t>& image) {
    std::filesystem::remove(dir.File("c.tmp.tdbd"));
    std::filesystem::remove(dir.File("c.bak.tdbd"));
    test::WriteBytes(name, image);
  }
  toto::test::TempDir dir;
  std::string name = dir.File("c.tdbd");
};

TEST_F(ContainerCrash, RandomCommitsSurviveAPowerCutAtEveryWrite) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Base base = MakeBase(seed * 1000, seed);
    // Stops if building the base already failed, since its write count and snapshots would be
    // unreliable.
    if (HasFailure()) return;
    const Snapshot& before = base.Before;
    const Snapshot& after = base.After;
    const auto& image = base.Image;
    const long writes = base.Writes;
    ASSERT_GT(writes, 3);
    // keepSome is passed to ApplyPowerCut. cutHalf makes Arm receive 4096 instead of -1 as its
    // third argument.
    struct Variant {
      Mode mode;
      bool keepSome;
      bool cutHalf;
    } variants[] = {{Mode::Kill, false, false},
                    {Mode::Kill, false, true},
                    {Mode::PowerCut, false, false},
                    {Mode::PowerCut, true, true}};
    // Each write index runs with each of the four variants, so a commit of W writes is run 4W
    // times per seed.
    for (long n = 0; n < writes; ++n)
      for (const Variant& v : variants) {
        Restore(image);
        toto::test::FaultFileLayer layer(name);
        layer.Arm(v.mode, n, v.cutHalf ? 4096 : -1);
        try {
          RandomCommit(name, seed);
          // Reached only if the commit finished despite the fault at write n. Every n < writes
          // should stop it.
          ADD_FAILURE() << "no failure at write " << n;
        } catch (const Exception&) {
        }
        // seed*31 + n gives each run its own reproducible choice of which unsynced writes survive.
        if (v.mode == Mode::PowerCut) layer.ApplyPowerCut(seed * 31 + std::uint32_t(n), v.keepSome);
        layer.Disarm();
        ExpectOldOrNew(name, before, after,
                       "seed " + std::to_string(seed) + ", write " + std::to_string(n) +
                           (v.mode == Mode::Kill ? " kill" : " power cut") +
                           (v.keepSome ? " keeping some unsynced" : "") +
                           (v.cutHalf ? ", write cut" : ""));
        // Stops at the first failure, so one defect does not repeat for every later write.
        if (HasFailure()) return;
      }
  }
}

TEST_F(ContainerCrash, DiskFullDuringACommitLeavesAConsistentContainer) {
  const std::uint32_t seed = 5;
  const Base base = MakeBase(77, seed);
  const Snapshot& before = base.Before;
  const Snapshot& after = base.After;
  const auto& image = base.Image;
  const long writes = base.Writes;
  for (long n = 0; n < writes; ++n) {
    Restore(image);
    toto::test::FaultFileLayer layer(name);
    // The nth write fails with ENOSPC. The engine must report this with a message containing "not
    // enough space".
    layer.Arm(Mode::Fail, n, -1, ENOSPC);
    try {
      RandomCommit(name, seed);
      ADD_FAILURE() << "disk full at write " << n << " went unnoticed";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("not enough space"), std::string::npos)
          << "write " << n << ": " << e.what();
    }
    layer.Disarm();
    ExpectOldOrNew(name, before, after, "disk full at write " + std::to_string(n));
  }
}

// Operations that each commit on their own, killed before each of their writes.
struct Operation {
  const char* name;
  std::function<void(TdwCompoundFileIntf&)> run;
};

// Counts the writes of one unfaulted run of op and takes the resulting snapshot. Then, for each
// write index, it restores the image and kills the run before that write.
void RunKilledEverywhere(const std::string& name, const std::vector<std::uint8_t>& image,
                         const Operation& op, const std::function<void()>& restore) {
  SCOPED_TRACE(op.name);
  const Snapshot before = ReadContainer(name);
  long writes;
  {
    toto::test::FaultFileLayer layer(name);
    layer.Arm(Mode::Count);
    TdwCompoundFileIntf cf(name);
    cf.Open();
    op.run(cf);
    cf.Close();
    writes = layer.Events();
  }
  const Snapshot after = ReadContainer(name);
  // Compressing keeps every file as it is.
  EXPECT_TRUE(before != after || std::string(op.name) == "compress") << "the operation changed nothing";
  for (long n = 0; n < writes; ++n) {
    restore();
    // Confirms the restore really gave back the original bytes before injecting the next fault.
    ASSERT_TRUE(test::ReadBytes(name) == image);
    toto::test::FaultFileLayer layer(name);
    layer.Arm(Mode::Kill, n);
    TdwCompoundFileIntf cf(name);
    try {
      cf.Open();
      op.run(cf);
      cf.Close();
    } catch (const Exception&) {
      CloseQuietly(cf);
    }
    layer.Disarm();
    ExpectOldOrNew(name, before, after,
                   std::string(op.name) + ", killed before write " + std::to_string(n) + " of " +
                       std::to_string(writes));
    // The fully qualified static call, because this is a free function rather than a test body.
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(ContainerCrash, EachOperationKilledBeforeEachOfItsWrites) {
  {
    TdwCompoundFileIntf cf(name);
    cf.NewFile();
    cf.Open();
    ASSERT_TRUE(cf.CreateDir("d"));
    test::PutFile(cf, "a", std::string(3 * 8192 + 5, 'a'));
    test::PutFile(cf, "d\\b", std::string(2 * 8192, 'b'));
    test::PutFile(cf, "gone", std::string(8192 + 1, 'g'));
    // Deleting "gone" frees tiles ahead of "z", so create, import and grow can take them from the
    // free list.
    ASSERT_TRUE(cf.DeleteFile("gone"));  // free tiles to reuse
    test::PutFile(cf, "z", std::string(2 * 8192 + 7, 'z'));
    cf.Close();
  }
  const auto image = test::ReadBytes(name);
  auto restore = [&] { Restore(image); };
  // Opens a file, sets its size and closes it. Each use is one committed operation.
  auto resize = [](TdwCompoundFileIntf& cf, const char* f, std::int64_t size) {
    const int h = cf.OpenFile(f, fmOpenReadWrite | fmShareDenyNone);
    cf.SetFileSize(h, size);
    cf.CloseFile(h);
  };
  const std::vector<Operation> ops = {
      {"create", [](TdwCompoundFileIntf& cf) { test::PutFile(cf, "new", std::string(20000, 'n')); }},
      {"import",
       [](TdwCompoundFileIntf& cf) {
         // In pieces, as the import command streams its source.
         const int h = cf.CreateFile("d\\imported");
         // Six 64 KiB pieces make 393216 bytes, or 48 tiles. The first byte of each piece differs,
         // so a piece written at the wrong offset shows up.
         std::string piece(65536, 'i');
         for (int k = 0; k < 6; ++k) {
           piece[0] = char('0' + k);
           cf.FileWrite(h, piece.data(), std::int64_t(piece.size()), std::int64_t(k) * 65536);
         }
         cf.CloseFile(h);
       }},
      {"grow", [&](TdwCompoundFileIntf& cf) { resize(cf, "a", 7 * 8192 + 100); }},
      {"shrink", [&](TdwCompoundFileIntf& cf) { resize(cf, "z", 10); }},
      {"shrink at the end", [&](TdwCompoundFileIntf& cf) { resize(cf, "z", 0); }},
      {"overwrite",
       [](TdwCompoundFileIntf& cf) {
         const int h = cf.OpenFile("a", fmOpenReadWrite | fmShareDenyNone);
         cf.FileWrite(h, std::string(9000, 'o').data(), 9000, 4000);
         cf.CloseFile(h);
       }},
      {"delete", [](TdwCompoundFileIntf& cf) { cf.DeleteFile("d\\b"); }},
      {"rename", [](TdwCompoundFileIntf& cf) { cf.RenameFile("a", "renamed"); }},
      {"compress", [](TdwCompoundFileIntf& cf) { cf.Compress(); }},
  };
  for (const Operation& op : ops) {
    restore();
    RunKilledEverywhere(name, image, op, restore);
    if (HasFailure()) return;
  }
}

// The 1783 data tiles plus tiles 0 and 1 make 1785. Twenty more make 1805, over the 1792 entries
// tile 0 holds, so the table gains its second tile in this commit.
TEST_F(ContainerCrash, CommitThatGrowsTheTableKilledBeforeEachWrite) {
  // 1785 tiles: the table still fits tile 0 (1792 entries); 20 more tiles need its
  // second tile.
  {
    TdwCompoundFileIntf cf(name);
    cf.NewFile();
    cf.Open();
    test::PutFile(cf, "big", std::string(1783 * 8192, 'b'));
    ASSERT_EQ(cf.PageCount(), 1785);
    cf.Close();
  }
  const auto image = test::ReadBytes(name);
  RunKilledEverywhere(name, image,
                      {"grow the table",
                       [](TdwCompoundFileIntf& cf) {
                         test::PutFile(cf, "more", std::string(20 * 8192, 'm'));
                         // Holds on the counting run: the table's second tile has to be tile 1792.
                         ASSERT_EQ(cf.GetSuccessorPage(0), 1792);
                       }},
                      [&] { Restore(image); });
}

}  // namespace
}  // namespace tdb
