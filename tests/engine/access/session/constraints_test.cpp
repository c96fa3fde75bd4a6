// Computed columns, table and column checks, and the parent-side rules of foreign
// keys, on tables opened through a catalog whose record rules use the evaluator.
#include <gtest/gtest.h>

#include <optional>

#include "engine/access/catalog/catalog.h"
#include "engine/access/session/table_record_rules.h"
#include "engine/storage/types/win1252.h"
#include "tests/engine/access/relation/relation_fixture.h"

namespace tdb::test {
namespace {

// A RelationFixture with a catalog on the same environment. The record-rules factory is set before
// Open; without it, tables carrying rules are still created and opened but refuse writes with 187.
struct RulesFixture : RelationFixture {
  TTdbCatalog Catalog{Env, TTdbCatalogOptions{}};
  explicit RulesFixture(bool withRules = true) {
    if (withRules) Catalog.SetRecordRulesFactory(CompileTableRecordRules);
    Catalog.Open();
  }
  // Creates the table through the catalog, opens it and returns the relation the catalog keeps.
  // The caller holds a reference, not ownership.
  TTdbBaseTable& Make(TTdbTableDefinition def) {
    Catalog.CreateTable(def);
    return *Catalog.GetRelation(Catalog.OpenTable(def.Name, {}));
  }
};

// Probe with Menge (column check "Menge < 100"), Doppelt (computed "Wert * 2"), Summe
// (computed "Wert + Menge") and the table check "Wert > 0".
TTdbTableDefinition RuleProbe() {
  // The columns of ProbeDefinition come first, so Menge, Doppelt and Summe land at positions 4, 5
  // and 6, matching the constants below.
  TTdbTableDefinition def = ProbeDefinition();
  auto menge = NewColumnDef(u"Menge", GetDataType(ctInteger, true, 6));
  menge->SetCalculation(u"Menge < 100", ckKind4);
  auto doppelt = NewColumnDef(u"Doppelt", GetDataType(ctInteger, true, 6));
  doppelt->SetCalculation(u"Wert * 2", ckKind1);
  auto summe = NewColumnDef(u"Summe", GetDataType(ctInteger, true, 6));
  summe->SetCalculation(u"Wert + Menge", ckKind1);
  def.Defs.ColumnDefs.push_back(std::move(menge));
  def.Defs.ColumnDefs.push_back(std::move(doppelt));
  def.Defs.ColumnDefs.push_back(std::move(summe));
  def.Defs.CheckDefs.push_back({u"", u"Wert > 0"});
  return def;
}

// Positions of the three columns RuleProbe adds.
constexpr int kMenge = 4, kDoppelt = 5, kSumme = 6;

// Reads an integer column from a record buffer. NULL gives nullopt, so tests can compare a
// computed NULL directly.
std::optional<std::int64_t> Column(const TTdbRelation& t, const std::vector<std::uint8_t>& rec, int no) {
  const TTdbColumnDef& c = *t.GetDefs().ColumnDefs[static_cast<std::size_t>(no)];
  if (c.DataType->IsNull(c.Field(rec.data()))) return std::nullopt;
  return c.DataType->GetInteger(c.Field(rec.data()));
}

// A new record (drawing a record id), or with `recNo` the stored record changed.
std::vector<std::uint8_t> RuleRecord(TTdbRelation& t, const ProbeRow& row, std::optional<std::int32_t> menge,
                                     std::int32_t recNo = 0) {
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t.GetRecordSize()));
  // With recNo, the stored record is read first, so columns that Put does not set keep their
  // stored values.
  if (recNo > 0) t.ReadRecord(recNo, rec.data());
  else t.InitRecord(rec.data());
  Put(t, rec, row);
  const TTdbColumnDef& c = *t.GetDefs().ColumnDefs[kMenge];
  if (menge) c.DataType->SetInteger(c.Field(rec.data()), *menge);
  else c.DataType->SetNull(c.Field(rec.data()));
  // A stale value in a computed column is overwritten on write.
  const TTdbColumnDef& d = *t.GetDefs().ColumnDefs[kDoppelt];
  // The planted -77 would survive into the stored record only if the computed value were not
  // recalculated; the tests expect 10 or 14 instead.
  d.DataType->SetInteger(d.Field(rec.data()), -77);
  return rec;
}

// Like ErrorCodeOf, but returns the code and message joined by a space, or "no error" if nothing
// is thrown.
std::string EngineMessageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ETdbEngine& e) {
    return std::to_string(e.ErrorCode()) + " " + e.Message();
  }
  return "no error";
}

