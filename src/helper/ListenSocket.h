#pragma once
// The service's listening socket when it is started by hand (systemd hands it
// over otherwise).

#include <string>

#include "platform/linux/UniqueFd.h"

namespace kbhelper {

// A SOCK_SEQPACKET socket listening at path (its folder made when missing, a
// file already there replaced). Anyone may connect: the file is made
// read-write for all as it is bound, and the peer check decides who is let in.
// Invalid when it cannot listen there.
platform::linuxhid::UniqueFd ListenAt(const std::string& path);

}  // namespace kbhelper
