/*
 * Turns a directory of text score files into a Score and checks its accents against its cues.
 * read_score parses song.txt first, because the pattern files may use its aliases, then passes
 * each pattern through read_pattern and read_pattern_line down to parse_cell. A Reader carries the
 * file name and line number, so that parse errors name their place, and a ChannelCursor carries
 * channel, default instrument and row from one line to the next. check_accents works on the
 * finished Score and returns disagreements as text instead of throwing.
 */
#include "tools/compose/score.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/compose/vocabulary.h"

namespace compose {
namespace {

struct Reader {
  std::string file;
  int line = 0;
  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + why);
  }
};

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline gives no last empty part after a trailing separator. Adding it makes "C-2:" two parts,
  // so parse_cell rejects the empty one instead of ignoring the stray colon.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// The whole word must be used: "12x" stops after two characters and fails like "abc" or a value
// too large for int. The failure is raised outside the try block, so the handler cannot swallow
// it.
int number_of(const Reader& at, const std::string& word) {
  try {
    size_t used = 0;
    const int value = std::stoi(word, &used);
    if (used == word.size()) return value;
  } catch (const std::exception&) {
  }
  at.fail("not a number: " + word);
}

// A comment runs from a '#' that starts a word to the end of the line ("C#3" is a note).
std::string without_comment(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
      return line.substr(0, i);
    }
  }
  return line;
}

using Aliases = std::map<std::string, std::string>;

// Holds references only, so the instrument list and the alias map must outlive it; both live in or
// above read_score while the patterns are read.
struct Context {
  const std::vector<std::string>& instruments;
  const Aliases& aliases;
};

// One cell word: NOTE[:part...][!] where a part is an instrument, "~" (no sample number: keep
// the channel's sample and volume) or a command; NOTE is a note name, "." for none, or an alias
// that stands for the first parts.
ScoreCell parse_cell(const Reader& at, std::string word, const std::string& default_instrument,
                     const Context& context) {
  ScoreCell out;
  // The mark comes off before splitting, otherwise "C-2:kick!" would look for an instrument called
  // "kick!". A lone "!" leaves an empty word, which is refused as an empty cell.
  if (!word.empty() && word.back() == '!') {
    out.accent = true;
    word.pop_back();
  }
  std::vector<std::string> parts = split(word, ':');
  if (parts.empty()) at.fail("empty cell");
  // Only the first part can be an alias, and the result is not looked up again. With k standing
  // for "C-2:kick", "k:vol.30" becomes "C-2:kick:vol.30". Aliases are tried before note names, so
  // an alias spelled like a note replaces it.
  if (const auto alias = context.aliases.find(parts[0]); alias != context.aliases.end()) {
    std::vector<std::string> expanded = split(alias->second, ':');
    expanded.insert(expanded.end(), parts.begin() + 1, parts.end());
    parts = expanded;
  }
  bool has_note = false;
  // An empty first part counts as ".", so ":vol.30" is a command without a note.
  if (parts[0] != "." && !parts[0].empty()) {
    const auto period = note_period(parts[0]);
    if (!period) at.fail("not a note, '.' or an alias: " + parts[0]);
    out.cell.period = *period;
    has_note = true;
  }
  bool keep_sample = false, has_command = false;
  // The remaining parts may come in any order. A later instrument replaces an earlier one, which
  // lets a cell override its alias's instrument, but a second command is an error because a cell
  // holds just one.
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part == "~") {
      keep_sample = true;
      continue;
    }
    const auto known = std::find(context.instruments.begin(), context.instruments.end(), part);
    if (known != context.instruments.end()) {
      // Sample numbers start at 1, and 0 means that the cell names no sample: the first instrument
      // gets 1.
      out.cell.sample = static_cast<uint8_t>(known - context.instruments.begin() + 1);
      continue;
    }
    if (!is_command_word(part)) at.fail("neither an instrument nor a command: " + part);
    if (has_command) at.fail("two commands in one cell: " + word);
    // parse_command knows neither file nor line, so its reason is thrown again with the position
    // added.
    try {
      const Command c = parse_command(part);
      out.cell.command = c.command;
      out.cell.parameter = c.parameter;
    } catch (const std::invalid_argument& e) {
      at.fail(e.what());
    }
    has_command = true;
  }
  // The channel's default fills in only for a note that names no instrument and has no "~"; a cell
  // with just a command keeps sample 0. The lookup below needs no check for a miss, because
  // read_pattern has already refused unknown defaults.
  if (has_note && out.cell.sample == 0 && !keep_sample && default_instrument != "~") {
    if (default_instrument.empty()) at.fail("a note with no instrument: " + word);
    const auto known =
        std::find(context.instruments.begin(), context.instruments.end(), default_instrument);
    out.cell.sample = static_cast<uint8_t>(known - context.instruments.begin() + 1);
  }
  return out;
}

