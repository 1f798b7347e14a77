// Memory cards, host cards, Transfer Paks and the native save, on real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/model/memory_card_file.hpp"
#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "model_fixture.hpp"
#include "platform/file.hpp"
#include "support/fault_injection.hpp"
#include "support/links.hpp"
#include "support/linux_tools.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;
using sablon::testing::read_text;
using sablon::testing::sha256sum;
using sablon::testing::TemporaryFolder;

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be read right after. An existing file is replaced, not appended to.
void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Compares the whole card byte for byte with one written by a Python script. A card is 131072
// bytes. Its first 0x2000 hold frames of 128 bytes, where byte 127 of each frame filled in by the
// script is the XOR of the 127 before it, and everything from 0x2000 on is 0xFF.
TEST(LauncherMemoryCard, ABlankCardMatchesOneBuiltApart) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  TemporaryFolder folder("memcard");
  const std::string card = folder.file("card1.mcd");
  const std::string expected = folder.file("expected.mcd");
  // The layout written out from the card's description, in another language.
  const std::string script =
      "import sys\n"
      "c=bytearray(131072)\n"
      "def x(f): \n"
      "  v=0\n"
      "  for b in f[:127]: v^=b\n"
      "  return v\n"
      "c[0:2]=b'MC'\n"
      "c[127]=x(c[0:128])\n"
      "for n in range(1,16):\n"
      "  o=128*n; c[o]=0xA0; c[o+8]=0xFF; c[o+9]=0xFF; c[o+127]=x(c[o:o+128])\n"
      "for n in range(16,36):\n"
      "  o=128*n; c[o:o+4]=b'\\xff'*4; c[o+8]=0xFF; c[o+9]=0xFF; c[o+127]=x(c[o:o+128])\n"
      "c[0x1F80:0x2000]=c[0:128]\n"
      "c[0x2000:]=b'\\xff'*(131072-0x2000)\n"
      "open(sys.argv[1],'wb').write(c)\n";
  write(folder.file("card.py"), script);
  // Without the expected card the comparison below would mean nothing, so a failing script ends
  // the test.
  ASSERT_EQ(std::system(("python3 '" + folder.file("card.py") + "' '" + expected + "'").c_str()), 0);
  ASSERT_EQ(trelkui_memcard_format_file(card.c_str()), 0);
  EXPECT_EQ(read_text(card), read_text(expected));
  // An existing file is never overwritten.
  write(card, "keep me");
  EXPECT_EQ(trelkui_memcard_format_file(card.c_str()), -1);
  EXPECT_EQ(read_text(card), "keep me");
}

TEST(LauncherMemoryCard, AFailedWriteLeavesNoHalfCardSoARetryCanSucceed) {
  TemporaryFolder folder("memcard-full");
  const std::string card = folder.file("card.mcd");
  {
    // The limit of 4096 bytes is far below the card's 131072, so the write fails partway. The
    // braces lift the limit again before the retry.
    sablon::testing::FileSizeLimit limit(4096);
    EXPECT_EQ(trelkui_memcard_format_file(card.c_str()), -1);
  }
  // The formatter refuses a file that already exists, so a partial card left here would block the
  // retry as well.
  EXPECT_FALSE(std::filesystem::exists(card));
  EXPECT_EQ(trelkui_memcard_format_file(card.c_str()), 0);
  EXPECT_EQ(std::filesystem::file_size(card), 131072u);
}

