// Committing the container: the order of writes that keeps it whole across a crash
// or a power cut at any point (docs/commit-protocol.md).
//
//   1. Entries: every file's size and first tile go to its directory entry, the root
//      directory's size to the header; chains freed since the last commit join the
//      front of the free list; free tiles at the end leave the container.
//   2. Data tiles still cached go to the file. They are fresh (copy-on-write), so no
//      committed state refers to them.
//   3. The changed table and directory tiles are written as a journal past the end
//      of the container (past the old and the new tile count), synced, its trailer
//      written, synced again.
//   4. The same tiles are written in place; sync.
//   5. The file is cut to the new tile count, which removes the journal; a container
//      therefore shrinks only after its new header is durable.
// A crash before the trailer is durable leaves the old state (nothing in place has
// changed); after it, opening replays the journal and gives the new state.
#include <algorithm>

#include "engine/storage/container/compound_file_impl.h"
#include "engine/storage/container/container_errors.h"
#include "engine/storage/container/container_journal.h"
#include "engine/storage/container/master_file.h"
#include "engine/storage/container/virtual_directory.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/file_system.h"

namespace tdb {


void TdwCompoundFileImpl::PrepareCommit() {
  // Files before their directories; a directory's own entry may change as its
  // files' entries are written, so passes repeat until nothing changes.
  for (;;) {
    bool any = false;
    for (std::size_t i = FVirtualFiles.size(); i-- > 1;) {
      TdwVirtualFile* f = FVirtualFiles[i].get();
      if (f != nullptr && f->IsDirty()) {
        f->UpdateEntry();
        any = true;
      }
    }
    if (!any) break;
  }
  // Freed chains, each to the front of the free list in the order they were freed.
  for (const std::vector<std::int32_t>& chain : FFreeLater) {
    const std::int32_t head = FreeListHead();
    for (std::size_t k = 0; k + 1 < chain.size(); ++k) SetNextTile(chain[k], chain[k + 1]);
    SetNextTile(chain.back(), head < 0 ? kEndOfChain : head);
    Master().WriteInt(kHdrFreeList, chain.front());
    for (std::int32_t t : chain) MarkUsed(t, false);
  }
  FFreeLater.clear();
  ShrinkAtEnd();
}

void TdwCompoundFileImpl::ForgetTransaction() {
  for (std::int32_t t : FFreshList)
    if (std::size_t(t) < FFresh.size()) FFresh[std::size_t(t)] = 0;
  FFreshList.clear();
  FDurableCount = TileCount();
}

void TdwCompoundFileImpl::CommitAll() {
  if (FTileSize < kTileSize) ThrowCompound(container_msg::kTileSizeCorrupt);
  PrepareCommit();
  std::vector<TdwTileSlot*> modified = FCache.Modified();
  const std::int32_t newCount = TileCount();
  const bool sizeChanges = newCount != FDurableCount;
  if (modified.empty() && FFreshList.empty() && !sizeChanges) {
    SweepUnused();
    return;
  }
  // A journal that an earlier attempt made durable but did not finish applying is
  // finished first: writing the next journal over it would leave neither.
  if (HasJournal(FHandle)) ReplayJournal(FHandle, FFileName);
  // 2. Data tiles.
  std::vector<TdwJournalTile> journal;
  for (TdwTileSlot* s : modified) {
    if (s->TileNo >= newCount) {
      s->Flags &= std::uint8_t(~fpfModified);  // beyond the end: freed and gone
      continue;
    }
    if (s->Has(fpfInPlace)) {
      journal.push_back({s->TileNo, s->Data.get()});
    } else {
      WriteTile(s->TileNo, s->Data.get(), s->TileNo);
      s->Flags &= std::uint8_t(~fpfModified);
    }
  }
  if (!journal.empty()) {
    // Tile 0 goes in place only as a whole, valid header.
    for (const TdwJournalTile& j : journal)
      if (j.TileNo == kMasterTile && GetLE32(j.Data) == 0)
        ThrowCompound(container_msg::kCorruptHeaderTile);
    // 3. The journal, past every tile of the old and the new state.
    const std::int32_t start = std::max(FDurableCount, newCount);
    WriteJournal(FHandle, FFileName, start, journal, newCount);
    // 4. In place.
    for (const TdwJournalTile& j : journal) WriteTile(j.TileNo, j.Data, j.TileNo);
    if (!FHandle.Sync()) ThrowNotDurable(FFileName);
  } else if (!FHandle.Sync()) {
    ThrowNotDurable(FFileName);
  }
  // 5. The journal goes, and with it the tiles past the end.
  if (!FHandle.Truncate(std::int64_t(newCount) * kTileSize))
    throw EInOutError(FormatMessage("Cannot set size of compound file %s: %s",
                                    {Arg(FFileName), Arg(platform::SystemErrorMessage(
                                                         platform::GetLastOSError()))}),
                      platform::GetLastOSError());
  for (TdwTileSlot* s : modified) s->Flags &= std::uint8_t(~fpfModified);
  ForgetTransaction();
  SweepUnused();
  FCache.Trim();
}

void TdwCompoundFileImpl::RecoverJournal() {
  if (FReadOnly) {
    // The journal is applied through a writable handle of its own.
    platform::OsFile writable =
        platform::OsFile::Open(FFileName, fmOpenReadWrite | fmShareDenyNone);
    if (!writable.IsOpen())
      throw EInOutError(FormatMessage(
          "Compound file %s needs recovery from an unfinished commit but cannot be written.",
          {Arg(FFileName)}));
    ReplayJournal(writable, FFileName);
    return;
  }
  ReplayJournal(FHandle, FFileName);
}

std::optional<std::string> TdwCompoundFileImpl::TakeThreadFailure() {
  std::optional<std::string> f;
  f.swap(FThreadFailure);
  FThreadFailed.store(false, std::memory_order_release);
  return f;
}

void TdwCompoundFileImpl::SetThreadFailure(const std::string& message) {
  if (!FThreadFailure) FThreadFailure = message;
  FThreadFailed.store(true, std::memory_order_release);
}

}  // namespace tdb
