// The graphics library's own gather writes retired once the menu's graphics are claimed: its set-up
// commands inside the initializer, its texture bindings and its padding, parsed write by write; every
// other write is the machine's to reject.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/big_endian.hpp"
#include "frame_fixture.hpp"
#include "machine/machine.hpp"
#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/native_hooks.hpp"

namespace {

// The same base and size go into r3 and r4 when the initializer opens, then into guest memory at
// 0x81116460 and 0x81116468, where r3 points when it completes.
constexpr u32 kFifoBase = 0x80700000;
constexpr u32 kFifoSize = 0x40000;
constexpr u32 kContext = 0x80710000;
constexpr u32 kSetupPc = 0x81542000;  // an instruction of the library's pages
// The primary opcode sits in the top six bits, so stw (36), stb (38) and psq_st (60) become these
// words with every register field zero.
constexpr u32 kStw = 0x90000000;
constexpr u32 kStb = 0x98000000;
constexpr u32 kPsqSt = 0xF0000000;

u32 complete(u32, u32) { return 1; }

struct GatherRetire : MenuMachineFixture {
  GcWiiNativeRenderApi render{1};
  GcWiiNativeFrameApi frame{1};
  WiiGxHost host{};

  // The store is put at kSetupPc before the digests are taken, so the proved page contains it.
  // write() may later replace that word, which is why fresh_scope() puts it back before starting
  // the layer again.
  void SetUp() override {
    set_up_code(13);
    put32(kSetupPc, kStw);
    ASSERT_TRUE(wii_menu_code_digests_of(cpu.get(), &digests));
    frame.native_frame_complete = complete;
    host = {.machine = machine.get(), .cpu = cpu.get(), .boot_title = kWiiMenuTitle, .menu_digests = &digests};
    ASSERT_TRUE(wii_menu_frame_start(&host, &render, &frame));
    machine->gather_hook = wii_menu_frame_gather;
    put32(0x800000E4, kContext);
  }