TEST(LauncherMemoryCard, PathsTheFieldCannotHoldAreRefusedWhole) {
  TemporaryFolder folder("memcard-long");
  LauncherTestHost host("psx");
  host.config.memcard_inspect = nullptr;
  ModelHolder m;
  m.init(&host.settings, &host.config);
  // The slots report 37 and 9 although no inspect hook is set and this test has not chosen a card
  // yet. Making a blank card in slot 0 brings its count down to 0.
  EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 0), 37);
  EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 1), 9);
  const std::string short_path = folder.file("a.mcd");
  launcher_model_new_memcard(m.get(), 0, short_path.c_str());
  EXPECT_STREQ(m->settings.memcard_path[0], short_path.c_str());
  EXPECT_EQ(launcher_model_memcard_blocks_used(m.get(), 0), 0);
  // 520 bytes: stored cut to 511 it would name another file than the one written.
  // A folder the file could really be made in, so that only the refusal keeps it from being written.
  std::filesystem::path nested = folder.path();
  while (nested.string().size() < 400) nested /= std::string(100, 'd');
  // The loop adds 101 bytes a turn and stops at 400 or more, so from a shorter start the folder
  // path has at most 500 bytes. At least 19 then remain for the file name, and no single name
  // grows past what file systems commonly allow.
  std::filesystem::create_directories(nested);
  // The separator takes one byte, so the parts add up to 520: with a folder path of 450 bytes the
  // name has 519 - 450 = 69.
  const std::string deep = (nested / std::string(519 - nested.string().size(), 'c')).string();
  ASSERT_EQ(deep.size(), 520u);
  launcher_model_new_memcard(m.get(), 1, deep.c_str());
  EXPECT_FALSE(std::filesystem::exists(deep));
  EXPECT_STREQ(m->settings.memcard_path[1], "");
  // Choosing an existing card follows the same rule as making one: the overlong path is refused
  // and the slot keeps its earlier card.
  launcher_model_set_memcard_path(m.get(), 0, deep.c_str());
  EXPECT_STREQ(m->settings.memcard_path[0], short_path.c_str());
}

TEST(LauncherHostCards, AssignInspectAndBlock) {
  LauncherTestHost host("gamecube");
  // An answer of 0 from assign means the card was accepted; the 3 given further down is a
  // rejection.
  host.answer("host_cards.assign", 0);
  host.answer("host_cards.inspect", 0);
  host.answer("host_cards.default_card", 1);
  TrelkLauncherCHostCardInfo bad{};
  // The card is marked as not ok, and it claims 80 used blocks of 59, more than it can hold.
  bad.ok = 0;
  bad.total_blocks = 59;
  bad.used_blocks = 80;
  host.add_record("host_cards.inspect", bad);
  ModelHolder m;
  m.init(&host.settings, &host.config);
  ASSERT_EQ(launcher_model_host_card_slot_count(m.get()), 2);
  // Selecting succeeds because assign accepted the path. What inspect then reports does not undo
  // the choice, but makes the slot a blocking one.
  EXPECT_TRUE(launcher_model_select_card_path(m.get(), 0, "/cards/a.raw", 0));
  EXPECT_STREQ(m->settings.memcard_path[0], "/cards/a.raw");
  EXPECT_EQ(m->host_card_info[0].used_blocks, 59);  // clamped to the card
  EXPECT_EQ(launcher_model_host_card_blocking_slot(m.get()), 0);
  // 600 characters do not fit the path field. The slot gets an error text and keeps the card it
  // had.
  const std::string deep(600, 'p');
  EXPECT_FALSE(launcher_model_select_card_path(m.get(), 0, deep.c_str(), 0));
  EXPECT_STREQ(m->host_card_error[0], "The memory-card path is too long.");
  EXPECT_STREQ(m->settings.memcard_path[0], "/cards/a.raw");
  // The rejection holds for one call only; later calls to assign would get the 0 from above again.
  host.answer_once("host_cards.assign", 3);
  host.out_text("host_cards.assign", 0, "");
  EXPECT_FALSE(launcher_model_select_card_path(m.get(), 1, "/cards/b.raw", 0));
  EXPECT_STREQ(m->host_card_error[1], "The host rejected this memory card.");
}