// Replaced as a whole by each 'ch' line, which also puts the row back to 0; channel -1 means that
// no such line has come yet.
struct ChannelCursor {
  int channel = -1;
  std::string instrument;
  int row = 0;
};

void read_pattern_line(const Reader& at, const std::vector<std::string>& words, ChannelCursor& cursor,
                       ScorePattern& pattern, std::array<std::array<bool, CHANNELS>, ROWS>& written,
                       const Context& context) {
  if (cursor.channel < 0) at.fail("cells before the first 'ch' line");
  std::vector<std::string> cells(words);
  int repeat = 1;
  // A last word such as "x4" plays the whole line four times in all, not four times more: "C-2 . .
  // . x4" fills 16 rows. "x0" writes nothing.
  if (!cells.empty() && cells.back().size() > 1 && cells.back()[0] == 'x' &&
      std::isdigit(static_cast<unsigned char>(cells.back()[1]))) {
    repeat = number_of(at, cells.back().substr(1));
    cells.pop_back();
  }
  for (int pass = 0; pass < repeat; ++pass) {
    for (const std::string& w : cells) {
      // A bar is only a visual divider and takes up no row.
      if (w == "|") continue;
      // Moves the cursor without writing. In a repeated line the jump happens on every pass, so
      // "@8 C-2 x2" fails on its second pass as row 8 written twice.
      if (w[0] == '@') {
        cursor.row = number_of(at, w.substr(1));
        continue;
      }
      if (cursor.row >= ROWS) at.fail("past row 63");
      const auto r = static_cast<size_t>(cursor.row);
      const auto c = static_cast<size_t>(cursor.channel);
      // The table covers the whole pattern, so a channel may be taken up again by a second 'ch'
      // line as long as the two fill different rows. A "." cell counts as written too.
      if (written[r][c]) at.fail("row " + std::to_string(cursor.row) + " written twice");
      written[r][c] = true;
      pattern.rows[r][c] = parse_cell(at, w, cursor.instrument, context);
      ++cursor.row;
    }
  }
}

ScorePattern read_pattern(const std::filesystem::path& path, const Context& context) {
  std::ifstream in(path);
  Reader at{path.filename().string()};
  ScorePattern pattern;
  ChannelCursor cursor;
  std::array<std::array<bool, CHANNELS>, ROWS> written{};
  for (std::string line; std::getline(in, line);) {
    ++at.line;
    const std::vector<std::string> words = words_of(without_comment(line));
    if (words.empty()) continue;
    if (words[0] == "pattern") {
      if (words.size() < 2) at.fail("pattern needs a number");
      pattern.number = number_of(at, words[1]);
      for (size_t i = 2; i < words.size(); ++i) pattern.name += (i > 2 ? " " : "") + words[i];
    } else if (words[0] == "ch") {
      if (words.size() < 2) at.fail("ch needs a channel number");
      cursor = ChannelCursor{number_of(at, words[1]), words.size() > 2 ? words[2] : "", 0};
      if (cursor.channel < 0 || cursor.channel >= CHANNELS) at.fail("channel outside 0-3");
      // An empty default is allowed here and fails only when a note needs it; "~" makes notes
      // without an instrument carry no sample number.
      if (!cursor.instrument.empty() && cursor.instrument != "~" &&
          std::find(context.instruments.begin(), context.instruments.end(), cursor.instrument) ==
              context.instruments.end()) {
        at.fail("unknown instrument: " + cursor.instrument);
      }
    } else {
      read_pattern_line(at, words, cursor, pattern, written, context);
    }
  }
  // Also reached by an empty or unreadable file and by a negative number, so read_score can use
  // the number as an index.
  if (pattern.number < 0) at.fail("no 'pattern' line");
  return pattern;
}

}  // namespace

