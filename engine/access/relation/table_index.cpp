/*
 * Builds and uses one table index. The constructor turns an index specification into the index
 * file's sort definition, the column types the file binds to, and a key layout that gives each
 * part's offset in the item; SpecOfStoredDefinition recovers such a specification from a
 * definition read from a file. BuildItem writes a record's item into a buffer. FindDuplicate, Add
 * and Remove build that item into FProbe before calling the index file. Index-file failures go
 * through RaiseFileError, which prefers the error last noted by NoteError.
 */
#include "engine/access/relation/table_index.h"

#include <cstring>

#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/string_type.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// Only these column types carry a maximum length that PrefixKeyType can shorten.
bool IsBoundedString(int code) { return code == ctString || code == ctChar || code == ctWideString; }

}  // namespace

// Keeps the column's type code, nullability, collation and null-byte flag but caps the length:
// length 10 on a 40-character column gives a 10-character type, while length 60 gives the column's
// own 40.
const TTdbDataType* PrefixKeyType(const TTdbColumnDef& column, int length, int level) {
  if (!IsBoundedString(column.GetColumnType())) return nullptr;
  const auto* s = static_cast<const TTdbStringType*>(column.DataType);
  int len = std::min(length, s->GetMaxLength());
  return GetStringType(column.GetColumnType(), s->GetNullable(), level, s->GetCollationName(), len,
                       s->GetHasNullByte() ? 1 : 0);
}

TTdbTableIndex::TTdbTableIndex(std::u16string name, TTdbIndexSpec indexSpec,
                               const std::vector<const TTdbColumnDef*>& columns, int level,
                               bool unique)
    : FName(std::move(name)), FSpec(std::move(indexSpec)) {
  const std::string specText = WideToUtf8(FName);
  // One binding column per table column: the type the index file sees for it.
  FBindColumns.resize(columns.size());
  // -1 marks a column no part has used yet; a later part on the same column must repeat the first
  // part's length.
  std::vector<int> lengthOf(columns.size(), -1);
  // Key parts start after the record number, which leads every item.
  int offset = kItemRecordNoSize;
  FDef.Name = WideToUtf8(FName);
  FDef.Version = static_cast<std::int16_t>(level);
  FDef.IsUnique = unique;
  for (const TTdbIndexPart& p : FSpec.Parts) {
    if (p.ColumnNo < 1 || p.ColumnNo > static_cast<int>(columns.size()))
      throw ETdbEngine(98, {Arg(specText)});
    auto at = static_cast<std::size_t>(p.ColumnNo - 1);
    const TTdbColumnDef* column = columns[at];
    const TTdbDataType* keyType = column->DataType;
    if (p.Length > 0) {
      keyType = PrefixKeyType(*column, p.Length, level);
      if (keyType == nullptr) throw ETdbEngine(98, {Arg(specText)});
    }
    // For example, parts on column 2 with lengths 0 and 5 raise error 98; the same length twice
    // passes.
    if (lengthOf[at] >= 0 && lengthOf[at] != p.Length) throw ETdbEngine(98, {Arg(specText)});
    lengthOf[at] = p.Length;
    // A column bound by an earlier part keeps that part's key type, so a prefix part binds the
    // shorter string type.
    if (!FBindColumns[at]) {
      FBindColumns[at] = NewColumnDef(column->Name, keyType);
      FBindColumns[at]->Position = column->Position;
    }
    TTdbSortLevel l;
    l.ColumnNo = static_cast<std::int16_t>(p.ColumnNo);
    l.Size = static_cast<std::int16_t>(keyType->GetSize());
    l.TypeCode = static_cast<std::uint8_t>(column->GetColumnType());
    l.Descending = p.Descending;
    FDef.Levels.push_back(l);
    FParts.push_back({column, keyType, p.Length, offset});
    offset += keyType->GetSize();
  }
  // Columns no part uses bind with their own type, so the file gets one binding per table column,
  // in table order.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!FBindColumns[i]) {
      FBindColumns[i] = NewColumnDef(columns[i]->Name, columns[i]->DataType);
      FBindColumns[i]->Position = columns[i]->Position;
    }
    FBindPointers.push_back(FBindColumns[i].get());
  }
  FDef.CalcSize();
  FDef.Bind(&FBindPointers);
  std::vector<TTdbKeyLevel> levels;
  for (std::size_t i = 0; i < FParts.size(); ++i)
    levels.push_back({FParts[i].KeyType, FParts[i].Offset, FSpec.Parts[i].Descending});
  FKeys = std::make_unique<TTdbKeyLayout>(std::move(levels));
  // FProbe is sized once here and reused by every lookup, add and remove.
  FProbe.assign(static_cast<std::size_t>(FDef.FSize), 0);
}

TTdbIndexSpec TTdbTableIndex::SpecOfStoredDefinition(
    const TTdbSortDef& def, const std::vector<const TTdbColumnDef*>& columns,
    const std::u16string& indexName) {
  auto mismatch = [&] { throw ETdbEngine(13, {Arg(WideToUtf8(indexName))}); };
  // A calculated definition, or one with no levels, has no specification of column parts.
  if (def.IsCalculated || def.Levels.empty()) mismatch();
  TTdbIndexSpec indexSpec;
  for (const TTdbSortLevel& l : def.Levels) {
    if (l.ColumnNo < 1 || l.ColumnNo > static_cast<int>(columns.size())) mismatch();
    const TTdbColumnDef* column = columns[static_cast<std::size_t>(l.ColumnNo - 1)];
    if (column->GetColumnType() != l.TypeCode) mismatch();
    TTdbIndexPart part{l.ColumnNo, 0, l.Descending};
    // A stored size that differs from the column's can only be a string prefix, which is never
    // larger than the column.
    if (column->Size != l.Size) {
      // A string prefix: the length whose type has the stored size.
      if (!IsBoundedString(l.TypeCode) || l.Size > column->Size) mismatch();
      const auto* s = static_cast<const TTdbStringType*>(column->DataType);
      int found = 0;
      // Takes the smallest length whose prefix type, at the stored version, has the stored size;
      // the full length is not tried, since its size would equal the column's.
      for (int len = 1; len < s->GetMaxLength(); ++len) {
        if (PrefixKeyType(*column, len, def.Version)->GetSize() == l.Size) {
          found = len;
          break;
        }
      }
      if (found == 0) mismatch();
      part.Length = found;
    }
    indexSpec.Parts.push_back(part);
  }
  return indexSpec;
}

