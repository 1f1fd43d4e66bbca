// DOS as a program finds it: the loader's environment and PSP, memory blocks before and after
// the program shrinks itself, and files over the host file system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos.h"
#include "platform/environment.h"
#include "platform/machine.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Issues INT 21h with a fresh register set and returns the registers as the service left them, so
// callers read AX, BX, DX and the carry flag from the result. Arguments left out go in as zero. No
// machine is passed, so the helpers here are called from inside a running program's body.
Regs dos_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t ds = 0, uint16_t es = 0) {
  Regs regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  regs.ds = ds;
  regs.es = es;
  int86(0x21, regs);
  return regs;
}

// Runs `body` as a program with `image_paragraphs` after its PSP.
int run_program(Machine& m, uint32_t image_paragraphs, const std::function<void(Regs&)>& body) {
  // No load callback is set, so only the size matters: the body runs in place of any image code.
  ProgramImage image;
  image.paragraphs = image_paragraphs;
  return m.exec(image, body);
}

TEST(DosLoader, EnvironmentBlockAndCommandTailInThePsp) {
  MachineConfig config;
  config.environment = {"ULTRASND=240,3,3,11,5", "PATH=C:\\"};
  config.command_tail = "SONG.MOD";
  config.program_name = "C:\\PLAYER.EXE";
  Machine m(config);
  uint16_t loaded_at = 0;
  ProgramImage image;
  image.paragraphs = 0x100;
  image.load = [&](uint8_t* bytes, uint16_t segment) {
    // The segment handed to the loader callback is kept so that the program can check it against
    // its PSP: the image must start 10h paragraphs (256 bytes, the size of the PSP) after it.
    loaded_at = segment;
    bytes[0] = 0x5A;
  };
  const int code = m.exec(image, [&](Regs& regs) {
    const uint16_t psp = regs.ds;
    EXPECT_EQ(regs.es, psp);
    EXPECT_EQ(loaded_at, psp + 0x10);
    EXPECT_EQ(m.read8(linear(psp + 0x10, 0)), 0x5A);
    // The bytes CD 20, an INT 20h instruction, read as a little-endian word.
    EXPECT_EQ(m.read16(linear(psp, 0)), 0x20CD);
    EXPECT_EQ(m.read16(linear(psp, 2)), CONVENTIONAL_TOP);
    // The length counts the leading space and the eight characters of SONG.MOD, but not the
    // carriage return that follows them; the next check therefore compares ten bytes.
    EXPECT_EQ(m.read8(linear(psp, 0x80)), 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.at(psp, 0x81)), 10), " SONG.MOD\r");

    const uint16_t env = m.read16(linear(psp, 0x2C));
    // The strings, the empty string that closes them, the word 1 and the program's name. The
    // sizeof in the comparison takes in the literal's own final NUL, so the name's terminator is
    // checked too.
    const char expected[] = "ULTRASND=240,3,3,11,5\0PATH=C:\\\0\0\x01\0C:\\PLAYER.EXE";
    EXPECT_EQ(std::memcmp(m.at(env, 0), expected, sizeof expected), 0);
    EXPECT_EQ(dos_call(0x6200).bx, psp);
    // Terminating with 07h in AL must leave the body at once, which is why the line after it is a
    // failure; the code comes back as the result of exec.
    dos_call(0x4C07);
    ADD_FAILURE() << "terminate returned";
  });
  EXPECT_EQ(code, 7);
}

TEST(DosLoader, EmptyTailAndEnvironment) {
  Machine m;
  run_program(m, 0x10, [&](Regs& regs) {
    EXPECT_EQ(m.read8(linear(regs.ds, 0x80)), 0);
    EXPECT_EQ(m.read8(linear(regs.ds, 0x81)), 0x0D);
    const uint16_t env = m.read16(linear(regs.ds, 0x2C));
    EXPECT_EQ(m.read8(linear(env, 0)), 0);   // the closing empty string
    EXPECT_EQ(m.read16(linear(env, 1)), 1);  // then the count and the name
  });
}

