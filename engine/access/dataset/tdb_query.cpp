// TTdbQuery: statement text and parameters, preparing and executing through the
// statement handles, the result set as the dataset's cursor.
#include "engine/access/dataset/tdb_query.h"

#include <cstdio>

#include "engine/access/dataset/framework_messages.h"
#include "engine/access/dataset/tdb_database.h"
#include "engine/access/errors/access_exceptions.h"
#include "engine/access/errors/dataset_errors.h"
#include "engine/access/errors/dataset_messages.h"
#include "engine/access/session/api.h"
#include "engine/storage/types/type_codes.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// PrepareStatement checks for this result of setting the text, so it can report the error position
// instead of raising a plain API error.
constexpr TdbResult kSqlSyntaxError = -59;

// True for empty text and for text made only of spaces, tabs, carriage returns and line feeds.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// The engine type a parameter is declared with; -1: left to the statement.
int ParamTypeCode(TFieldType type) {
  // Types mapped to -1 are skipped when parameters are declared in PrepareStatement, so the
  // statement decides their type.
  switch (type) {
    case ftSmallint: return ctSmallInt;
    case ftInteger:
    case ftAutoInc: return ctInteger;
    case ftFloat: return ctFloat;
    case ftDate: return ctDate;
    case ftString:
    case ftMemo: return ctString;
    default: return -1;
  }
}

// A value in the engine's own text forms: decimal integers, floats with a point,
// dates "dd.mm.yyyy" (as the date field writes them), text as it is.
std::string ParamText(const TFieldValue& value) {
  // Null and unassigned values, and any other alternative, give empty text. Doubles keep 15
  // significant digits, so 0.1 gives "0.1".
  if (auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&value)) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", *d);
    return text;
  }
  if (auto* s = std::get_if<std::string>(&value)) return *s;
  return {};
}

bool IsNullValue(const TFieldValue& value) {
  return std::holds_alternative<TNull>(value) || std::holds_alternative<TUnassigned>(value);
}

}  // namespace

// TSqlStrings.

void TSqlStrings::Clear() {
  FLines.clear();
  Changed();
}

void TSqlStrings::Add(const std::string& line) {
  FLines.push_back(line);
  Changed();
}

std::string TSqlStrings::Text() const {
  std::string text;
  // Lines are joined with "\n" and no newline is added at the end: {"a","b"} gives "a\nb".
  for (std::size_t i = 0; i < FLines.size(); ++i) text += (i == 0 ? "" : "\n") + FLines[i];
  return text;
}

void TSqlStrings::SetText(const std::string& text) {
  FLines.clear();
  std::size_t start = 0;
  // Splits at "\n" and drops one trailing "\r" per line. A final newline adds no empty line:
  // "a\r\nb\n" gives {"a","b"}. Empty text gives no lines.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    FLines.push_back(line);
    start = end + 1;
  }
  Changed();
}

// Every edit of the text reaches the query, which closes itself, frees the prepared statement and,
// with ParamCheck, parses the parameters again.
void TSqlStrings::Changed() { FOwner.SqlChanged(); }

// TTdbQuery.

TTdbQuery::TTdbQuery() : FSql(*this), FDataLink(*this) {}

TTdbQuery::~TTdbQuery() {
  // The query closes before its parameter link is detached and the statement is freed.
  CloseForDestroy();
  FDataLink.SetDataSource(nullptr);
  FreeStatement();
}

void TTdbQuery::SqlChanged() {
  if (Active()) Close();
  FreeStatement();
  if (ParamCheck) FParams.ParseSql(FSql.Text());
}

void TTdbQuery::SetDataSource(TDataSource* source) {
  // The source is refused when IsLinkedTo reports the query already linked to it, which would make
  // the chain of sources circular.
  if (source != nullptr && IsLinkedTo(source))
    throw EDatabaseError(FormatMessage(dataset_message::kCircularDataSource, {Arg(Name), Arg(source->Name)}));
  FDataLink.SetDataSource(source);
}

void TTdbQuery::PrepareStatement() {
  TTdbDatabase& db = Database();
  const std::string sql = FSql.Text();
  if (Blank(sql)) throw EDatabaseError(dataset_message::kNoSqlText);
  int statement = 0;
  Check(TdbStatementCreate(db.SessionHandle(), statement), dataset_context::kPreparingSqlStatement);
  FStatement = statement;
  try {
    const TdbResult rc = TdbStatementSetText(FStatement, AnsiToWide(sql));
    if (rc == kSqlSyntaxError) {
      // The last error first: the next handle call clears it.
      std::int16_t code = 0;
      std::string message;
      TTdbLastError last;
      if (TdbGetLastError(db.SessionHandle(), code, message) == 0 && code != 0)
        last.Record(ETdbEngine(code, message, true));
      int row = 0, column = 0;
      TdbStatementGetErrorPosition(FStatement, row, column);
      RaiseSqlSyntaxError(last, sql, row, column);
    }
    Check(rc, dataset_context::kPreparingSqlStatement);
    // A string parameter with no declared size takes the length of its current value, for example
    // "abc" gives 3. A length of 0 is declared as 1.
    for (std::size_t i = 0; i < FParams.Count(); ++i) {
      const TParam& p = FParams[i];
      const int type = ParamTypeCode(p.DataType);
      if (type < 0) continue;
      int size = p.Size;
      if (type == ctString && size == 0) size = static_cast<int>(ParamText(p.Value()).size());
      Check(TdbStatementAddParameter(FStatement, AnsiToWide(p.Name), type, size > 0 ? size : 1),
            dataset_context::kPreparingSqlStatement);
    }
    // A query that is not live gets a static cursor. A live query gets a key-set cursor when
    // stable, otherwise a live result.
    const int cursorType = !RequestLive ? kTdbCursorStatic : RequestStable ? kTdbCursorKeySet : kTdbCursorLiveResult;
    Check(TdbStatementPrepare(FStatement, cursorType), dataset_context::kPreparingSqlStatement);
  } catch (...) {
    // Any failure after the statement was created frees it, so FStatement is 0 again and a later
    // Execute prepares anew.
    FreeStatement();
    throw;
  }
}