Score read_score(const std::filesystem::path& directory, const std::vector<std::string>& instruments) {
  Score score;
  Aliases aliases;
  {
    const auto path = directory / "song.txt";
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    Reader at{"song.txt"};
    for (std::string line; std::getline(in, line);) {
      ++at.line;
      const std::vector<std::string> words = words_of(without_comment(line));
      if (words.empty()) continue;
      const std::string rest = words.size() > 1 ? line.substr(line.find(words[1])) : "";
      if (words[0] == "title") {
        // Cut from the raw line instead of joined from its words, so that spacing inside the title
        // survives.
        score.title = without_comment(rest);
        while (!score.title.empty() && score.title.back() == ' ') score.title.pop_back();
      } else if (words[0] == "restart") {
        if (words.size() != 2) at.fail("restart takes one number");
        score.restart = static_cast<uint8_t>(number_of(at, words[1]));
      } else if (words[0] == "orders") {
        // Several 'orders' lines add up to one list, in file order.
        for (size_t i = 1; i < words.size(); ++i) {
          score.orders.push_back(static_cast<uint8_t>(number_of(at, words[i])));
        }
      } else if (words[0] == "cue") {
        if (words.size() < 3) at.fail("cue takes an order, a row and a description");
        Cue cue{number_of(at, words[1]), number_of(at, words[2]), ""};
        for (size_t i = 3; i < words.size(); ++i) cue.what += (i > 3 ? " " : "") + words[i];
        score.cues.push_back(cue);
      } else if (words[0] == "alias") {
        if (words.size() != 3) at.fail("alias takes a name and one cell word");
        aliases[words[1]] = words[2];
      } else {
        at.fail("unknown directive: " + words[0]);
      }
    }
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() == ".txt" && entry.path().filename() != "song.txt") {
      files.push_back(entry.path());
    }
  }
  // Directory order is unspecified; sorting makes the first error reported the same on every host.
  std::sort(files.begin(), files.end());
  const Context context{instruments, aliases};
  for (const auto& file : files) {
    ScorePattern p = read_pattern(file, context);
    const auto n = static_cast<size_t>(p.number);
    if (score.patterns.size() <= n) score.patterns.resize(n + 1);
    // Slots made by the resize keep number -1, which marks them as undefined. Reading patterns 0
    // and 2 gives three slots, and the loop below reports pattern 1 as missing.
    if (score.patterns[n].number >= 0) {
      throw std::runtime_error(file.filename().string() + ": pattern " + std::to_string(n) +
                               " defined twice");
    }
    score.patterns[n] = std::move(p);
  }
  for (size_t n = 0; n < score.patterns.size(); ++n) {
    if (score.patterns[n].number < 0) {
      throw std::runtime_error("pattern " + std::to_string(n) + " is missing");
    }
  }
  // Lets check_accents index the patterns by order entry without a test of its own.
  for (uint8_t o : score.orders) {
    if (o >= score.patterns.size()) {
      throw std::runtime_error("the order list names pattern " + std::to_string(o) +
                               ", which the score does not have");
    }
  }
  return score;
}

// Cue (3, 16) gives (3, 15), and cue (2, 0) gives (1, 63).
Position accent_position(const Cue& cue) {
  if (cue.row > 0) return {cue.order, cue.row - 1};
  if (cue.order > 0) return {cue.order - 1, ROWS - 1};
  return {0, 0};
}

std::vector<std::string> check_accents(const Score& score) {
  std::vector<std::string> problems;
  // An accent on any channel of the row is enough. An order past the end of the song counts as
  // unmarked, so its cue is reported.
  auto marked = [&](Position at) {
    if (at.order >= static_cast<int>(score.orders.size())) return false;
    const ScorePattern& p = score.patterns[score.orders[static_cast<size_t>(at.order)]];
    const auto& row = p.rows[static_cast<size_t>(at.row)];
    return std::any_of(row.begin(), row.end(), [](const ScoreCell& c) { return c.accent; });
  };
  std::vector<Position> explained;
  for (const Cue& cue : score.cues) {
    const Position at = accent_position(cue);
    explained.push_back(at);
    if (!marked(at)) {
      problems.push_back("cue (" + std::to_string(cue.order) + ", " + std::to_string(cue.row) +
                         ") has no accent on order " + std::to_string(at.order) + ", row " +
                         std::to_string(at.row));
    }
  }
  // A pattern played at several orders carries its marks to all of them; a mark is stray only
  // if no order that plays the pattern has a cue after that row.
  for (size_t p = 0; p < score.patterns.size(); ++p) {
    for (int r = 0; r < ROWS; ++r) {
      const auto& row = score.patterns[p].rows[static_cast<size_t>(r)];
      // Works by row, so two accents on the same row give one message.
      if (std::none_of(row.begin(), row.end(), [](const ScoreCell& c) { return c.accent; })) continue;
      // Example: pattern 2 plays at orders 1 and 4 and has an accent on row 15. A cue at (4, 16)
      // explains it, though order 1 has none.
      const bool needed = std::any_of(explained.begin(), explained.end(), [&](const Position& e) {
        return score.orders[static_cast<size_t>(e.order)] == p && e.row == r;
      });
      if (!needed) {
        problems.push_back("accent on pattern " + std::to_string(p) + ", row " + std::to_string(r) +
                           " answers no cue");
      }
    }
  }
  return problems;
}

}  // namespace compose
