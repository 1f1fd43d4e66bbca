/*
 * Describes the PC's sound card and memory options for the help, then turns the parsed text into
 * fields of a machine configuration. Both halves share the same limits and range texts, so what
 * the help promises and what an error quotes agree. Number parsing is left to the option helpers;
 * what is added here is the check for interrupt lines that the PC itself occupies.
 */
#include "apps/machine_options.h"

#include <algorithm>
#include <array>
#include <optional>

namespace apps {

namespace {

constexpr uint32_t IRQ_LINES = 16;      // the 8259 pair
constexpr uint32_t DMA_CHANNELS = 4;    // the first (8-bit) DMA controller

// These words serve the help's default and, through card_kind, are also the accepted spellings, so
// changing one changes the command line.
const char* card_name(platform::CardKind kind) {
  switch (kind) {
    case platform::CardKind::None: return "none";
    case platform::CardKind::Mono: return "mono";
    case platform::CardKind::Stereo: return "stereo";
  }
  return "";
}

// The match is exact, so "Mono" is refused. A new card kind must join this list as well as
// card_name, or it can't be selected.
std::optional<platform::CardKind> card_kind(const std::string& name) {
  for (const platform::CardKind kind : {platform::CardKind::None, platform::CardKind::Mono, platform::CardKind::Stereo}) {
    if (name == card_name(kind)) return kind;
  }
  return std::nullopt;
}

// Lines the PC's own chips hold. A card there would share its line with them, and the sound
// system's handler would take their interrupts (or never see its own).
struct HeldLine {
  uint8_t line;
  const char* what;  // completes "--card-irq N ..."
};
constexpr std::array<HeldLine, 4> HELD_LINES = {{
    {0, "is the timer's line (PIT channel 0)"},
    {1, "is the keyboard's line"},
    {2, "carries the second interrupt controller's lines (the cascade)"},
    {8, "is the real-time clock's line, whose interrupt drives the sound system's timer"},
}};

// The result points into the constant table and is null when the line is free for a card.
const HeldLine* held_line(uint32_t line) {
  const auto it = std::find_if(HELD_LINES.begin(), HELD_LINES.end(), [&](const HeldLine& h) { return h.line == line; });
  return it == HELD_LINES.end() ? nullptr : &*it;
}

std::string port_range() { return hex_text(platform::CARD_PORT_MIN) + "-" + hex_text(platform::CARD_PORT_MAX); }
std::string irq_range() { return "3-" + std::to_string(IRQ_LINES - 1) + " but 8"; }
std::string dma_range() { return "0-" + std::to_string(DMA_CHANNELS - 1); }

}  // namespace

std::vector<OptionSpec> machine_option_specs() {
  // A default-constructed configuration supplies the defaults shown, so the help follows the
  // struct.
  const platform::MachineConfig defaults;
  return {
      {"card", "none|mono|stereo",
       std::string("the sound card the machine has (default ") + card_name(defaults.card) + ")"},
      {"card-port", "HEX", "the card's base port, " + port_range() + " (default " + hex_text(defaults.card_port) + ")"},
      {"card-irq", "N", "the card's interrupt line, " + irq_range() + " (default " + std::to_string(defaults.card_irq) + ")"},
      {"card-dma", "N", "the card's DMA channel, " + dma_range() + " (default " + std::to_string(defaults.card_dma) + ")"},
      {"no-ems", "", "a machine without expanded memory"},
  };
}

// Fields are written as each option passes, so after a failure `config` may be partly changed:
// "--card mono --card-irq 1" sets the card and then returns false.
bool read_machine_options(const ParsedOptions& parsed, platform::MachineConfig& config, std::string& error) {
  if (parsed.has("card")) {
    const std::optional<platform::CardKind> kind = card_kind(parsed.value("card"));
    if (!kind) {
      error = bad_value(parsed, "card", "none, mono or stereo");
      return false;
    }
    config.card = *kind;
  }
  if (parsed.has("card-port")) {
    const auto v = hex_option(parsed, "card-port", platform::CARD_PORT_MIN, platform::CARD_PORT_MAX, error);
    if (!v) return false;
    config.card_port = static_cast<uint16_t>(*v);
  }
  if (parsed.has("card-irq")) {
    const auto v = decimal_option(parsed, "card-irq", 0, IRQ_LINES - 1, error);
    if (!v) {
      // Replaces the "0-15" wording that decimal_option has just put in `error`.
      error = bad_value(parsed, "card-irq", irq_range());  // the lines a card may take, not all of them
      return false;
    }
    // Only a number within 0-15 gets here, so 8 is refused with the reason it is taken, while 16
    // has already failed as a bad value.
    if (const HeldLine* held = held_line(*v)) {
      error = "--card-irq " + std::to_string(*v) + " " + held->what + "; the card needs a line of its own (" +
              irq_range() + ")";
      return false;
    }
    config.card_irq = static_cast<uint8_t>(*v);
  }
  if (parsed.has("card-dma")) {
    const auto v = decimal_option(parsed, "card-dma", 0, DMA_CHANNELS - 1, error);
    if (!v) return false;
    config.card_dma = static_cast<uint8_t>(*v);
  }
  // Unlike the other fields, this one is assigned even when its option is absent, which overwrites
  // whatever `config` held.
  config.ems = !parsed.has("no-ems");
  return true;
}

}  // namespace apps
