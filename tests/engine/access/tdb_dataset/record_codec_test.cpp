// TTdbRecordCodec: integer cells read from and written straight into the record
// bytes agree with the column's type object, for every integer type, width and null
// rule; cells decoded on first access agree with cells decoded at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "engine/access/dataset/tdb_record_codec.h"
#include "engine/access/session/api.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/data_type.h"
#include "engine/storage/types/integer_type.h"

namespace tdb::test {
namespace {

// Columns of the given types one after the other; recordSize gets their total size.
std::vector<TdbColumnInfo> ColumnsOf(const std::vector<const TTdbDataType*>& types, int& recordSize) {
  std::vector<TdbColumnInfo> columns;
  recordSize = 0;
  for (const TTdbDataType* t : types) {
    TdbColumnInfo c;
    c.TypeCode = t->GetColumnType();
    c.Nullable = t->GetNullable();
    c.Position = recordSize;
    c.Size = t->GetSize();
    recordSize += c.Size;
    columns.push_back(c);
  }
  return columns;
}

// A codec over columns of the given types and a record for it.
struct TCodecCase {
  explicit TCodecCase(const std::vector<const TTdbDataType*>& types)
      : Columns(ColumnsOf(types, RecordSize)), Codec(Columns, RecordSize), Record(static_cast<std::size_t>(RecordSize)) {}
  int RecordSize = 0;
  std::vector<TdbColumnInfo> Columns;
  TTdbRecordCodec Codec;
  std::vector<std::uint8_t> Record;
};

// Every integer type, not nullable and nullable.
std::vector<const TTdbDataType*> AllIntegerTypes() {
  std::vector<const TTdbDataType*> types;
  for (int code : {ctSmallInt, ctByte, ctBoolean, ctInteger, ctBigInt, ctRecordId, ctLink})
    for (bool nullable : {false, true}) types.push_back(GetDataType(code, nullable, 6));
  return types;
}

TEST(TdbRecordCodec, DecodesIntegerCellsAsTheirTypeObjects) {
  // Every integer type, nullable or not; each column's type decides its null byte.
  TCodecCase k(AllIntegerTypes());
  const unsigned seed = 20261213;
  std::mt19937 random(seed);
  TRecordBuffer buffer;
  buffer.Values.resize(k.Columns.size());
  for (int round = 0; round < 200; ++round) {
    for (const TdbColumnInfo& c : k.Columns) {
      const auto* type = static_cast<const TTdbIntegerType*>(ColumnTypeOf(c));
      std::uint8_t* field = k.Record.data() + c.Position;
      const std::int64_t edges[] = {type->Minimum(), type->Maximum(), 0, -1, 1};
      const std::int64_t value = edges[random() % 5];
      if (random() % 4 == 0 && type->GetNullable()) type->SetNull(field);
      else if (value < type->Minimum() || value > type->Maximum()) type->Clear(field);
      else type->SetInteger(field, value);
    }
    // Reused buffers keep integer cells of the previous round: they must be replaced too.
    k.Codec.Decode(k.Record.data(), buffer);
    for (std::size_t i = 0; i < k.Columns.size(); ++i) {
      const TTdbDataType* type = ColumnTypeOf(k.Columns[i]);
      const std::uint8_t* field = k.Record.data() + k.Columns[i].Position;
      const TCellValue expected = type->IsNull(field) ? TCellValue{} : TCellValue{type->GetInteger(field)};
      ASSERT_EQ(buffer.Values[i], expected) << "seed " << seed << ", round " << round << ", type code "
                                            << k.Columns[i].TypeCode << ", nullable " << k.Columns[i].Nullable;
    }
  }
}

TEST(TdbRecordCodec, DeferredCellsAgreeWithCellsDecodedAtOnce) {
  // Integer, float and string columns, nullable, in a buffer reused from record to record.
  std::vector<const TTdbDataType*> types = {GetDataType(ctInteger, true, 6), GetDataType(ctSmallInt, true, 6),
                                            GetDataType(ctFloat, true, 6), GetStringType(ctString, true, 6, "", 10),
                                            GetDataType(ctBigInt, true, 6)};
  TCodecCase k(types);
  const unsigned seed = 20261214;
  std::mt19937 random(seed);
  TRecordBuffer deferred;
  deferred.Values.resize(k.Columns.size() + 1);  // and one calculated cell, never deferred
  for (int round = 0; round < 100; ++round) {
    for (std::size_t i = 0; i < k.Columns.size(); ++i) {
      const TTdbDataType* type = ColumnTypeOf(k.Columns[i]);
      std::uint8_t* field = k.Record.data() + k.Columns[i].Position;
      if (random() % 3 == 0) type->SetNull(field);
      else if (type->GetSuperType() == TTdbSuperType::String) type->SetAnsiString(field, std::to_string(random() % 1000));
      else if (type->GetSuperType() == TTdbSuperType::Float) type->SetDouble(field, (random() % 2000) / 8.0 - 100);
      else type->SetInteger(field, static_cast<std::int64_t>(random() % 2000) - 1000);
    }
    TRecordBuffer direct;
    direct.Values.resize(k.Columns.size());
    k.Codec.Decode(k.Record.data(), direct);
    k.Codec.DecodeLazily(k.Record.data(), deferred);
    deferred.Values.back() = std::int64_t{round};
    // Some cells now, the rest through a copy, which must hold them all.
    for (std::size_t i = 0; i < k.Columns.size(); ++i) {
      if (random() % 2 == 0) {
        ASSERT_EQ(deferred.Cell(i), direct.Values[i]) << "seed " << seed << ", round " << round;
      }
    }
    const TRecordBuffer copy = deferred;
    for (std::size_t i = 0; i < k.Columns.size(); ++i) {
      ASSERT_EQ(copy.Values[i], direct.Values[i]) << "seed " << seed << ", round " << round << ", column " << i;
      ASSERT_EQ(deferred.Cell(i), direct.Values[i]) << "seed " << seed << ", round " << round << ", column " << i;
    }
    ASSERT_EQ(copy.Values.back(), TCellValue{std::int64_t{round}});
    // Encoding a deferred buffer with one cell changed changes only that column's bytes.
    k.Codec.DecodeLazily(k.Record.data(), deferred);
    const std::size_t changed = random() % k.Columns.size();
    deferred.MutableCell(changed) = TCellValue{};
    std::vector<std::uint8_t> written = k.Record;
    k.Codec.Encode(deferred, written.data());
    for (std::size_t i = 0; i < k.Columns.size(); ++i) {
      const auto begin = static_cast<std::ptrdiff_t>(k.Columns[i].Position);
      const auto end = begin + k.Columns[i].Size;
      const bool same = std::equal(written.begin() + begin, written.begin() + end, k.Record.begin() + begin);
      if (i == changed) EXPECT_TRUE(ColumnTypeOf(k.Columns[i])->IsNull(written.data() + begin));
      else ASSERT_TRUE(same) << "seed " << seed << ", round " << round << ", column " << i;
    }
  }
}

TEST(TdbRecordCodec, EncodesIntegerCellsAsTheirTypeObjects) {
  // Every integer type, nullable or not; values at and beyond each type's range, written
  // over leftover bytes. The codec's bytes, or its error, are the type object's.
  TCodecCase k(AllIntegerTypes());
  const unsigned seed = 20261215;
  std::mt19937 random(seed);
  for (int round = 0; round < 200; ++round) {
    for (std::size_t i = 0; i < k.Columns.size(); ++i) {
      const auto* type = static_cast<const TTdbIntegerType*>(ColumnTypeOf(k.Columns[i]));
      const std::int64_t lo = type->Minimum(), hi = type->Maximum();
      const std::int64_t values[] = {lo, hi, 0, 1, -1, 7, lo == INT64_MIN ? lo : lo - 1, hi == INT64_MAX ? hi : hi + 1};
      const std::int64_t value = values[random() % 8];
      std::vector<std::uint8_t> expected(k.Record.size()), written(k.Record.size());
      for (auto& b : expected) b = static_cast<std::uint8_t>(random());
      written = expected;
      std::uint8_t* field = expected.data() + k.Columns[i].Position;
      int expectedError = 0, error = 0;
      try {
        type->SetInteger(field, value);
      } catch (const ETdbEngine& e) {
        expectedError = e.ErrorCode();
      }
      try {
        k.Codec.EncodeInteger(i, value, written.data());
      } catch (const ETdbEngine& e) {
        error = e.ErrorCode();
      }
      ASSERT_EQ(error, expectedError) << "seed " << seed << ", round " << round << ", column " << i << ", value " << value;
      ASSERT_EQ(written, expected) << "seed " << seed << ", round " << round << ", column " << i << ", value " << value;
    }
  }
}

}  // namespace
}  // namespace tdb::test