TEST(DosLoader, StringsThatDoNotFitTheFixedBlockAreLeftOutWhole) {
  MachineConfig config;
  // With their terminators the strings take 8, 305, 208 and 7 bytes. Only BIG is dropped: the ones
  // after it are still tried, and none is cut short.
  config.environment = {"FIRST=1", "BIG=" + std::string(300, 'x'), "SECOND=" + std::string(200, 'y'), "LAST=2"};
  Machine m(config);
  run_program(m, 0x10, [&](Regs& regs) {
    const uint16_t env = m.read16(linear(regs.ds, 0x2C));
    std::vector<std::string> strings;
    uint16_t at = 0;
    // Stops on the empty string, leaving `at` on its zero byte. The count word is therefore at `at
    // + 1` and the program's name at `at + 3`.
    while (m.read8(linear(env, at)) != 0) {
      std::string s(reinterpret_cast<const char*>(m.at(env, at)));
      at = static_cast<uint16_t>(at + s.size() + 1);
      strings.push_back(s.substr(0, s.find('=')));
    }
    EXPECT_EQ(strings, (std::vector<std::string>{"FIRST", "SECOND", "LAST"}));
    EXPECT_EQ(m.read16(linear(env, static_cast<uint16_t>(at + 1))), 1);  // the closing part follows the strings
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.at(env, static_cast<uint16_t>(at + 3)))), "PROGRAM.EXE");
  });
}

// What a program finds of the layout, and the bytes a card plays from a DMA ring it allocates
// and fills with the low byte of each of its addresses: the PCM shows any move of the ring.
struct Layout {
  uint16_t environment = 0, psp = 0, ring = 0;
  std::vector<uint8_t> pcm;
  // The defaulted comparison covers the PCM as well as the three segments, so one EXPECT_EQ
  // catches a moved block and a changed sound.
  bool operator==(const Layout&) const = default;
};

struct PcmHost : Host {
  std::vector<uint8_t> pcm;
  // Audio may arrive in several pieces; appending them makes the result independent of how they
  // were split.
  void audio(const uint8_t* bytes, size_t count, uint32_t, bool) override { pcm.insert(pcm.end(), bytes, bytes + count); }
};

Layout layout_with(std::vector<std::string> environment) {
  MachineConfig config;
  config.environment = std::move(environment);
  // Declared before the machine that keeps a pointer to it, so that it is destroyed after it.
  PcmHost host;
  Machine m(config, &host);
  Layout layout;
  run_program(m, 0x100, [&](Regs& regs) {
    layout.psp = regs.ds;
    layout.environment = m.read16(linear(regs.ds, 0x2C));
    Regs shrink;
    shrink.ax = 0x4A00;
    // 10h paragraphs of PSP and 100h of image. Without this shrink the program would own all
    // memory and the allocation below would fail.
    shrink.bx = 0x110;
    shrink.es = regs.ds;
    int86(0x21, shrink);
    layout.ring = dos_call(0x4800, 0x100).ax;  // 4 KiB
    for (uint32_t i = 0; i < 0x1000; ++i) m.write8(linear(layout.ring, 0) + i, static_cast<uint8_t>(linear(layout.ring, 0) + i));
    const uint32_t physical = linear(layout.ring, 0);
    // Channel 1 is masked while it is programmed and opened again only after its address, count
    // and page are set. The write to 0Ch resets the byte flip-flop, so that each pair of writes to
    // ports 02h and 03h is taken as low byte, then high byte. The count is one less than the
    // length: 0FFFh for 4096 bytes.
    out8(0x0A, 0x05);
    out8(0x0B, 0x59);
    out8(0x0C, 0);
    out8(0x02, static_cast<uint8_t>(physical));
    out8(0x02, static_cast<uint8_t>(physical >> 8));
    out8(0x03, 0xFF);
    out8(0x03, 0x0F);
    out8(0x83, static_cast<uint8_t>(physical >> 16));
    out8(0x0A, 0x01);
    // Time constant 211 gives 1000000 / (256 - 211), about 22222 bytes a second, so the block
    // lasts some 23 ms and ends before the loop below stops at 30 ms of machine time. The length
    // is sent as 01FFh, one less than the byte count.
    for (uint8_t b : {0xD1, 0x40, 211, 0x14, 0xFF, 0x01}) out8(0x22C, b);  // 512 bytes
    while (m.now() < 30 * PS_PER_MS) idle();
  });
  layout.pcm = host.pcm;
  return layout;
}

