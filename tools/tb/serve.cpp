#include "tools/tb/serve.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "probe/answer.h"
#include "probe/position.h"
#include "probe/rules.h"
#include "probe/tablebase.h"
#include "tools/tb/web_assets.h"

namespace qtb {
namespace {

using Json = nlohmann::ordered_json;

// Bytes that are not UTF-8 (a FEN of raw bytes) are replaced, never thrown over.
std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

HttpReply Error(int status, const std::string& message) { return {status, Dump(Json{{"error", message}})}; }

// A position asked for: the men for the C interface and the same position
// for the notation.
struct Asked {
  quorvane_man men[QUORVANE_MAX_MEN];
  int count = 0;
  int whiteToMove = 1;
  unsigned castling = 0;
  int epSquare = QUORVANE_NO_SQUARE;
  Position position;
};

// The castling rights (K=1, Q=2, k=4, q=8) whose king and rook stand on
// their first squares.
unsigned PossibleCastling(const Position& p, unsigned rights) {
  auto stands = [&](int square, Piece piece, bool white) {
    const Man* m = p.At(square);
    return m && m->piece == piece && m->white == white;
  };
  unsigned kept = 0;
  if ((rights & 1) && stands(4, Piece::King, true) && stands(7, Piece::Rook, true)) kept |= 1;
  if ((rights & 2) && stands(4, Piece::King, true) && stands(0, Piece::Rook, true)) kept |= 2;
  if ((rights & 4) && stands(60, Piece::King, false) && stands(63, Piece::Rook, false)) kept |= 4;
  if ((rights & 8) && stands(60, Piece::King, false) && stands(56, Piece::Rook, false)) kept |= 8;
  return kept;
}

// Reads the fen parameter (underscores for spaces, as lichess takes them);
// an error reply for what no table can answer.
std::optional<HttpReply> ReadAsked(const std::string& parameter, Asked& a) {
  std::string fen = parameter;
  for (char& c : fen)
    if (c == '_') c = ' ';
  const auto first = fen.find_first_not_of(' ');
  if (first == std::string::npos) return Error(400, "the fen parameter is missing or empty");
  fen.erase(0, first);
  std::string error;
  int men = 0;
  const auto p = ParseFenFields(fen, error, a.castling, a.epSquare, &men);
  if (!p) {
    if (men > Position::kMaxMen) return Error(404, "no table covers positions of more than five men");
    return Error(400, "malformed FEN: " + error);
  }
  if (p->count > static_cast<int>(std::size(a.men)))
    return Error(404, "no table covers positions of more than five men");
  a.position = *p;
  a.count = p->count;
  a.whiteToMove = p->whiteToMove;
  for (int i = 0; i < p->count; ++i) a.men[i] = {static_cast<char>(p->men[i].piece), p->men[i].white, p->men[i].square};
  // As lichess: a right the board cannot have (its king or rook away from
  // home) and an en-passant square no pawn can take on are ignored.
  a.castling = PossibleCastling(*p, a.castling);
  if (a.castling != 0) return Error(404, "no table covers positions with castling rights");
  Move taking[2];
  if (a.epSquare < 0 || EnPassantCaptures(*p, a.epSquare, taking) <= 0) a.epSquare = QUORVANE_NO_SQUARE;
  return std::nullopt;
}

// Whether the folder holds a table of the material in either colouring.
bool Covered(const quorvane_tb* tb, const Position& p) {
  const std::string name = MaterialName(p), swapped = SwappedMaterialName(name);
  for (int i = 0; i < quorvane_ending_count(tb); ++i)
    if (name == quorvane_ending_name(tb, i) || swapped == quorvane_ending_name(tb, i)) return true;
  return false;
}

const char* Category(int status, const quorvane_result& r) {
  if (status != QUORVANE_OK) return "unknown";
  return r.wdl > 0 ? "win" : r.wdl < 0 ? "loss" : "draw";
}

// Null where unknown and, as lichess, for a checkmated side (no mate to count).
Json Dtm(int status, const quorvane_result& r) {
  return status == QUORVANE_OK && !r.checkmate ? Json(r.dtm) : Json(nullptr);
}

// The result in words, from the side to move's view.
std::string DescribeResult(int status, const quorvane_result& r, bool whiteToMove) {
  Answer a;
  a.status = status == QUORVANE_OK              ? Status::Ok
             : status == QUORVANE_MISSING_TABLE ? Status::MissingTable
                                                : Status::Invalid;
  a.wdl = r.wdl;
  a.mateMoves = r.mate_in;
  a.checkmate = r.checkmate != 0;
  a.stalemate = r.stalemate != 0;
  a.insufficientMaterial = r.insufficient_material != 0;
  std::memcpy(a.missing, r.missing, sizeof a.missing);
  a.whiteUnknown = r.white_unknown != 0;
  a.blackUnknown = r.black_unknown != 0;
  return DescribeAnswer(a, whiteToMove);
}

Move ToMove(const quorvane_root_move& m) {
  return {m.from, m.to, static_cast<Piece>(m.promotion)};  // 0: Piece::None
}

Position After(const Position& p, const quorvane_root_move& m) { return PlayMove(p, ToMove(m), m.en_passant != 0); }

std::string Uci(const quorvane_root_move& m) { return qtb::Uci(ToMove(m)); }

std::string SanOf(const Position& p, const quorvane_root_move& m) {
  return qtb::SanOf(p, ToMove(m), m.en_passant != 0);
}

// The FEN after a move, with the en-passant square when a double step can
// be taken so.
std::string FenAfter(const Position& p, const quorvane_root_move& m) {
  std::string fen = ToFen(After(p, m));
  const int passed = m.en_passant ? -1 : EnPassantSquareAfter(p, ToMove(m));
  // "board side - - 0 1": the en-passant field is the fourth.
  const auto third = fen.find(" - ");
  if (passed >= 0 && third != std::string::npos) fen.replace(third + 3, 1, SquareName(passed));
  return fen;
}

// Reads the FEN and probes it: the error reply, or nothing with the
// position, its result and status (OK, or MISSING_TABLE for a material the
// folder covers in one colouring only).
std::optional<HttpReply> ProbeAsked(const quorvane_tb* tb, const std::string& fen, Asked& a, quorvane_result& r,
                                    quorvane_status& status) {
  if (auto error = ReadAsked(fen, a)) return error;
  status = quorvane_probe(tb, a.men, a.count, a.whiteToMove, 0, a.epSquare, &r);
  if (status == QUORVANE_ILLEGAL) return Error(400, "illegal position");
  if (status == QUORVANE_INVALID) return Error(400, "not a position of at most five men with one king each");
  if (status == QUORVANE_CORRUPT_TABLE) return Error(500, quorvane_status_text(status));
  if (status == QUORVANE_MISSING_TABLE && !Covered(tb, a.position))
    return Error(404, "no table covers the material " + MaterialName(a.position));
  if (status != QUORVANE_OK && status != QUORVANE_MISSING_TABLE) return Error(500, quorvane_status_text(status));
  return std::nullopt;
}

bool Zeroing(const Position& p, const quorvane_root_move& m) {
  const Man* mover = p.At(m.from);
  return m.en_passant || p.At(m.to) != nullptr || (mover && mover->piece == Piece::Pawn);
}

// A move that changes the material: a capture or a promotion.
bool Conversion(const Position& p, const quorvane_root_move& m) {
  return m.en_passant || p.At(m.to) != nullptr || m.promotion != 0;
}

// lichess's order of the moves, best first for the mover: by the category
// after the move (the other side lost, unknown, drawn, won), then mates
// first, then stalemates and dead draws, then the quickest win or the
// longest loss, then conversions, then zeroing moves.
std::array<int, 6> MoveOrder(const Position& p, const quorvane_root_move& m) {
  const quorvane_result& r = m.after;
  const bool known = m.status == QUORVANE_OK;
  const int category = !known ? 1 : r.wdl < 0 ? 0 : r.wdl == 0 ? 2 : 3;
  const int depth = !known ? 0 : r.wdl < 0 ? -r.dtm : r.wdl > 0 ? -r.dtm : 0;
  return {category, r.checkmate ? 0 : 1,      r.stalemate || r.insufficient_material ? 0 : 1,
          depth,    Conversion(p, m) ? 0 : 1, Zeroing(p, m) ? 0 : 1};
}

}  // namespace

HttpReply StandardReply(const quorvane_tb* tb, const std::string& fen) {
  Asked a;
  quorvane_result r{};
  quorvane_status status;
  if (auto error = ProbeAsked(tb, fen, a, r, status)) return *error;
  quorvane_root_move moves[QUORVANE_MAX_MOVES];
  int stored = 0;
  quorvane_probe_root(tb, a.men, a.count, a.whiteToMove, 0, a.epSquare, moves, QUORVANE_MAX_MOVES, &stored);
  std::stable_sort(moves, moves + stored, [&](const quorvane_root_move& x, const quorvane_root_move& y) {
    return MoveOrder(a.position, x) < MoveOrder(a.position, y);
  });
  Json out = {{"category", Category(status, r)},
              {"dtm", Dtm(status, r)},
              {"dtw", nullptr},
              {"dtc", nullptr},
              {"dtz", nullptr},
              {"precise_dtz", nullptr},
              {"checkmate", r.checkmate != 0},
              {"stalemate", r.stalemate != 0},
              {"variant_win", false},
              {"variant_loss", false},
              {"insufficient_material", r.insufficient_material != 0},
              {"mate_in", status == QUORVANE_OK && r.wdl != 0 ? Json(r.mate_in) : Json(nullptr)},
              {"ending", r.ending},
              {"description", DescribeResult(status, r, a.whiteToMove != 0)}};
  if (status == QUORVANE_MISSING_TABLE) out["missing"] = r.missing;
  Json list = Json::array();
  for (int i = 0; i < stored; ++i) {
    const quorvane_root_move& m = moves[i];
    list.push_back({{"uci", Uci(m)},
                    {"san", SanOf(a.position, m)},
                    {"category", Category(m.status, m.after)},
                    {"dtm", Dtm(m.status, m.after)},
                    {"dtw", nullptr},
                    {"dtc", nullptr},
                    {"dtz", nullptr},
                    {"precise_dtz", nullptr},
                    {"zeroing", Zeroing(a.position, m)},
                    {"conversion", Conversion(a.position, m)},
                    {"checkmate", m.after.checkmate != 0},
                    {"stalemate", m.after.stalemate != 0},
                    {"variant_win", false},
                    {"variant_loss", false},
                    {"insufficient_material", m.after.insufficient_material != 0},
                    {"fen", FenAfter(a.position, m)}});
  }
  out["moves"] = std::move(list);
  return {200, Dump(out)};
}

HttpReply MainlineReply(const quorvane_tb* tb, const std::string& fen) {
  Asked a;
  quorvane_result r{};
  quorvane_status status;
  if (auto error = ProbeAsked(tb, fen, a, r, status)) return *error;
  Json out = {{"dtm", Dtm(status, r)}, {"dtz", nullptr}, {"precise_dtz", nullptr}};
  Json mainline = Json::array();
  if (status == QUORVANE_OK) {
    std::vector<quorvane_root_move> moves(1024);
    int stored = 0;
    const quorvane_status line = quorvane_best_line(tb, a.men, a.count, a.whiteToMove, 0, a.epSquare, moves.data(),
                                                    static_cast<int>(moves.size()), &stored);
    if (line != QUORVANE_OK) return Error(500, quorvane_status_text(line));
    Position p = a.position;
    for (int i = 0; i < stored; ++i) {
      mainline.push_back({{"uci", Uci(moves[i])},
                          {"san", SanOf(p, moves[i])},
                          {"dtm", Dtm(QUORVANE_OK, moves[i].after)},
                          {"fen", FenAfter(p, moves[i])}});
      p = After(p, moves[i]);
    }
  }
  const bool whiteWins = (r.wdl > 0) == (a.whiteToMove != 0);
  out["mainline"] = std::move(mainline);
  out["winner"] = status == QUORVANE_OK && r.wdl != 0 ? Json(whiteWins ? "w" : "b") : Json(nullptr);
  return {200, Dump(out)};
}

namespace {

const char* StatusText(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request timeout";
    case 413: return "payload too large";
    case 414: return "URI too long";
    case 431: return "request header fields too large";
    default: return "error";
  }
}

// Splits "ADDR:PORT"; false for anything else.
bool ParseBind(const std::string& bind, std::string& host, int& port) {
  const auto colon = bind.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = bind.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string digits = bind.substr(colon + 1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  return !digits.empty() && error == std::errc() && end == digits.data() + digits.size() && port >= 0 && port <= 65535;
}

// A request's line for the log: control bytes and non-ASCII as \xNN, so
// that no path can forge a line.
std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7f || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

constexpr std::size_t kMaxUri = 8 * 1024;
constexpr std::size_t kMaxBody = 16 * 1024;
constexpr unsigned kMaxHeaders = 100;

// One request from its first line to its answer.
struct Request {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::string uri;  // as sent, for the log
  bool headRead = false;
  bool answered = false;
  std::size_t bodyBytes = 0;
};

struct Server {
  const quorvane_tb* tb;
};

void Log(const char* method, const std::string& path, int status, const Request& request) {
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - request.start).count();
  std::fprintf(stderr, "%s %s %d %lld us\n", Escaped(method).c_str(), Escaped(path).c_str(), status,
               static_cast<long long>(us));
}

MHD_Result Queue(MHD_Connection* connection, int status, const std::string& body, const char* type,
                 std::initializer_list<std::pair<const char*, const char*>> headers = {}) {
  MHD_Response* response =
      MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, "Content-Type", type);
  MHD_add_response_header(response, "Access-Control-Allow-Origin", "*");
  for (const auto& [name, value] : headers) MHD_add_response_header(response, name, value);
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), response);
  MHD_destroy_response(response);
  return queued;
}

