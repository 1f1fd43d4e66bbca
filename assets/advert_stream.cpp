// The advert text, page by page. A short page is centred in the 24 characters the panel shows
// while it stands still; a long page scrolls through before it stops. The last long page is padded
// so that the stream comes to exactly its stored size.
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

std::string centred(std::string_view text) {
  const size_t left = (PAGE - text.size() + 1) / 2;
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
