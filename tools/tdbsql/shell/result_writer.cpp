/*
 * Two ResultWriter implementations, both called as Begin, then Row once per record, then End. The
 * table writer buffers every row until End, because column widths depend on the longest cell, then
 * prints a header, a dashed rule, the rows and a row count. The CSV writer streams each row at
 * once with CRLF line ends, and CsvField decides the quoting.
 */
#include "tools/tdbsql/shell/result_writer.h"

#include <algorithm>

namespace toto::tdbsql {
namespace {

// This counts code points, not screen columns: "Müller" is 7 bytes and counts as 6.
std::size_t DisplayWidth(const std::string& text) {
  // UTF-8: every byte that is not a continuation byte starts a character.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Line breaks inside a value would break the table's lines; they show as blanks there.
std::string OneLine(std::string text) {
  // Both CR and LF become blanks, so a CRLF pair takes two columns.
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

class TableWriter final : public ResultWriter {
 public:
  explicit TableWriter(std::ostream& out) : FOut(out) {}

  void Begin(const std::vector<std::string>& names, const std::vector<bool>& numeric) override {
    FNames = names;
    FNumeric = numeric;
    // Begin drops rows buffered earlier, so one writer can print several results.
    FRows.clear();
  }
  void Row(const std::vector<Cell>& cells) override {
    std::vector<std::string> texts;
    // Null cells show as NULL; texts are flattened to one line before their width is measured.
    for (const Cell& c : cells) texts.push_back(c.Null ? "NULL" : OneLine(c.Text));
    FRows.push_back(std::move(texts));
  }
  void End() override {
    std::vector<std::size_t> widths;
    for (const std::string& n : FNames) widths.push_back(DisplayWidth(n));
    for (const auto& row : FRows)
      for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    Line(FNames, widths, false);
    for (std::size_t i = 0; i < widths.size(); ++i) {
      if (i > 0) FOut << "-+-";
      FOut << std::string(widths[i], '-');
    }
    FOut << "\n";
    for (const auto& row : FRows) Line(row, widths, true);
    // "row" only for exactly one; zero rows prints "(0 rows)".
    FOut << "(" << FRows.size() << (FRows.size() == 1 ? " row)\n" : " rows)\n");
  }

 private:
  void Line(const std::vector<std::string>& texts, const std::vector<std::size_t>& widths, bool alignNumbers) {
    std::string line;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i > 0) line += " | ";
      const std::string pad(widths[i] - DisplayWidth(texts[i]), ' ');
      // Numeric columns are right-aligned only in data rows; the header line is always
      // left-aligned.
      line += alignNumbers && FNumeric[i] ? pad + texts[i] : texts[i] + pad;
    }
    // No blanks at the end of a line.
    line.erase(line.find_last_not_of(' ') + 1);
    FOut << line << "\n";
  }

  std::ostream& FOut;
  std::vector<std::string> FNames;
  std::vector<bool> FNumeric;
  std::vector<std::vector<std::string>> FRows;
};

class CsvWriter final : public ResultWriter {
 public:
  explicit CsvWriter(std::ostream& out) : FOut(out) {}

  void Begin(const std::vector<std::string>& names, const std::vector<bool>&) override {
    std::vector<Cell> header;
    for (const std::string& n : names) header.push_back({false, n});
    // The header goes through Row as non-null cells, so names are quoted by the same rules as
    // values.
    Row(header);
  }
  void Row(const std::vector<Cell>& cells) override {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) FOut << ',';
      FOut << CsvField(cells[i]);
    }
    FOut << "\r\n";
  }
  void End() override {}

 private:
  std::ostream& FOut;
};

}  // namespace

std::string CsvField(const Cell& cell) {
  // A null becomes an empty field, while an empty text is written as "", so the two stay
  // distinguishable.
  if (cell.Null) return {};
  // A text is left bare only when it is non-empty and holds no comma, quote, CR or LF.
  if (!cell.Text.empty() && cell.Text.find_first_of(",\"\r\n") == std::string::npos) return cell.Text;
  std::string quoted = "\"";
  for (char c : cell.Text) {
    // Each quote is doubled inside the quotes: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::unique_ptr<ResultWriter> MakeTableWriter(std::ostream& out) { return std::make_unique<TableWriter>(out); }
std::unique_ptr<ResultWriter> MakeCsvWriter(std::ostream& out) { return std::make_unique<CsvWriter>(out); }

}  // namespace toto::tdbsql
