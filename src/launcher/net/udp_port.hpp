// UDP port probes and the "address:port" endpoint texts of netplay.
#pragma once

#include "base/types.hpp"

bool launcher_udp_port_available(int port);
// The first bindable port from `start`, trying `count` ports; -1 when none.
int launcher_udp_find_free_port(int start, int count);
// "0.0.0.0:%d" with the first bindable port of 7778..7809; -1 when none or the buffer is short.
int launcher_udp_prepare_guest_bind(char* out, u64 size);
// The port after the last ':' when 1..65535, else 7777.
int launcher_endpoint_port(const char* endpoint);
int launcher_endpoint_set_port(char* endpoint, u64 size, int port);
