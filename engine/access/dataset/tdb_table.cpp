// TTdbTable: opening a table by name with the password loop, its order (IndexName,
// IndexFieldNames), its link to a master, and EmptyTable.
#include "engine/access/dataset/tdb_table.h"

#include "engine/access/dataset/name_list.h"
#include "engine/access/errors/access_exceptions.h"
#include "engine/access/errors/dataset_messages.h"
#include "engine/access/session/api.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

constexpr TdbResult kCannotOpenTable = -1;
constexpr TdbResult kOutOfMemory = -2;
constexpr TdbResult kWrongPassword = -12;
constexpr TdbResult kIndexMissing = -16;
constexpr TdbResult kTableReadOnly = -30;
constexpr TdbResult kInvalidEquateJoin = -50;
constexpr std::int16_t kIncompatibleJoin = 146;  // engine error: the columns define no link
constexpr std::uint32_t kReadRightsOnly = 0;

// A table name as a link names it: without a ".dat" extension.
std::string LinkTableName(const std::string& name) {
  const std::string ext = ".dat";
  if (name.size() > ext.size() && SameFieldName(name.substr(name.size() - ext.size()), ext))
    return name.substr(0, name.size() - ext.size());
  return name;
}

// "$a,$b" of a ";"-separated field list.
std::string LinkFieldList(const std::string& names) {
  std::string out;
  for (const std::string& n : SplitNames(names)) out += (out.empty() ? "$" : ",$") + n;
  return out;
}

}  // namespace

TTdbTable::TTdbTable() : FMasterLink(*this) {}

TTdbTable::~TTdbTable() {
  CloseForDestroy();  // first: leaving the master must not run events any more
  FMasterLink.SetDataSource(nullptr);
}

void TTdbTable::SetTableName(const std::string& name) {
  CheckInactive();
  FTableName = name;
}

// Opening.

void TTdbTable::OpenRelation() {
  TTdbDatabase& db = *FDatabase;
  const std::string context = FormatMessage(dataset_context::kOpeningTable, {Arg(FTableName)});
  std::uint32_t rights = kTdbAllRights;
  bool closedUnused = false;
  FOpenedReadOnly = false;
  for (;;) {
    int relation = 0;
    const TdbResult rc = TdbRelationOpen(db.SessionHandle(), AnsiToWide(FTableName), AnsiToWide(Password), rights, relation);
    if (rc >= 0) {
      FRelation = relation;
      return;
    }
    if (rc == kOutOfMemory && !closedUnused) {
      // No free table slot: tables no dataset uses make room.
      closedUnused = true;
      TdbDatabaseCloseUnusedTables(db.SessionHandle());
      continue;
    }
    if (rc == kCannotOpenTable && rights != kReadRightsOnly && !ReadOnly && !db.ReadOnly()) {
      rights = kReadRightsOnly;
      FOpenedReadOnly = true;
      continue;
    }
    if (rc == kWrongPassword) {
      std::string password;
      if (db.AskPassword(FTableName, password)) {
        Password = password;
        continue;
      }
      Password.clear();
    }
    RaiseApi(context, rc);
  }
}

int TTdbTable::OpenCursor() {
  if (FTableName.empty())
    RaiseError("No table name defined for \"" + Name + "\".");
  OpenRelation();
  int cursor = 0;
  Check(TdbCursorOpen(FRelation, cursor), FormatMessage(dataset_context::kOpeningOrvaneTable, {Arg(FTableName)}));
  return cursor;
}

void TTdbTable::PrepareCursor() {
  FEngineLinked = false;
  FLinkFiltered = false;
  if (FMasterLink.Active()) SetEngineLink();
  ApplyIndex(true);
}

void TTdbTable::CloseCursor() {
  // The relation stays open in the session for other datasets; the database's
  // CloseCachedTables or its disconnect closes it.
  FRelation = 0;
  FEngineLinked = false;
  FLinkFiltered = false;
}

// Order.

void TTdbTable::ApplyIndex(bool opening) {
  CursorAt(0);
  if (!FIndexFieldNames.empty()) {
    std::string order = FIndexFieldNames;
    for (char& c : order)
      if (c == ';') c = ',';
    Check(TdbCursorSetSortOrder(FCursor, AnsiToWide(order)), dataset_context::kSettingIndexFieldNames);
    return;
  }
  if (FIndexName.empty() && opening) return;  // record order already
  const TdbResult rc = TdbCursorSetIndex(FCursor, AnsiToWide(FIndexName), false);
  if (rc == kIndexMissing) RaiseError(FormatMessage(dataset_message::kIndexDoesNotExist, {Arg(FIndexName)}));
  Check(rc, FormatMessage(dataset_context::kUpdatingIndex, {Arg(FIndexName)}));
}