TEST(DosLoader, TheHostEnvironmentMovesNothing) {
  const Layout empty = layout_with({});
  // Keeps the comparisons below from passing merely because both runs recorded nothing.
  EXPECT_EQ(empty.pcm.size(), 512u);
  std::vector<std::string> huge;
  for (int i = 0; i < 300; ++i) huge.push_back("VAR" + std::to_string(i) + "=" + std::string(1000, 'h'));  // 300 KB
  for (const auto& [name, environment] : std::initializer_list<std::pair<const char*, std::vector<std::string>>>{
           {"a 300 KB environment", huge},
           {"one 81-character variable", {"X=" + std::string(79, 'x')}},
           {"the fixed strings and a card setting", {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "BLASTER=A220 I5 D1"}}}) {
    EXPECT_EQ(layout_with(environment), empty) << name;
  }
}

TEST(ProgramEnvironment, FixedStringsThenTheSoundVariablesTheHostHas) {
  struct Case {
    const char* name;
    std::vector<const char*> host;
    std::vector<std::string> expected;
  };
  const std::string comspec = "COMSPEC=C:\\COMMAND.COM", path = "PATH=C:\\";
  // ULTRASNDX shows that a variable must match by its whole name, not by a prefix, and the host's
  // own PATH must not replace the fixed one.
  const Case cases[] = {
      {"empty host", {}, {comspec, path}},
      {"other variables left out", {"HOME=/root", "PATH=/usr/bin", "ULTRASNDX=1"}, {comspec, path}},
      {"both, in a fixed order", {"BLASTER=A220 I5 D1", "TERM=xterm", "ULTRASND=240,3,3,11,5"},
       {comspec, path, "ULTRASND=240,3,3,11,5", "BLASTER=A220 I5 D1"}},
      {"names are case-sensitive", {"blaster=A220"}, {comspec, path}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> host = c.host;
    // The function takes an array closed by a null pointer, like the environment handed to a C
    // program; the case lists leave that pointer out, so it is added to a copy.
    host.push_back(nullptr);
    EXPECT_EQ(program_environment(host.data()), c.expected) << c.name;
  }
  // A null array counts as a host with no variables.
  EXPECT_EQ(program_environment(nullptr), (std::vector<std::string>{comspec, path}));
}

TEST(DosMemory, ProgramOwnsAllMemoryUntilItShrinks) {
  Machine m;
  run_program(m, 0x200, [&](Regs& regs) {
    const uint16_t psp = regs.ds;
    Regs r = dos_call(0x4800, 0x0100);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, DOS_INSUFFICIENT_MEMORY);
    // The refusal also reports the largest free block in BX, which is zero while the program holds
    // everything.
    EXPECT_EQ(r.bx, 0);

    // Shrink to the PSP and image: the rest becomes one free block.
    r = dos_call(0x4A00, 0x0210, 0, 0, 0, psp);
    EXPECT_FALSE(r.carry);
    // The program's block ends at psp + 210h. One paragraph there goes to the free block's control
    // block, and the rest up to the top is what can be allocated.
    const uint16_t free_after = static_cast<uint16_t>(CONVENTIONAL_TOP - (psp + 0x210) - 1);
    EXPECT_EQ(m.dos().largest_free_block(), free_after);

    const Regs a = dos_call(0x4800, 0x0100);
    ASSERT_FALSE(a.carry);
    // The paragraph at psp + 210h holds the new block's control block, and the segment returned is
    // the one after it. The same extra paragraph separates the second block from the first.
    EXPECT_EQ(a.ax, psp + 0x210 + 1);
    const Regs b = dos_call(0x4800, 0x0080);
    ASSERT_FALSE(b.carry);
    EXPECT_EQ(b.ax, a.ax + 0x100 + 1);

    // A request larger than any block reports the largest one.
    r = dos_call(0x4800, 0xFFFF);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, DOS_INSUFFICIENT_MEMORY);
    // Each allocation costs its size plus one paragraph for a control block: 101h for the first
    // and 81h for the second.
    EXPECT_EQ(r.bx, free_after - 0x100 - 1 - 0x80 - 1);

    // Freeing the first leaves a hole that first fit reuses for what fits in it.
    EXPECT_FALSE(dos_call(0x4900, 0, 0, 0, 0, a.ax).carry);
    const Regs c = dos_call(0x4800, 0x0040);
    EXPECT_EQ(c.ax, a.ax);
    const Regs d = dos_call(0x4800, 0x00C0);  // does not fit in the 0BFh left of the hole
    EXPECT_GT(d.ax, b.ax);

    // Free everything: the neighbours merge back into one block.
    for (uint16_t seg : {c.ax, b.ax, d.ax}) EXPECT_FALSE(dos_call(0x4900, 0, 0, 0, 0, seg).carry);
    // The 0BFh remainder of the hole was never allocated, yet it has to be merged too for the
    // total to match the figure taken before the allocations.
    EXPECT_EQ(m.dos().largest_free_block(), free_after);
    EXPECT_EQ(m.dos().memory_chain().size(), 3u);  // environment, program, free
  });
  // After the exit everything is free again.
  EXPECT_EQ(m.dos().memory_chain().size(), 1u);
}

