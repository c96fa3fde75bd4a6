#pragma once
// TTdbStoragePageSite: a position on one page of a client storage, held by a data
// file, index tree or blob file while it works on that page.
//
// A site pins the buffer that holds its page, so the buffer stays in memory. Before
// every access it checks that the buffer is still valid; when an Undo or Invalidate
// has made it stale, the page is read again from the file first. Reading and writing
// bytes of a pinned buffer takes no lock.
//
// Offsets are byte offsets within the page; integers are little-endian. Every write
// marks the page changed by the client's session (Modify); a caller that writes through
// GetMemory/GetAddress must call Modify itself. An access outside the page, or with no
// page loaded, raises ETdbPageManager.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/storage/pages/storage_page.h"

namespace tdb {

class TTdbClientStorage;

class TTdbStoragePageSite {
 public:
  explicit TTdbStoragePageSite(TTdbClientStorage& clientStorage);
  ~TTdbStoragePageSite();
  TTdbStoragePageSite(const TTdbStoragePageSite&) = delete;
  TTdbStoragePageSite& operator=(const TTdbStoragePageSite&) = delete;

  // Another, unbound site on the same client storage.
  std::unique_ptr<TTdbStoragePageSite> CreateSibling() const;

  // Binds the site to an existing page; a page at or past the page count raises
  // "Loading page %d of storage \"%s\": Page no is invalid".
  void LoadPage(int pageNo);
  // Binds the site to a page that may lie past the end; a missing page is made
  // (zero-filled, changed) and the file grows to cover it.
  void InitPage(int pageNo);
  void UnloadPage();
  // Copies the current page's contents to page pageNo (made when missing) and binds
  // the site to it.
  void MovePage(int pageNo);
  int GetPageNo() const { return FPageNo; }
  bool IsLoaded() const { return FPageNo >= 0; }
  int GetPageSize() const;

  // Marks the page changed by this client's session.
  void Modify();

  std::int8_t ReadInt8(int offset);
  std::int16_t ReadInt16(int offset);
  std::int32_t ReadInt32(int offset);
  void WriteInt8(int offset, std::int8_t value);
  void WriteInt16(int offset, std::int16_t value);
  void WriteInt32(int offset, std::int32_t value);
  // A 16-bit length, then that many 8-bit characters.
  std::string ReadWPAnsiString(int offset);
  void WriteWPAnsiString(int offset, const std::string& value);
  // A 16-bit length, then that many UTF-16 code units.
  std::u16string ReadWPWideString(int offset);
  void WriteWPWideString(int offset, const std::u16string& value);

  // Page bytes [offset, offset + count) to memory.
  void CopyTo(int offset, void* dest, int count);
  // Memory to page bytes [offset, offset + count).
  void CopyFrom(int offset, const void* src, int count);
  // Bytes of another site's page to this page.
  void CopyFrom(int offset, TTdbStoragePageSite& source, int sourceOffset, int count);
  // Within the page; the ranges may overlap.
  void Copy(int sourceOffset, int destOffset, int count);

  // Bytes [pos, pos + count) of the file, which may span pages: the site moves to
  // each page it needs. ReadAt loads existing pages; WriteAt makes missing ones.
  void ReadAt(std::int64_t pos, void* dest, int count);
  void WriteAt(std::int64_t pos, const void* src, int count);

  // The page's first byte and the byte at offset; valid until the site moves.
  std::uint8_t* GetMemory();
  std::uint8_t* GetAddress(int offset);

 private:
  friend class TTdbClientStorage;
  void Bind(int pageNo, bool mayCreate);
  void Release();  // unpins without the client's bookkeeping
  // Makes sure the site holds a valid buffer for its page.
  void EnsureBound() {
    if (FStorageTile == nullptr || FStorageTile->IsStale()) Rebind();
  }
  void Rebind();
  void CheckRange(int offset, std::int64_t count, const char* operation);
  std::uint8_t* At(int offset) const;
  [[noreturn]] void Fail(const std::string& context, const std::string& reason) const;

  TTdbClientStorage* FClientStorage;
  int FPageNo = -1;
  TTdbStoragePage* FStorageTile = nullptr;
  int FTileOffset = 0;
  int FPageSize = 0;  // of the page bound
};

}  // namespace tdb

