/*
 * Builds the same three related tables twice, once in the engine through the provisioning helpers
 * and once in SQLite, from one shared list, so both databases hold the same rows. Tables gives
 * each schema with its rows as text, nullptr standing for NULL, and each builder converts the text
 * by column kind. For SQLite, text columns use a collation ENGINE registered by BuildSqliteCorpus,
 * whose order is defined here: ASCII letters without case, the listed accented letters with their
 * base letters, and "^" as a space, with accents breaking ties.
 */
#include "tests/tools/tdbsql/corpus_database.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/access/session/session.h"
#include "tools/totodb/provision/record_writer.h"
#include "tools/totodb/provision/scoped_session.h"
#include "tools/totodb/provision/table_schema.h"

namespace toto::tdbsql::test {
namespace {

using provision::ColumnKind;
using provision::ColumnSchema;
using provision::TableSchema;

// Each row holds its values in column order, since both builders look up Schema.Columns by the
// value's position.
struct CorpusTable {
  TableSchema Schema;
  // Values in text form (dates YYYY-MM-DD); nullptr is NULL.
  std::vector<std::vector<const char*>> Rows;
};

// The third field is the width, which only Text sets.
ColumnSchema Int(const char* name, bool required = false) { return {name, ColumnKind::Int32, 0, required}; }
ColumnSchema Small(const char* name) { return {name, ColumnKind::Int16, 0, false}; }
ColumnSchema Text(const char* name, int width, bool required = false) {
  return {name, ColumnKind::Text, width, required};
}
ColumnSchema Date(const char* name, bool required = false) { return {name, ColumnKind::Date, 0, required}; }
ColumnSchema Float(const char* name) { return {name, ColumnKind::Float64, 0, false}; }

// Built once on first call. The rows include NULLs, lowercase and accented names, a player with no
// club, a player whose ID_Verein 99 matches no Verein row, a leap day and several games on one
// date.
const std::vector<CorpusTable>& Tables() {
  static const std::vector<CorpusTable> tables = {
      {{"Verein",
        {Int("ID_Verein", true), Text("Name", 30, true), Text("Ort", 20), Date("Gegruendet"), Float("Etat")},
        "ID_Verein",
        {{"ixName", "Name"}}},
       {
           {"1", "Bayern München", "München", "1900-02-27", "750.5"},
           {"2", "Borussia Dortmund", "Dortmund", "1909-12-19", "500.25"},
           {"3", "FC Schalke 04", "Gelsenkirchen", "1904-05-04", nullptr},
           {"4", "1. FC Köln", "Köln", "1948-02-13", "150"},
           {"5", "Hamburger SV", "Hamburg", "1887-09-29", "200"},
           {"6", "Werder Bremen", "Bremen", "1899-02-04", "180.75"},
           {"7", "SC Freiburg", "Freiburg", nullptr, "90"},
           {"8", "Union Berlin", nullptr, "1966-01-20", "110"},
           {"9", "arminia bielefeld", "Bielefeld", "1905-05-03", "40"},
           {"10", "Österreich Wien", "Wien", "1911-03-15", "35.5"},
           {"11", "VfL Bochum", "Bochum", "1848-07-26", "40"},
           {"12", "Eintracht Frankfurt", "Frankfurt", "1899-03-08", "220"},
       }},
      {{"Spieler",
        {Int("ID_Spieler", true), Int("ID_Verein"), Text("Name", 30, true), Text("Position", 10), Date("Geboren"),
         Small("Tore"), Float("Marktwert")},
        "ID_Spieler",
        {{"ixVerein", "ID_Verein"}}},
       {
           {"1", "1", "Müller", "Sturm", "1989-09-13", "12", "25.5"},
           {"2", "1", "Neuer", "Tor", "1986-03-27", "0", "10"},
           {"3", "1", "Kimmich", "Mitte", "1995-02-08", "4", "80"},
           {"4", "2", "Reus", "Sturm", "1989-05-31", "9", "15"},
           {"5", "2", "Hummels", "Abwehr", "1988-12-16", "2", "8.5"},
           {"6", "2", "Kobel", "Tor", "1997-12-06", "0", "30"},
           {"7", "3", "Zalazar", "Mitte", "1999-05-12", "3", nullptr},
           {"8", "4", "Hector", "Abwehr", "1990-06-19", "1", "2.25"},
           {"9", "4", "Özcan", "Mitte", "1998-03-05", nullptr, nullptr},
           {"10", "5", "Glatzel", "Sturm", "1996-06-08", "18", "4"},
           {"11", "6", "Füllkrug", "Sturm", "1993-02-09", "16", "13"},
           {"12", "6", "Ducksch", "Sturm", "1994-03-28", "9", "9"},
           {"13", "7", "Grifo", "Mitte", "1993-06-26", "7", "10"},
           {"14", "7", "Streich", nullptr, nullptr, nullptr, nullptr},
           {"15", "8", "Trimmel", "Abwehr", "1987-03-24", "1", "1.5"},
           {"16", nullptr, "Vereinslos", "Sturm", "2001-01-01", "0", "0.5"},
           {"17", "99", "Phantom", "Tor", "2000-02-29", nullptr, "1"},
           {"18", "12", "Trapp", "Tor", "1990-02-08", "0", "9"},
           {"19", "12", "Götze", "Mitte", "1992-06-03", "3", "6"},
           {"20", "9", "klos", "Sturm", "1988-05-03", "5", "0.75"},
           {"21", "10", "Ögür", "Mitte", "1999-01-01", "2", nullptr},
       }},
      {{"Spiel",
        {Int("ID_Spiel", true), Int("ID_Heim", true), Int("ID_Gast", true), Date("Datum", true), Small("ToreHeim"),
         Small("ToreGast")},
        "ID_Spiel",
        {{"ixDatum", "Datum"}}},
       {
           {"1", "1", "2", "2020-03-07", "2", "1"},
           {"2", "3", "4", "2020-03-07", "0", "0"},
           {"3", "5", "6", "2020-03-08", "1", "3"},
           {"4", "7", "8", "2020-03-08", "2", "2"},
           {"5", "2", "3", "2020-03-14", "4", "0"},
           {"6", "4", "1", "2020-03-14", "1", "4"},
           {"7", "6", "7", "2020-03-15", nullptr, nullptr},
           {"8", "8", "5", "2020-03-15", nullptr, nullptr},
           {"9", "12", "9", "2020-02-29", "3", "1"},
           {"10", "9", "12", "2020-03-01", "0", "2"},
           {"11", "1", "12", "2020-03-21", nullptr, nullptr},
           {"12", "11", "10", "2019-12-31", "1", "1"},
       }},
  };
  return tables;
}

// --- The engine's string order, for SQLite -------------------------------------------

// One character of UTF-8 text; advances `i`.
char32_t NextCodePoint(const unsigned char* s, int n, int& i) {
  // ASCII bytes pass through, a lead byte of the form 110xxxxx takes one continuation byte, any
  // other takes up to two; a lead byte at the end of the text is returned as it is. E.g. bytes C3
  // 96 give (0x03 << 6) | 0x16 = 0xD6, the letter Ö.
  const unsigned char c = s[i++];
  if (c < 0x80 || i >= n) return c;
  if ((c & 0xE0) == 0xC0) return static_cast<char32_t>(((c & 0x1F) << 6) | (s[i++] & 0x3F));
  char32_t cp = c & 0x0F;
  for (int k = 0; k < 2 && i < n; ++k) cp = (cp << 6) | (s[i++] & 0x3F);
  return cp;
}

// The base letter of the accented letters the data holds, else the character.
char32_t BaseLetter(char32_t c) {
  // Only these letters, in both cases, are folded; any other character keeps its code point.
  switch (c) {
    case U'Ä': case U'ä': return U'A';
    case U'Ö': case U'ö': return U'O';
    case U'Ü': case U'ü': return U'U';
    case U'É': case U'é': return U'E';
    default: return c;
  }
}

// FirstAccent is the index of the first character that was an accented letter, SIZE_MAX when there
// is none; it decides between texts that are equal after folding.
struct Folded {
  std::vector<char32_t> Chars;
  std::size_t FirstAccent = SIZE_MAX;
};

Folded Fold(const void* text, int n) {
  Folded f;
  const auto* s = static_cast<const unsigned char*>(text);
  for (int i = 0; i < n;) {
    char32_t c = NextCodePoint(s, n, i);
    const char32_t base = BaseLetter(c);
    if (base != c && f.FirstAccent == SIZE_MAX) f.FirstAccent = f.Chars.size();
    c = base;
    // So "A^B" and "A B" fold to the same characters.
    if (c == U'^') c = U' ';
    // Lowercase ASCII is uppercased, 'a' (0x61) minus 32 giving 'A' (0x41), so "abc" and "ABC"
    // compare equal; case is not kept anywhere.
    if (c >= U'a' && c <= U'z') c -= 32;
    f.Chars.push_back(c);
  }
  return f;
}

// The collation callback compares the folded characters first; when they match, the text whose
// first accent comes earlier sorts after, and a text without accents (SIZE_MAX) sorts before an
// accented one. E.g. "Oz" against "Öz": folded equal, FirstAccent SIZE_MAX against 0, so -1 and
// "Oz" comes first.
int EngineOrder(void*, int na, const void* a, int nb, const void* b) {
  const Folded fa = Fold(a, na), fb = Fold(b, nb);
  if (fa.Chars != fb.Chars) return fa.Chars < fb.Chars ? -1 : 1;
  if (fa.FirstAccent == fb.FirstAccent) return 0;
  return fa.FirstAccent < fb.FirstAccent ? 1 : -1;
}

// Runs SQL without a result callback; SQLite's error text is copied before sqlite3_free and
// reported with the statement.
void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error("SQLite: " + message + " in " + sql);
  }
}