TEST(DosMemory, ResizeAndFreeRefuseWhatIsNotABlock) {
  Machine m;
  run_program(m, 0x100, [&](Regs& regs) {
    const uint16_t psp = regs.ds;
    dos_call(0x4A00, 0x0110, 0, 0, 0, psp);
    const Regs a = dos_call(0x4800, 0x0100);
    const Regs b = dos_call(0x4800, 0x0100);

    // `bx_after` is what BX must hold after the refusal. An invalid block leaves the request as it
    // was, while a failed growth reports the largest size the block could have: 100h here, since
    // the next block follows it directly.
    struct Case { const char* what; uint16_t ax; uint16_t bx; uint16_t es; uint16_t error; uint16_t bx_after; };
    const Case cases[] = {
        {"free inside a block", 0x4900, 0, static_cast<uint16_t>(a.ax + 1), DOS_INVALID_BLOCK, 0},
        {"resize a non-block", 0x4A00, 0x10, 0x1234, DOS_INVALID_BLOCK, 0x10},
        {"grow into a used neighbour", 0x4A00, 0x0101, a.ax, DOS_INSUFFICIENT_MEMORY, 0x0100},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const Regs r = dos_call(c.ax, c.bx, 0, 0, 0, c.es);
      EXPECT_TRUE(r.carry);
      EXPECT_EQ(r.ax, c.error);
      EXPECT_EQ(r.bx, c.bx_after);
    }

    // Shrinking a block frees its tail; growing again takes the freed tail back.
    EXPECT_FALSE(dos_call(0x4A00, 0x0040, 0, 0, 0, a.ax).carry);
    // Cutting 100h down to 40h leaves 0C0h paragraphs, one of which becomes a control block. A
    // request for 0BFh therefore fits exactly, and its segment is a + 41h.
    const Regs hole = dos_call(0x4800, 0x00BF);
    EXPECT_EQ(hole.ax, a.ax + 0x41);
    // The tail has to be free again before the first block can grow over it.
    dos_call(0x4900, 0, 0, 0, 0, hole.ax);
    EXPECT_FALSE(dos_call(0x4A00, 0x0100, 0, 0, 0, a.ax).carry);
    // With the tail taken back there is no hole before the second block, so the new one comes
    // after it: 100h paragraphs, then a control block.
    EXPECT_EQ(dos_call(0x4800, 0x0100).ax, b.ax + 0x101);
  });
}

TEST(DosMemory, BrokenChainIsReported) {
  Machine m;
  run_program(m, 0x100, [&](Regs& regs) {
    // Leaves free memory behind the program, so that the small request below would succeed if the
    // chain were whole and its failure can only come from the damage.
    dos_call(0x4A00, 0x0110, 0, 0, 0, regs.ds);
    // A control block sits in the paragraph before its segment and begins with the letter M or Z;
    // any other value there breaks the chain.
    m.write8(linear(regs.ds - 1, 0), 'X');  // trample the program's own control block
    const Regs r = dos_call(0x4800, 0x0010);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, DOS_MCB_DESTROYED);
  });
}

struct DosFilesTest : ::testing::Test {
  fs::path root;
  MachineConfig config;