void TTdbQuery::FreeStatement() {
  if (FStatement != 0) TdbStatementClose(FStatement);
  FStatement = 0;
  // Clearing the flag lets ExecSQL free the next statement it prepares itself.
  FPreparedByUser = false;
}

void TTdbQuery::Prepare() {
  // An existing statement is kept as it is, and the user flag is then left unchanged.
  if (FStatement != 0) return;
  PrepareStatement();
  FPreparedByUser = true;
}

void TTdbQuery::Unprepare() {
  if (Active()) Close();
  FreeStatement();
  if (!Active()) ReleaseDatabaseIfIdle();
}

// Parameter values: a parameter's own value, else the field of the same name of the
// parameter source's dataset.
void TTdbQuery::BindParams() {
  TDataSet* source = FDataLink.DataSet();
  for (std::size_t i = 0; i < FParams.Count(); ++i) {
    const TParam& p = FParams[i];
    TFieldValue value = p.Value();
    // The parameter source is read only for an unbound parameter, and only when that dataset is
    // active and has a field of the same name.
    if (!p.Bound() && source != nullptr && source->Active())
      if (TField* f = source->FindField(p.Name)) value = f->AsVariant();
    const std::u16string name = AnsiToWide(p.Name);
    const std::string context = FormatMessage("Cannot set parameter \"%s\" to \"%s\"", {Arg(p.Name), Arg(ParamText(value))});
    // A null value is sent as empty text with length -1.
    if (IsNullValue(value)) Check(TdbStatementSetParamValue(FStatement, name, u"", -1), context);
    else Check(TdbStatementSetParamValue(FStatement, name, AnsiToWide(ParamText(value))), context);
  }
}

void TTdbQuery::Execute() {
  if (FStatement == 0) PrepareStatement();
  BindParams();
  // If execution raises, RowsAffected stays -1.
  FRowsAffected = -1;
  std::int32_t rows = 0;
  Check(TdbStatementExecute(FStatement, rows), dataset_context::kExecutingSqlStatement);
  FRowsAffected = rows;
}

int TTdbQuery::OpenCursor() {
  Execute();
  bool hasResult = false;
  Check(TdbStatementHasResult(FStatement, hasResult), dataset_context::kOpeningQuery);
  if (!hasResult) RaiseNoResultSet(FSql.Text());
  int cursor = 0;
  Check(TdbStatementOpenResult(FStatement, cursor), dataset_context::kOpeningQuery);
  bool live = false;
  // If the liveness query fails, the result is treated as not live.
  FLive = TdbStatementResultIsLive(FStatement, live) == 0 && live;
  return cursor;
}

void TTdbQuery::CloseCursor() {
  // Closing unprepares: the result belongs to the statement.
  FreeStatement();
  FLive = false;
}

void TTdbQuery::ExecSQL() {
  CheckInactive();
  Database();
  try {
    Execute();
  } catch (...) {
    // Unless the user prepared it, the statement lives only for this call, on failure as on
    // success.
    if (!FPreparedByUser) FreeStatement();
    ReleaseDatabaseIfIdle();
    throw;
  }
  if (!FPreparedByUser) FreeStatement();
  ReleaseDatabaseIfIdle();
}

void TTdbQuery::ReleaseDatabaseIfIdle() {
  // The database is released only when the query is closed and holds no statement.
  if (!Active() && FStatement == 0) ReleaseDatabase();
}

// TQueryDataLink: a new record of the parameter source opens the query again with its
// values.

void TTdbQuery::TQueryDataLink::ActiveChanged() {
  // When the source becomes active while the query is open, the query reopens so that it takes the
  // new parameter values.
  if (Active() && FQuery.Active()) {
    FQuery.Close();
    FQuery.Open();
  }
}

void TTdbQuery::TQueryDataLink::RecordChanged(TField* field) {
  // A non-null field means one field changed, which is ignored; only a change of the whole record
  // reopens the query, and a closed query stays closed.
  if (field != nullptr || !FQuery.Active()) return;
  FQuery.Close();
  FQuery.Open();
}

}  // namespace tdb