void TTdbTable::ChangeOrder() {
  if (!Active()) return;
  CheckBrowseMode();
  const TBookmark keep = Bookmark();
  ApplyIndex(false);
  PositionAfterLink(keep);
}

void TTdbTable::SetIndexName(const std::string& name) {
  if (name == FIndexName && FIndexFieldNames.empty()) return;
  FIndexName = name;
  FIndexFieldNames.clear();
  ChangeOrder();
}

void TTdbTable::SetIndexFieldNames(const std::string& names) {
  if (names == FIndexFieldNames && FIndexName.empty()) return;
  FIndexFieldNames = names;
  FIndexName.clear();
  ChangeOrder();
}

// Master/detail.

TTdbTable* TTdbTable::EngineMaster() const {
  auto* master = dynamic_cast<TTdbTable*>(FMasterLink.DataSet());
  return master != nullptr && master->Active() ? master : nullptr;
}

std::string TTdbTable::DetailFieldNames() const {
  return FDetailFields.empty() ? FMasterLink.FieldNames : FDetailFields;
}

// "$Detail[$d1,$d2]=$Master[$m1,$m2]", or "$Detail[]=$Master[]" for the link the
// tables' link columns define.
std::string TTdbTable::LinkText() const {
  const TTdbTable& master = *EngineMaster();
  const bool byColumns = LinksByColumns();
  std::string text = "$";
  text.append(LinkTableName(FTableName)).append("[");
  if (!byColumns) text.append(LinkFieldList(DetailFieldNames()));
  text.append("]=$").append(LinkTableName(master.TableName())).append("[");
  if (!byColumns) text.append(LinkFieldList(FMasterLink.FieldNames));
  text.append("]");
  return text;
}

bool TTdbTable::LinksByColumns() const {
  return EngineMaster() != nullptr && SplitNames(FMasterLink.FieldNames).empty();
}

void TTdbTable::TTdbMasterDataLink::RecordChanged(TField* field) {
  if (field != nullptr && FTable.LinksByColumns()) FTable.MasterChanged();
  else TMasterDataLink::RecordChanged(field);
}

// The engine reads the master's record under its cursor.
void TTdbTable::PutOnActiveRecord(TTdbTable& master) {
  master.CursorAt(0);
  if (master.Bookmark() != 0 && TdbCursorSetRecordNo(master.Handle(), master.Bookmark()) == 0)
    master.CursorAt(master.Bookmark());
}

// The engine follows a browsing master table: it reads the master's stored record.
// While the master edits or inserts, its values exist only in its buffer, and the
// detail follows them through the engine filter instead. A link by link columns has no
// field values to filter by: it stays with the master's stored record.
bool TTdbTable::UseEngineLink() const {
  TTdbTable* master = EngineMaster();
  return master != nullptr && (master->State() == dsBrowse || LinksByColumns());
}

// The engine follows a master table: its cursor is put on the master's active record
// and the link evaluated for it.
void TTdbTable::SetEngineLink() {
  TTdbTable* master = EngineMaster();
  auto unlink = [this] {
    CursorAt(0);
    if (FEngineLinked) Check(TdbCursorSetLink(FCursor, 0, u""), dataset_context::kLinkingToMasterTable);
    FEngineLinked = false;
  };
  if (!UseEngineLink()) return unlink();
  // A new master record is not stored yet: the detail keeps the link it has.
  if (LinksByColumns() && master->State() == dsInsert && FEngineLinked) return;
  const std::string text = LinkText();
  // An editing master's cursor stands on its record already; moving it is left alone.
  if (master->State() == dsBrowse) PutOnActiveRecord(*master);
  CursorAt(0);
  const TdbResult rc = TdbCursorSetLink(FCursor, master->Handle(), AnsiToWide(text));
  // Tables whose columns define no link between them: the detail is not linked.
  if (rc == kInvalidEquateJoin && LinksByColumns() && Database().LastError().Code() == kIncompatibleJoin)
    return unlink();
  Check(rc, dataset_context::kLinkingToMasterTable + text);
  FEngineLinked = true;
}

