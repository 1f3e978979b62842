// A bounded load on quorvane-tb serve: N requests of /standard from M client
// threads over keep-alive connections on loopback, each thread cycling
// through positions of every ending. Prints requests per second and the
// p50/p99 latency; exits 1 if any request failed.
//   quorvane-serve-load HOST:PORT [REQUESTS] [THREADS] [SLOW IDLE]
// With SLOW and IDLE, that many clients trickle a request head (a byte a
// second) and that many sockets sit idle while the load runs: an
// event-driven server answers the load as fast as without them.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quorvane-serve-load HOST:PORT [REQUESTS] [THREADS] [SLOW IDLE]\n");
    return 2;
  }
  const std::string target = argv[1];
  const auto colon = target.rfind(':');
  if (colon == std::string::npos) return 2;
  const std::string host = target.substr(0, colon);
  const int port = std::atoi(target.c_str() + colon + 1);
  const long requests = argc > 2 ? std::atol(argv[2]) : 20000;
  const int threads = argc > 3 ? std::atoi(argv[3]) : 4;
  const int slow = argc > 4 ? std::atoi(argv[4]) : 0;
  const int idle = argc > 5 ? std::atoi(argv[5]) : 0;
  if (requests < 1 || threads < 1 || port < 1 || slow < 0 || idle < 0) return 2;
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  // The slow clients and idle sockets, on loopback only (HOST must be an
  // IPv4 address here).
  std::vector<int> sockets;
  for (int i = 0; i < slow + idle; ++i) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return 2;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      std::fprintf(stderr, "cannot open socket %d of %d\n", i + 1, slow + idle);
      return 1;
    }
    if (i < slow) {
      const char head[] = "GET /standard?fen=8/8/8/8/8/2k5/8/K6Q_w HTTP/1.1\r\nX-Slow: ";
      if (::send(fd, head, sizeof head - 1, MSG_NOSIGNAL) < 0) return 1;
    }
    sockets.push_back(fd);
  }
  std::atomic<bool> loaded{false};
  std::thread trickle([&] {
    while (!loaded) {
      for (int i = 0; i < slow; ++i) (void)::send(sockets[static_cast<std::size_t>(i)], "a", 1, MSG_NOSIGNAL);
      for (int k = 0; k < 10 && !loaded; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // Positions of three- and four-men endings, both sides to move.
  const std::vector<std::string> fens = {
      "8/8/8/8/8/2k5/8/K6Q_w_-_-_0_1",     "8/8/8/8/4Q3/2k5/8/K7_b_-_-_0_1",  "8/8/8/3k4/8/8/8/K6R_w_-_-_0_1",
      "8/8/3k4/8/8/8/3P4/3K4_w_-_-_0_1",   "4k3/8/8/8/8/8/r7/4K2R_w_-_-_0_1", "8/8/8/8/8/k7/3b4/K1Q5_b_-_-_0_1",
      "8/k7/8/8/3q4/8/8/K6Q_w_-_-_0_1",    "8/8/8/4k3/8/8/8/KBN5_w_-_-_0_1",  "8/2k5/8/8/8/8/p7/K2R4_w_-_-_0_1",
      "8/8/4k3/8/2p5/8/2P5/2K5_w_-_-_0_1", "k6q/8/2K5/8/8/8/8/8_b_-_-_0_1",   "8/8/8/8/5n2/2k5/4P3/K7_w_-_-_0_1",
  };
  std::vector<std::vector<double>> latencies(threads);
  std::atomic<long> failed{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      httplib::Client client(host, port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      const long mine = requests / threads + (t < requests % threads ? 1 : 0);
      latencies[t].reserve(static_cast<std::size_t>(mine));
      for (long i = 0; i < mine; ++i) {
        const std::string& fen = fens[static_cast<std::size_t>(i * threads + t) % fens.size()];
        const auto begin = std::chrono::steady_clock::now();
        auto response = client.Get("/standard?fen=" + fen);
        const auto end = std::chrono::steady_clock::now();
        if (!response || response->status != 200 || response->body.find("\"moves\"") == std::string::npos) ++failed;
        latencies[t].push_back(std::chrono::duration<double, std::micro>(end - begin).count());
      }
    });
  for (auto& th : pool) th.join();
  loaded = true;
  trickle.join();
  for (int fd : sockets) ::close(fd);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  auto at = [&](double q) { return all[std::min(all.size() - 1, static_cast<std::size_t>(q * all.size()))]; };
  std::printf(
      "%ld requests from %d threads (%d slow clients, %d idle sockets) in %.2f s: %.0f requests/s, "
      "latency p50 %.0f us, p99 %.0f us, max %.0f us; %ld failed\n",
      requests, threads, slow, idle, seconds, requests / seconds, at(0.50), at(0.99), all.back(), failed.load());
  return failed == 0 ? 0 : 1;
}