// Integer kinds give INTEGER and Float64 REAL; Date stays plain TEXT, as YYYY-MM-DD strings sort
// in date order, and every other kind, Text among them, gets the ENGINE collation.
const char* SqliteType(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Int16: case ColumnKind::Int32: case ColumnKind::AutoInc: return "INTEGER";
    case ColumnKind::Float64: return "REAL";
    case ColumnKind::Date: return "TEXT";
    default: return "TEXT COLLATE ENGINE";
  }
}

}  // namespace

// Creates the database file, opens it in an exclusive session, then creates each table from its
// schema and appends its rows; for a NULL value nothing is written to that column.
void BuildEngineCorpus(const std::string& path) {
  tdb::TTdbLocalSession::CreateDatabase(path, true);
  provision::ScopedSession session(path, tdb::tdoExclusive);
  tdb::TTdbCatalog& catalog = session.Catalog();
  for (const CorpusTable& t : Tables()) {
    tdb::TTdbTableDefinition def = provision::MakeTableDefinition(t.Schema);
    catalog.CreateTable(def);
    provision::RecordWriter writer(provision::OpenTable(catalog, t.Schema.Name, {}));
    for (const auto& row : t.Rows) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i] == nullptr) continue;
        const ColumnSchema& c = t.Schema.Columns[i];
        // Float64 goes through std::stod, Text as it is, Date through ParseDate, and Int16, Int32
        // and any other kind through std::stoll; a date ParseDate refuses throws logic_error,
        // since the table text is fixed in this file.
        switch (c.Kind) {
          case ColumnKind::Float64: writer.Float(c.Name, std::stod(row[i])); break;
          case ColumnKind::Text: writer.Text(c.Name, row[i]); break;
          case ColumnKind::Date: {
            tdb::TTdbDate d;
            if (!tdb::ParseDate(row[i], d)) throw std::logic_error(std::string("bad date ") + row[i]);
            writer.Date(c.Name, d);
            break;
          }
          default: writer.Int(c.Name, std::stoll(row[i])); break;
        }
      }
      writer.Append();
    }
  }
  session.Session().CloseDatabase();
}