void TTdbTableIndex::BuildItem(std::int32_t recNo, const std::uint8_t* record,
                               TTdbItemBytes& item) const {
  // Zeroing first leaves a null prefix part all zeros, since the branch below skips null fields.
  item.assign(static_cast<std::size_t>(FDef.FSize), 0);
  le::Store(item.data(), static_cast<std::uint32_t>(recNo), kItemRecordNoSize);
  for (const Part& p : FParts) {
    const std::uint8_t* field = p.Column->Field(record);
    std::uint8_t* out = item.data() + p.Offset;
    // Whole-field parts copy raw bytes; prefix parts go through the string value, cut to Length
    // characters, so the key type's own encoding is written.
    if (p.Length == 0) {
      std::memcpy(out, field, static_cast<std::size_t>(p.KeyType->GetSize()));
    } else if (!p.Column->DataType->IsNull(field)) {
      if (p.Column->GetColumnType() == ctWideString) {
        std::u16string s = p.Column->DataType->GetWideString(field);
        if (s.size() > static_cast<std::size_t>(p.Length)) s.resize(static_cast<std::size_t>(p.Length));
        p.KeyType->SetWideString(out, s);
      } else {
        std::string s = p.Column->DataType->GetAnsiString(field);
        if (s.size() > static_cast<std::size_t>(p.Length)) s.resize(static_cast<std::size_t>(p.Length));
        p.KeyType->SetAnsiString(out, s);
      }
    }
  }
}

bool TTdbTableIndex::KeysEqual(const std::uint8_t* a, const std::uint8_t* b) const {
  // The key layout's offsets start after the record number.
  return FKeys->Compare(a + kItemRecordNoSize, b + kItemRecordNoSize) == 0;
}

// Limiting the levels lets range bounds built by FillMinimum and FillMaximum match on their
// leading levels only.
int TTdbTableIndex::CompareKeys(const std::uint8_t* a, const std::uint8_t* b,
                                std::size_t levels) const {
  return FKeys->Compare(a + kItemRecordNoSize, b + kItemRecordNoSize, levels);
}

// Only key bytes after the record number change; the record number stays as it was.
void TTdbTableIndex::FillMinimum(TTdbItemBytes& item, std::size_t from) const {
  FKeys->FillMinimum(item.data() + kItemRecordNoSize, from);
}

void TTdbTableIndex::FillMaximum(TTdbItemBytes& item, std::size_t from) const {
  FKeys->FillMaximum(item.data() + kItemRecordNoSize, from);
}

std::int32_t TTdbTableIndex::FindDuplicate(const std::uint8_t* record, std::int32_t exceptRecNo) {
  BuildItem(0, record, FProbe);
  FFound = FProbe;
  // The first item with the key (record number 0 sorts before every real one). The
  // index keeps the place, where an insert of the record's item lands right after.
  int rc = FFile->FindForInsert(FFound);
  if (rc < 0) RaiseFileError(rc, 91);
  // rc 1 means no item lies at or after the probe.
  if (rc == 1 || !KeysEqual(FFound.data(), FProbe.data())) return 0;
  // When the first match is exceptRecNo, only the item after it is checked: items (7,K) and (9,K)
  // with exceptRecNo 7 give 9.
  if (ItemRecordNo(FFound.data()) != exceptRecNo) return ItemRecordNo(FFound.data());
  rc = FFile->Naechster_Index(FFound);
  if (rc < 0) RaiseFileError(rc, 91);
  if (rc == 1 || !KeysEqual(FFound.data(), FProbe.data())) return 0;
  return ItemRecordNo(FFound.data());
}

void TTdbTableIndex::Add(std::int32_t recNo, const std::uint8_t* record) {
  BuildItem(recNo, record, FProbe);
  // Nonzero rc falls back to engine error 4, and in Remove to 5, when no hook error was noted.
  int rc = FFile->Add_Index(FProbe, FDef.FSize);
  if (rc != 0) RaiseFileError(rc, 4);
}

void TTdbTableIndex::Remove(std::int32_t recNo, const std::uint8_t* record) {
  BuildItem(recNo, record, FProbe);
  int rc = FFile->Loesche_Index(FProbe);
  if (rc != 0) RaiseFileError(rc, 5);
}

// A noted error is cleared before it is thrown, so a later failure cannot report it again.
// Otherwise the fallback code is raised with the index name: RaiseFailure(-12) with nothing noted
// throws error 12.
void TTdbTableIndex::RaiseFileError(int rc, int fallbackCode) {
  if (rc < 0 && FLastError != 0) {
    std::int16_t code = FLastError;
    std::string message = FLastMessage;
    FLastError = 0;
    throw ETdbEngine(code, message, true);
  }
  throw ETdbEngine(static_cast<std::int16_t>(fallbackCode), {Arg(WideToUtf8(FName))});
}

}  // namespace tdb
