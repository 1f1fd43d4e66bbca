// The intro's own words, in the text writer's format. Each is a string literal: its characters,
// the closing "$", and the literal's own terminating 0, which nothing reads except at the end of
// the greetings, where it is the 0 that closes the list.
#include "assets/texts.h"

namespace assets {

const uint8_t TITLE_TEXT[] = " A KRYLO PRODUCTION$";

// Four lines on text rows 1, 3-4, 6 and 8, the rows between them left empty.
const uint8_t DEDICATION_TEXT[] =
    "\n"
    "TO THE NIGHT OWLS\n"
    "\n"
    " AND TO ALL WHO\n"
    " STILL CODE FOR\n"
    "\n"
    " THE LOVE OF IT\n"
    "\n"
    "    SLEEP WELL$";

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