TEST(RecordRules, ViolatedChecksRefuseAppendAndReplaceAndChangeNothing) {
  struct Case {
    const char* What;
    std::int32_t Wert;
    std::optional<std::int32_t> Menge;
    const char* Expected;
  } cases[] = {
      {"table check", 0, 5, "167 The record violates a constraint: \"Wert > 0\""},
      {"column check", 3, 100, "167 The record violates a constraint: \"Menge < 100\""},
      {"both: table check first", -1, 500, "167 The record violates a constraint: \"Wert > 0\""},
  };
  // Wert 0 fails "Wert > 0", Menge 100 fails "Menge < 100", and when both fail (-1 and 500) the
  // table check is reported.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A fresh fixture for each case, so each starts from an empty table.
    RulesFixture fx;
    TTdbBaseTable& t = fx.Make(RuleProbe());
    auto good = RuleRecord(t, {1, "eins", 4}, 7);
    // Record 1 passes both checks: Wert 4 > 0 and Menge 7 < 100.
    ASSERT_EQ(t.AppendRecord(good.data()), 1);
    // NULL in a checked column makes the condition Unknown, which passes.
    auto unknown = RuleRecord(t, {2, "zwei", 9}, std::nullopt);
    ASSERT_EQ(t.AppendRecord(unknown.data()), 2);
    auto bad = RuleRecord(t, {3, "drei", c.Wert}, c.Menge);
    // badEdit starts from stored record 1 and changes only Wert and Menge, so only the checks can
    // refuse it.
    auto badEdit = RuleRecord(t, {1, "eins", c.Wert}, c.Menge, 1);
    const auto before = fx.Snapshot(t);

    EXPECT_EQ(EngineMessageOf([&] { t.AppendRecord(bad.data()); }), c.Expected);
    EXPECT_EQ(EngineMessageOf([&] { t.ReplaceRecord(1, badEdit.data()); }), c.Expected);

    // The unchanged snapshot, count and indexes show that a refused append or replace leaves no
    // partial record and no index entries behind.
    EXPECT_EQ(fx.Snapshot(t), before);
    EXPECT_EQ(t.GetRecordCount(), 2);
    EXPECT_EQ(t.VerifyIndexes(), "");
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t.GetRecordSize()));
    t.ReadRecord(1, rec.data());
    // Record 1 still holds Wert 4, not the refused edit's value.
    EXPECT_EQ(Get(t, rec), (ProbeRow{1, "eins", 4}));
  }
}

TEST(RecordRules, ComputedColumnsFollowAppendAndReplace) {
  RulesFixture fx;
  TTdbBaseTable& t = fx.Make(RuleProbe());
  // Wert 5 and Menge 3 give Doppelt 5 * 2 = 10 and Summe 5 + 3 = 8, overwriting the planted -77.
  auto rec = RuleRecord(t, {1, "eins", 5}, 3);
  ASSERT_EQ(t.AppendRecord(rec.data()), 1);
  std::vector<std::uint8_t> stored(rec.size());
  t.ReadRecord(1, stored.data());
  EXPECT_EQ(Column(t, stored, kDoppelt), 10);
  EXPECT_EQ(Column(t, stored, kSumme), 8);

  // NULL propagates: Wert + NULL is NULL.
  auto edit = RuleRecord(t, {1, "eins", 7}, std::nullopt, 1);
  // With Wert 7 and Menge NULL, Doppelt becomes 14 and Summe becomes NULL.
  t.ReplaceRecord(1, edit.data());
  t.ReadRecord(1, stored.data());
  EXPECT_EQ(Column(t, stored, kDoppelt), 14);
  EXPECT_EQ(Column(t, stored, kSumme), std::nullopt);

  // Reopened, the values are still there.
  fx.Catalog.CloseRelation(fx.Catalog.FindRltnIdx(u"Probe"));
  // Once the catalog has closed Probe, it is read through the newly opened relation rather than
  // through t.
  TTdbBaseTable& again = *fx.Catalog.GetRelation(fx.Catalog.OpenTable(u"Probe", {}));
  again.ReadRecord(1, stored.data());
  EXPECT_EQ(Column(again, stored, kDoppelt), 14);
}

