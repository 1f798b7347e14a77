/*
 * Checks the hardware description written to the log at start-up. The fixture builds a small sysfs
 * tree, so adapter listing and core counting can be compared with exact text; the last test runs
 * on the real machine and can check only the order and form of the lines. Log output reaches the
 * tests through the global configuration's callback, which gathers it in one shared list, so each
 * user clears that list and restores the configuration afterwards.
 */
#include "renderer/orlith/system_info.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display_adapters.hpp"
#include "renderer/orlith/start_config.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_lines;

// Keeps the lines of one module only, so messages from other parts of the renderer cannot upset
// the exact comparisons. The text is taken by its length, not by a terminator.
void capture(OrlithLogLevel, const char* module, const char* message, std::uint32_t length) {
  if (std::string(module) == "orlith::system_info") g_lines.emplace_back(message, length);
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream{path} << text;
}

// A sysfs tree with two display controllers and a network card on the PCI bus.
class SystemInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    // A skip in SetUp returns at once and the test body does not run, but gtest still calls
    // TearDown, which therefore has to cope with an empty root_.
    GTEST_SKIP() << "these read a Linux sysfs tree; on Windows the adapters and processors come from DXGI and "
                    "the system's processor calls, which take no tree";
#endif
    root_ = fs::temp_directory_path() /
            ("sysfs-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    const fs::path bus = root_ / "bus/pci/devices";
    // Bus 03 is created before bus 01, so the expected order cannot come from the order of
    // creation. Classes 0x0300 and 0x0302 both count as display controllers; the 0x0200 device
    // must be left out.
    device(bus / "0000:03:00.0", "0x030000", "0xfffe", "0x0001");
    fs::create_directories(root_ / "bus/pci/drivers/mirage");
    // The driver's name is the last part of the link's target, here "mirage". The device on bus 01
    // gets no link and so shows no driver.
    fs::create_directory_symlink(root_ / "bus/pci/drivers/mirage", bus / "0000:03:00.0/driver");
    device(bus / "0000:01:00.0", "0x030200", "0xfffd", "0x00a1");
    device(bus / "0000:02:00.0", "0x020000", "0xfffe", "0x0002");
    // Vendors start in the first column, devices after one tab and boards after two. The board
    // line and the class section at the end are there to be passed over: neither may be taken for
    // a device or a vendor. Vendor fffe is listed without any devices.
    write(root_ / "pci.ids",
          "# vendors and their devices\n"
          "fffd  Example Graphics\n"
          "\t00a0  Mirage 8000\n"
          "\t00a1  Mirage 9000\n"
          "\t\tfffd 0001  Mirage 9000 Board\n"
          "fffe  Other Vendor\n"
          "C 03  Display controller\n"
          "\t00  VGA compatible controller\n");
    saved_ = orlith::g_config;
    orlith::g_config.logCallback = capture;
    orlith::g_config.logLevel = kOrlithLogInfo;
    g_lines.clear();
  }
  void TearDown() override {
    if (root_.empty()) return;  // skipped before anything was set up
    orlith::g_config = saved_;
    fs::remove_all(root_);
  }
  // Each value ends in a newline, as sysfs writes it, so the reader has to strip it.
  static void device(const fs::path& node, const char* class_code, const char* vendor, const char* device) {
    write(node / "class", std::string(class_code) + "\n");
    write(node / "vendor", std::string(vendor) + "\n");
    write(node / "device", std::string(device) + "\n");
  }

  fs::path root_;
  OrlithStartConfig saved_{};
};

TEST_F(SystemInfoTest, ListsEveryDisplayControllerInBusOrder) {
  const auto names = sablon::platform::display_adapter_names(root_, {root_ / "pci.ids"});
  ASSERT_TRUE(names.has_value());
  // Device 0001 has no entry under its vendor, so it falls back to the numeric form although the
  // vendor's name is known.
  EXPECT_EQ(*names, (std::vector<std::string>{"Example Graphics Mirage 9000", "PCI fffe:0001 (driver mirage)"}));
}

TEST_F(SystemInfoTest, LogsOneDetectedGpuLinePerAdapterAndAnErrorWithoutABus) {
  // The tree's pci.ids is not handed over here, so the first adapter appears as fffd:00a1 and not
  // under its name.
  orlith::log_display_adapters(root_);
  EXPECT_EQ(g_lines,
            (std::vector<std::string>{"Detected GPU: PCI fffd:00a1", "Detected GPU: PCI fffe:0001 (driver mirage)"}));
  g_lines.clear();
  // An empty bus directory and a missing one are different cases: the first logs nothing, the
  // second logs an error.
  fs::remove_all(root_ / "bus/pci/devices");
  fs::create_directories(root_ / "bus/pci/devices");
  orlith::log_display_adapters(root_);
  EXPECT_TRUE(g_lines.empty()) << "no adapter, no line";
  orlith::log_display_adapters(root_ / "missing");
  EXPECT_EQ(g_lines, std::vector<std::string>{"Unable to list the PCI devices"});
}