  void SetUp() override {
    // mkdtemp writes the generated name into its argument, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/dos_files_XXXXXX";
    root = mkdtemp(pattern);
    fs::create_directories(root / "run" / "Sounds");
    fs::create_directories(root / "data");
    fs::create_directories(root / "more");
    write(root / "run" / "KALVOR.MOD", "module bytes 0123456789");
    write(root / "run" / "ss.cfg", "cfg");
    write(root / "run" / "Sounds" / "Boom.Sam", "boom");
    write(root / "data" / "SAMPLE1.SAM", "first");
    write(root / "more" / "SAMPLE1.SAM", "second");
    write(root / "more" / "EXTRA.SAM", "extra");
    config.current_directory = (root / "run").string();
    // SAMPLE1.SAM is in both directories with different contents, so what is read shows which one
    // was searched first.
    config.data_directories = {(root / "data").string(), (root / "more").string()};
  }
  void TearDown() override { fs::remove_all(root); }
  // The temporary stream is closed at the end of the statement, so the text is on disk before any
  // test opens the file.
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

  // Puts a name at 6000:0000 and opens it.
  static Regs open(const std::string& name, uint8_t access = 0) {
    // The extra byte copies the terminating NUL, which ends the name for DOS. Names must stay
    // under 256 bytes with it, as `read_all` uses the memory from offset 100h.
    std::memcpy(mem(0x6000, 0), name.c_str(), name.size() + 1);
    return dos_call(static_cast<uint16_t>(0x3D00 | access), 0, 0, 0, 0x6000);
  }
  // Reads from the current position, at most 200 bytes. The string is built from the count in AX
  // because file data has no terminator.
  static std::string read_all(uint16_t handle) {
    const Regs r = dos_call(0x3F00, handle, 200, 0x0100, 0x6000);
    EXPECT_FALSE(r.carry);
    return std::string(reinterpret_cast<const char*>(mem(0x6000, 0x0100)), r.ax);
  }
};

TEST_F(DosFilesTest, OpenReadSeekClose) {
  Machine m(config);
  run_program(m, 0x10, [&](Regs&) {
    // Bit 7 of the access byte is DOS's no-inherit flag; the low bits still ask for reading only.
    const Regs opened = open("KALVOR.MOD", 0x80);
    ASSERT_FALSE(opened.carry);
    const uint16_t h = opened.ax;
    // Handles 0 to 4 are the standard devices a DOS program starts with.
    EXPECT_GE(h, 5);

    Regs r = dos_call(0x3F00, h, 6, 0x0100, 0x6000);
    EXPECT_EQ(r.ax, 6);
    EXPECT_EQ(std::memcmp(mem(0x6000, 0x0100), "module", 6), 0);

    // The origin is in AL (0 start, 1 current position, 2 end), the offset goes in as CX:DX and
    // the new position comes back in DX:AX.
    r = dos_call(0x4202, h, 0, 0);  // from the end, offset 0: the length
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.dx, 0);
    EXPECT_EQ(r.ax, 23);
    EXPECT_EQ(dos_call(0x3F00, h, 16, 0x0100, 0x6000).ax, 0);  // at the end: nothing
    r = dos_call(0x4200, h, 0, 0);
    EXPECT_EQ(r.ax, 0);
    // FFFF:FFFF is -1 as a signed offset. The seek before it put the position at 0, so this would
    // land before the start of the file.
    r = dos_call(0x4201, h, 0xFFFF, 0xFFFF);  // back one from the start: refused
    EXPECT_TRUE(r.carry);
    // The text before the digits, "module bytes ", is 13 characters long, so reading from here
    // gives the last ten of the 23 bytes.
    dos_call(0x4200, h, 0, 13);
    EXPECT_EQ(read_all(h), "0123456789");

    EXPECT_FALSE(dos_call(0x3E00, h).carry);
    r = dos_call(0x3E00, h);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, DOS_INVALID_HANDLE);
    r = dos_call(0x3F00, h, 1, 0x0100, 0x6000);
    EXPECT_EQ(r.ax, DOS_INVALID_HANDLE);
  });
}