TEST(LauncherNativeSave, ImportKeepsTheOldSaveAsBackupAndRefusesWrongSizes) {
  SABLON_SKIP_ON_WINDOWS("checks the permission bits of the files it makes, which Windows files do not carry");
  TemporaryFolder folder("sram");
  const std::string target = folder.file("game.sav");
  const std::string incoming = folder.file("other.sav");
  write(target, std::string(8192, 'o'));
  write(incoming, std::string(8192, 'n'));
  // Taken before the import, since afterwards these bytes should exist only in the backup.
  const std::string old_digest = sha256sum(target);
  TrelkLauncherCConfig host = sablon::testing::bare_wii_host();
  host.console_name = "SUPER NINTENDO";
  // The config holds a bare pointer into the string, so target has to outlive the config and must
  // not be changed while the model uses it.
  host.native_save_path = target.c_str();
  host.native_save_size = 8192;
  ModelHolder m;
  m.init(nullptr, &host);
  // Importing the target onto itself is noticed first and reported with a message of its own, so
  // no backup is made from it.
  launcher_model_import_sram(m.get(), target.c_str());
  EXPECT_STREQ(m->save_message, "That file is already the current save.");
  launcher_model_import_sram(m.get(), incoming.c_str());
  EXPECT_STREQ(m->save_message, "Imported 8192 native save bytes.");
  EXPECT_EQ(sha256sum(target + ".bak"), old_digest);
  EXPECT_EQ(read_text(target), std::string(8192, 'n'));
  EXPECT_FALSE(std::filesystem::exists(target + ".import.tmp"));
  // A save that came in through the import must not be readable by other users of the machine.
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
  const std::string big = folder.file("big.sav");
  write(big, std::string(32768, 'b'));
  // The size is compared with native_save_size before anything is replaced, so the save imported
  // above stays as it is.
  launcher_model_import_sram(m.get(), big.c_str());
  EXPECT_STREQ(m->save_message, "Save import rejected: 32768 bytes; expected 8192 native save bytes.");
  EXPECT_EQ(read_text(target), std::string(8192, 'n'));
}

TEST(LauncherNativeSave, AWriteThatFailsKeepsTheTargetsBytes) {
  TemporaryFolder folder("sram-full");
  const std::string target = folder.file("game.sav");
  const std::string incoming = folder.file("other.sav");
  write(target, std::string(100, 'o'));
  write(incoming, std::string(16384, 'n'));
  TrelkLauncherCConfig host = sablon::testing::bare_wii_host();
  host.native_save_path = target.c_str();
  ModelHolder m;
  m.init(nullptr, &host);
  {
    // 8192 bytes is half of the incoming save, so writing the temporary fails partway, before the
    // target's turn comes.
    sablon::testing::FileSizeLimit limit(8192);
    launcher_model_import_sram(m.get(), incoming.c_str());
  }
  EXPECT_STREQ(m->save_message, "Could not import the save; the existing save was kept.");
  EXPECT_EQ(read_text(target), std::string(100, 'o'));
  EXPECT_FALSE(std::filesystem::exists(target + ".import.tmp"));
  // Clearing takes the save away from its own name but keeps its bytes as the backup.
  launcher_model_clear_sram(m.get());
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(read_text(target + ".bak"), std::string(100, 'o'));
}

TEST(LauncherNativeSave, ARenameThatFailsKeepsTheTargetsBytes) {
  TemporaryFolder folder("sram-rename");
  const std::string target = folder.file("game.sav");
  const std::string incoming = folder.file("other.sav");
  write(target, std::string(4096, 'o'));
  write(incoming, std::string(4096, 'n'));
  const std::string old_digest = sha256sum(target);
  TrelkLauncherCConfig host = sablon::testing::bare_wii_host();
  host.native_save_path = target.c_str();
  ModelHolder m;
  m.init(nullptr, &host);
  {
    // Only the rename step is made to fail, so the new bytes have been written by then but have
    // not taken the target's place. The fault ends with the braces, and the import after it runs
    // normally.
    sablon::platform::ScopedReplaceFault fault(sablon::platform::ReplaceStep::Rename);
    launcher_model_import_sram(m.get(), incoming.c_str());
  }
  EXPECT_STREQ(m->save_message, "Could not import the save; the existing save was kept.");
  EXPECT_EQ(sha256sum(target), old_digest);
  EXPECT_FALSE(std::filesystem::exists(target + ".import.tmp"));
  // Nothing is left behind that stands in the way of the next import.
  launcher_model_import_sram(m.get(), incoming.c_str());
  EXPECT_EQ(read_text(target), std::string(4096, 'n'));
}