TEST(RecordRules, ANewRecordShowsItsComputedValues) {
  RulesFixture fx;
  TTdbBaseTable& t = fx.Make(RuleProbe());
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t.GetRecordSize()));
  t.InitRecord(rec.data());
  EXPECT_EQ(Column(t, rec, kDoppelt), std::nullopt);  // Wert is NULL still
}

TEST(RecordRules, ConditionsThatDoNotCompileRefuseTheTable) {
  const struct {
    const char* What;
    std::function<void(TTdbTableDefinition&)> Spoil;
  } cases[] = {
      {"check on an unknown column",
       [](TTdbTableDefinition& d) { d.Defs.CheckDefs.push_back({u"", u"Fehlt > 0"}); }},
      {"computed column with a syntax error",
       [](TTdbTableDefinition& d) { d.Defs.ColumnDefs[kDoppelt]->SetCalculation(u"Wert *", ckKind1); }},
      {"column check comparing a string with a number",
       [](TTdbTableDefinition& d) { d.Defs.ColumnDefs[kMenge]->SetCalculation(u"Name > 3", ckKind4); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    RulesFixture fx;
    TTdbTableDefinition def = RuleProbe();
    c.Spoil(def);
    bool refused = false;
    try {
      // Any std::exception counts as a refusal; the error type is not checked.
      fx.Catalog.CreateTable(def);
    } catch (const std::exception&) {
      refused = true;
    }
    EXPECT_TRUE(refused);
    // After the refused create, opening Probe fails with 37.
    EXPECT_EQ(ErrorCodeOf([&] { fx.Catalog.OpenTable(u"Probe", {}); }), 37);
  }
}

TEST(RecordRules, WithoutTheEvaluatorWritesAreRefused) {
  // The fixture without the factory: the table is created and opened, but the append below is
  // refused with 187 and nothing is stored.
  RulesFixture fx(false);
  TTdbBaseTable& t = fx.Make(RuleProbe());
  auto rec = RuleRecord(t, {1, "eins", 5}, 3);
  EXPECT_EQ(ErrorCodeOf([&] { t.AppendRecord(rec.data()); }), 187);
  EXPECT_EQ(t.GetRecordCount(), 0);
}

// --- Foreign keys: the parent's side -------------------------------------------------
// A table of an integer primary key and a second column, integer or String(20).
TTdbTableDefinition TwoColumnTable(const char16_t* name, const char16_t* key, const char16_t* second,
                                   bool secondIsText) {
  TTdbTableDefinition def;
  def.Name = name;
  def.Defs.ColumnDefs.push_back(NewColumnDef(key, GetDataType(ctInteger, true, 6)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(
      second, secondIsText ? GetStringType(ctString, true, 6, "", 20) : GetDataType(ctInteger, true, 6)));
  // The first column is the primary key; its index is what ParentRecord searches with FindKey.
  def.Defs.KeyDefs.push_back({true, u"", key});
  return def;
}

// Verband (ID primary, Name) is the parent of Verein (Nr primary, Verband) through FK1.
struct FamilyFixture : RulesFixture {
  TTdbBaseTable* Parent = nullptr;
  TTdbBaseTable* Child = nullptr;

  FamilyFixture(TTdbReferentialAction onUpdate, TTdbReferentialAction onDelete) {
    Parent = &Make(TwoColumnTable(u"Verband", u"ID", u"Name", true));
    TTdbTableDefinition child = TwoColumnTable(u"Verein", u"Nr", u"Verband", false);
    child.Defs.ForeignKeyDefs.push_back({u"", u"Verband", u"Verband", u"ID", onUpdate, onDelete});
    Child = &Make(std::move(child));
    // Parents 1 and 2 get the names "V1" and "V2", since Row writes "V" plus the number into a
    // string column.
    for (int id : {1, 2}) AddRow(*Parent, id, id);
    // Clubs 10 and 12 belong to 1, 11 to 2, 13 to none.
    AddRow(*Child, 10, 1);
    AddRow(*Child, 11, 2);
    AddRow(*Child, 12, 1);
    // Club 13 has a NULL Verband, belongs to no parent, and no rule touches it.
    AddRow(*Child, 13, std::nullopt);
  }

  // Puts key into column 0 and second into column 1, as an integer or as "V" plus the number
  // depending on the column type. With nullopt, column 1 keeps what InitRecord set.
  static std::vector<std::uint8_t> Row(TTdbBaseTable& t, int key, std::optional<int> second) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t.GetRecordSize()));
    t.InitRecord(rec.data());
    const auto& c = t.GetDefs().ColumnDefs;
    c[0]->DataType->SetInteger(c[0]->Field(rec.data()), key);
    if (c[1]->DataType->GetColumnType() == ctInteger && second) c[1]->DataType->SetInteger(c[1]->Field(rec.data()), *second);
    else if (second) c[1]->DataType->SetAnsiString(c[1]->Field(rec.data()), "V" + std::to_string(*second));
    return rec;
  }
  static void AddRow(TTdbBaseTable& t, int key, std::optional<int> second) {
    auto rec = Row(t, key, second);
    // The append result is not checked here.
    t.AppendRecord(rec.data());
  }
  // The clubs as (Nr, Verband or -1), sorted.
  std::vector<std::pair<int, int>> Clubs() {
    std::vector<std::pair<int, int>> clubs;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(Child->GetRecordSize()));
    const auto& c = Child->GetDefs().ColumnDefs;
    for (std::int32_t n = 1; n <= Child->GetRecordCount(); ++n) {
      Child->ReadRecord(n, rec.data());
      const bool null = c[1]->DataType->IsNull(c[1]->Field(rec.data()));
      clubs.emplace_back(static_cast<int>(c[0]->DataType->GetInteger(c[0]->Field(rec.data()))),
                         null ? -1 : static_cast<int>(c[1]->DataType->GetInteger(c[1]->Field(rec.data()))));
    }
    // Sorting makes the comparison independent of slot order, which changes when deletes move
    // records.
    std::sort(clubs.begin(), clubs.end());
    return clubs;
  }
  // Record number of the parent with this ID.
  std::int32_t ParentRecord(int id) {
    // FindKey needs only the key, so the probe leaves Name unset.
    auto probe = Row(*Parent, id, std::nullopt);
    // Searches the primary index and returns the record number of the parent with this ID.
    return Parent->FindKey(Parent->GetPrimaryIndexNo(), probe.data());
  }
};

