/*
 * Checks the engine's message table and its error types: which numbered slots hold a template, how
 * ETdbEngine fills a template with typed arguments, and how a compound-file error keeps its own
 * code. The message that an error builds is what both Message() and what() return. If arguments
 * are missing or do not fit the template's placeholders, the message falls back to a fixed prefix
 * followed by the raw template.
 */
#include <gtest/gtest.h>

#include "engine/storage/errors/engine_messages.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {
namespace {

TEST(EngineMessages, TableHasTheUsedSlotsOnly) {
  int used = 0;
  for (int code = 1; code <= kEngineMessageSlots; ++code)
    if (EngineMessageTemplate(code) != nullptr) ++used;
  // Of the slots 1 to kEngineMessageSlots, 177 hold a template. Slot 0 and the unused slots 15 and
  // 192 return nullptr.
  EXPECT_EQ(used, 177);
  EXPECT_EQ(EngineMessageTemplate(0), nullptr);
  EXPECT_EQ(EngineMessageTemplate(15), nullptr);
  EXPECT_EQ(EngineMessageTemplate(192), nullptr);
}

TEST(EngineError, FormatsTemplateWithArguments) {
  struct Case {
    std::int16_t code;
    FormatArgs args;
    std::string message;
  } cases[] = {
      {30, {Arg("Index_Anzahl")}, "Records must be unique with respect to \"Index_Anzahl\""},
      {81, {Arg("40000"), Arg("SmallInt"), Arg("-32768"), Arg("32767")},
       "Value 40000 of type SmallInt exceeds the allowed range from -32768 to 32767"},
      {189, {Arg(0), Arg(1), Arg(255)},
       "String type has a length of 0, which is outside the allowed range of 1 to 255"},
      {19, {}, "Record not found"},
      {190, {}, "Ungültige Relationstabelle"},
      // Missing or mistyped arguments fall back to the template itself.
      {1, {}, "Invalid error message: Cannot open file \"%s\""},
      {189, {Arg("x"), Arg(1), Arg(2)},
       "Invalid error message: String type has a length of %d, which is outside the allowed "
       "range of %d to %d"},
  };
  for (const auto& c : cases) {
    ETdbEngine e(c.code, c.args);
    EXPECT_EQ(e.ErrorCode(), c.code);
    EXPECT_EQ(e.Message(), c.message) << "code " << c.code;
    // The standard what() gives the same text as Message(), so callers that catch std::exception
    // see the formatted message.
    EXPECT_STREQ(e.what(), c.message.c_str());
  }
}

TEST(EngineError, CompoundFileErrorCarriesCode) {
  auto e = EdwCompoundFileError::CreateTdbFmt(7, "Cannot rename compound file \"%s\".",
                                              {Arg("a.tdbd")});
  // The code passed to CreateTdbFmt is kept in the Code field, apart from the formatted text.
  EXPECT_EQ(e.Code, 7);
  EXPECT_EQ(e.Message(), "Cannot rename compound file \"a.tdbd\".");
}

}  // namespace
}  // namespace tdb
