// TTdbIndexFile: making and opening the file, page 0 and its definition.
#include "engine/storage/index/index_file.h"

#include <algorithm>

#include "engine/storage/index/bplus_tree.h"
#include "engine/storage/index/btree.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"
#include "engine/storage/types/text_util.h"

namespace tdb {

// Storage must be non-null; the file's name is taken from it.
TTdbIndexFile::TTdbIndexFile(TTdbIndexErrorHook services,
                             std::unique_ptr<TTdbClientStorage> storage, int version)
    : FServices(std::move(services)), FStorage(std::move(storage)), FVersion(version) {
  FName = FStorage->GetName();
}

TTdbIndexFile::~TTdbIndexFile() {
  // The tree holds a reference to the storage, so it goes before the storage is closed.
  FTree.reset();
  if (FStorage && FStorage->IsOpen()) FStorage->Close();
}

void TTdbIndexFile::SetIndexDefinition(const TTdbSortDef& def) {
  // Validation runs before the assignment, so an invalid definition leaves the old one in place.
  // An empty name defaults to the file's name.
  def.Validate();
  FDef = def;
  if (FDef.Name.empty()) FDef.Name = FName;
}

void TTdbIndexFile::SetPrimary(bool primary) {
  FPrimary = primary;
  // Making an index primary forces it unique; clearing primary leaves unique as it is.
  if (primary) FDef.IsUnique = true;
}

std::int64_t TTdbIndexFile::GetItemCount() const { return FTree ? FTree->GetItemCount() : 0; }

TTdbItemBytes& TTdbIndexFile::GetWorkInfo(int index) {
  // at() throws for an index outside 0 to kWorkInfoCount-1. The buffer is resized on each call to
  // the current item size.
  TTdbItemBytes& w = FWorkInfo.at(static_cast<std::size_t>(index));
  w.resize(static_cast<std::size_t>(FDef.FSize));
  return w;
}

TTdbItemBytes TTdbIndexFile::CreateLongIndexInfo() const {
  return TTdbItemBytes(static_cast<std::size_t>(FDef.FSize), 0);
}

bool TTdbIndexFile::IsSameName(const std::string& name) const {
  return EqualsIgnoreCase(name, FName);
}

// Example for a B-tree with 20-byte items at 4096: (4090/24) = 170 items, which is even already.
// 170 × 2147483647 exceeds 2 × capacity unless capacity is above about 182 billion, so 4096 is
// kept. A 5000-byte item fails 4096 < 5008 and moves to 8192. Doubling stops at maxPage even if
// the page is still too small.
int TTdbIndexFile::CalcPageSizeForCapacity(std::int64_t capacity) const {
  const bool bplus = FVersion >= 6 && FDef.IsVarSize;
  const std::int64_t maxPage = bplus ? 65536 : (FVersion < 4 ? kBTreeMaxPageSizeOld : kBTreeMaxPageSize);
  std::int64_t pageSize = kDefaultIndexPageSize;
  auto itemsPerPage = [&](std::int64_t p) -> std::int64_t {
    if (bplus) return (p - kLeafItemOffset - 2) / (FDef.FSize + 2);
    // The B-tree's count is rounded down to an even number.
    return ((p - 6) / (FDef.FSize + 4)) / 2 * 2;
  };
  auto tooSmall = [&](std::int64_t p) {
    if (bplus && p < TTdbBPlusTree::MinPageSize(FDef.FSize)) return true;
    return p < FDef.FSize + 8 || itemsPerPage(p) * 2147483647LL < 2 * capacity;
  };
  while (pageSize < maxPage && tooSmall(pageSize)) pageSize *= 2;
  return static_cast<int>(pageSize);
}

void TTdbIndexFile::MakeTree(bool bplus) {
  if (bplus) FTree = std::make_unique<TTdbBPlusTree>(*FStorage, FDef, FName, FVersion);
  else FTree = std::make_unique<TTdbBTree>(*FStorage, FDef, FName, FVersion);
}

void TTdbIndexFile::NewStorage(int version, int pageSize) {
  FVersion = version;
  // The level is set in the definition before CalcSize and Bind run.
  FDef.Version = static_cast<std::int16_t>(version);
  try {
    FDef.CalcSize();
    if (version < 4 || version > 6)
      RaiseIndexError(ieCannotCreate, FName, "level " + std::to_string(version));
    // Binding without columns takes the types from code and size.
    FDef.Bind(nullptr);
  } catch (const ETdbEngine& e) {
    // Codes 11, 61, 117 and 4 pass unchanged; any other engine error is wrapped as 4.
    if (e.ErrorCode() == ieItemTooLarge || e.ErrorCode() == ieTooManyLevels ||
        e.ErrorCode() == ieNotAtThisLevel || e.ErrorCode() == ieCannotCreate)
      throw;
    RaiseIndexError(ieCannotCreate, FName, e.what());
  }
  const bool bplus = version >= 6 && FDef.IsVarSize;
  try {
    // The old tree is dropped before the storage is remade under it.
    FTree.reset();
    FStorage->SetPageSize(pageSize);
    FStorage->NewStorage();
    MakeTree(bplus);
    FTree->New(pageSize);
    // Magic and version are written after the tree's New, and the definition last, since its
    // offset depends on the tree's header size.
    TTdbStoragePageSite& p = FStorage->ReadPage(0);
    p.WriteInt32(0, static_cast<std::int32_t>(bplus ? kBPlusTreeMagic : kBTreeMagic));
    p.WriteInt16(4, static_cast<std::int16_t>(version));
    WriteDefinition();
    FLost = false;
  } catch (const ETdbEngine& e) {
    // On failure no tree is left, so IsOpen reports false.
    FTree.reset();
    if (e.ErrorCode() == ieCannotCreate) throw;
    RaiseIndexError(ieCannotCreate, FName, e.what());
  } catch (const std::exception& e) {
    FTree.reset();
    RaiseIndexError(ieCannotCreate, FName, e.what());
  }
}

void TTdbIndexFile::WriteDefinition() {
  TTdbStoragePageSite& p = FStorage->ReadPage(0);
  const int base = kTreeHeaderOffset + FTree->GetHeaderSize();
  // The end is computed first so nothing is written unless it all fits. Three levels need
  // base+9+15 for the levels plus 2 for the item size, so base+26 must not exceed the page size.
  int end = base + 9;
  if (FDef.IsCalculated) end += 5 + 2 * static_cast<int>(FDef.Expression.Source.size());
  else end += 5 * static_cast<int>(FDef.Levels.size());
  // The source length is also capped to what the 16-bit length that ReadDefinition reads back at
  // o+3 can hold.
  if (end + 2 > p.GetPageSize() || FDef.Expression.Source.size() > 32767)
    RaiseIndexError(ieCannotCreate, FName, "the definition does not fit into page 0");
  p.WriteInt8(base + 4, 0);
  p.WriteInt8(base + 5, FDef.IsCalculated ? 1 : 0);
  p.WriteInt8(base + 6, FDef.IsUnique ? 1 : 0);
  p.WriteInt16(base + 7, static_cast<std::int16_t>(FDef.LevelCount()));
  int o = base + 9;
  if (FDef.IsCalculated) {
    p.WriteInt8(o, static_cast<std::int8_t>(FDef.Expression.ResultType));
    p.WriteInt16(o + 1, FDef.Expression.ResultSize);
    p.WriteWPWideString(o + 3, FDef.Expression.Source);
    o += 5 + 2 * static_cast<int>(FDef.Expression.Source.size());
  } else {
    for (const TTdbSortLevel& l : FDef.Levels) {
      // Bit 15 of the column number carries the descending flag.
      const auto colNo = static_cast<std::uint16_t>(l.ColumnNo | (l.Descending ? 0x8000 : 0));
      p.WriteInt16(o, static_cast<std::int16_t>(colNo));
      p.WriteInt16(o + 2, l.Size);
      p.WriteInt8(o + 4, static_cast<std::int8_t>(l.TypeCode));
      o += 5;
    }
  }
  p.WriteInt16(o, static_cast<std::int16_t>(FDef.FSize));
}

void TTdbIndexFile::ReadDefinition(bool bplus, int version) {
  TTdbStoragePageSite& p = FStorage->ReadPage(0);
  const int pageSize = p.GetPageSize();
  // The header size comes from the tree kind, since no tree exists yet while the definition is
  // read.
  const int base = kTreeHeaderOffset + (bplus ? kBPlusTreeHeaderSize : kBTreeHeaderSize);
  auto bad = [this](const std::string& what) { RaiseIndexError(ieCannotRead, FName, what); };
  // Each field's end is checked against the page before it is read; every problem raises engine
  // error 28.
  auto need = [&](int end) {
    if (end > pageSize) bad("definition past page 0");
  };
  need(base + 9);
  TTdbSortDef d;
  d.Name = FName;
  d.Version = static_cast<std::int16_t>(version);
  const int calc = p.ReadInt8(base + 5), unique = p.ReadInt8(base + 6);
  if ((calc != 0 && calc != 1) || (unique != 0 && unique != 1)) bad("flags");
  d.IsCalculated = calc == 1;
  d.IsUnique = unique == 1;
  const int levels = p.ReadInt16(base + 7);
  int o = base + 9;
  if (d.IsCalculated) {
    need(o + 5);
    d.Expression.ResultType = static_cast<std::uint8_t>(p.ReadInt8(o));
    d.Expression.ResultSize = p.ReadInt16(o + 1);
    const int len = p.ReadInt16(o + 3);
    if (len < 0) bad("expression length");
    need(o + 5 + 2 * len);
    d.Expression.Source = p.ReadWPWideString(o + 3);
    o += 5 + 2 * len;
  } else {
    // The level count is checked only for a non-calculated definition.
    if (levels < 1 || levels > kMaxSortLevels) bad("level count " + std::to_string(levels));
    need(o + 5 * levels);
    for (int i = 0; i < levels; ++i, o += 5) {
      TTdbSortLevel l;
      const auto colNo = static_cast<std::uint16_t>(p.ReadInt16(o));
      l.ColumnNo = static_cast<std::int16_t>(colNo & 0x7FFF);
      l.Descending = (colNo & 0x8000) != 0;
      l.Size = p.ReadInt16(o + 2);
      l.TypeCode = static_cast<std::uint8_t>(p.ReadInt8(o + 4));
      d.Levels.push_back(l);
    }
  }
  need(o + 2);
  const int itemSize = p.ReadInt16(o);
  try {
    d.CalcSize();
  } catch (const ETdbEngine& e) {
    bad(e.what());
  }
  // The stored item size must equal the one recomputed from the levels, and a variable-size
  // definition must sit in a B+ tree and a fixed-size one in a B-tree.
  if (d.FSize != itemSize) bad("item size " + std::to_string(itemSize));
  if (d.IsVarSize != bplus) bad("tree kind does not fit the levels");
  // FDef changes only once all checks have passed.
  FDef = std::move(d);
}

void TTdbIndexFile::Open(bool readOnly, bool exclusive,
                         const std::vector<const TTdbColumnDef*>* columns) {
  FTree.reset();
  try {
    // Storage that is already open is reused; otherwise it is opened at the default page size.
    if (!FStorage->IsOpen()) {
      FStorage->SetPageSize(kDefaultIndexPageSize);
      FStorage->Open(readOnly, exclusive);
    }
  } catch (const ETdbPMStorageNotFound&) {
    FLost = true;
    throw ETdbEngine(ieMissing, {Arg(FName)});
  } catch (const std::exception& e) {
    // A locked file gives 110 and is not marked lost; any other failure gives 28 and marks it
    // lost.
    if (IsLockedFailure(e, &FStorage->FileSystem()))
      throw ETdbEngine(ieLocked, ETdbEngine::FormatEngineMessage(ieLocked, {}) + ": " + FName +
                                     ": " + e.what(), true);
    FLost = true;
    RaiseIndexError(ieCannotRead, FName, e.what());
  }
  try {
    TTdbStoragePageSite& p = FStorage->ReadPage(0);
    const auto magic = static_cast<std::uint32_t>(p.ReadInt32(0));
    const int version = p.ReadInt16(4);
    // Only the two magics are read, and a B+ tree only at level 6.
    if (magic != kBTreeMagic && magic != kBPlusTreeMagic)
      RaiseIndexError(ieCannotRead, FName, "index files of levels 1 to 3 are not read");
    const bool bplus = magic == kBPlusTreeMagic;
    if (version < 4 || version > 6 || (bplus && version < 6))
      RaiseIndexError(ieCannotRead, FName, "level " + std::to_string(version));
    // Order matters: the definition is read, bound to the given columns, then the tree is made and
    // opened. FLost is cleared only after all of it succeeds.
    ReadDefinition(bplus, version);
    FDef.Bind(columns);
    FVersion = version;
    MakeTree(bplus);
    FTree->Open();
    FLost = false;
  } catch (const ETdbEngine& e) {
    FTree.reset();
    FLost = true;
    // Engine errors other than 28 are wrapped as 28, and the file is marked lost.
    if (e.ErrorCode() == ieCannotRead) throw;
    RaiseIndexError(ieCannotRead, FName, e.what());
  } catch (const std::exception& e) {
    FTree.reset();
    if (IsLockedFailure(e, &FStorage->FileSystem()))
      throw ETdbEngine(ieLocked, ETdbEngine::FormatEngineMessage(ieLocked, {}) + ": " + FName +
                                     ": " + e.what(), true);
    FLost = true;
    RaiseIndexError(ieCannotRead, FName, e.what());
  }
}

void TTdbIndexFile::Close(bool update) {
  // Flushes only when asked and a tree is open; the tree goes before the storage closes.
  if (FTree && update) FTree->Flush();
  FTree.reset();
  if (FStorage->IsOpen()) FStorage->Close();
}

}  // namespace tdb
