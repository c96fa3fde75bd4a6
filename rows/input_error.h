#pragma once
// Bad input to the row computation: names the offending field.
#include <stdexcept>
#include <string>

namespace toto::rows {

class Eingabefehler : public std::invalid_argument {
 public:
  Eingabefehler(std::string feld, const std::string& text)
      : std::invalid_argument(feld + ": " + text), FFeld(std::move(feld)) {}
  const std::string& Feld() const { return FFeld; }

 private:
  std::string FFeld;
};

}  // namespace toto::rows
