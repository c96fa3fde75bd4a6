// A delete that fails halfway (a page read refused by the disk) leaves the table and
// every index as they were; tried at every read the delete makes. Changed pages stay in
// the cache until a flush, so the reads of pages not yet cached are where a delete can
// fail between its steps.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "tests/engine/access/relation/relation_fixture.h"

namespace tdb::test {
namespace {

// An operating-system file system whose n-th read (counted from Arm) fails.
class FailingReadFs : public TdwOSFileSystem {
 public:
  using TdwOSFileSystem::TdwOSFileSystem;
  void Arm(long failAt) {
    FCountdown = failAt;
    FTriggered = false;
  }
  void Disarm() { FCountdown = -1; }
  bool Triggered() const { return FTriggered; }
  std::int64_t FileRead(int handle, void* data, std::int64_t count, std::int64_t pos) override {
    if (FCountdown >= 0 && FCountdown-- == 0) {
      FTriggered = true;
      SetLastError(EIO);
      return -1;
    }
    return TdwOSFileSystem::FileRead(handle, data, count, pos);
  }

 private:
  long FCountdown = -1;
  bool FTriggered = false;
};

// The table's records as the model holds them: Code -> row.
std::map<std::int32_t, ProbeRow> Rows(TTdbBaseTable& t) {
  std::map<std::int32_t, ProbeRow> rows;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t.GetRecordSize()));
  for (std::int32_t n = 1; n <= t.GetRecordCount(); ++n) {
    t.ReadRecord(n, rec.data());
    const ProbeRow row = Get(t, rec);
    rows[row.Code] = row;
  }
  return rows;
}

TEST(DeleteRollback, AFailedReadAtAnyPointLeavesTableAndIndexesUnchanged) {
  const std::uint32_t seed = 4711;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RelationFixture fx;
  FailingReadFs fs{fx.Dir.Path()};
  fx.Env.DataFs = &fs;
  auto t = fx.MakeProbe();
  std::mt19937 rng(seed);
  std::map<std::int32_t, ProbeRow> model;
  for (std::int32_t code = 1; code <= 400; ++code) {
    const ProbeRow row{code, "N" + std::to_string(rng() % 100000) + "_" + std::to_string(code),
                       static_cast<std::int32_t>(rng() % 50)};
    Append(*t, row);
    model[code] = row;
  }
  t->Flush();
  // No cache to speak of: clean pages leave the cache, so the delete reads them again.
  fx.Pm.UnregisterClient(kSession);
  fx.Pm.RegisterClient(kSession, 0);
  FailingReadFs& layer = fs;
  int failures = 0;
  for (int round = 0; round < 3; ++round) {
    // A record in the middle (the last one moves into its slot), or the last one.
    const std::int32_t target = round == 2 ? t->GetRecordCount() : 1 + static_cast<std::int32_t>(rng() % 300);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()));
    t->ReadRecord(target, rec.data());
    const std::int32_t code = Get(*t, rec).Code;
    for (long event = 0;; ++event) {
      SCOPED_TRACE("round " + std::to_string(round) + ", failing read " + std::to_string(event));
      layer.Arm(event);
      const std::int16_t rc = ErrorCodeOf([&] { t->DeleteRecord(target); });
      const bool failed = layer.Triggered();
      layer.Disarm();
      if (!failed) {
        ASSERT_EQ(rc, 0);
        model.erase(code);
        break;
      }
      // A read that failed without harm (one the table retried or did not need).
      if (rc == 0) {
        model.erase(code);
        break;
      }
      ++failures;
      ASSERT_EQ(t->GetRecordCount(), static_cast<std::int32_t>(model.size()));
      ASSERT_EQ(Rows(*t), model);
      ASSERT_EQ(t->VerifyIndexes(), "");
    }
    ASSERT_EQ(Rows(*t), model);
    ASSERT_EQ(t->VerifyIndexes(), "");
  }
  EXPECT_GE(failures, 3);
  // Still sound after reopening.
  t->Close();
  t.reset();
  t = TTdbBaseTable::Open(fx.Env, "Probe.tdbt", u"", kAllTableRights);
  EXPECT_EQ(Rows(*t), model);
  EXPECT_EQ(t->VerifyIndexes(), "");
}

}  // namespace
}  // namespace tdb::test
