// kvxdemo's output: UTF-8 lines for scripts/demo, and the tables it prints.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kvxdemo {

using std::wstring;

// One line, UTF-8 into a pipe or a file, as text onto a console.
void Print(const wstring& line = wstring());

// An empty line, then `text`.
void Heading(const wstring& text);

wstring Number(unsigned long long n);

// "0A 1B ..." for `count` bytes.
wstring Hex(const BYTE* bytes, size_t count);

// Columns padded to their widest cell (East Asian wide characters take two
// terminal columns); the last cell of a row is not padded.
class Table {
 public:
  void Add(std::vector<wstring> row) { rows_.push_back(std::move(row)); }
  void Print(const wstring& indent) const;

 private:
  std::vector<std::vector<wstring>> rows_;
};

}  // namespace kvxdemo