TEST_F(DosFilesTest, NamesResolveIgnoringCaseAndFallBackToDataDirectories) {
  // An `error` of 0 means the open must succeed and the file hold `content`; otherwise `content`
  // is not looked at.
  struct Case { const char* name; uint8_t access; const char* content; uint16_t error; };
  const Case cases[] = {
      {"SS.CFG", 0, "cfg", 0},                        // host name is lower case
      {"c:kalvor.mod", 0, "module bytes 0123456789", 0},
      {"SOUNDS\\BOOM.SAM", 0, "boom", 0},             // directory and file both by case
      {"SAMPLE1.SAM", 0, "first", 0},                 // data directories in order
      {"EXTRA.SAM", 0x80, "extra", 0},
      {"EXTRA.SAM", 2, "", DOS_FILE_NOT_FOUND},       // the fallback is for reading only
      {"SOUNDS\\SAMPLE1.SAM", 0, "", DOS_FILE_NOT_FOUND},  // and for plain names only
      {"MISSING.MOD", 0, "", DOS_FILE_NOT_FOUND},
      {"NODIR\\KALVOR.MOD", 0, "", DOS_FILE_NOT_FOUND},
      {"SOUNDS", 0, "", DOS_ACCESS_DENIED},
  };
  Machine m(config);
  run_program(m, 0x10, [&](Regs&) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const Regs r = open(c.name, c.access);
      if (c.error) {
        EXPECT_TRUE(r.carry);
        EXPECT_EQ(r.ax, c.error);
        continue;
      }
      ASSERT_FALSE(r.carry);
      EXPECT_EQ(read_all(r.ax), c.content);
      dos_call(0x3E00, r.ax);
    }
  });
}

TEST_F(DosFilesTest, HandlesRunOutAndAreGivenBackAtExit) {
  Machine m(config);
  run_program(m, 0x10, [&](Regs&) {
    // Nothing is closed, so each open must take the next handle in order until the table is full.
    for (uint16_t i = FIRST_FILE_HANDLE; i < DOS_HANDLES; ++i) EXPECT_EQ(open("SS.CFG").ax, i);
    const Regs r = open("SS.CFG");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, DOS_TOO_MANY_FILES);
  });
  // A second program on the same machine gets the first handle again, although the one before it
  // exited with all of its files open.
  run_program(m, 0x10, [&](Regs&) { EXPECT_EQ(open("SS.CFG").ax, FIRST_FILE_HANDLE); });
}

TEST_F(DosFilesTest, CreateWriteAndReadBack) {
  Machine m(config);
  run_program(m, 0x10, [&](Regs&) {
    std::memcpy(mem(0x6000, 0), "OUT.TXT", 8);
    const Regs created = dos_call(0x3C00, 0, 0, 0, 0x6000);
    ASSERT_FALSE(created.carry);
    std::memcpy(mem(0x6000, 0x100), "hello there", 11);
    EXPECT_EQ(dos_call(0x4000, created.ax, 11, 0x0100, 0x6000).ax, 11);
    // Moves back to just after "hello", so that the empty write below drops " there".
    dos_call(0x4200, created.ax, 0, 5);
    dos_call(0x4000, created.ax, 0, 0x0100, 0x6000);  // a write of nothing cuts the file here
    dos_call(0x3E00, created.ax);
    // Opened by a lower-case name and with access 0, reading only, which is why the write further
    // down is refused.
    const Regs reopened = open("out.txt");
    EXPECT_EQ(read_all(reopened.ax), "hello");
    const Regs refused = dos_call(0x4000, reopened.ax, 1, 0x0100, 0x6000);
    EXPECT_TRUE(refused.carry);
    EXPECT_EQ(refused.ax, DOS_ACCESS_DENIED);
  });
  EXPECT_TRUE(fs::exists(root / "run" / "OUT.TXT"));
}

TEST_F(DosFilesTest, PrintWritesUpToTheDollar) {
  Machine m(config);
  ::testing::internal::CaptureStdout();
  run_program(m, 0x10, [&](Regs&) {
    // The 20 bytes leave out the literal's NUL: the dollar sign alone ends the text, and it is not
    // printed itself.
    std::memcpy(mem(0x6000, 0), "Loading...\r\n$ignored", 20);
    dos_call(0x0900, 0, 0, 0, 0x6000);
  });
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Loading...\r\n");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST_F(DosFilesTest, ANameWithNoEndWithinAPathsLengthOpensNothing) {
  // A host file exists whose name is exactly 128 characters, and the program asks for those plus
  // five more. Were the name silently cut at 128, the open would succeed with the wrong file; it
  // has to fail with a path error instead.
  const std::string cut(128, 'A');
  write(root / "run" / cut, "the file a cut name would reach");
  Machine m(config);
  run_program(m, 0x10, [&](Regs&) {
    const Regs r = open(cut + "BCDEF");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, DOS_PATH_NOT_FOUND);
  });
}

}  // namespace
}  // namespace platform
