/*
 * Binds one page of a client storage's file, keeps the buffer that holds it pinned, and reads and
 * writes that page's bytes in the buffer without the manager's lock. Bind hands the buffer held so
 * far to ReadStorageTile, which unpins it unless it returns the same one, and records the page
 * number, page size and the page's offset inside its buffer. Every accessor checks its range
 * against the bound page size first. Every writer calls Modify before changing bytes, so a clean
 * buffer is marked changed by the client's session. Integers and length prefixes are
 * little-endian, and ReadAt and WriteAt walk a byte position across page boundaries, binding each
 * page in turn.
 */
#include "engine/storage/pages/page_site.h"

#include <algorithm>

#include <cstring>
#include <vector>

#include "engine/storage/errors/format.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_manager.h"

namespace tdb {

// Registers the site with its client storage; the destructor detaches it again after unpinning.
TTdbStoragePageSite::TTdbStoragePageSite(TTdbClientStorage& clientStorage)
    : FClientStorage(&clientStorage) {
  clientStorage.AttachSite(this);
}

TTdbStoragePageSite::~TTdbStoragePageSite() {
  // A null client storage leaves nothing to unpin or detach, since Release needs the storage's
  // page manager.
  if (FClientStorage == nullptr) return;
  Release();
  FClientStorage->DetachSite(this);
}

std::unique_ptr<TTdbStoragePageSite> TTdbStoragePageSite::CreateSibling() const {
  if (FClientStorage == nullptr) throw ETdbPageManager("Page site: Client storage is gone");
  return std::make_unique<TTdbStoragePageSite>(*FClientStorage);
}

void TTdbStoragePageSite::Fail(const std::string& context, const std::string& reason) const {
  // With no client storage there is no manager to log through, so the error is thrown here;
  // otherwise RaiseError logs it at severity 3 and throws.
  if (FClientStorage == nullptr) throw ETdbPageManager(context + ": " + reason);
  FClientStorage->PageManager().RaiseError(context, reason);
}

void TTdbStoragePageSite::Bind(int pageNo, bool mayCreate) {
  if (FClientStorage == nullptr) throw ETdbPageManager("Page site: Client storage is gone");
  TTdbClientStorage& client = *FClientStorage;
  TTdbPageManager& pm = client.PageManager();
  if (!client.IsOpen())
    Fail(FormatMessage("Loading page %d of storage \"%s\"", {Arg(pageNo), Arg(client.GetName())}),
         "Storage is not open");
  TTdbStoragePage* held = FStorageTile;
  // The manager unpins `held` unless it returns it; until it returns, the site
  // holds nothing.
  FStorageTile = nullptr;
  // If ReadStorageTile throws, the site is left with no page and no buffer, so Rebind fails and
  // the next ReadAt or WriteAt binds again.
  FPageNo = -1;
  TdwPageGeometry geom;
  TTdbStoragePage* page =
      pm.ReadStorageTile(client.StorageHdl(), pageNo, held, mayCreate, client.ClientHdl(), &geom);
  FStorageTile = page;
  FPageNo = pageNo;
  FPageSize = geom.PageSize;
  // For page size 1024 and tile size 4096, page 5 starts at 5120 mod 4096 = 1024 in its buffer;
  // when the page is larger than the tile the offset is 0.
  FTileOffset = geom.OffsetOfPage(pageNo);
}

void TTdbStoragePageSite::LoadPage(int pageNo) { Bind(pageNo, false); }

void TTdbStoragePageSite::InitPage(int pageNo) { Bind(pageNo, true); }

void TTdbStoragePageSite::Rebind() {
  // Binds the same page number again without creating it, taking a fresh buffer when the one held
  // went stale.
  if (FPageNo < 0) Fail("Accessing page site", "No page is loaded");
  Bind(FPageNo, false);
}

void TTdbStoragePageSite::Release() {
  if (FStorageTile != nullptr && FClientStorage != nullptr)
    FClientStorage->PageManager().UnpinTile(FStorageTile);
  FStorageTile = nullptr;
  FPageNo = -1;
}

void TTdbStoragePageSite::UnloadPage() { Release(); }

void TTdbStoragePageSite::MovePage(int pageNo) {
  EnsureBound();
  // The bytes are copied out before InitPage, because the old buffer is unpinned there and its
  // memory is no longer the site's to read; the old page keeps its contents.
  std::vector<std::uint8_t> contents(At(0), At(0) + FPageSize);
  InitPage(pageNo);
  CopyFrom(0, contents.data(), static_cast<int>(contents.size()));
}

int TTdbStoragePageSite::GetPageSize() const {
  if (FStorageTile != nullptr) return FPageSize;
  if (FClientStorage == nullptr) return 0;
  return FClientStorage->GetPageSize();
}

void TTdbStoragePageSite::Modify() {
  EnsureBound();
  // Only a clean buffer needs marking; one already marked changed by any session is written as is,
  // and the read-only check is reached only for a clean buffer.
  if (FStorageTile->FClientHdl.load(std::memory_order_acquire) != kPageClean) return;
  if (FClientStorage->GetReadOnly())
    Fail(FormatMessage("Changing page %d of storage \"%s\"",
                       {Arg(FPageNo), Arg(FClientStorage->GetName())}),
         "Storage is read only");
  FClientStorage->PageManager().MarkModified(FStorageTile, FClientStorage->ClientHdl());
}

void TTdbStoragePageSite::CheckRange(int offset, std::int64_t count, const char* operation) {
  EnsureBound();
  // The sum is taken in 64 bits; for a 1024-byte page, offset 1020 with count 8 gives 1028 and
  // fails, while count 0 at offset 1024 passes.
  if (offset < 0 || count < 0 || offset + count > FPageSize)
    Fail(FormatMessage("%s page %d of storage \"%s\"",
                       {Arg(operation), Arg(FPageNo), Arg(FClientStorage->GetName())}),
         FormatMessage("Offset %d and length %d exceed the page size %d",
                       {Arg(offset), Arg(count), Arg(FPageSize)}));
}

std::uint8_t* TTdbStoragePageSite::At(int offset) const {
  // No check here; every caller checks the range or binding first.
  return FStorageTile->FMemory.get() + FTileOffset + offset;
}

std::int8_t TTdbStoragePageSite::ReadInt8(int offset) {
  CheckRange(offset, 1, "Reading");
  return static_cast<std::int8_t>(*At(offset));
}

std::int16_t TTdbStoragePageSite::ReadInt16(int offset) {
  CheckRange(offset, 2, "Reading");
  const std::uint8_t* p = At(offset);
  // The high byte's shift happens in int and the result is cut to 16 bits, so the bytes FF FF read
  // as -1.
  return static_cast<std::int16_t>(p[0] | (p[1] << 8));
}

std::int32_t TTdbStoragePageSite::ReadInt32(int offset) {
  CheckRange(offset, 4, "Reading");
  const std::uint8_t* p = At(offset);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) |
                                   (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) |
                                   (static_cast<std::uint32_t>(p[3]) << 24));
}

