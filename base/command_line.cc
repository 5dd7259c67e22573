#include "base/command_line.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"

namespace base {
namespace {

CommandLine* g_current_process = nullptr;

constexpr std::wstring_view kSwitchTerminator = L"--";

// Length of the switch prefix of |arg| ("--", "-" or "/"), or 0.
size_t SwitchPrefixLength(std::wstring_view arg) {
  if (StartsWith(arg, L"--")) return 2;
  if (!arg.empty() && (arg[0] == L'-' || arg[0] == L'/')) return 1;
  return 0;
}

std::wstring SwitchText(std::string_view name, std::wstring_view value, bool has_value) {
  std::wstring text = L"--" + ASCIIToWide(name);
  if (has_value) {
    text.push_back(L'=');
    text.append(CommandLine::QuoteForCommandLineToArgvW(value));
  }
  return text;
}

}  // namespace

CommandLine::CommandLine(const FilePath& program) : program_(program) {}

CommandLine::CommandLine(const std::vector<std::wstring>& argv) {
  if (!argv.empty()) program_ = FilePath(argv[0]);
  ParseArguments(argv, 1);
}

CommandLine CommandLine::FromString(std::wstring_view command_line) {
  std::wstring text(command_line);
  int count = 0;
  std::unique_ptr<wchar_t*, decltype(&LocalFree)> argv(
      text.empty() ? nullptr : CommandLineToArgvW(text.c_str(), &count), &LocalFree);
  std::vector<std::wstring> args;
  for (int i = 0; argv && i < count; ++i) args.emplace_back(argv.get()[i]);
  return CommandLine(args);
}

void CommandLine::Init() {
  if (g_current_process) return;
  g_current_process = new CommandLine(FromString(GetCommandLineW()));
}

CommandLine* CommandLine::ForCurrentProcess() { return g_current_process; }

void CommandLine::ParseArguments(const std::vector<std::wstring>& argv, size_t first) {
  bool parse_switches = true;
  for (size_t i = first; i < argv.size(); ++i) {
    std::wstring_view arg = argv[i];
    if (parse_switches && arg == kSwitchTerminator) {
      parse_switches = false;
      continue;
    }
    size_t prefix = parse_switches ? SwitchPrefixLength(arg) : 0;
    if (prefix == 0 || prefix == arg.size()) {
      args_.emplace_back(arg);
      continue;
    }
    std::wstring_view body = arg.substr(prefix);
    size_t equals = body.find(L'=');
    std::wstring_view name = body.substr(0, equals);
    std::wstring_view value =
        equals == std::wstring_view::npos ? std::wstring_view() : body.substr(equals + 1);
    AddSwitchText(ToLowerASCII(WideToUTF8(name)), value, equals != std::wstring_view::npos);
  }
}

void CommandLine::AddSwitchText(std::string name, std::wstring_view value, bool has_value) {
  switch_texts_.push_back(SwitchText(name, value, has_value));
  switches_[std::move(name)] = std::wstring(value);
}

bool CommandLine::HasSwitch(std::string_view name) const {
  return switches_.find(ToLowerASCII(name)) != switches_.end();
}

std::string CommandLine::GetSwitchValueASCII(std::string_view name) const {
  std::wstring value = GetSwitchValueNative(name);
  return IsStringASCII(value) ? WideToASCII(value) : std::string();
}

std::wstring CommandLine::GetSwitchValueNative(std::string_view name) const {
  auto it = switches_.find(ToLowerASCII(name));
  return it == switches_.end() ? std::wstring() : it->second;
}

FilePath CommandLine::GetSwitchValuePath(std::string_view name) const {
  return FilePath(GetSwitchValueNative(name));
}

void CommandLine::AppendSwitch(std::string_view name) {
  AddSwitchText(ToLowerASCII(name), {}, false);
}

void CommandLine::AppendSwitchASCII(std::string_view name, std::string_view value) {
  AppendSwitchNative(name, ASCIIToWide(value));
}

void CommandLine::AppendSwitchNative(std::string_view name, std::wstring_view value) {
  AddSwitchText(ToLowerASCII(name), value, true);
}

void CommandLine::AppendSwitchPath(std::string_view name, const FilePath& value) {
  AppendSwitchNative(name, value.value());
}

void CommandLine::RemoveSwitch(std::string_view name) {
  std::string lower = ToLowerASCII(name);
  if (!switches_.erase(lower)) return;
  std::wstring bare = L"--" + ASCIIToWide(lower);
  std::erase_if(switch_texts_, [&](const std::wstring& text) {
    return text == bare || StartsWith(text, bare + L"=");
  });
}

void CommandLine::CopySwitchesFrom(const CommandLine& source,
                                   const std::vector<std::string>& names) {
  for (const auto& name : names) {
    auto it = source.switches_.find(ToLowerASCII(name));
    if (it == source.switches_.end()) continue;
    // A switch that had a value keeps it; one without stays bare.
    bool had_value = false;
    std::wstring bare = L"--" + ASCIIToWide(it->first);
    for (const auto& text : source.switch_texts_) {
      if (StartsWith(text, bare + L"=")) had_value = true;
    }
    AddSwitchText(it->first, it->second, had_value);
  }
}

void CommandLine::AppendArg(std::wstring_view arg) { args_.emplace_back(arg); }

std::wstring CommandLine::QuoteForCommandLineToArgvW(std::wstring_view arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
    return std::wstring(arg);
  // Backslashes are literal unless they precede a quote; then each must be
  // doubled, and the quote itself escaped.
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      quoted.append(backslashes * 2 + 1, L'\\');
    else
      quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

std::vector<std::wstring> CommandLine::GetArgumentPieces() const {
  std::vector<std::wstring> pieces = switch_texts_;
  bool need_terminator = false;
  for (const auto& arg : args_) {
    if (SwitchPrefixLength(arg) > 0 || arg == kSwitchTerminator) need_terminator = true;
  }
  if (need_terminator) pieces.emplace_back(kSwitchTerminator);
  for (const auto& arg : args_) pieces.push_back(QuoteForCommandLineToArgvW(arg));
  return pieces;
}

std::wstring CommandLine::GetArgumentsString() const {
  std::wstring result;
  for (const std::wstring& piece : GetArgumentPieces()) {
    if (!result.empty()) result.push_back(L' ');
    result.append(piece);
  }
  return result;
}

std::string CommandLine::GetCommandLineExcerpt() const {
  std::string result = "\"" + Excerpt(program_.value()) + "\"";
  for (const std::wstring& piece : GetArgumentPieces()) result += " " + Excerpt(piece);
  return result;
}

std::wstring CommandLine::GetCommandLineString() const {
  // CommandLineToArgvW reads the program name by its own rule: up to the next
  // quote when it starts with one, with no escapes. So the program is always
  // quoted, and a quote cannot occur in a Windows path.
  std::wstring result = L"\"" + program_.value() + L"\"";
  std::wstring arguments = GetArgumentsString();
  if (!arguments.empty()) result += L" " + arguments;
  return result;
}

}  // namespace base