void* RequestStarted(void*, const char* uri, MHD_Connection*) {
  auto* request = new Request;
  request->uri = uri ? uri : "";
  return request;
}

void RequestEnded(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode code) {
  auto* request = static_cast<Request*>(*state);
  if (!request) return;
  // Requests the server refused before routing (a head too large, a client
  // that went quiet) are logged here.
  if (!request->answered && code != MHD_REQUEST_TERMINATED_COMPLETED_OK)
    Log("-", request->uri.substr(0, 200), code == MHD_REQUEST_TERMINATED_TIMEOUT_REACHED ? 408 : 400, *request);
  delete request;
  *state = nullptr;
}

// An asset's entity tag: a hash of its bytes, quoted.
std::string AssetTag(const WebAsset& asset) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < asset.size; ++i) h = (h ^ asset.data[i]) * 1099511628211ull;
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(h));
  return text;
}

MHD_Result AnswerRequest(void* context, MHD_Connection* connection, const char* url, const char* method, const char*,
                         const char*, size_t* uploadSize, void** state) {
  const Server& server = *static_cast<Server*>(context);
  auto* request = static_cast<Request*>(*state);
  if (!request) {  // no URI log callback ran
    request = new Request;
    *state = request;
  }
  if (request->answered) {  // the rest of a refused body
    *uploadSize = 0;
    return MHD_YES;
  }
  const std::string path = url ? url : "";
  const std::string verb = method ? method : "";
  auto reply = [&](int status, const std::string& body, const char* type,
                   std::initializer_list<std::pair<const char*, const char*>> headers = {}) {
    Log(verb.c_str(), path, status, *request);
    return Queue(connection, status, body, type, headers);
  };
  auto error = [&](int status, const std::string& message,
                   std::initializer_list<std::pair<const char*, const char*>> headers = {}) {
    const HttpReply r = Error(status, message);
    return reply(r.status, r.body, "application/json", headers);
  };
  // The head is checked at the first call; an answer given then closes the
  // connection (its body is never read), so the others wait for the body.
  if (!request->headRead) {
    request->headRead = true;
    request->answered = true;
    if (request->uri.size() > kMaxUri) return error(414, StatusText(414));
    if (MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr) > static_cast<int>(kMaxHeaders))
      return error(431, StatusText(431));
    if (const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length"))
      if (std::strtoull(length, nullptr, 10) > kMaxBody) return error(413, StatusText(413));
    request->answered = false;
    return MHD_YES;
  }
  if (*uploadSize != 0) {  // a body no route reads
    request->bodyBytes += *uploadSize;
    *uploadSize = 0;
    if (request->bodyBytes <= kMaxBody) return MHD_YES;
    request->answered = true;
    return error(413, StatusText(413));
  }
  request->answered = true;
  if (verb == "OPTIONS" && MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Access-Control-Request-Method")) {
    // A cross-origin page's preflight: GET and HEAD are what it may send.
    return reply(204, "", "text/plain",
                 {{"Access-Control-Allow-Methods", "GET, HEAD"},
                  {"Access-Control-Allow-Headers", "Content-Type"},
                  {"Access-Control-Max-Age", "86400"}});
  }
  if (verb != "GET" && verb != "HEAD") return error(405, "only GET is served", {{"Allow", "GET, HEAD"}});
  auto fen = [&] {
    const char* value = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "fen");
    return std::string(value ? value : "");
  };
  if (path == "/standard") {
    const HttpReply r = StandardReply(server.tb, fen());
    return reply(r.status, r.body, "application/json");
  }
  if (path == "/standard/mainline") {
    const HttpReply r = MainlineReply(server.tb, fen());
    return reply(r.status, r.body, "application/json");
  }
  // The page and its files come from the binary: no path reaches the disk.
  const WebAsset* asset = FindWebAsset(path == "/" ? "/index.html" : path);
  if (!asset) return error(404, "not found");
  // Browsers keep the files and ask again with their tag: unchanged, the
  // answer is a bare 304.
  const std::string tag = AssetTag(*asset);
  const char* known = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "If-None-Match");
  if (known && (tag == known || std::string_view(known) == "*"))
    return reply(304, "", asset->type, {{"Cache-Control", "no-cache"}, {"ETag", tag.c_str()}});
  return reply(200, std::string(reinterpret_cast<const char*>(asset->data), asset->size), asset->type,
               {{"Cache-Control", "no-cache"}, {"ETag", tag.c_str()}});
}

