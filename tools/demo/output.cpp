/*
 * Writes each line to standard output, as wide text on a console and as UTF-8 bytes otherwise, and
 * lays out tables by padding cells to their column's widest terminal width. Table::Print measures
 * every row first and then builds and prints each line, so the widths account for all rows.
 * Columns counts one column per UTF-16 unit and two for units in the listed East Asian wide
 * ranges.
 */
#include "tools/demo/output.h"

namespace kvxdemo {

namespace {

std::string Utf8(const wstring& text) {
  // Empty text returns at once; otherwise the conversion sizes first, then fills.
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size,
                      nullptr, nullptr);
  return out;
}

// Terminal columns: East Asian wide characters take two.
int Columns(const wstring& text) {
  int columns = 0;
  for (wchar_t c : text) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6);
    columns += wide ? 2 : 1;
  }
  return columns;
}

}  // namespace

// UTF-8 bytes into a pipe or a file (scripts/demo reads them so); a console,
// when run by hand from a terminal, takes the text itself.
void Print(const wstring& line) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0, mode = 0;
  // GetConsoleMode succeeds only for a console handle; pipes and files fail it and fall through to
  // UTF-8 bytes.
  if (GetConsoleMode(out, &mode)) {
    const wstring text = line + L"\n";
    WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  const std::string bytes = Utf8(line) + "\n";
  WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void Table::Print(const wstring& indent) const {
  std::vector<int> widths;
  for (const auto& row : rows_) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (widths.size() <= i) widths.push_back(0);
      // Last cells are left out of the widths, so a long trailing cell never widens its column;
      // widths grows to the longest row.
      if (i + 1 < row.size() && Columns(row[i]) > widths[i]) widths[i] = Columns(row[i]);
    }
  }
  for (const auto& row : rows_) {
    wstring line = indent;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // Pads to the column width plus a two-space gap: "ab" in a column of width 5 gets 5 spaces.
      // Trailing spaces are trimmed afterwards, so rows ending in empty cells have none.
      if (i + 1 < row.size()) line += wstring(widths[i] - Columns(row[i]) + 2, L' ');
    }
    while (!line.empty() && line.back() == L' ') line.pop_back();
    kvxdemo::Print(line);
  }
}

void Heading(const wstring& text) {
  Print();
  Print(text);
}

wstring Number(unsigned long long n) { return std::to_wstring(n); }

wstring Hex(const BYTE* bytes, size_t count) {
  static const wchar_t digits[] = L"0123456789ABCDEF";
  wstring out;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += L' ';
    // High nibble first, then low: byte 0x1B gives "1B".
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

}  // namespace kvxdemo
