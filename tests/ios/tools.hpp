// Outside tools used as independent judges of what the devices wrote: each runs a command line and
// returns its exit status and standard output. A missing tool fails the test that needs it.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/types.hpp"
#include "platform/process.hpp"
#include "support/temporary_folder.hpp"
#include "support/tool_outputs.hpp"

namespace sablon::ios::testing {

struct ToolRun {
  int status = -1;
  std::string output;
};

// The command line runs under the shell, so pipes and redirections work; standard error joins the output.
inline ToolRun run_tool(const std::string& command) {
  ToolRun run;
  std::error_code error;
  const auto result = platform::run_process("/bin/sh", {"-c", command + " 2>&1"}, {}, error);
  if (!result) {
    run.output = "could not run the shell: " + error.message();
    return run;
  }
  run.status = result->status;
  run.output = result->out;
  return run;
}

inline std::vector<u8> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const std::filesystem::path& path, std::span<const u8> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// A file a kept tool run reads or leaves behind, by its name in the run's folder.
struct ToolFile {
  std::string name;
  std::vector<u8> bytes;
};

struct KeptToolRun {
  int status = -1;
  std::string output;
  std::vector<std::vector<u8>> files;  // those named in `results`, in that order (empty where missing)
};

// Runs `command` under the shell in a fresh folder holding `inputs`, and answers its status, its output
// and the files named in `results` as it left them. The command names only those files, by their names
// in the folder, and fixes whatever it would otherwise take from the clock or chance: the run then
// depends only on the command and the inputs, and is kept by them, so that a build that cannot run
// the tools (Windows) reads what the Linux build made.
inline KeptToolRun run_kept_tool(const std::string& command, const std::vector<ToolFile>& inputs,
                                 const std::vector<std::string>& results = {}) {
  std::string key = command + "\n";
  for (const ToolFile& file : inputs) {
    key += file.name + "\n" + std::to_string(file.bytes.size()) + "\n";
    key.append(file.bytes.begin(), file.bytes.end());
  }
  for (const std::string& name : results) key += "result " + name + "\n";

  const auto put32 = [](std::vector<u8>& out, u32 value) {
    const u8 bytes[4] = {u8(value), u8(value >> 8), u8(value >> 16), u8(value >> 24)};
    out.insert(out.end(), bytes, bytes + 4);
  };
  const auto kept = sablon::testing::tool_output(key, [&]() -> std::optional<std::vector<u8>> {
    sablon::testing::TemporaryFolder folder{"tool-run"};
    for (const ToolFile& file : inputs) write_file(folder.path() / file.name, file.bytes);
    const ToolRun run = run_tool("cd " + quoted(folder.path()) + " && " + command);
    if (run.status < 0) {
      ADD_FAILURE() << run.output;
      return std::nullopt;
    }
    std::vector<u8> out;
    put32(out, static_cast<u32>(run.status));
    put32(out, static_cast<u32>(run.output.size()));
    out.insert(out.end(), run.output.begin(), run.output.end());
    for (const std::string& name : results) {
      const auto bytes = file_bytes(folder.path() / name);
      put32(out, static_cast<u32>(bytes.size()));
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
  });

  KeptToolRun run;
  if (!kept) return run;
  std::size_t at = 0;
  const auto get32 = [&]() -> std::optional<u32> {
    if (kept->size() - at < 4) return std::nullopt;
    const u8* p = kept->data() + at;
    at += 4;
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
  };
  const auto take = [&](std::optional<u32> size) -> std::optional<std::vector<u8>> {
    if (!size || kept->size() - at < *size) return std::nullopt;
    std::vector<u8> bytes(kept->begin() + at, kept->begin() + at + *size);
    at += *size;
    return bytes;
  };
  const auto status = get32();
  const auto output = take(get32());
  if (!status || !output) {
    ADD_FAILURE() << "a kept tool output is cut short: " << command;
    return run;
  }
  run.status = static_cast<int>(*status);
  run.output.assign(output->begin(), output->end());
  for (const std::string& name : results) {
    auto bytes = take(get32());
    if (!bytes) ADD_FAILURE() << "a kept tool output lacks " << name << ": " << command;
    run.files.push_back(bytes ? std::move(*bytes) : std::vector<u8>{});
  }
  return run;
}

// A blank FAT image of `size` bytes as mkfs.fat makes it, and a copy with `file` added by mtools: the
// sectors that differ are what a guest's FAT driver would have written. A fixed volume serial and fixed
// times make them the same bytes every run.
struct FatImages {
  std::vector<u8> blank;
  std::vector<u8> with_file;
};

inline FatImages fat_images(u64 size, const ToolFile& file) {
  const std::string name = "'" + file.name + "'";
  const KeptToolRun made = run_kept_tool("truncate -s " + std::to_string(size) +
                                             " blank.img && mkfs.fat --invariant -n SABLON blank.img"
                                             " && cp blank.img with-file.img && touch -d '2000-01-01 00:00:00 UTC' " +
                                             name + " && TZ=UTC mcopy -m -i with-file.img " + name + " ::" + name,
                                         {file}, {"blank.img", "with-file.img"});
  EXPECT_EQ(made.status, 0) << "mkfs.fat and mtools are needed (scripts/setup installs them): " << made.output;
  if (made.files.size() != 2) return {};
  return {made.files[0], made.files[1]};
}

}  // namespace sablon::ios::testing