  // Returns what the layer wrote to stderr, which is empty when it accepts the entry. A refusal
  // leaves cpu->halt set, so a test that goes on afterwards clears it by hand.
  std::string enter(u32 pc) {
    cpu->pc = pc;
    ::testing::internal::CaptureStderr();
    const u32 result = wii_menu_frame_entry(cpu.get(), pc);
    EXPECT_EQ(result, cpu->halt) << "the scope sites let the guest run unless they stop it";
    return ::testing::internal::GetCapturedStderr();
  }
  // The next case on a layer started afresh, as after a new boot.
  u64 fresh_scope() {
    ::testing::internal::CaptureStdout();
    wii_menu_frame_stop();
    const std::string lines = ::testing::internal::GetCapturedStdout();
    // The machine outlives the restart and still carries the owner's name. It is emptied here so
    // that open_scope() can make the claim again.
    machine->graphics_owner.clear();
    put32(kSetupPc, kStw);  // the page's bytes as proved
    EXPECT_TRUE(wii_menu_frame_start(&host, &render, &frame));
    EXPECT_EQ(open_scope(), "");
    const std::string key = "\"retired_initialization_writes\":";
    return std::stoull(lines.substr(lines.find(key) + key.size()));
  }
  // Enters the initializer and leaves it open: set-up writes are taken from here until the entry
  // at 0x815F7CA8 closes it.
  std::string open_scope() {
    cpu->gpr[3] = kFifoBase;
    cpu->gpr[4] = kFifoSize;
    return enter(0x815F7CA4);
  }
  // Puts the store instruction at pc, then offers the write to the hook directly: 1 means retired,
  // 0 means left to the machine. The low `width` bytes of value are the data, most significant
  // first, so 0x0830 with width 2 is 0x08 followed by 0x30.
  int write(u32 pc, u64 value, u32 width, u32 insn = kStw, u32 address = kGatherPipeBase) {
    cpu->pc = pc;
    put32(pc, insn);
    return wii_menu_frame_gather(machine.get(), cpu.get(), address, value, width);
  }
};

TEST_F(GatherRetire, NothingIsRetiredBeforeTheClaim) {
  EXPECT_EQ(write(kSetupPc, 0x61000000, 4), 0);
  EXPECT_EQ(open_scope(), "");
  EXPECT_EQ(machine->graphics_owner, "ipl43u-frame");
  EXPECT_EQ(write(kSetupPc, 0x61000000, 4), 1);
  // The write just retired holds the opcode 0x61 and three of the four bytes that follow it. One
  // byte is still due, so completion is refused.
  cpu->halt = 0;
  EXPECT_EQ(enter(0x815F7CA8), "Native Menu frame unsupported: graphics initializer completion\n")
      << "a command is still open";
}

// Chooses a store that really writes that many bytes: stb, sth, stfd, or stw for any other width.
// With a mismatched store the write would be refused for its width and not for its command.
u32 store_for(u32 width) { return width == 1 ? kStb : width == 2 ? 0xB0000000 : width == 8 ? 0xD8000000 : kStw; }

TEST_F(GatherRetire, SetUpCommandsSpanWritesAndARefusalKeepsTheParse) {
  ASSERT_EQ(open_scope(), "");
  struct Write {
    u64 value;
    u32 width;
  };
  struct Case {
    const char* what;
    std::vector<Write> accepted;  // retired in turn
    Write refused;                // then refused, with the parse where it was
  };
  // An XF header holds the word count less one, then the address: 0x000F1048 is 16 words, ending
  // at 0x1057, and their 64 data bytes are the eight 8-byte writes. Nine words at 0x1050 would end
  // at 0x1058, one past that, and are refused at the header. In the last case 0x460000 is written
  // as four bytes, so the register is 0x00 and 0x46 is only part of its value.
  const std::vector<Case> cases = {
      {"a BP load whose last header byte comes alone", {{0x61000000, 4}, {0x00, 1}}, {0x05, 1}},
      {"BP 0x66 with its own values only", {{0x61, 1}, {0x66001100, 4}, {0x61, 1}}, {0x66001200, 4}},
      {"BP registers outside the list", {{0x61, 1}}, {0x45000000, 4}},
      {"XF: 16 words at 0x1048 fill its room; their data is not looked at",
       {{0x10, 1},
        {0x000F1048, 4},
        {0xFFFFFFFFFFFFFFFF, 8},
        {0xFFFFFFFFFFFFFFFF, 8},
        {0xFFFFFFFFFFFFFFFF, 8},
        {0xFFFFFFFFFFFFFFFF, 8},
        {0xFFFFFFFFFFFFFFFF, 8},
        {0xFFFFFFFFFFFFFFFF, 8},
        {0xFFFFFFFFFFFFFFFF, 8},
        {0xFFFFFFFFFFFFFFFF, 8},
        {0x0048, 2}},
       {0xFF, 1}},
      {"XF: 17 words", {{0x10, 1}}, {0x00101000, 4}},
      {"XF: 9 words at 0x1050", {{0x10, 1}}, {0x00081050, 4}},
      {"CP: registers of the list", {{0x0830, 2}, {0x12345678, 4}, {0x08, 1}}, {0x21, 1}},
      {"a BP load of one register after another", {{0x61, 1}, {0x460000, 4}}, {0x61FF000000000000, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Write& w : c.accepted) EXPECT_EQ(write(kSetupPc, w.value, w.width, store_for(w.width)), 1);
    EXPECT_EQ(write(kSetupPc, c.refused.value, c.refused.width, store_for(c.refused.width)), 0);
    // The counter counts writes, not commands or bytes, and starts from zero after each restart.
    // The refused write must not appear in it. The call also leaves a new initializer open for the
    // next case and for the checks after the loop.
    EXPECT_EQ(fresh_scope(), c.accepted.size());
  }
  // A refused write leaves its command where it was: register 0x20 and its value still complete it.
  EXPECT_EQ(write(kSetupPc, 0x08, 1, kStb), 1);
  EXPECT_EQ(write(kSetupPc, 0x21, 1, kStb), 0);
  EXPECT_EQ(write(kSetupPc, 0x20, 1, kStb), 1);
  // These four zero bytes are the value of register 0x20 and end the command, so the next byte is
  // read as an opcode.
  EXPECT_EQ(write(kSetupPc, 0, 4), 1);
  EXPECT_EQ(write(kSetupPc, 0x21, 1, kStb), 0) << "no command of that opcode";
  put32(0x81116460, kFifoBase);
  put32(0x81116468, kFifoSize);
  cpu->gpr[3] = 0x81116460;
  EXPECT_EQ(enter(0x815F7CA8), "");
}

TEST_F(GatherRetire, OnlyStoresOfTheWritesWidthToThePipeAreTaken) {
  ASSERT_EQ(open_scope(), "");
  // 0x48 is a whole command in one byte, so the refusals in this test come from the store, its
  // address, its page or the context, and not from an unfinished parse.
  EXPECT_EQ(write(kSetupPc, 0x48, 1, kStw), 0) << "a word store cannot write one byte";
  EXPECT_EQ(write(kSetupPc, 0x48, 1, kStb, kGatherPipeBase + 4), 0);
  EXPECT_EQ(write(0x81550000, 0x48, 1, kStb), 0) << "outside the library's pages";
  // Bits 12 to 14 of psq_st choose the quantisation register. The first store names gqr[2], whose
  // type 4 is not a plain float. The next ones name gqr[0].
  cpu->gqr[2] = 4;  // a quantised store type
  EXPECT_EQ(write(kSetupPc, 0x48484848, 4, kPsqSt | 2 << 12), 0);
  EXPECT_EQ(write(kSetupPc, 0x48484848, 4, kPsqSt), 1);
  // A paired store writes two floats, so its second half arrives at the pipe's address plus 4 and
  // is taken, unlike the byte store above. With bit 15 set the instruction stores a single value
  // and has no second half.
  EXPECT_EQ(write(kSetupPc, 0x48484848, 4, kPsqSt, kGatherPipeBase + 4), 1);
  EXPECT_EQ(write(kSetupPc, 0x48484848, 4, kPsqSt | 1 << 15, kGatherPipeBase + 4), 0) << "one value only";
  put32(0x800000E4, kContext + 4);
  EXPECT_EQ(write(kSetupPc, 0x48, 1, kStb), 0) << "another context";
}

TEST_F(GatherRetire, TextureBindingsAndPaddingOutsideTheInitializer) {
  ASSERT_EQ(open_scope(), "");
  put32(0x81116460, kFifoBase);
  put32(0x81116468, kFifoSize);
  cpu->gpr[3] = 0x81116460;
  ASSERT_EQ(enter(0x815F7CA8), "");
  EXPECT_EQ(wii_menu_frame_counters().initializers, 1u);

  struct Binding {
    u32 pc;
    u32 map;
    u64 value;
    u32 width;
    int retired;
  };
  // The register in the top byte must match the map in r31, and maps 4 to 7 have their own bank:
  // map 3 gives 0x83, while map 5 gives 0xA1 and not 0x85. Map 8 does not exist. Each write is
  // judged by its own pc, so the word for map 3 needs no new 0x61 before it.
  for (const Binding b : {Binding{0x815460BC, 0, 0x61, 1, 1}, Binding{0x815460BC, 0, 0x62, 1, 0},
                          Binding{0x815460C8, 5, 0xA1000000, 4, 1}, Binding{0x815460C8, 5, 0x85000000, 4, 0},
                          Binding{0x815460C8, 3, 0x83123456, 4, 1}, Binding{0x81546158, 8, 0x98000000, 4, 0},
                          Binding{0x81546158, 7, 0xBB000000, 4, 1}, Binding{0x815460C0, 0, 0x61, 1, 0}}) {
    cpu->gpr[31] = b.map;
    EXPECT_EQ(write(b.pc, b.value, b.width), b.retired) << std::hex << b.pc << " " << b.value;
  }

  cpu->lr = 0x81541930;
  EXPECT_EQ(write(0x8154193C, 0, 4), 0) << "not the start of the padding";
  // One round is eight zero words, from pc 0x81541938 to 0x81541954. After the last word the
  // sequence may start again, which the second round shows.
  for (u32 round = 0; round < 2; ++round) {
    for (u32 pc = 0x81541938; pc <= 0x81541954; pc += 4) EXPECT_EQ(write(pc, 0, 4), 1) << std::hex << pc;
  }
  // The pc is the one expected next, so only the non-zero value can cause the refusal.
  EXPECT_EQ(write(0x81541938, 1, 4), 0);
  ::testing::internal::CaptureStdout();
  wii_menu_frame_stop();
  const std::string lines = ::testing::internal::GetCapturedStdout();
  // Only the first line of output is compared. The initializer was opened and closed with no
  // writes in between, hence 0; four rows of the binding table were accepted; two rounds of eight
  // words make 16.
  EXPECT_EQ(lines.substr(0, lines.find('\n') + 1),
            "{\"native_menu_sdk_setup\":1,\"retired_initialization_writes\":0,\"retired_texture_binding_writes\":4,"
            "\"retired_shutdown_padding_writes\":16}\n");
}

// A write the layer does not take is rejected by the machine, whose line ends the run.
TEST_F(GatherRetire, AStrayWriteInAClaimedMachineIsRejected) {
  ASSERT_EQ(open_scope(), "");
  EXPECT_EQ(open_scope(), "Native Menu frame unsupported: graphics initializer storage/identity\n")
      << "the claim is made once";
  // The second claim has already halted the processor. Clearing it lets the check at the end show
  // that the stray write halts it by itself.
  cpu->halt = 0;
  cpu->pc = 0x81330000;
  cpu->lr = 0x81330100;
  put32(cpu->pc, kStw);
  ::testing::internal::CaptureStderr();
  // This goes through the machine's own write path, not straight to the hook. The value is one
  // that is retired at kSetupPc inside the initializer, but this pc lies elsewhere. The empty fill
  // buffer afterwards shows that no byte got through.
  gcn_gp_cpu_write(machine.get(), kGatherPipeBase, 0x61000000, 4);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Native graphics owner ipl43u-frame rejected CPU gather write pc=81330000 lr=81330100 address=0c008000 "
            "width=4\n");
  EXPECT_EQ(cpu->halt, 1);
  EXPECT_EQ(machine->gp.fill, 0u);
}

}  // namespace
