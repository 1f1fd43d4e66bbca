// A small command-line parser for the binaries: long options only, "--name value" or
// "--name=value", flags without values, "--" ending the options. --help and --version are
// always there. Anything unknown or malformed is a usage error (exit code 2).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace apps {

struct OptionSpec {
  std::string name;        // without the leading "--"
  std::string value_name;  // empty for a flag
  std::string help;
};

struct ProgramInfo {
  std::string name;      // "intro"
  std::string synopsis;  // what follows the name in the usage line
  std::string summary;   // one line on what the program does
  std::vector<OptionSpec> options;
  std::string notes = "";  // printed after the options: keys, and the like
};

struct ParsedOptions {
  std::map<std::string, std::string> values;  // flags map to ""
  std::vector<std::string> positional;

  bool has(const std::string& name) const { return values.count(name) != 0; }
  const std::string& value(const std::string& name) const { return values.at(name); }
};

// Parses `args` (without the program name). On error returns nothing and sets `error`.
std::optional<ParsedOptions> parse_options(const std::vector<std::string>& args,
                                           const std::vector<OptionSpec>& specs,
                                           std::string& error);

std::string usage_text(const ProgramInfo& program);

// The whole front door: parses argv, answers --help (usage on stdout) and --version, and
// reports a usage error as "<name>: <message>" plus the usage on stderr. Returns nothing when
// the program should end at once with `exit_code` (0 after --help/--version, 2 on error).
std::optional<ParsedOptions> parse_command_line(int argc, char** argv, const ProgramInfo& program,
                                                int& exit_code);

// Reports a bad option value the same way as a parse error; returns 2.
int usage_error(const ProgramInfo& program, const std::string& message);

// Value parsers: whole text, no sign, within [min, max]. Hex accepts "220", "0x220", "220h".
std::optional<uint32_t> parse_decimal(const std::string& text, uint32_t min, uint32_t max);
std::optional<uint32_t> parse_hex(const std::string& text, uint32_t min, uint32_t max);

// A number as the hex options take it and the help shows it: upper case, no prefix ("3B0").
std::string hex_text(uint32_t value);

// The one wording of a bad option value: bad value for --name: "text" (allowed).
std::string bad_value(const ParsedOptions& parsed, const std::string& name, const std::string& allowed);

// The value of option `name` (which was given) within [min, max]; nothing with `error` set to
// the bad-value wording, the range in decimal (or in hex for hex_option).
std::optional<uint32_t> decimal_option(const ParsedOptions& parsed, const std::string& name, uint32_t min,
                                       uint32_t max, std::string& error);
std::optional<uint32_t> hex_option(const ParsedOptions& parsed, const std::string& name, uint32_t min,
                                   uint32_t max, std::string& error);

}  // namespace apps
