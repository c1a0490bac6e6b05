// Torrents made for the tests and a libtorrent seeder on 127.0.0.1 (no DHT,
// LSD, UPnP, NAT-PMP or uTP).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>

namespace updatetest {

// Supplies the torrent tests with loopback ports, a .torrent made from a file on disk, and a
// libtorrent session that seeds it. A test builds the torrent first, hands its info and folder to
// LoopbackSeeder, and gives Port() to the downloader as its peer. The port helpers also serve
// seeders that run as separate processes.
inline sockaddr_in Loopback(int port) {
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Binding to port 0 lets the system choose, and getsockname reads the choice back. The socket is
// closed so that the caller's listener can take the port; nothing reserves it meanwhile.
inline int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(0);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

inline bool Listening(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(port);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
  close(fd);
  return ok;
}

// Probes up to 100 times, 50 ms apart, so it gives up after about five seconds. The last probe
// decides the result.
inline bool WaitListening(int port) {
  for (int i = 0; i < 100 && !Listening(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return Listening(port);
}

// A v1 torrent of the named file (already in the folder), written to torrentPath.
inline std::shared_ptr<libtorrent::torrent_info> MakeTorrent(const std::string& folder, const std::string& name,
                                                             const std::string& torrentPath) {
  namespace lt = libtorrent;
  lt::file_storage fs;
  lt::add_files(fs, folder + "/" + name);
  // Pieces are 16 KiB, so a file of 700 KiB gets 44 of them, the last one shorter.
  lt::create_torrent ct(fs, 16 * 1024, lt::create_torrent::v1_only);
  // Reads the file back from disk, so it must be complete by now. The folder is the parent because
  // the stored names are relative to it, and generate() needs the hashes.
  lt::set_piece_hashes(ct, folder);
  std::vector<char> bytes;
  lt::bencode(std::back_inserter(bytes), ct.generate());
  std::ofstream(torrentPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return std::make_shared<lt::torrent_info>(torrentPath);
}

// Seeds one torrent from its folder, on 127.0.0.1 only.
class LoopbackSeeder {
 public:
  LoopbackSeeder(std::shared_ptr<libtorrent::torrent_info> ti, const std::string& folder)
      : m_port(FreePort()), m_session(Settings(m_port)) {
    namespace lt = libtorrent;
    lt::add_torrent_params p;
    p.ti = std::move(ti);
    p.save_path = folder;
    // Takes the file as complete without hashing it first.
    p.flags |= lt::torrent_flags::seed_mode;
    p.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);  // seeding from the start
    m_session.add_torrent(p);
    // Returns only after the wait, so a downloader started next can connect at its first try.
    WaitListening(m_port);
  }
  int Port() const { return m_port; }

 private:
  static libtorrent::settings_pack Settings(int port) {
    namespace lt = libtorrent;
    lt::settings_pack sp;
    sp.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:" + std::to_string(port));
    for (auto b : {lt::settings_pack::enable_dht, lt::settings_pack::enable_lsd, lt::settings_pack::enable_upnp,
                   lt::settings_pack::enable_natpmp, lt::settings_pack::enable_outgoing_utp,
                   lt::settings_pack::enable_incoming_utp})
      sp.set_bool(b, false);
    return sp;
  }
  // Declared before m_session because members are initialised in this order and the session's
  // settings need the port.
  int m_port;
  libtorrent::session m_session;
};

}  // namespace updatetest