// Logical processors of a fake sysfs tree: (core, capacity) per processor; capacity 0 writes no capacity file.
void write_cpus(const fs::path& sysfs, const std::vector<std::pair<int, int>>& processors) {
  for (std::size_t i = 0; i < processors.size(); ++i) {
    const fs::path cpu = sysfs / "devices/system/cpu" / ("cpu" + std::to_string(i));
    // All processors share package 0, so the core id alone tells cores apart, and two processors
    // with the same id are threads of one core.
    write(cpu / "topology/physical_package_id", "0\n");
    write(cpu / "topology/core_id", std::to_string(processors[i].first) + "\n");
    if (processors[i].second != 0) write(cpu / "cpu_capacity", std::to_string(processors[i].second) + "\n");
  }
}

TEST_F(SystemInfoTest, CoreTopologyCountsSlowerCoresAsEfficiencyCores) {
  // 8 performance cores with two processors each, then 8 efficiency cores with one.
  std::vector<std::pair<int, int>> hybrid;
  // Gives 16 processors on cores 0 to 7; the next line adds 8 more on cores 8 to 15, which makes
  // 16 cores and 24 threads.
  for (int core = 0; core < 8; ++core) hybrid.insert(hybrid.end(), {{core, 1024}, {core, 1024}});
  for (int core = 8; core < 16; ++core) hybrid.push_back({core, 512});
  write_cpus(root_ / "hybrid", hybrid);
  EXPECT_EQ(orlith::GetCpuTopology(root_ / "hybrid"), "16 cores (8 performance, 8 efficiency), 24 threads");
  // Cores that are all alike (or of which the kernel tells no capacity) give the short form.
  write_cpus(root_ / "alike", {{0, 0}, {0, 0}, {1, 0}, {1, 0}});
  write(root_ / "alike/devices/system/cpu/cpu4/online", "0\n");   // offline: not counted
  write(root_ / "alike/devices/system/cpu/cpufreq/policy0", "");  // not a processor
  EXPECT_EQ(orlith::GetCpuTopology(root_ / "alike"), "2 cores, 4 threads");
  EXPECT_EQ(orlith::GetCpuTopology(root_ / "missing"), "Unknown");
}

// The start-up description of this machine, from the system's own calls: every line in its place and form.
TEST(SystemInformation, DescribesThisMachineInItsOrder) {
  const OrlithStartConfig saved = orlith::g_config;
  orlith::g_config.logCallback = capture;
  orlith::g_config.logLevel = kOrlithLogInfo;
  g_lines.clear();
  orlith::log_system_information();
  // Restored before the first check, because a failing ASSERT below returns at once and would
  // leave the capture installed for later tests.
  orlith::g_config = saved;
  // True if at least one digit stands at the given position and rest follows the digits directly.
  // In "Memory: 32768 MiB" the digits start at 8 and end at 13, where " MiB" begins. No digit
  // gives end == at, and digits up to the end of the text give npos.
  const auto digits_then = [](const std::string& text, std::size_t at, const std::string& rest) {
    const std::size_t end = text.find_first_not_of("0123456789", at);
    return end != at && end != std::string::npos && text.compare(end, rest.size(), rest) == 0;
  };
  ASSERT_GE(g_lines.size(), 5u);
  EXPECT_TRUE(g_lines[0].starts_with("CPU model: ") && g_lines[0].size() > 11) << g_lines[0];
  EXPECT_TRUE(g_lines[1].starts_with("Memory: ") && digits_then(g_lines[1], 8, " MiB")) << g_lines[1];
  EXPECT_EQ(g_lines[2], "Architecture: x86_64");
#ifdef _WIN32
  const std::string os = "OS: Microsoft Windows ";
#else
  const std::string os = "OS: Linux ";
#endif
  EXPECT_TRUE(g_lines[3].starts_with(os)) << g_lines[3];
  EXPECT_TRUE(g_lines[4].starts_with("CPU cores: ") && digits_then(g_lines[4], 11, " cores")) << g_lines[4];
  EXPECT_NE(g_lines[4].find(" threads"), std::string::npos) << g_lines[4];
  // Whatever follows the five fixed lines must name an adapter; a machine with none passes as
  // well.
  for (std::size_t i = 5; i < g_lines.size(); ++i) EXPECT_TRUE(g_lines[i].starts_with("Detected GPU: ")) << g_lines[i];
}

}  // namespace