using Clubs = std::vector<std::pair<int, int>>;

// Deleting parent 1 under cascade removes clubs 10 and 12; under set-null they stay with Verband
// NULL (-1). Clubs 11 and 13 are untouched either way.
TEST(ForeignKeyRules, ParentDeleteUnderEachRule) {
  struct Case {
    TTdbReferentialAction Rule;
    Clubs After;
  } cases[] = {
      {traCascade, {{11, 2}, {13, -1}}},
      {traSetNull, {{10, -1}, {11, 2}, {12, -1}, {13, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Rule));
    FamilyFixture fx(traNone, c.Rule);
    fx.Parent->DeleteRecord(fx.ParentRecord(1));
    EXPECT_EQ(fx.Parent->GetRecordCount(), 1);
    EXPECT_EQ(fx.Clubs(), c.After);
    EXPECT_EQ(fx.Parent->VerifyIndexes(), "");
    EXPECT_EQ(fx.Child->VerifyIndexes(), "");
  }
  // Restrict (no action): refused, nothing changes; a parent without children goes.
  FamilyFixture fx(traNone, traNone);
  const auto parentBefore = fx.Snapshot(*fx.Parent);
  const auto childBefore = fx.Snapshot(*fx.Child);
  // Parent 1 still has clubs 10 and 12, so restrict refuses with 180 and names the generated FK1.
  EXPECT_EQ(EngineMessageOf([&] { fx.Parent->DeleteRecord(fx.ParentRecord(1)); }),
            "180 The operation violates integrity rule \"FK1\"");
  EXPECT_EQ(fx.Snapshot(*fx.Parent), parentBefore);
  EXPECT_EQ(fx.Snapshot(*fx.Child), childBefore);
  fx.Child->DeleteRecord(2);  // club 11, the only child of 2
  // With club 11 gone, parent 2 has no children, so restrict lets it go.
  fx.Parent->DeleteRecord(fx.ParentRecord(2));
  EXPECT_EQ(fx.Parent->GetRecordCount(), 1);
}

// Moving key 1 to 5 rewrites clubs 10 and 12 to 5 under cascade and clears them under set-null.
TEST(ForeignKeyRules, ParentKeyUpdateUnderEachRule) {
  struct Case {
    TTdbReferentialAction Rule;
    Clubs After;
  } cases[] = {
      {traCascade, {{10, 5}, {11, 2}, {12, 5}, {13, -1}}},
      {traSetNull, {{10, -1}, {11, 2}, {12, -1}, {13, -1}}},
  };
  const Clubs start = {{10, 1}, {11, 2}, {12, 1}, {13, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Rule));
    FamilyFixture fx(c.Rule, traNone);
    // Key 1 stays and only Name becomes "V9", so no child changes.
    auto renamed = FamilyFixture::Row(*fx.Parent, 1, 9);
    fx.Parent->ReplaceRecord(fx.ParentRecord(1), renamed.data());  // key unchanged
    EXPECT_EQ(fx.Clubs(), start);
    // Key 5 with Name "V1": only the key differs from the stored parent.
    auto moved = FamilyFixture::Row(*fx.Parent, 5, 1);
    fx.Parent->ReplaceRecord(fx.ParentRecord(1), moved.data());
    EXPECT_EQ(fx.Clubs(), c.After);
    EXPECT_EQ(fx.Child->VerifyIndexes(), "");
  }
  FamilyFixture fx(traNone, traNone);
  const auto parentBefore = fx.Snapshot(*fx.Parent);
  const auto childBefore = fx.Snapshot(*fx.Child);
  auto moved = FamilyFixture::Row(*fx.Parent, 5, 1);
  // Restrict refuses changing key 1 while clubs 10 and 12 refer to it.
  EXPECT_EQ(EngineMessageOf([&] { fx.Parent->ReplaceRecord(fx.ParentRecord(1), moved.data()); }),
            "180 The operation violates integrity rule \"FK1\"");
  EXPECT_EQ(fx.Snapshot(*fx.Parent), parentBefore);
  EXPECT_EQ(fx.Snapshot(*fx.Child), childBefore);
  // A non-key change passes under restrict.
  auto renamed = FamilyFixture::Row(*fx.Parent, 1, 9);
  fx.Parent->ReplaceRecord(fx.ParentRecord(1), renamed.data());
  EXPECT_EQ(fx.Clubs(), start);
}

