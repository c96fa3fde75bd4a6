#pragma once
// TTdbBlobStream: reads and writes one blob or memo field of the active record as a
// stream of bytes. The dataset reads memo, wide memo and blob values with the record
// (through the cursor's blob transfer) and writes changed ones when the record is
// posted; the stream gives byte-wise access to that value in between.
//
// Modes: bmRead reads the value; bmWrite starts from an empty value, bmReadWrite from
// the current one; both need the dataset in dsEdit or dsInsert and a field that may be
// changed. What is written reaches the field at Flush, or when the stream is destroyed
// (unless an exception is leaving the scope then): as one field write, with its checks
// and notifications. A wide memo takes only an even number of bytes (UTF-16LE).
// Use the stream while its record stays the active one.
//
//   table.Edit();
//   {
//     TTdbBlobStream out(*static_cast<TBlobField*>(table.FieldByName("Bild")), bmWrite);
//     out.Write(png.data(), png.size());
//   }
//   table.Post();
#include <cstdint>
#include <exception>
#include <string>

#include "engine/access/dataset/field_types.h"

namespace tdb {

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };
enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TTdbBlobStream {
 public:
  TTdbBlobStream(TBlobField& field, TBlobStreamMode mode);
  // Flushes what was written; may raise like Flush.
  ~TTdbBlobStream() noexcept(false);
  TTdbBlobStream(const TTdbBlobStream&) = delete;
  TTdbBlobStream& operator=(const TTdbBlobStream&) = delete;

  // Copies up to count bytes from the position on; returns how many.
  std::size_t Read(void* buffer, std::size_t count);
  // Writes count bytes at the position (a position past the end fills the gap with
  // zero bytes); returns count. Raises on a read-only stream.
  std::size_t Write(const void* buffer, std::size_t count);
  // The new position; a position before the start raises.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
  std::int64_t Position() const { return FPosition; }
  std::int64_t Size() const { return static_cast<std::int64_t>(FData.size()); }
  // Cuts or extends (with zero bytes) the value; Truncate cuts at the position.
  void SetSize(std::int64_t size);
  void Truncate() { SetSize(FPosition); }
  // Hands what was written to the field.
  void Flush();

 private:
  void CheckWritable() const;

  TBlobField& FField;
  TBlobStreamMode FMode;
  std::string FData;
  std::int64_t FPosition = 0;
  bool FPending = false;  // written since the last Flush
  int FUncaught = std::uncaught_exceptions();
};

}  // namespace tdb
