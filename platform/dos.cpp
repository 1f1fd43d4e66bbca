#include "platform/dos.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {
constexpr uint16_t PSP_PARAGRAPHS = 0x10;
constexpr uint16_t PSP_TOP_OF_MEMORY = 0x02;
constexpr uint16_t PSP_ENVIRONMENT = 0x2C;
constexpr uint16_t PSP_TAIL_LENGTH = 0x80;
constexpr uint16_t PSP_TAIL_TEXT = 0x81;
// Every program gets an environment block of this one size, whatever its strings, so that the
// PSP and every allocation after it sit at the same place on every host: room for 256 bytes of
// strings (COMMAND.COM's default environment) and the closing part for an 8.3 program name.
constexpr size_t ENVIRONMENT_BLOCK_BYTES = 256 + 1 + 2 + 13;
constexpr size_t MAX_TAIL = 126;  // the tail, its length byte and the carriage return fill 80h-FFh

uint16_t paragraphs_for(size_t bytes) { return static_cast<uint16_t>((bytes + 15) / 16); }
}  // namespace

Dos::Dos(Machine& machine) : machine_(machine), transfer_(0x10000) {
  machine_.set_vector(0x21, machine_.register_routine([this](Regs& regs) { service(regs); }));
  machine_.set_vector(0x20, machine_.register_routine([](Regs&) { throw ProgramExit{}; }));
  reset_memory();
}

Dos::~Dos() { close_all_files(); }

void Dos::fail(Regs& regs, uint16_t error) {
  regs.carry = true;
  regs.ax = error;
}

int Dos::exec(const ProgramImage& image, const std::function<void(Regs&)>& entry) {
  const MachineConfig& config = machine_.config();
  reset_memory();

  // Environment block: the strings, an empty string, then a word count of 1 and the program's
  // name, as the loader leaves them, and zeros up to the block's fixed size. A string that would
  // not fit (with the closing part) is left out whole; later ones that fit still go in.
  const size_t trailer = 1 + 2 + config.program_name.size() + 1;
  if (trailer > ENVIRONMENT_BLOCK_BYTES) throw std::runtime_error("program name too long for its environment");
  std::vector<uint8_t> environment;
  for (const std::string& s : config.environment) {
    if (environment.size() + s.size() + 1 + trailer > ENVIRONMENT_BLOCK_BYTES) continue;
    environment.insert(environment.end(), s.begin(), s.end());
    environment.push_back(0);
  }
  environment.push_back(0);
  environment.push_back(1);
  environment.push_back(0);
  environment.insert(environment.end(), config.program_name.begin(), config.program_name.end());
  environment.push_back(0);

  const uint16_t env_mcb = FIRST_MCB_SEGMENT;
  const uint16_t env_segment = static_cast<uint16_t>(env_mcb + 1);
  const uint16_t env_paragraphs = paragraphs_for(ENVIRONMENT_BLOCK_BYTES);
  const uint16_t psp_mcb = static_cast<uint16_t>(env_segment + env_paragraphs);
  const uint16_t psp = static_cast<uint16_t>(psp_mcb + 1);
  const uint16_t program_paragraphs = static_cast<uint16_t>(CONVENTIONAL_TOP - psp);
  if (uint32_t{PSP_PARAGRAPHS} + image.paragraphs > program_paragraphs) {
    throw std::runtime_error("program image does not fit in conventional memory");
  }
  write_mcb(env_mcb, 'M', psp, env_paragraphs);
  write_mcb(psp_mcb, 'Z', psp, program_paragraphs);
  // The owner's name in both control blocks: the program name without its extension.
  std::string stem = config.program_name.substr(0, config.program_name.find('.'));
  const size_t slash = stem.find_last_of("\\/:");
  if (slash != std::string::npos) stem = stem.substr(slash + 1);
  for (uint16_t mcb : {env_mcb, psp_mcb}) {
    for (size_t i = 0; i < 8; ++i) machine_.write8(linear(mcb, static_cast<uint16_t>(8 + i)), i < stem.size() ? static_cast<uint8_t>(stem[i]) : 0);
  }
  std::memset(machine_.at(env_segment, 0), 0, env_paragraphs * 16u);
  std::copy(environment.begin(), environment.end(), machine_.at(env_segment, 0));

  // Program segment prefix.
  std::memset(machine_.at(psp, 0), 0, 0x100);
  machine_.write8(linear(psp, 0), 0xCD);  // INT 20h
  machine_.write8(linear(psp, 1), 0x20);
  machine_.write16(linear(psp, PSP_TOP_OF_MEMORY), CONVENTIONAL_TOP);
  machine_.write16(linear(psp, PSP_ENVIRONMENT), env_segment);
  std::string tail;  // DOS keeps the blank that separated the tail from the program name
  if (!config.command_tail.empty()) tail.append(1, ' ').append(config.command_tail, 0, MAX_TAIL - 1);
  machine_.write8(linear(psp, PSP_TAIL_LENGTH), static_cast<uint8_t>(tail.size()));
  std::copy(tail.begin(), tail.end(), machine_.at(psp, PSP_TAIL_TEXT));
  machine_.write8(linear(psp, static_cast<uint16_t>(PSP_TAIL_TEXT + tail.size())), 0x0D);

  const uint16_t image_segment = static_cast<uint16_t>(psp + PSP_PARAGRAPHS);
  if (image.load) image.load(machine_.at(image_segment, 0), image_segment);

  current_psp_ = psp;
  last_host_stopped_ = false;
  opens_.clear();
  refused_.reset();
  Regs regs;
  regs.ds = regs.es = psp;
  int code = 0;
  try {
    entry(regs);
  } catch (const ProgramExit& exit) {
    code = exit.code;
    last_host_stopped_ = exit.host_stopped;
  }
  // DOS takes back what the program held.
  close_all_files();
  release_owned_by(psp);
  current_psp_ = 0;
  return code;
}

void Dos::print(Regs& regs) {
  const uint32_t start = linear(regs.ds, regs.dx);
  uint32_t end = start;
  while (machine_.read8(end) != '$' && end - start < 0xFFFF) ++end;
  for (uint32_t a = start; a < end; ++a) std::fputc(machine_.read8(a), stdout);
  std::fflush(stdout);
  regs.set_al('$');
}

void Dos::service(Regs& regs) {
  regs.carry = false;
  switch (regs.ah()) {
    case 0x00: throw ProgramExit{};
    case 0x02:
      std::fputc(regs.dl(), stdout);
      std::fflush(stdout);
      return;
    case 0x09: print(regs); return;
    case 0x25: machine_.set_vector(regs.al(), FarPtr{regs.dx, regs.ds}); return;
    case 0x30:  // version 5.0
      regs.ax = 0x0005;
      regs.bx = 0;
      regs.cx = 0;
      return;
    case 0x35: {
      const FarPtr p = machine_.vector(regs.al());
      regs.es = p.segment;
      regs.bx = p.offset;
      return;
    }
    case 0x3C: create(regs); return;
    case 0x3D: open(regs); return;
    case 0x3E: close(regs); return;
    case 0x3F: read(regs); return;
    case 0x40: write(regs); return;
    case 0x42: seek(regs); return;
    case 0x48: allocate(regs); return;
    case 0x49: free_block(regs); return;
    case 0x4A: resize(regs); return;
    case 0x4C: throw ProgramExit{.code = regs.al()};
    case 0x51:
    case 0x62: regs.bx = current_psp_; return;
    default: fail(regs, DOS_INVALID_FUNCTION); return;
  }
}

}  // namespace platform
