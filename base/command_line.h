// A process command line: the program, switches ("--name" or "--name=value";
// "-" and "/" are accepted as prefixes too) and plain arguments. Switch names
// are kept lower-cased, so lookups ignore case; "--" ends the switches.
//
// The text that GetCommandLineString() writes reads back through
// CommandLineToArgvW to exactly the same program, switches and arguments,
// whatever blanks, quotes or backslashes they hold.
#ifndef BASE_COMMAND_LINE_H_
#define BASE_COMMAND_LINE_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"

namespace base {

class CommandLine {
 public:
  using SwitchMap = std::map<std::string, std::wstring, std::less<>>;

  enum NoProgram { NO_PROGRAM };
  explicit CommandLine(NoProgram) {}
  explicit CommandLine(const FilePath& program);
  // argv[0] is the program.
  explicit CommandLine(const std::vector<std::wstring>& argv);

  static CommandLine FromString(std::wstring_view command_line);

  // The process-wide command line. Init() reads GetCommandLineW() once; later
  // calls do nothing.
  static void Init();
  static CommandLine* ForCurrentProcess();

  FilePath GetProgram() const { return program_; }
  void SetProgram(const FilePath& program) { program_ = program; }

  bool HasSwitch(std::string_view name) const;
  std::string GetSwitchValueASCII(std::string_view name) const;
  std::wstring GetSwitchValueNative(std::string_view name) const;
  FilePath GetSwitchValuePath(std::string_view name) const;
  const SwitchMap& GetSwitches() const { return switches_; }

  void AppendSwitch(std::string_view name);
  void AppendSwitchASCII(std::string_view name, std::string_view value);
  void AppendSwitchNative(std::string_view name, std::wstring_view value);
  void AppendSwitchPath(std::string_view name, const FilePath& value);
  void RemoveSwitch(std::string_view name);
  // Copies the named switches, with their values, that |source| has.
  void CopySwitchesFrom(const CommandLine& source, const std::vector<std::string>& names);

  const std::vector<std::wstring>& GetArgs() const { return args_; }
  void AppendArg(std::wstring_view arg);

  // The whole line: quoted program, switches in the order they were added,
  // then the arguments.
  std::wstring GetCommandLineString() const;
  // The same without the program.
  std::wstring GetArgumentsString() const;
  // What a log line keeps of the whole line: GetCommandLineString's text
  // with the program and each switch and argument cut as base::Excerpt cuts
  // outside text, so that one long value neither swells the line nor hides
  // the switches after it. For reading, not for parsing back.
  std::string GetCommandLineExcerpt() const;

  // Quotes |arg| so that CommandLineToArgvW yields it unchanged.
  static std::wstring QuoteForCommandLineToArgvW(std::wstring_view arg);

 private:
  void ParseArguments(const std::vector<std::wstring>& argv, size_t first);
  void AddSwitchText(std::string name, std::wstring_view value, bool has_value);
  // The switches, "--" when an argument needs it, then the arguments, each
  // as the line writes it.
  std::vector<std::wstring> GetArgumentPieces() const;

  FilePath program_;
  SwitchMap switches_;
  // The switches as they are written back, in the order given.
  std::vector<std::wstring> switch_texts_;
  std::vector<std::wstring> args_;
};

}  // namespace base

#endif  // BASE_COMMAND_LINE_H_
