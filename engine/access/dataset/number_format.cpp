/*
 * Converts numbers to and from text, using the shared decimal and thousand separators held by
 * FormatSettings. FloatToText gives the plain form, and FormatFloatMask formats by a mask of up to
 * three ";"-separated sections for positive, negative and zero values. TextToFloat and TextToInt
 * parse trimmed text and reject anything left over. The ValueTo* functions convert a TFieldValue,
 * going through those parsers when the value is text.
 */
#include "engine/access/dataset/number_format.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tdb {
namespace {

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The section of a mask for a value: positive, negative (without its sign), zero.
std::string SectionFor(const std::string& mask, double value, bool& signInSection) {
  std::string sections[3];
  int count = 0;
  char quote = 0;
  // A ";" inside quotes belongs to the text. At most three sections are kept, so a later ";" stays
  // in the third section.
  for (char c : mask) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';' && count < 2) {
      ++count;
      continue;
    }
    sections[count] += c;
  }
  signInSection = false;
  // The zero section is used only when it is present and not empty, and the same holds for the
  // negative one. Otherwise the positive section formats the value.
  if (value == 0 && count >= 2 && !sections[2].empty()) return sections[2];
  if (value < 0 && count >= 1 && !sections[1].empty()) {
    // A negative section carries its own sign, or none, so no "-" is added later.
    signInSection = true;
    return sections[1];
  }
  return sections[0];
}

}  // namespace

TFormatSettings& FormatSettings() {
  // The settings are created on first use and shared by every caller. A change to them affects all
  // later formatting and parsing.
  static TFormatSettings settings;
  return settings;
}

std::string FloatToText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buf[64];
  double a = std::fabs(value);
  // Values from 1e15 up, and non-zero values below 1e-5, use exponent form. For 1.5e20, "%.14E"
  // gives a mantissa of 1.50000000000000 and exponent +20, which becomes "1.5E20".
  if (a != 0 && (a >= 1e15 || a < 1e-5)) {
    std::snprintf(buf, sizeof buf, "%.14E", value);
    // Mantissa without trailing zeros, exponent without leading zeros: "1,5E20".
    std::string s(buf);
    std::size_t e = s.find('E');
    std::string mant = s.substr(0, e);
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
    int exp = std::atoi(s.c_str() + e + 1);
    s = mant + "E" + (exp < 0 ? "-" : "") + std::to_string(std::abs(exp));
    for (char& c : s)
      if (c == '.') c = FormatSettings().DecimalSeparator;
    return s;
  }
  // "%.15g" keeps 15 significant digits and drops trailing zeros, so 0.1 prints as "0.1".
  std::snprintf(buf, sizeof buf, "%.15g", value);
  std::string s(buf);
  for (char& c : s)
    if (c == '.') c = FormatSettings().DecimalSeparator;
  return s;
}

