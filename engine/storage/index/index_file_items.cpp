// TTdbIndexFile: the item operations and the bulk insert.
#include <cstring>

#include "engine/storage/index/index_errors.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/pages/client_storage.h"

namespace tdb {

// Every item operation, Check and CalcItemSequenceNo call this before touching FTree, because a
// null FTree means the index is not open. The error carries the index name.
void TTdbIndexFile::RequireOpen() const {
  if (!FTree) RaiseIndexError(ieCannotRead, FName, "the index is not open");
}

// Without an FServices hook the error is dropped, and callers only see the negative code they
// return.
void TTdbIndexFile::Report(const ETdbEngine& e) {
  if (FServices) FServices(e);
}

// Every failure of an item operation becomes its result: -110 when another holds the
// file (locked), else -90 (writing) or -91 (reading); the engine error goes to the
// error hook with the index name and what failed.
template <typename F>
int TTdbIndexFile::Guard(bool writing, F&& body) {
  try {
    RequireOpen();
    return body();
  } catch (const std::exception& e) {
    return Fail(writing ? ieWriteFailure : ieReadFailure, e);
  }
}

// IsLockedFailure overrides the given code, so a file held by another maps to ieLocked whichever
// operation failed. FStorage may be null here, and then no file system is passed. The message
// always names the index: if the formatted text lacks FName it is appended, then the exception's
// text when it has any. The result is the negated code, so a successful tree call's own result
// stays apart from failures.
int TTdbIndexFile::Fail(int code, const std::exception& e) {
  if (IsLockedFailure(e, FStorage ? &FStorage->FileSystem() : nullptr)) code = ieLocked;
  std::string msg = ETdbEngine::FormatEngineMessage(code, {Arg(FName)});
  if (msg.find(FName) == std::string::npos) msg += ": " + FName;
  const std::string detail = e.what();
  if (!detail.empty()) msg += ": " + detail;
  Report(ETdbEngine(static_cast<std::int16_t>(code), msg, true));
  return -code;
}

// Pads a short item with zero bytes up to FSize, so CompactItem and memcpy never read past the
// input. For example, an 8-byte item of a 12-byte definition gets 4 zero bytes. The out buffer
// starts at FSize bytes. A variable-size definition then shrinks it to the length CompactItem
// returns. A fixed-size one copies exactly FSize bytes.
void TTdbIndexFile::ToTree(const TTdbItemBytes& full, TTdbItemBytes& out) const {
  TTdbItemBytes padded;
  const TTdbItemBytes* src = &full;
  if (static_cast<int>(full.size()) < FDef.FSize) {
    padded = full;
    padded.resize(static_cast<std::size_t>(FDef.FSize), 0);
    src = &padded;
  }
  out.resize(static_cast<std::size_t>(FDef.FSize));
  if (FDef.IsVarSize) out.resize(static_cast<std::size_t>(FDef.CompactItem(src->data(), out.data())));
  else std::memcpy(out.data(), src->data(), out.size());
}

// Fixed-size stored items are already full items and are copied byte for byte. Variable-size ones
// are expanded into an FSize buffer by ExpandItem, which raises on a malformed item.
void TTdbIndexFile::FromTree(const TTdbItemBytes& stored, TTdbItemBytes& full) const {
  if (!FDef.IsVarSize) {
    full.assign(stored.begin(), stored.end());
    return;
  }
  full.resize(static_cast<std::size_t>(FDef.FSize));
  FDef.ExpandItem(stored.data(), static_cast<int>(stored.size()), full.data());
}

// itemSize must equal FSize exactly, or the operation fails before the tree is touched. The
// fixed-size shortcut inserts the caller's bytes directly and skips the copy into FStored.
int TTdbIndexFile::Add_Index(TTdbItemBytes& item, int itemSize) {
  return Guard(true, [&] {
    if (itemSize != FDef.FSize)
      throw ETdbEngine(ieItemTooLarge, {Arg("item of " + std::to_string(itemSize) + " bytes")});
    // A full item of a fixed-size definition is the tree's form already.
    if (!FDef.IsVarSize && static_cast<int>(item.size()) == FDef.FSize)
      return FTree->Insert(item.data(), FDef.FSize);
    // FStored is a member buffer reused by Add_Index, Loesche_Index and Navigate for the stored
    // form of the key.
    ToTree(item, FStored);
    return FTree->Insert(FStored.data(), static_cast<int>(FStored.size()));
  });
}

// The key goes through the same conversion as Add_Index, so the tree sees the same stored bytes it
// holds.
int TTdbIndexFile::Loesche_Index(TTdbItemBytes& key) {
  return Guard(true, [&] {
    ToTree(key, FStored);
    return FTree->Delete(FStored.data(), static_cast<int>(FStored.size()));
  });
}

// Shared by the six lookups. The key is converted into FStored, and the tree member named by op
// searches with it and may leave the found item there. Only on result 0 is that item expanded back
// into the caller's key, so key is both input and output. Any other result leaves key untouched.
// Failures use the read codes.
int TTdbIndexFile::Navigate(TTdbItemBytes& key, int (TTdbTreeBase::*op)(TTdbItemBytes&)) {
  return Guard(false, [&] {
    ToTree(key, FStored);
    const int r = (FTree.get()->*op)(FStored);
    if (r == 0) FromTree(FStored, key);
    return r;
  });
}

int TTdbIndexFile::Suche_Index(TTdbItemBytes& key) { return Navigate(key, &TTdbTreeBase::Find); }
int TTdbIndexFile::FindForInsert(TTdbItemBytes& key) {
  return Navigate(key, &TTdbTreeBase::FindForInsert);
}
int TTdbIndexFile::Erster_Index(TTdbItemBytes& key) { return Navigate(key, &TTdbTreeBase::FindFirst); }
int TTdbIndexFile::Letzter_Index(TTdbItemBytes& key) { return Navigate(key, &TTdbTreeBase::FindLast); }
int TTdbIndexFile::Naechster_Index(TTdbItemBytes& key) {
  return Navigate(key, &TTdbTreeBase::FindNext);
}
int TTdbIndexFile::Vorheriger_Index(TTdbItemBytes& key) {
  return Navigate(key, &TTdbTreeBase::FindPrev);
}

// Wrapped as a write, so a failure becomes a negative write or locked code; success is 0.
int TTdbIndexFile::Clear_Index() {
  return Guard(true, [&] {
    FTree->Clear();
    return 0;
  });
}

// Adapts full-size items from getItem to the stored form for BulkInsertStored. item is pre-sized
// to FSize so getItem can fill it in place. stored is reused for each item, and its pointer is
// handed out only until the next call. This holds because the loop inserts each item before asking
// for the next.
int TTdbIndexFile::BulkInsert(std::int64_t count, const TTdbProgressFunc& progress,
                              const TTdbGetIndexItemFunc& getItem) {
  TTdbItemBytes item(static_cast<std::size_t>(FDef.FSize)), stored;
  return BulkInsertStored(count, progress, [&](const std::uint8_t*& p, int& size) {
    if (!getItem(item)) return false;
    ToTree(item, stored);
    p = stored.data();
    size = static_cast<int>(stored.size());
    return true;
  });
}

// Calls run in a fixed order: RequireOpen, the tree's BulkInsert, progress at 0, BeginBulk, the
// insert loop, EndBulk, then a final progress call. The loop stops at count items or when getItem
// returns false. With count 2500 and every item delivered, progress sees 0, 1000, 2000 and 2500.
// With 3000 items, 3000 is reported twice: once in the loop and once after it.
int TTdbIndexFile::BulkInsertStored(std::int64_t count, const TTdbProgressFunc& progress,
                                    const TTdbGetStoredItemFunc& getItem) {
  try {
    RequireOpen();
    FTree->BulkInsert();
    if (progress) progress(0, count);
    std::int64_t done = 0;
    // Items of a sorted run fill the pages at the right edge (see BeginBulk).
    struct BulkScope {
      TTdbTreeBase* Tree;
      explicit BulkScope(TTdbTreeBase* t) : Tree(t) { Tree->BeginBulk(); }
      ~BulkScope() { Tree->EndBulkNoThrow(); }
    } scope(FTree.get());
    const std::uint8_t* item = nullptr;
    int size = 0;
    while (done < count && getItem(item, size)) {
      FTree->Insert(item, size);
      ++done;
      if (progress && done % 1000 == 0) progress(done, count);
    }
    FTree->EndBulk();
    if (progress) progress(done, count);
    return 0;
  } catch (const ETdbEngine& e) {
    Report(e);
    return -e.ErrorCode();
  } catch (const std::exception& e) {
    if (IsLockedFailure(e, &FStorage->FileSystem())) return Fail(ieLocked, e);
    ETdbEngine err(ieBulkBuild, {Arg(e.what())});
    Report(err);
    return -ieBulkBuild;
  }
}

// Flush, Undo, Update and UpdateDir do nothing on a closed index, unlike the item operations,
// which report an error.
void TTdbIndexFile::Flush() {
  if (FTree) FTree->Flush();
}
void TTdbIndexFile::Undo() {
  if (FTree) FTree->Undo();
}
void TTdbIndexFile::Update() {
  if (FTree) FTree->Update();
}
void TTdbIndexFile::UpdateDir() {
  if (FTree) FTree->UpdateDir();
}

// Unlike the item operations, this throws instead of returning a code. It fills itemCount and
// wrongSortCount from the tree.
void TTdbIndexFile::Check(std::int64_t& itemCount, std::int64_t& wrongSortCount) {
  RequireOpen();
  FTree->Check(itemCount, wrongSortCount);
}

// The item is converted to the stored form first, because the tree only knows items in that form.
std::int64_t TTdbIndexFile::CalcItemSequenceNo(const TTdbItemBytes& item) {
  RequireOpen();
  TTdbItemBytes stored;
  ToTree(item, stored);
  return FTree->CalcItemSequenceNo(stored);
}

}  // namespace tdb