void BuildSqliteCorpus(sqlite3* db) {
  // Registered before the tables, so comparisons on the Text columns use EngineOrder.
  sqlite3_create_collation(db, "ENGINE", SQLITE_UTF8, nullptr, EngineOrder);
  for (const CorpusTable& t : Tables()) {
    std::string create = "CREATE TABLE " + t.Schema.Name + " (";
    std::string insert = "INSERT INTO " + t.Schema.Name + " VALUES (";
    for (std::size_t i = 0; i < t.Schema.Columns.size(); ++i) {
      create += (i > 0 ? ", " : "") + t.Schema.Columns[i].Name + " " + SqliteType(t.Schema.Columns[i].Kind);
      insert += i > 0 ? ", ?" : "?";
    }
    Exec(db, create + ")");
    sqlite3_stmt* stmt = nullptr;
    // One prepared INSERT with a placeholder per column serves every row: bound, stepped, then
    // reset.
    sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &stmt, nullptr);
    for (const auto& row : t.Rows) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        const ColumnKind kind = t.Schema.Columns[i].Kind;
        // Binding follows the column kind; every kind but Float64, Int16 and Int32 binds as text
        // with SQLITE_TRANSIENT, so SQLite keeps its own copy of the string.
        if (row[i] == nullptr) sqlite3_bind_null(stmt, at);
        else if (kind == ColumnKind::Float64) sqlite3_bind_double(stmt, at, std::stod(row[i]));
        else if (kind == ColumnKind::Int16 || kind == ColumnKind::Int32) sqlite3_bind_int64(stmt, at, std::stoll(row[i]));
        else sqlite3_bind_text(stmt, at, row[i], -1, SQLITE_TRANSIENT);
      }
      if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
      // Resetting lets the statement run again; the old bindings are overwritten because each row
      // binds every column.
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
  }
}

}  // namespace toto::tdbsql::test
