// TTdbRecordCodec: integer cells read straight from the record bytes agree with the
// column's type object, for every integer type, width and null rule.
#include <gtest/gtest.h>

#include <random>

#include "engine/access/dataset/tdb_record_codec.h"
#include "engine/access/session/api.h"
#include "engine/storage/types/data_type.h"
#include "engine/storage/types/integer_type.h"

namespace tdb::test {
namespace {

TEST(TdbRecordCodec, DecodesIntegerCellsAsTheirTypeObjects) {
  // Every integer type, nullable or not; each column's type decides its null byte.
  std::vector<TdbColumnInfo> columns;
  int position = 0;
  for (int code : {ctSmallInt, ctByte, ctBoolean, ctInteger, ctBigInt, ctRecordId, ctLink}) {
    for (bool nullable : {false, true}) {
      TdbColumnInfo c;
      c.TypeCode = code;
      c.Nullable = nullable;
      c.Position = position;
      c.Size = GetDataType(code, nullable, 6)->GetSize();
      position += c.Size;
      columns.push_back(c);
    }
  }
  const TTdbRecordCodec codec(columns, position);
  const unsigned seed = 20261213;
  std::mt19937 random(seed);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(position));
  TRecordBuffer buffer;
  buffer.Values.resize(columns.size());
  for (int round = 0; round < 200; ++round) {
    for (const TdbColumnInfo& c : columns) {
      const auto* type = static_cast<const TTdbIntegerType*>(ColumnTypeOf(c));
      std::uint8_t* field = record.data() + c.Position;
      const std::int64_t edges[] = {type->Minimum(), type->Maximum(), 0, -1, 1};
      const std::int64_t value = edges[random() % 5];
      if (random() % 4 == 0 && type->GetNullable()) type->SetNull(field);
      else if (value < type->Minimum() || value > type->Maximum()) type->Clear(field);
      else type->SetInteger(field, value);
    }
    // Reused buffers keep integer cells of the previous round: they must be replaced too.
    codec.Decode(record.data(), buffer);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const TTdbDataType* type = ColumnTypeOf(columns[i]);
      const std::uint8_t* field = record.data() + columns[i].Position;
      const TCellValue expected = type->IsNull(field) ? TCellValue{} : TCellValue{type->GetInteger(field)};
      ASSERT_EQ(buffer.Values[i], expected) << "seed " << seed << ", round " << round << ", type code "
                                            << columns[i].TypeCode << ", nullable " << columns[i].Nullable;
    }
  }
}

}  // namespace
}  // namespace tdb::test
