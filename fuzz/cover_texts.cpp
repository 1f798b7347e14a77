// Any bytes as a cover picture, a disc serial, an address template or an endpoint text: each is taken
// within the rules or refused, and what is taken keeps to its shape.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "launcher/net/cover.hpp"
#include "launcher/net/udp_port.hpp"

namespace {

const std::string& scratch_file() {
  static const std::string path = [] {
    char name[] = "/tmp/sablon-fuzz-cover-XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    return std::string(name) + "/cover.jpg";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string line = text.substr(0, text.find('\0'));
  {
    // Short inputs are padded to the smallest picture the check looks at.
    std::ofstream out(scratch_file(), std::ios::binary | std::ios::trunc);
    out << text;
    if (text.size() < 1024) out << std::string(1024 - text.size(), '\0');
  }
  int width = -1, height = -1;
  if (launcher_cover_check_file(scratch_file().c_str(), &width, &height)) {
    if (width < 64 || width > 4096 || height < 64 || height > 4096) __builtin_trap();
  } else if (width != 0 || height != 0) {
    __builtin_trap();
  }
  char serial[16] = {};
  if (launcher_cover_serial(line.c_str(), serial)) {
    if (std::strlen(serial) != 10 || serial[4] != '-') __builtin_trap();
    // A normalised serial is its own normal form.
    char again[16] = {};
    if (!launcher_cover_serial(serial, again) || std::strcmp(again, serial) != 0) __builtin_trap();
  }
  char url[448];
  if (launcher_cover_url(line.c_str(), "SLUS01234", url, sizeof url)) {
    if (!launcher_cover_template_ok(line.c_str()) || std::string_view{url}.find("{serial}") != std::string_view::npos)
      __builtin_trap();
    // What the job hands the fetch is an address the fetch takes.
    if (!launcher_cover_address_ok(url)) __builtin_trap();
  } else if (url[0] != '\0') {
    __builtin_trap();
  }
  // An address the fetch takes is plain: it could stand as a template's text around a placeholder.
  if (launcher_cover_address_ok(line.c_str()) && !launcher_cover_template_ok((line + "{serial}").c_str()) &&
      line.size() + 8 <= 399 && line.size() > 8) {
    const char after = line[8];
    if ((after >= '0' && after <= '9') || (after >= 'a' && after <= 'z') || (after >= 'A' && after <= 'Z'))
      __builtin_trap();
  }
  const int port = launcher_endpoint_port(line.c_str());
  if (port < 1 || port > 65535) __builtin_trap();
  // Rewriting the port in a buffer of any size keeps the text terminated within it and, when it fits,
  // reads back the new port and the old host.
  for (const std::size_t room : {std::size_t{4}, std::size_t{12}, std::size_t{80}}) {
    char endpoint[80];
    std::memset(endpoint, 'z', sizeof endpoint);
    std::snprintf(endpoint, room, "%s", line.c_str());
    if (launcher_endpoint_set_port(endpoint, room, 4242) == 0) {
      if (launcher_endpoint_port(endpoint) != 4242) __builtin_trap();
    }
    if (std::memchr(endpoint, '\0', room) == nullptr) __builtin_trap();
  }
  return 0;
}
