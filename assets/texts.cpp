// The intro's own words, in the text writer's format. Each is a string literal: its characters,
// the closing "$", and the literal's own terminating 0, which nothing reads except at the end of
// the greetings, where it is the 0 that closes the list.
#include "assets/texts.h"

namespace assets {

const uint8_t TITLE_TEXT[] = " A KRYLO PRODUCTION$";

// Four centred lines on the even text rows 2 to 8, an empty row above each. None starts in the
// first column: the fire carries the left edge's flames round to the right edge two rows up.
const uint8_t DEDICATION_TEXT[] =
    "\n"
    "\n"
    " TO THE NIGHT OWLS\n"
    "\n"
    "  AND EVERYONE WHO\n"
    "\n"
    "  STILL CODES FOR\n"
    "\n"
    "   THE LOVE OF IT$";

const uint8_t GREETS_HEADING[] = "GREETS$";

// Names right-aligned in 18 characters, each closed by "$".
const uint8_t GREETINGS_LIST[] =
    "           QUARZEL$"
    "          DUSKHOLM$"
    "   THE VORBAN UNIT$"
    "          MIRELOCK$"
    "         ZEPHYRINE$"
    "      OKTAVIA NINE$"
    "       GLIMMERHOOF$"
    "           TANDRAX$"
    "            SKEYLO$"
    "        FROSTBYRNE$"
    "        WOLKENFALL$"
    "           PYRALID$"
    "         BRASSVALE$"
    "           NIMBUSK$"
    "          ORVANTIS$"
    "         HEXAGRAIN$"
    "        KOBALTHORN$"
    "         SYLPHWARE$"
    "          DRAKMORE$"
    "         VANTABULB$"
    "         QUILLFIRE$"
    "    MOTHS OF RAVEN$"
    "         ELBERZINE$";

}  // namespace assets