TEST(LauncherNativeSave, ATemporaryLeftByAKilledImportGivesWayButOneInUseDoesNot) {
  TemporaryFolder folder("sram-stale");
  const std::string target = folder.file("game.sav");
  const std::string incoming = folder.file("other.sav");
  const std::string temporary = target + ".import.tmp";
  write(target, std::string(4096, 'o'));
  write(incoming, std::string(4096, 'n'));
  TrelkLauncherCConfig host = sablon::testing::bare_wii_host();
  host.native_save_path = target.c_str();
  ModelHolder m;
  m.init(nullptr, &host);
  // An import that is still writing holds its temporary: the second one fails and touches nothing.
  write(temporary, "half");
  std::error_code error;
  auto held = sablon::platform::File::open(temporary, {}, error);
  ASSERT_TRUE(held) << error.message();
  // The lock is what tells a temporary in use from one left behind; the existence of the file
  // alone does not.
  ASSERT_TRUE(held->try_lock_exclusive(error)) << error.message();
  launcher_model_import_sram(m.get(), incoming.c_str());
  EXPECT_STREQ(m->save_message, "Could not import the save; the existing save was kept.");
  // The failed import has neither cut nor removed the file that the other holder is still writing.
  EXPECT_EQ(read_text(temporary), "half");
  EXPECT_EQ(read_text(target), std::string(4096, 'o'));
  // Once nobody holds it, it is what a killed import left: it gives way to the next import.
  held->close(error);
  // Closing the file released the lock, so the import may now replace the leftover, and none of
  // its "half" ends up in the save.
  launcher_model_import_sram(m.get(), incoming.c_str());
  EXPECT_STREQ(m->save_message, "Imported 4096 native save bytes.");
  EXPECT_EQ(read_text(target), std::string(4096, 'n'));
  EXPECT_EQ(read_text(target + ".bak"), std::string(4096, 'o'));
  EXPECT_FALSE(std::filesystem::exists(temporary));
  // A link in its place is no temporary of ours: it stays, and so does what it points at.
  const std::string elsewhere = folder.file("elsewhere.txt");
  write(elsewhere, "keep");
  // The link points at a file outside the import. Writing through it would overwrite that file, so
  // the import has to fail here even though nobody holds a lock.
  SABLON_MAKE_LINK(elsewhere, temporary);
  const std::string third = folder.file("third.sav");
  write(third, std::string(4096, 't'));
  launcher_model_import_sram(m.get(), third.c_str());
  EXPECT_STREQ(m->save_message, "Could not import the save; the existing save was kept.");
  EXPECT_TRUE(std::filesystem::is_symlink(temporary));
  EXPECT_EQ(read_text(elsewhere), "keep");
  // Still the bytes of the second import, not the 't' bytes of the third.
  EXPECT_EQ(read_text(target), std::string(4096, 'n'));
}

TEST(LauncherTransferPak, CartridgeChangesClearTheSaveAndOverlongPathsAreRefused) {
  TemporaryFolder folder("tpak");
  LauncherTestHost host("n64");
  host.config.tpak_inspect = nullptr;
  ModelHolder m;
  m.init(&host.settings, &host.config);
  ASSERT_GT(launcher_model_pak_ports(m.get()), 0);
  const std::string rom = folder.file("a.gb");
  write(rom, "cart");
  launcher_model_set_tpak_rom(m.get(), 0, rom.c_str());
  launcher_model_set_tpak_save(m.get(), 0, folder.file("a.sav").c_str());
  EXPECT_TRUE(launcher_model_tpak_enabled(m.get(), 0));
  EXPECT_EQ(launcher_model_tpak_blocking_port(m.get()), 0);  // the save is not there yet
  // Choosing the same cartridge again is no change, so its save path is kept; only a different one
  // clears it.
  launcher_model_set_tpak_rom(m.get(), 0, rom.c_str());
  EXPECT_STRNE(m->settings.tpak_save_path[0], "");
  // The file b.gb was not created, yet its path is stored: choosing a cartridge does not require
  // the file to be there.
  launcher_model_set_tpak_rom(m.get(), 0, folder.file("b.gb").c_str());
  EXPECT_STREQ(m->settings.tpak_save_path[0], "");
  // Refused whole and not cut, so the port still names b.gb.
  const std::string deep(600, 'r');
  launcher_model_set_tpak_rom(m.get(), 0, deep.c_str());
  EXPECT_STREQ(m->settings.tpak_rom_path[0], folder.file("b.gb").c_str());
}

}  // namespace