// A master that is no engine table: the detail keeps the records whose detail fields
// equal the master's values, as an engine filter.
std::string TTdbTable::LinkCondition() const {
  if (!FMasterLink.Active() || UseEngineLink()) return {};
  if (SplitNames(FMasterLink.FieldNames).empty()) throw EDatabaseError(dataset_message::kMasterFieldsMissing);
  const std::vector<TField*> master = FMasterLink.Fields();
  const std::vector<std::string> detail = SplitNames(DetailFieldNames());
  std::string condition;
  for (std::size_t i = 0; i < master.size() && i < detail.size(); ++i) {
    std::string part;
    if (master[i]->IsNull()) {
      part = detail[i] + " IS NULL";
    } else {
      const TFieldDef* def = nullptr;
      for (const TFieldDef& d : FieldDefs())
        if (SameFieldName(d.Name, detail[i])) def = &d;
      if (def == nullptr) throw EDatabaseError(FormatMessage(dataset_message::kFieldNotFound, {Arg(detail[i])}));
      std::string literal;
      if (!Literal(def->DataType, master[i]->AsVariant(), literal))
        throw EDatabaseError(dataset_message::kMasterDetailFieldType);
      part = detail[i] + " = " + literal;
    }
    condition += (condition.empty() ? "" : " and ") + part;
  }
  return condition;
}

void TTdbTable::ApplyMasterLink() {
  SetEngineLink();
  const bool filtered = !LinkCondition().empty();
  if (filtered || FLinkFiltered) {
    try {
      ApplyEngineFilter();
    } catch (const EOrvaneError& e) {
      RaiseApi(FormatMessage(dataset_context::kOpeningDetailTable, {Arg(Name)}), e.TdbError);
    }
  }
  FLinkFiltered = filtered;
}

void TTdbTable::RemoveMasterLink() {
  CursorAt(0);
  if (FEngineLinked) Check(TdbCursorSetLink(FCursor, 0, u""), dataset_context::kLinkingToMasterTable);
  FEngineLinked = false;
  if (FLinkFiltered) ApplyEngineFilter();
  FLinkFiltered = false;
}

void TTdbTable::Relink() {
  if (!Active()) return;
  if (FMasterLink.Active()) MasterChanged();
  else MasterDisabled();
}

void TTdbTable::SetMasterSource(TDataSource* source) {
  if (source == FMasterLink.DataSource()) return;
  if (Active()) CheckBrowseMode();
  const bool wasActive = FMasterLink.Active();
  FMasterLink.SetMasterSource(source);
  // A change of the link's activity has run MasterChanged or MasterDisabled already.
  if (wasActive == FMasterLink.Active()) Relink();
}

void TTdbTable::SetMasterFields(const std::string& names) {
  if (names == FMasterLink.FieldNames) return;
  FMasterLink.FieldNames = names;
  Relink();
}

void TTdbTable::SetDetailFields(const std::string& names) {
  if (names == FDetailFields) return;
  FDetailFields = names;
  Relink();
}

// New records of a detail: the engine copies the link values from the master's record;
// a master that is no engine table gives its values field by field.
void TTdbTable::InternalInsert(bool append) {
  if (FEngineLinked) {
    TTdbTable* master = EngineMaster();
    if (master != nullptr) PutOnActiveRecord(*master);
  }
  TTdbDataSet::InternalInsert(append);
}

void TTdbTable::InternalInitRecord(TRecordBuffer& buffer) {
  TTdbDataSet::InternalInitRecord(buffer);
  if (!FMasterLink.Active() || FEngineLinked) return;
  const std::vector<std::string> detail = SplitNames(DetailFieldNames());
  std::vector<TField*> master;
  try {
    master = FMasterLink.Fields();
  } catch (const EDatabaseError&) {
    return;  // a master field that does not exist gives no value
  }
  for (std::size_t i = 0; i < master.size() && i < detail.size(); ++i) {
    for (std::size_t c = 0; c < FieldDefs().size(); ++c)
      if (SameFieldName(FieldDefs()[c].Name, detail[i]))
        buffer.Values[c] = master[i]->CellOf(master[i]->DataSet()->ActiveBuffer());
  }
}

// Emptying.

void TTdbTable::EmptyTable() {
  const bool wasActive = Active();
  if (!wasActive) Open();
  try {
    CheckBrowseMode();
    const std::string context = FormatMessage(dataset_context::kEmptyingTable, {Arg(FTableName)});
    if (!CanModify()) RaiseApi(context, kTableReadOnly);
    CursorAt(0);
    Check(TdbRelationEmpty(FRelation), context);
    bool rebuilt = false;
    Check(TdbCursorRefresh(FCursor, false, rebuilt), context);
    PositionAfterLink(0);
  } catch (...) {
    if (!wasActive) Close();  // closed again as it was, also on failure
    throw;
  }
  if (!wasActive) Close();
}

}  // namespace tdb
