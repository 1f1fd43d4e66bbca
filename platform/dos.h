// DOS for one program at a time: the loader (environment block, PSP, the whole of conventional
// memory given to the program), int 21h file, memory, console and process services, and int 20h.
//
// Memory is a real chain of memory control blocks in emulated memory: one paragraph before each
// block, 'M' (more follow) or 'Z' (last) at offset 0, the owner's PSP at 1 (0 = free), the size
// in paragraphs at 3 and the owner's name at 8. Allocation is first fit; freed and shrunk blocks
// merge with free neighbours.
//
// Files live on the host: names resolve against MachineConfig::current_directory, component by
// component, matching a directory entry case-insensitively when the exact name is missing (DOS
// names have no case); a drive letter is ignored and backslashes separate components. A plain
// name (no directory part) opened for reading that is not found there is looked for in
// MachineConfig::data_directories in order. Handles 0-4 are the standard devices (input reads
// nothing, output and error go to the host's stdout and stderr, aux and printer swallow
// writes); files get handles 5-19.
//
// Failures set carry with AX = the DOS error code: 1 invalid function, 2 file not found, 3 path
// not found, 4 too many open files, 5 access denied, 6 invalid handle, 7 memory control blocks
// destroyed, 8 insufficient memory (BX = the largest block that would do), 9 invalid block.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {

// DOS error codes.
enum DosError : uint16_t {
  DOS_INVALID_FUNCTION = 1,
  DOS_FILE_NOT_FOUND = 2,
  DOS_PATH_NOT_FOUND = 3,
  DOS_TOO_MANY_FILES = 4,
  DOS_ACCESS_DENIED = 5,
  DOS_INVALID_HANDLE = 6,
  DOS_MCB_DESTROYED = 7,
  DOS_INSUFFICIENT_MEMORY = 8,
  DOS_INVALID_BLOCK = 9,
  DOS_SEEK_ERROR = 0x19,
};

// The first memory control block: below it sit the vector table, the BIOS data area and DOS.
constexpr uint16_t FIRST_MCB_SEGMENT = 0x0800;
constexpr size_t DOS_HANDLES = 20;
constexpr uint16_t FIRST_FILE_HANDLE = 5;
constexpr size_t FILE_JOURNAL_LIMIT = 256;

// What became of a file the program asked DOS to open. A program that examines no result leaves
// its failures untold; the host reads this record to say what really happened.
struct FileOpen {
  std::string name;                    // as the program gave it
  std::string path;                    // the host file it resolved to, when it did
  std::vector<std::string> looked_in;  // host directories searched, in order
  uint16_t error = 0;                  // 0 when opened, else the DOS error code returned
  std::string why;                     // the host's reason for a refusal ("a directory", ...)
  uint32_t bytes_read = 0;
  bool reached_end = false;            // a read gave fewer bytes than asked
};

// An allocation DOS refused: what was asked and the largest free block there was.
struct RefusedAllocation {
  uint16_t wanted = 0;
  uint16_t largest = 0;
};

class Dos {
 public:
  explicit Dos(Machine& machine);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  int exec(const ProgramImage& image, const std::function<void(Regs&)>& entry);

  uint16_t current_psp() const { return current_psp_; }
  // How the last program ended: the host ended the run rather than the program.
  bool last_run_host_stopped() const { return last_host_stopped_; }

  // The services behind int 21h, usable directly (tests, the loader).
  struct Block {
    uint16_t mcb;       // segment of the control block; the block's data follows it
    char type;          // 'M' or 'Z'
    uint16_t owner;     // PSP of the owner, 0 when free
    uint16_t paragraphs;
  };
  std::vector<Block> memory_chain() const;  // empty when the chain is broken
  size_t open_files() const;
  // The opens of the current (or last) program, in order; the first FILE_JOURNAL_LIMIT only.
  const std::vector<FileOpen>& file_opens() const { return opens_; }
  const std::optional<RefusedAllocation>& last_refused_allocation() const { return refused_; }
  uint16_t largest_free_block() const;

 private:
  friend class Snapshot;
  void service(Regs& regs);
  void fail(Regs& regs, uint16_t error);

  // Memory (dos_memory.cpp).
  void reset_memory();
  bool coalesce();  // merge runs of free blocks; false when the chain is broken
  void write_mcb(uint16_t mcb, char type, uint16_t owner, uint16_t paragraphs);
  Block read_mcb(uint16_t mcb) const;
  bool find_block(uint16_t segment, Block& block) const;  // block whose data starts at segment
  void allocate(Regs& regs);
  void free_block(Regs& regs);
  void resize(Regs& regs);
  void release_owned_by(uint16_t psp);

  // Files (dos_files.cpp).
  struct OpenFile {
    std::FILE* file = nullptr;
    bool writable = false;
    size_t journal = SIZE_MAX;  // its entry in opens_, if it has one
  };
  FileOpen* journal_entry(size_t index);
  size_t record_open(FileOpen entry);
  std::optional<std::filesystem::path> resolve(const std::string& dos_name, bool for_create) const;
  // A zero-terminated DOS file name; none when no 0 comes within a path's length (a name cut
  // short would open some other file).
  std::optional<std::string> string_at(uint16_t segment, uint16_t offset) const;
  int free_handle() const;
  OpenFile* file_for(uint16_t handle);
  void open(Regs& regs);
  void create(Regs& regs);
  void close(Regs& regs);
  void read(Regs& regs);
  void write(Regs& regs);
  void seek(Regs& regs);
  void close_all_files();

  // Console.
  void print(Regs& regs);

  Machine& machine_;
  uint16_t current_psp_ = 0;
  bool last_host_stopped_ = false;
  std::array<OpenFile, DOS_HANDLES> files_{};
  std::vector<uint8_t> transfer_;
  std::vector<FileOpen> opens_;
  std::optional<RefusedAllocation> refused_;  // bounce buffer for reads and writes that wrap at 1 MiB
};

}  // namespace platform