void TTdbStoragePageSite::WriteInt8(int offset, std::int8_t value) {
  CheckRange(offset, 1, "Writing");
  Modify();
  *At(offset) = static_cast<std::uint8_t>(value);
}

void TTdbStoragePageSite::WriteInt16(int offset, std::int16_t value) {
  CheckRange(offset, 2, "Writing");
  Modify();
  std::uint8_t* p = At(offset);
  auto v = static_cast<std::uint16_t>(value);
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void TTdbStoragePageSite::WriteInt32(int offset, std::int32_t value) {
  CheckRange(offset, 4, "Writing");
  Modify();
  std::uint8_t* p = At(offset);
  auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string TTdbStoragePageSite::ReadWPAnsiString(int offset) {
  std::int16_t length = ReadInt16(offset);
  // The text follows its two-byte length prefix.
  CheckRange(offset + 2, length, "Reading");  // a negative length is refused here
  return std::string(reinterpret_cast<const char*>(At(offset + 2)),
                     static_cast<std::size_t>(length));
}

void TTdbStoragePageSite::WriteWPAnsiString(int offset, const std::string& value) {
  // 32767 is the largest length the signed 16-bit prefix can hold.
  if (value.size() > 32767) Fail("Writing text", "Text is longer than 32767 characters");
  CheckRange(offset, 2 + static_cast<std::int64_t>(value.size()), "Writing");
  // WriteInt16 checks its two bytes and calls Modify, so the buffer is already marked changed when
  // the text bytes are copied after it.
  WriteInt16(offset, static_cast<std::int16_t>(value.size()));
  std::memcpy(At(offset + 2), value.data(), value.size());
}

std::u16string TTdbStoragePageSite::ReadWPWideString(int offset) {
  std::int16_t length = ReadInt16(offset);
  // The count is taken in 64 bits before doubling; a negative length makes it negative and
  // CheckRange refuses it before the string is sized.
  CheckRange(offset + 2, static_cast<std::int64_t>(length) * 2, "Reading");
  std::u16string value(static_cast<std::size_t>(length), u'\0');
  const std::uint8_t* p = At(offset + 2);
  for (int i = 0; i < length; ++i)
    value[static_cast<std::size_t>(i)] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  return value;
}

void TTdbStoragePageSite::WriteWPWideString(int offset, const std::u16string& value) {
  if (value.size() > 32767) Fail("Writing text", "Text is longer than 32767 characters");
  CheckRange(offset, 2 + 2 * static_cast<std::int64_t>(value.size()), "Writing");
  WriteInt16(offset, static_cast<std::int16_t>(value.size()));
  std::uint8_t* p = At(offset + 2);
  for (std::size_t i = 0; i < value.size(); ++i) {
    p[2 * i] = static_cast<std::uint8_t>(value[i]);
    p[2 * i + 1] = static_cast<std::uint8_t>(value[i] >> 8);
  }
}

void TTdbStoragePageSite::CopyTo(int offset, void* dest, int count) {
  CheckRange(offset, count, "Reading");
  std::memcpy(dest, At(offset), static_cast<std::size_t>(count));
}

void TTdbStoragePageSite::CopyFrom(int offset, const void* src, int count) {
  CheckRange(offset, count, "Writing");
  Modify();
  // memmove rather than memcpy, since src may point into this same buffer.
  std::memmove(At(offset), src, static_cast<std::size_t>(count));
}

void TTdbStoragePageSite::CopyFrom(int offset, TTdbStoragePageSite& source, int sourceOffset,
                                   int count) {
  source.CheckRange(sourceOffset, count, "Reading");
  CheckRange(offset, count, "Writing");
  Modify();
  // Both sites may hold the same buffer (two pages of one tile), so the ranges may overlap.
  std::memmove(At(offset), source.At(sourceOffset), static_cast<std::size_t>(count));
}

void TTdbStoragePageSite::Copy(int sourceOffset, int destOffset, int count) {
  CheckRange(sourceOffset, count, "Reading");
  CheckRange(destOffset, count, "Writing");
  Modify();
  // Source and destination lie in one page and may overlap.
  std::memmove(At(destOffset), At(sourceOffset), static_cast<std::size_t>(count));
}

std::uint8_t* TTdbStoragePageSite::GetMemory() {
  EnsureBound();
  return At(0);
}

std::uint8_t* TTdbStoragePageSite::GetAddress(int offset) {
  // A zero count lets the offset equal the page size, giving the address just past the page.
  CheckRange(offset, 0, "Accessing");
  return At(offset);
}

void TTdbStoragePageSite::ReadAt(std::int64_t pos, void* dest, int count) {
  auto* out = static_cast<std::uint8_t*>(dest);
  // The storage's page size now. Another client may have changed it since this site
  // bound its page; a change of the page size makes every unchanged buffer of the
  // storage stale (SetStoragePageSize), so while the site holds a buffer that is not
  // stale the size it bound with is current, and the manager's lock is taken only
  // when the site has to bind anew.
  const int pageSize = FStorageTile != nullptr && !FStorageTile->IsStale()
                           ? FPageSize
                           : FClientStorage->GetPageSize();
  while (count > 0) {
    auto pageNo = static_cast<int>(pos / pageSize);
    int offset = static_cast<int>(pos % pageSize);
    int n = std::min(count, pageSize - offset);
    // A different page size means the site's binding is from before a resize, so the page is bound
    // anew even when the number matches.
    if (FPageNo != pageNo || FPageSize != pageSize) LoadPage(pageNo);
    CopyTo(offset, out, n);
    pos += n;
    out += n;
    count -= n;
  }
}

void TTdbStoragePageSite::WriteAt(std::int64_t pos, const void* src, int count) {
  auto* in = static_cast<const std::uint8_t*>(src);
  // For page size 1024, pos 1000 and count 100, the loop writes 24 bytes at offset 1000 of page 0,
  // then 76 bytes at offset 0 of page 1.
  const int pageSize = FClientStorage->GetPageSize();
  while (count > 0) {
    auto pageNo = static_cast<int>(pos / pageSize);
    int offset = static_cast<int>(pos % pageSize);
    int n = std::min(count, pageSize - offset);
    // A write binds its page anew when the buffer went stale: the storage may have been
    // cut below the page meanwhile (a table emptied while this site stood past the new
    // end), and writing there makes the page again.
    if (FPageNo != pageNo || FPageSize != pageSize || FStorageTile == nullptr ||
        FStorageTile->IsStale())
      InitPage(pageNo);
    // CopyFrom checks the range again and marks the buffer changed before copying.
    CopyFrom(offset, in, n);
    pos += n;
    in += n;
    count -= n;
  }
}

}  // namespace tdb
