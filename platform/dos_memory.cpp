// DOS memory: the chain of memory control blocks in emulated memory.
#include "platform/dos.h"

namespace platform {

namespace {
constexpr int MAX_CHAIN_LENGTH = 0x10000;  // more blocks than paragraphs means a loop
}

// A block's memory starts at paragraph mcb + 1. The size leaves out the control block itself, so
// the next control block sits at mcb + 1 + paragraphs.
void Dos::write_mcb(uint16_t mcb, char type, uint16_t owner, uint16_t paragraphs) {
  machine_.write8(linear(mcb, 0), static_cast<uint8_t>(type));
  machine_.write16(linear(mcb, 1), owner);
  machine_.write16(linear(mcb, 3), paragraphs);
}

Dos::Block Dos::read_mcb(uint16_t mcb) const {
  return Block{mcb, static_cast<char>(machine_.read8(linear(mcb, 0))), machine_.read16(linear(mcb, 1)),
               machine_.read16(linear(mcb, 3))};
}

void Dos::reset_memory() {
  // One free block spans the whole range; the 1 subtracted is its own control block.
  write_mcb(FIRST_MCB_SEGMENT, 'Z', 0, static_cast<uint16_t>(CONVENTIONAL_TOP - FIRST_MCB_SEGMENT - 1));
}

// Returns a copy of the chain, so callers may rewrite control blocks while they loop over it. A
// broken chain gives an empty list, which callers see as having no blocks.
std::vector<Dos::Block> Dos::memory_chain() const {
  std::vector<Block> chain;
  uint32_t mcb = FIRST_MCB_SEGMENT;
  for (int n = 0; n < MAX_CHAIN_LENGTH; ++n) {
    const Block b = read_mcb(static_cast<uint16_t>(mcb));
    if (b.type != 'M' && b.type != 'Z') return {};
    chain.push_back(b);
    if (b.type == 'Z') return chain;
    // The sum is kept in 32 bits so that a corrupt size cannot wrap round to a low segment and
    // pass the check below.
    mcb += 1u + b.paragraphs;
    if (mcb >= CONVENTIONAL_TOP) return {};
  }
  return {};
}

// Merges neighbouring free blocks in place. False means a broken chain, but merges made before the
// break was reached remain.
bool Dos::coalesce() {
  uint32_t mcb = FIRST_MCB_SEGMENT;
  for (int n = 0; n < MAX_CHAIN_LENGTH; ++n) {
    Block b = read_mcb(static_cast<uint16_t>(mcb));
    if (b.type != 'M' && b.type != 'Z') return false;
    if (b.type == 'Z') return true;
    const uint32_t next_mcb = mcb + 1u + b.paragraphs;
    if (next_mcb >= CONVENTIONAL_TOP) return false;
    const Block next = read_mcb(static_cast<uint16_t>(next_mcb));
    if (next.type != 'M' && next.type != 'Z') return false;
    if (b.owner == 0 && next.owner == 0) {
      // The absorbed control block becomes usable memory: 5 and 3 paragraphs make 9. Taking the
      // second block's type lets a final 'Z' carry over.
      write_mcb(b.mcb, next.type, 0, static_cast<uint16_t>(b.paragraphs + 1u + next.paragraphs));
      continue;  // look at the grown block again
    }
    mcb = next_mcb;
  }
  return false;
}

uint16_t Dos::largest_free_block() const {
  uint16_t largest = 0;
  for (const Block& b : memory_chain()) {
    if (b.owner == 0 && b.paragraphs > largest) largest = b.paragraphs;
  }
  return largest;
}

bool Dos::find_block(uint16_t segment, Block& block) const {
  for (const Block& b : memory_chain()) {
    if (static_cast<uint16_t>(b.mcb + 1) == segment) {
      block = b;
      return true;
    }
  }
  return false;
}

// First fit: the lowest free block that is large enough is used. On refusal BX returns the largest
// free size.
void Dos::allocate(Regs& regs) {
  if (!coalesce()) return fail(regs, DOS_MCB_DESTROYED);
  const uint16_t wanted = regs.bx;
  for (const Block& b : memory_chain()) {
    if (b.owner != 0 || b.paragraphs < wanted) continue;
    if (b.paragraphs > wanted) {
      // Split: the rest becomes a free block after this one.
      const uint16_t rest = static_cast<uint16_t>(b.mcb + 1 + wanted);
      // Of 10 free paragraphs with 4 wanted, the new control block takes one and 5 stay free. A
      // surplus of one leaves a free block of size 0.
      write_mcb(rest, b.type, 0, static_cast<uint16_t>(b.paragraphs - wanted - 1));
      write_mcb(b.mcb, 'M', current_psp_, wanted);
    } else {
      write_mcb(b.mcb, b.type, current_psp_, wanted);
    }
    regs.ax = static_cast<uint16_t>(b.mcb + 1);
    return;
  }
  regs.bx = largest_free_block();
  refused_ = RefusedAllocation{wanted, regs.bx};
  fail(regs, DOS_INSUFFICIENT_MEMORY);
}

void Dos::free_block(Regs& regs) {
  Block b{};
  if (!find_block(regs.es, b)) return fail(regs, DOS_INVALID_BLOCK);
  write_mcb(b.mcb, b.type, 0, b.paragraphs);
  coalesce();
}

void Dos::resize(Regs& regs) {
  // Merging first gathers all free space behind the block into a single neighbour, the only one
  // examined below.
  if (!coalesce()) return fail(regs, DOS_MCB_DESTROYED);
  Block b{};
  if (!find_block(regs.es, b)) return fail(regs, DOS_INVALID_BLOCK);
  const uint16_t wanted = regs.bx;
  // What the block could grow to: itself and a free block right after it.
  uint32_t available = b.paragraphs;
  char last_type = b.type;
  if (b.type == 'M') {
    const Block next = read_mcb(static_cast<uint16_t>(b.mcb + 1 + b.paragraphs));
    if (next.owner == 0) {
      available += 1u + next.paragraphs;
      last_type = next.type;
    }
  }
  if (wanted > available) {
    // The cast loses nothing, since available is below the 16-bit wanted here.
    regs.bx = static_cast<uint16_t>(available);
    return fail(regs, DOS_INSUFFICIENT_MEMORY);
  }
  if (wanted + 1u <= available) {
    // Room for a control block behind: the rest becomes free (merging with what follows).
    write_mcb(b.mcb, 'M', b.owner, wanted);
    // A block of 10 with 5 free behind it has 16 available; resizing to 12 leaves 3 free.
    // Shrinking takes this path too.
    write_mcb(static_cast<uint16_t>(b.mcb + 1 + wanted), last_type, 0, static_cast<uint16_t>(available - wanted - 1));
    coalesce();
  } else {
    // Only wanted == available gets here, so the neighbour is absorbed whole, along with its place
    // in the chain.
    write_mcb(b.mcb, last_type, b.owner, static_cast<uint16_t>(available));
  }
}

void Dos::release_owned_by(uint16_t psp) {
  for (const Block& b : memory_chain()) {
    if (b.owner == psp) write_mcb(b.mcb, b.type, 0, b.paragraphs);
  }
  coalesce();
}

}  // namespace platform
