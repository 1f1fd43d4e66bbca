/*
 * Parses long options against a program's list of specs and words the errors, the help and the
 * version line. parse_command_line is the entry for a main function: it adds the standard options,
 * runs parse_options, and either hands back the result or sets an exit code. Values stay text at
 * that stage; the decimal and hex readers convert them later, when a caller asks for an option it
 * knows was given.
 */
#include "apps/options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace apps {

namespace {

// The pointer leads into `specs`, so it is good only as long as that vector lives and stays
// unchanged.
const OptionSpec* find_spec(const std::vector<OptionSpec>& specs, const std::string& name) {
  auto it = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.name == name; });
  return it == specs.end() ? nullptr : &*it;
}

// Takes a copy, so the program's own list is not altered. Parsing and help both go through here
// and so know the same options.
std::vector<OptionSpec> with_standard(std::vector<OptionSpec> specs) {
  specs.push_back({"help", "", "show this help and exit"});
  specs.push_back({"version", "", "show the version and exit"});
  return specs;
}

// Works for bases up to 16. In hex "3B0" runs 3, 3*16+11 = 59, 59*16+0 = 944. Empty text is
// refused, while leading zeros are accepted.
std::optional<uint32_t> parse_digits(const std::string& text, uint32_t base, uint32_t min, uint32_t max) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char ch : text) {
    uint32_t digit;
    if (ch >= '0' && ch <= '9') digit = static_cast<uint32_t>(ch - '0');
    else if (ch >= 'a' && ch <= 'f') digit = static_cast<uint32_t>(ch - 'a' + 10);
    else if (ch >= 'A' && ch <= 'F') digit = static_cast<uint32_t>(ch - 'A' + 10);
    else return std::nullopt;
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    // Checking at each digit keeps the 64-bit value from overflowing however long the text is,
    // since it never exceeds a 32-bit `max` before the next step.
    if (value > max) return std::nullopt;
  }
  if (value < min) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// A dash followed by a digit is a value, so "-5" can follow an option and be judged by its reader.
// A lone "-" is a value too, but "--" counts as an option.
bool looks_like_option(const std::string& arg) { return arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1])); }

}  // namespace

std::optional<ParsedOptions> parse_options(const std::vector<std::string>& args,
                                           const std::vector<OptionSpec>& specs,
                                           std::string& error) {
  ParsedOptions parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // Everything after "--" is positional, even text that starts with dashes.
      parsed.positional.insert(parsed.positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (arg.size() < 2 || arg[0] != '-' || arg == "-") {
      parsed.positional.push_back(arg);
      continue;
    }
    // Single-dash options don't exist, and that includes "-5" when it stands where an option
    // could.
    if (arg[1] != '-') {
      error = "unknown option " + arg;
      return std::nullopt;
    }
    // Only the first "=" splits, so "--name=a=b" gives the value "a=b".
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionSpec* spec = find_spec(specs, name);
    if (!spec) {
      error = "unknown option --" + name;
      return std::nullopt;
    }
    if (spec->value_name.empty()) {
      if (equals != std::string::npos) {
        error = "option --" + name + " takes no value";
        return std::nullopt;
      }
      // The empty string only marks the flag as present. A repeated option overwrites its earlier
      // value, so the last one wins.
      parsed.values[name] = "";
    } else if (equals != std::string::npos) {
      // This form takes anything, including an empty value or one that starts with a dash.
      parsed.values[name] = arg.substr(equals + 1);
    } else if (i + 1 < args.size() && looks_like_option(args[i + 1])) {
      // "--render --headless" means a forgotten value far more often than a file named so; the
      // "--render=--headless" form still says the latter.
      error = "option --" + name + " needs a value (" + spec->value_name + "), and \"" + args[i + 1] +
              "\" is an option (write --" + name + "=" + args[i + 1] + " if it is the value)";
      return std::nullopt;
    } else if (i + 1 < args.size()) {
      // The increment consumes the value, so the loop doesn't read it again as an argument.
      parsed.values[name] = args[++i];
    } else {
      error = "option --" + name + " needs a value (" + spec->value_name + ")";
      return std::nullopt;
    }
  }
  return parsed;
}

std::string usage_text(const ProgramInfo& program) {
  std::string text = "usage: " + program.name + " " + program.synopsis + "\n" + program.summary + "\n\noptions:\n";
  for (const OptionSpec& spec : with_standard(program.options)) {
    std::string left = "  --" + spec.name + (spec.value_name.empty() ? "" : " " + spec.value_name);
    // Help text starts at column 28. "  --card none|mono|stereo" has 25 characters and is padded
    // by 3; a left part of 28 or more gets two spaces instead and pushes its help to the right.
    if (left.size() < 28) left.resize(28, ' ');
    else left += "  ";
    text += left + spec.help + "\n";
  }
  if (!program.notes.empty()) text += "\n" + program.notes;
  return text;
}

int usage_error(const ProgramInfo& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n%s", program.name.c_str(), message.c_str(), usage_text(program).c_str());
  return 2;
}

std::optional<ParsedOptions> parse_command_line(int argc, char** argv, const ProgramInfo& program,
                                                int& exit_code) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  std::optional<ParsedOptions> parsed = parse_options(args, with_standard(program.options), error);
  // Errors come before --help, so "--help" next to an unknown option still ends with code 2.
  // Without an error, help wins over version.
  if (!parsed) {
    exit_code = usage_error(program, error);
    return std::nullopt;
  }
  if (parsed->has("help")) {
    std::fputs(usage_text(program).c_str(), stdout);
    exit_code = 0;
    return std::nullopt;
  }
  if (parsed->has("version")) {
    std::printf("%s %s\n", program.name.c_str(), KALVOR_VERSION);
    exit_code = 0;
    return std::nullopt;
  }
  return parsed;
}

std::optional<uint32_t> parse_decimal(const std::string& text, uint32_t min, uint32_t max) {
  return parse_digits(text, 10, min, max);
}

std::optional<uint32_t> parse_hex(const std::string& text, uint32_t min, uint32_t max) {
  std::string digits = text;
  // Only one of the two markers is removed, so "0x220h" fails on its "h". The size tests leave a
  // bare "0x" or "h" as it is, and parse_digits then refuses it.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
  else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) digits.pop_back();
  return parse_digits(digits, 16, min, max);
}

// The option must have been given: value() uses at(), which throws for a name that isn't in the
// map. The same holds for decimal_option and hex_option.
std::string bad_value(const ParsedOptions& parsed, const std::string& name, const std::string& allowed) {
  return "bad value for --" + name + ": \"" + parsed.value(name) + "\" (" + allowed + ")";
}

std::optional<uint32_t> decimal_option(const ParsedOptions& parsed, const std::string& name, uint32_t min,
                                       uint32_t max, std::string& error) {
  const std::optional<uint32_t> v = parse_decimal(parsed.value(name), min, max);
  if (!v) error = bad_value(parsed, name, std::to_string(min) + "-" + std::to_string(max));
  return v;
}

std::optional<uint32_t> hex_option(const ParsedOptions& parsed, const std::string& name, uint32_t min,
                                   uint32_t max, std::string& error) {
  const std::optional<uint32_t> v = parse_hex(parsed.value(name), min, max);
  if (!v) error = bad_value(parsed, name, hex_text(min) + "-" + hex_text(max));
  return v;
}

std::string hex_text(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

}  // namespace apps