// The listening socket, made here so that a busy port is an error (no
// SO_REUSEPORT: a second server never shares the port).
int Listen(const std::string& host, int port, std::string& why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int e = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); e != 0) {
    why = ::gai_strerror(e);
    return -1;
  }
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 4096) != 0) {
      why = std::strerror(errno);
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  return fd;
}

int BoundPort(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return -1;
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

}  // namespace

int Serve(const Options& o) {
  std::string host;
  int port = 0;
  if (!ParseBind(o.bind, host, port)) {
    std::fprintf(stderr, "quorvane-tb: --bind needs ADDR:PORT, e.g. 127.0.0.1:8080, not \"%s\"\n", o.bind.c_str());
    return 2;
  }
  char error[512] = {};
  quorvane_tb* tb = quorvane_open(o.tables.c_str(), error, sizeof error);
  if (!tb) {
    std::fprintf(stderr, "quorvane-tb: %s\n", error);
    return 1;
  }
  if (quorvane_ending_count(tb) == 0)
    std::fprintf(stderr, "quorvane-tb: warning: no tables in \"%s\"; every position will be answered 404\n",
                 o.tables.c_str());
  std::string why;
  const int listening = Listen(host, port, why);
  if (listening < 0) {
    std::fprintf(stderr, "quorvane-tb: cannot listen on %s: %s\n", o.bind.c_str(), why.c_str());
    quorvane_close(tb);
    return 1;
  }
  port = BoundPort(listening);
  // Idle and slow connections hold a descriptor, never a thread: let there
  // be as many as the system allows.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  const unsigned connections =
      static_cast<unsigned>(std::min<rlim_t>(files.rlim_cur > 64 ? files.rlim_cur - 32 : 32, 100000));

  // SIGINT and SIGTERM are taken by one thread, which stops the server; the
  // others (the server's threads among them) never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  Server server{tb};
  // Event-driven: each of the --threads threads serves many connections
  // through epoll, so a client that trickles its head or sits idle holds
  // no thread. A connection quiet for 10 s is closed; a head larger than
  // the connection's memory (64 KB) is refused.
  MHD_Daemon* daemon = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, &AnswerRequest, &server,
      MHD_OPTION_LISTEN_SOCKET, listening, MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(o.threads),
      MHD_OPTION_CONNECTION_TIMEOUT, 10u, MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(64 * 1024),
      MHD_OPTION_CONNECTION_LIMIT, connections, MHD_OPTION_URI_LOG_CALLBACK, &RequestStarted, nullptr,
      MHD_OPTION_NOTIFY_COMPLETED, &RequestEnded, nullptr, MHD_OPTION_END);
  if (!daemon) {
    std::fprintf(stderr, "quorvane-tb: cannot start the server with %d threads: %s\n", o.threads,
                 std::strerror(errno ? errno : EAGAIN));
    ::close(listening);
    quorvane_close(tb);
    return 1;
  }
  const bool brackets = host.find(':') != std::string::npos;
  std::fprintf(stderr, "quorvane-tb: serving %d endings of \"%s\" on http://%s%s%s:%d/\n", quorvane_ending_count(tb),
               o.tables.c_str(), brackets ? "[" : "", host.c_str(), brackets ? "]" : "", port);
  std::fflush(stderr);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  MHD_stop_daemon(daemon);
  ::close(listening);
  quorvane_close(tb);
  std::fprintf(stderr, "quorvane-tb: stopped\n");
  return 0;
}

}  // namespace qtb
