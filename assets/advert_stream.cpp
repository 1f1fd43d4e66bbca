// The advert text, page by page. A short page is 24 characters: when its pause begins the last
// one (a filler space) is only just entering the window, and the 23 before it stand in the
// window's cells; the words are placed so that their ink is centred in the window. A long page
// scrolls through before it stops. The last long page is padded so that the stream comes to
// exactly its stored size.
#include <string>
#include <string_view>
#include <vector>

#include "assets/advert.h"

namespace assets {

namespace {

constexpr size_t PAGE = 24;

struct Page {
  std::string_view text;
  bool long_page = false;
};

constexpr Page PAGES[] = {
    {"CALL THE OWL NEST"},
    {"THE BOARD THAT NEVER"},
    {"SLEEPS"},
    {"24 HOURS A DAY"},
    {"SEVEN DAYS A WEEK"},
    {"FOUR NODES ONLINE"},
    {"ALL AT 14400 BAUD"},
    {"SYSOP: GRIMWALD"},
    {"COSYSOP: MERVA"},
    {"HOME OF KRYLO"},
    {"WORLD HEADQUARTERS"},
    {"DISTRIBUTION SITE FOR"},
    {"VOIDWORKS"},
    {"LUMEN ARRAY"},
    {"THE SPLINTERS"},
    {"HOLLOW CROWN"},
    {"THOUSANDS OF MEGABYTES OF DEMOS, MUSIC DISKS, MODULES AND SOURCE CODE FROM EVERY "
     "CORNER OF THE SCENE... AND NOTHING ELSE!",
     true},
    {"NODE ADDRESSES:"},
    {"NIGHTNET 7:112/40"},
    {"SCENENET 91:3/17"},
    {"OWLNET 12:8/1"},
    {"DIAL IN WITH ANY TERM"},
    {"NO RATIOS FOR ACTIVE SCENERS. UPLOAD YOUR PRODUCTIONS AND SEE THEM SPREAD TO EVERY "
     "BOARD OF OUR NETWORKS IN ONE NIGHT.",
     true},
    {"THIS INTRO WAS MADE BY"},
    {"KRYLO"},
    {"CODE: TORVEN"},
    {"GRAPHICS: ELSKA"},
    {"MUSIC: HALDOR"},
    {"DESIGN: VARNE"},
    {"RELEASED AT THE PARTY OF THE YEAR. GREETINGS TO EVERYONE WHO STAYED AWAKE FOR IT. "
     "SEE YOU ON THE BOARD TONIGHT!",
     true},
    {"THE OWL NEST"},
    {"CALL NOW"},
    {"KEEP THE SCENE ALIVE"},
    {"NEW FILES EVERY NIGHT, THE LATEST RELEASES FIRST, AND A MESSAGE BASE FULL OF PEOPLE "
     "WHO STILL WRITE THEIR OWN ROUTINES.",
     true},
    {"STILL THERE?                  TEXT RESTARTS NOW...", true},
};

// Where a short page stands during its pause: its first cell starts at panel column 13, a cell
// is 8 columns wide (each glyph but the last shows its columns 0-7), a letter's ink with its
// shadow fills the cell's first 7 columns, and the window shows columns 0-199. Words of n
// characters from cell c have their ink in columns 13 + 8c to 11 + 8(c + n): the nearest whole
// cell to equal margins is c = (183 - 8n) / 16, leaving an odd length half a cell to the left.
constexpr size_t FIRST_CELL_COLUMN = 13;
constexpr size_t CELL_COLUMNS = 8;
constexpr size_t INK_COLUMNS = 7;
constexpr size_t WINDOW_COLUMNS = 200;

std::string centred(std::string_view text) {
  const size_t ink = CELL_COLUMNS * (text.size() - 1) + INK_COLUMNS;
  const size_t margins = WINDOW_COLUMNS - FIRST_CELL_COLUMN - ink;  // both, if starting at cell 0
  const size_t left = (margins - FIRST_CELL_COLUMN + CELL_COLUMNS) / (2 * CELL_COLUMNS);
  std::string page(left, ' ');
  page += text;
  page.resize(PAGE, ' ');
  return page;
}

std::array<uint8_t, ADVERT_STREAM_BYTES> build() {
  std::vector<std::string> pages;
  for (const Page& p : PAGES) pages.push_back(p.long_page ? std::string(p.text) : centred(p.text));
  // Every page is followed by a pause byte; the restart byte ends the stream.
  size_t used = 1;
  for (const std::string& p : pages) used += p.size() + 1;
  const size_t padding = ADVERT_STREAM_BYTES > used ? ADVERT_STREAM_BYTES - used : 0;
  pages[pages.size() - 2].append(padding, ' ');  // the last long page before the closing one

  std::array<uint8_t, ADVERT_STREAM_BYTES> stream{};
  size_t at = 0;
  for (const std::string& p : pages) {
    for (char c : p)
      if (at < stream.size()) stream[at++] = static_cast<uint8_t>(c);
    if (at < stream.size()) stream[at++] = 0x00;
  }
  if (at < stream.size()) stream[at++] = 0xFF;
  return stream;
}

}  // namespace

const std::array<uint8_t, ADVERT_STREAM_BYTES> ADVERT_STREAM = build();

}  // namespace assets