// Teams whose Vorgaenger refers to another team of the same table.
TEST(ForeignKeyRules, KeysWithinOneTable) {
  // Set-null runs first and cascade second, each in a fresh fixture.
  for (TTdbReferentialAction rule : {traSetNull, traCascade}) {
    SCOPED_TRACE(static_cast<int>(rule));
    RulesFixture fx;
    TTdbTableDefinition def = TwoColumnTable(u"Team", u"ID", u"Vorgaenger", false);
    def.Defs.ForeignKeyDefs.push_back({u"", u"Vorgaenger", u"Team", u"ID", traNone, rule});
    // The catalog makes only keys whose parent is open; such a file may come from elsewhere.
    TTdbBaseTable::Create(fx.Env, def, emNone, u"");
    TTdbBaseTable& t = *fx.Catalog.GetRelation(fx.Catalog.OpenTable(u"Team", {}));
    // 1 <- 2 <- 3, and 4 refers to itself.
    FamilyFixture::AddRow(t, 1, std::nullopt);
    FamilyFixture::AddRow(t, 2, 1);
    FamilyFixture::AddRow(t, 3, 2);
    FamilyFixture::AddRow(t, 4, std::nullopt);
    auto own = FamilyFixture::Row(t, 4, 4);  // exists once stored, so set by a replace
    t.ReplaceRecord(4, own.data());
    const auto before = fx.Snapshot(t);
    if (rule == traCascade) {
      // Under cascade, deleting team 1 of the chain 1 <- 2 <- 3 is refused with 187, and nothing
      // changes.
      EXPECT_EQ(ErrorCodeOf([&] { t.DeleteRecord(1); }), 187);
      EXPECT_EQ(fx.Snapshot(t), before);
    } else {
      t.DeleteRecord(4);  // its own child: cleared, then deleted
      // Under set-null, deleting team 1 clears team 2's Vorgaenger, while team 3 keeps 2.
      t.DeleteRecord(1);
      // Only teams 2 and 3 remain.
      EXPECT_EQ(t.GetRecordCount(), 2);
      std::vector<std::uint8_t> rec(static_cast<std::size_t>(t.GetRecordSize()));
      const auto& c = t.GetDefs().ColumnDefs;
      auto two = FamilyFixture::Row(t, 2, std::nullopt);
      // Team 2 is found by key, because the deletes move records between slots.
      t.ReadRecord(t.FindKey(t.GetPrimaryIndexNo(), two.data()), rec.data());
      EXPECT_TRUE(c[1]->DataType->IsNull(c[1]->Field(rec.data())));
    }
    EXPECT_EQ(t.VerifyIndexes(), "");
  }
}

}  // namespace
}  // namespace tdb::test
