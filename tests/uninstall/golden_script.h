// The self-removal script as the interpreter must find it, written out once
// for the unit tests of its text and the end-to-end runs of the program,
// which add only the paths the program really spells. No Windows header:
// the native tests include it too.
#pragma once

#include <string>

namespace uninstall_testing {

// The script's lines with <program>, <folder> and <script> for the quoted
// paths: the first line for the family (the 9x family starts the program
// with "start /wait"), five attempts, the end block; CR LF, and no line end
// after the last line. /quiet's script lacks the /warning line.
inline std::string GoldenScript(bool ntFamily, const std::string& program,
                                const std::string& folder, const std::string& script,
                                bool warningLine = true) {
  const std::string attempt =
      "del <program>\r\nrd <folder>\r\nif not exist <program> goto done\r\n";
  std::string text = std::string(ntFamily ? "" : "start /wait ") + "<program> /wait\r\n" +
                     attempt + attempt + attempt + attempt + attempt + ":done\r\n" +
                     (warningLine ? "if exist <program> <program> /warning\r\n" : "") +
                     "del <script>";
  const std::pair<std::string, std::string> marks[] = {
      {"<program>", "\"" + program + "\""},
      {"<folder>", "\"" + folder + "\""},
      {"<script>", "\"" + script + "\""}};
  for (const auto& [mark, quoted] : marks) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), quoted);
      at += quoted.size();
    }
  }
  return text;
}

}  // namespace uninstall_testing