std::string FormatFloatMask(const std::string& mask, double value) {
  if (mask.empty()) return FloatToText(value);
  bool signInSection = false;
  std::string section = SectionFor(mask, value, signInSection);
  // An empty chosen section, such as mask ";x", formats the plain number.
  if (section.empty()) return FloatToText(value);

  // Digit placeholders before and after the decimal point.
  int intZeros = 0, decimals = 0, decZeros = 0;
  bool seenPoint = false, thousands = false, seenDigit = false;
  char quote = 0;
  for (char c : section) {
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    else if (c == '0' || c == '#') {
      seenDigit = true;
      if (seenPoint) {
        ++decimals;
        if (c == '0') decZeros = decimals;
      } else if (c == '0') {
        ++intZeros;
      }
    } else if (c == '.') {
      seenPoint = true;
    } else if (c == ',' && seenDigit && !seenPoint) {
      thousands = true;
    }
  }
  // A section without digit placeholders is copied as literal text with the quotes removed, so the
  // value itself does not appear.
  if (!seenDigit) {
    std::string out;
    quote = 0;
    for (char c : section) {
      if (quote) {
        if (c == quote) quote = 0;
        else out += c;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else {
        out += c;
      }
    }
    return out;
  }

  double a = std::fabs(value);
  // Round half away from zero at the wanted number of decimals.
  char buf[400];
  double scale = std::pow(10.0, decimals);
  // The small nudge, relative to the value's size, counters binary error. With 1.005 and 2
  // decimals, a*scale is just below 100.5, and without the nudge it would round to 1.00 instead of
  // 1.01.
  double rounded = std::floor(a * scale + 0.5 + 1e-9 * a * scale) / scale;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
  std::string digits(buf);
  std::string intPart = digits, fracPart;
  std::size_t p = digits.find('.');
  if (p != std::string::npos) {
    intPart = digits.substr(0, p);
    fracPart = digits.substr(p + 1);
  }
  // Trailing zeros are dropped down to the count of "0" placeholders after the point. Mask "0.##"
  // shows 2.5 as "2.5", and "0.00" shows "2.50".
  while (fracPart.size() > static_cast<std::size_t>(decZeros) && !fracPart.empty() &&
         fracPart.back() == '0')
    fracPart.pop_back();
  // With no "0" before the point, a zero integer part vanishes, so "#.##" shows 0.5 with nothing
  // before the separator.
  if (intPart == "0" && intZeros == 0) intPart.clear();
  while (intPart.size() < static_cast<std::size_t>(intZeros)) intPart.insert(intPart.begin(), '0');
  if (thousands) {
    std::string grouped;
    int n = static_cast<int>(intPart.size());
    for (int i = 0; i < n; ++i) {
      grouped += intPart[i];
      int left = n - 1 - i;
      // A separator goes before each group of three digits counted from the right, so "1234567"
      // becomes 1, 234 and 567 separated.
      if (left > 0 && left % 3 == 0) grouped += FormatSettings().ThousandSeparator;
    }
    intPart = grouped;
  }
  std::string number = intPart;
  if (!fracPart.empty()) number += FormatSettings().DecimalSeparator + fracPart;
  // A value that rounds to zero gets no "-".
  bool negative = value < 0 && !signInSection && rounded != 0;

  // Copy the section, putting the number where the first digit placeholder stands.
  std::string out;
  bool placed = false;
  quote = 0;
  for (char c : section) {
    if (quote) {
      if (c == quote) quote = 0;
      else out += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '0' || c == '#' || c == '.' || c == ',') {
      // The whole number goes where the first placeholder stands. Any later "0", "#", "." or ","
      // is dropped, while other literals keep their places.
      if (!placed) {
        if (negative) out += '-';
        out += number;
        placed = true;
      }
    } else {
      out += c;
    }
  }
  return out;
}

bool TextToFloat(const std::string& text, double& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char sep = FormatSettings().DecimalSeparator;
  std::string c;
  for (char ch : t) {
    // Only the configured separator is accepted as the decimal point. When it is ",", a "." makes
    // the text invalid.
    if (ch == sep) c += '.';
    else if ((ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == 'e' || ch == 'E') c += ch;
    else return false;  // no other separator, no hexadecimal, "inf" or "nan"

  }
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(c.c_str(), &end);
  // The whole text must be consumed. Overflow and non-finite results are rejected, and value stays
  // unchanged on failure.
  if (end == c.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool TextToInt(const std::string& text, std::int64_t& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  // Base 10 only. "12abc" fails because of the leftover text, and values past the int64 range fail
  // through ERANGE.
  if (end == t.c_str() || *end != '\0' || errno == ERANGE) return false;
  value = v;
  return true;
}

bool ValueToInteger(const TFieldValue& value, std::int64_t& out) {
  if (auto* i = std::get_if<std::int64_t>(&value)) return out = *i, true;
  if (auto* d = std::get_if<double>(&value)) {
    // A double is accepted only when it holds a whole number, so 2.0 gives 2 and 2.5 fails.
    if (*d != static_cast<double>(static_cast<std::int64_t>(*d))) return false;
    return out = static_cast<std::int64_t>(*d), true;
  }
  if (auto* s = std::get_if<std::string>(&value)) return TextToInt(*s, out);
  return false;
}

bool ValueToFloat(const TFieldValue& value, double& out) {
  if (auto* d = std::get_if<double>(&value)) return out = *d, true;
  if (auto* i = std::get_if<std::int64_t>(&value)) return out = static_cast<double>(*i), true;
  if (auto* s = std::get_if<std::string>(&value)) return TextToFloat(*s, out);
  return false;
}

bool ValueToDate(const TFieldValue& value, TTdbDate& out) {
  // An integer value is taken as a packed date, not as a day count.
  if (auto* i = std::get_if<std::int64_t>(&value)) return out = UnpackDate(static_cast<std::int32_t>(*i)), true;
  if (auto* s = std::get_if<std::string>(&value)) return ParseDate(*s, out);
  return false;
}

}  // namespace tdb
