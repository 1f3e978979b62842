#include "tools/tb/serve.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <cctype>
#include <cstring>
#include <charconv>
#include <chrono>
#include <cstdio>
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

HttpReply Error(int status, const std::string& message) { return {status, Json{{"error", message}}.dump()}; }

// A position asked for: the men for the C interface and the same position
// for the notation.
struct Asked {
  quorvane_man men[4];
  int count = 0;
  int whiteToMove = 1;
  unsigned castling = 0;
  int epSquare = QUORVANE_NO_SQUARE;
  Position position;
};

// Reads the fen parameter (underscores for spaces, as lichess takes them);
// an error reply for what no table can answer.
std::optional<HttpReply> ReadAsked(const std::string& parameter, Asked& a) {
  std::string fen = parameter;
  for (char& c : fen)
    if (c == '_') c = ' ';
  const auto first = fen.find_first_not_of(' ');
  if (first == std::string::npos) return Error(400, "the fen parameter is missing or empty");
  fen.erase(0, first);
  int men = 0;
  for (char c : fen.substr(0, fen.find(' ')))
    if (std::isalpha(static_cast<unsigned char>(c))) ++men;
  if (men > 4) return Error(404, "no table covers positions of more than four men");
  char error[256] = {};
  if (quorvane_parse_fen(fen.c_str(), a.men, &a.count, &a.whiteToMove, &a.castling, &a.epSquare, error,
                         sizeof error) != QUORVANE_OK)
    return Error(400, std::string("malformed FEN: ") + error);
  if (a.castling != 0) return Error(404, "no table covers positions with castling rights");
  for (int i = 0; i < a.count; ++i)
    a.position.Add({static_cast<Piece>(a.men[i].piece), a.men[i].white != 0, a.men[i].square});
  a.position.whiteToMove = a.whiteToMove != 0;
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

Json Dtm(int status, const quorvane_result& r) { return status == QUORVANE_OK ? Json(r.dtm) : Json(nullptr); }

// The result in words, from the side to move's view.
std::string Describe(int status, const quorvane_result& r, bool whiteToMove) {
  Answer a;
  a.status = status == QUORVANE_OK ? Status::Ok : status == QUORVANE_MISSING_TABLE ? Status::MissingTable : Status::Invalid;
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
  return {m.from, m.to, m.promotion ? static_cast<Piece>(m.promotion) : Piece::King};
}

Position After(const Position& p, const quorvane_root_move& m) {
  return m.en_passant ? PlayEnPassant(p, ToMove(m)) : Play(p, ToMove(m));
}

std::string Uci(const quorvane_root_move& m) {
  std::string text = SquareName(m.from) + SquareName(m.to);
  if (m.promotion) text += static_cast<char>(std::tolower(static_cast<unsigned char>(m.promotion)));
  return text;
}

std::string SanOf(const Position& p, const quorvane_root_move& m) {
  if (!m.en_passant) return San(p, ToMove(m));
  // Our rules know no en passant: written here, "exd6" with its check sign.
  const Position after = After(p, m);
  std::string text = SquareName(m.from).substr(0, 1) + "x" + SquareName(m.to);
  if (InCheck(after, after.whiteToMove)) {
    MoveList replies;
    LegalMoves(after, replies);
    text += replies.count == 0 ? "#" : "+";
  }
  return text;
}

// The FEN after a move, with the en-passant square when a double step can
// be taken so.
std::string FenAfter(const Position& p, const quorvane_root_move& m) {
  const Position after = After(p, m);
  std::string fen = ToFen(after);
  const Man* mover = p.At(m.from);
  if (mover && mover->piece == Piece::Pawn && std::abs(m.to - m.from) == 16) {
    const int passed = (m.from + m.to) / 2;
    bool takeable = false;
    for (const Man& x : after)
      if (x.piece == Piece::Pawn && x.white != mover->white && x.square / 8 == m.to / 8 &&
          std::abs(x.square % 8 - m.to % 8) == 1)
        takeable = true;
    if (takeable) {
      // "board side - - 0 1": the en-passant field is the fourth.
      const auto third = fen.find(" - ");
      if (third != std::string::npos) fen.replace(third + 3, 1, SquareName(passed));
    }
  }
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
  if (status == QUORVANE_INVALID) return Error(400, "not a position of at most four men with one king each");
  if (status == QUORVANE_MISSING_TABLE && !Covered(tb, a.position))
    return Error(404, "no table covers the material " + MaterialName(a.position));
  if (status != QUORVANE_OK && status != QUORVANE_MISSING_TABLE) return Error(500, quorvane_status_text(status));
  return std::nullopt;
}

bool Zeroing(const Position& p, const quorvane_root_move& m) {
  const Man* mover = p.At(m.from);
  return m.en_passant || p.At(m.to) != nullptr || (mover && mover->piece == Piece::Pawn);
}

}  // namespace

HttpReply StandardReply(const quorvane_tb* tb, const std::string& fen) {
  Asked a;
  quorvane_result r{};
  quorvane_status status;
  if (auto error = ProbeAsked(tb, fen, a, r, status)) return *error;
  quorvane_root_move moves[64];
  int stored = 0;
  quorvane_probe_root(tb, a.men, a.count, a.whiteToMove, 0, a.epSquare, moves, 64, &stored);
  Json out = {{"category", Category(status, r)},
              {"dtm", Dtm(status, r)},
              {"dtz", nullptr},
              {"precise_dtz", nullptr},
              {"checkmate", r.checkmate != 0},
              {"stalemate", r.stalemate != 0},
              {"variant_win", false},
              {"variant_loss", false},
              {"insufficient_material", r.insufficient_material != 0},
              {"mate_in", status == QUORVANE_OK && r.wdl != 0 ? Json(r.mate_in) : Json(nullptr)},
              {"ending", r.ending},
              {"description", Describe(status, r, a.whiteToMove != 0)}};
  if (status == QUORVANE_MISSING_TABLE) out["missing"] = r.missing;
  Json list = Json::array();
  for (int i = 0; i < stored; ++i) {
    const quorvane_root_move& m = moves[i];
    list.push_back({{"uci", Uci(m)},
                    {"san", SanOf(a.position, m)},
                    {"category", Category(m.status, m.after)},
                    {"dtm", Dtm(m.status, m.after)},
                    {"dtz", nullptr},
                    {"precise_dtz", nullptr},
                    {"zeroing", Zeroing(a.position, m)},
                    {"checkmate", m.after.checkmate != 0},
                    {"stalemate", m.after.stalemate != 0},
                    {"variant_win", false},
                    {"variant_loss", false},
                    {"insufficient_material", m.after.insufficient_material != 0},
                    {"fen", FenAfter(a.position, m)}});
  }
  out["moves"] = std::move(list);
  return {200, out.dump()};
}

HttpReply MainlineReply(const quorvane_tb* tb, const std::string& fen) {
  Asked a;
  quorvane_result r{};
  quorvane_status status;
  if (auto error = ProbeAsked(tb, fen, a, r, status)) return *error;
  Json out = {{"dtm", Dtm(status, r)}, {"dtz", nullptr}, {"precise_dtz", nullptr}};
  Json line = Json::array();
  if (status == QUORVANE_OK) {
    quorvane_root_move moves[256];
    int stored = 0;
    quorvane_best_line(tb, a.men, a.count, a.whiteToMove, 0, a.epSquare, moves, 256, &stored);
    Position p = a.position;
    for (int i = 0; i < stored; ++i) {
      line.push_back({{"uci", Uci(moves[i])}, {"san", SanOf(p, moves[i])}, {"dtm", moves[i].after.dtm}});
      p = After(p, moves[i]);
    }
  }
  const bool whiteWins = (r.wdl > 0) == (a.whiteToMove != 0);
  out["mainline"] = std::move(line);
  out["winner"] = status == QUORVANE_OK && r.wdl != 0 ? Json(whiteWins ? "w" : "b") : Json(nullptr);
  return {200, out.dump()};
}

namespace {

const char* StatusText(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 413: return "payload too large";
    case 414: return "URI too long";
    default: return "error";
  }
}

void Send(httplib::Response& res, const HttpReply& reply) {
  res.status = reply.status;
  res.set_content(reply.body, "application/json");
  res.set_header("Access-Control-Allow-Origin", "*");
}

// Splits "ADDR:PORT"; false for anything else.
bool ParseBind(const std::string& bind, std::string& host, int& port) {
  const auto colon = bind.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = bind.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string digits = bind.substr(colon + 1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  return !digits.empty() && error == std::errc() && end == digits.data() + digits.size() && port >= 0 &&
         port <= 65535;
}

thread_local std::chrono::steady_clock::time_point requestStart;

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

  // SIGINT and SIGTERM are taken by one thread, which stops the server; the
  // others (the server's pool among them) never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  httplib::Server server;
  const int threads = o.threads;
  server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  server.set_payload_max_length(16 * 1024);
  server.set_keep_alive_timeout(2);
  server.set_tcp_nodelay(true);  // answers are one small write: no waiting for a delayed ACK
  server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    requestStart = std::chrono::steady_clock::now();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - requestStart).count();
    std::fprintf(stderr, "%s %s %d %lld us\n", req.method.c_str(), req.path.c_str(), res.status,
                 static_cast<long long>(us));
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) Send(res, Error(res.status, StatusText(res.status)));
  });
  server.Get("/standard", [tb](const httplib::Request& req, httplib::Response& res) {
    Send(res, StandardReply(tb, req.get_param_value("fen")));
  });
  server.Get("/standard/mainline", [tb](const httplib::Request& req, httplib::Response& res) {
    Send(res, MainlineReply(tb, req.get_param_value("fen")));
  });
  // The page and its files come from the binary: no path reaches the disk.
  server.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
    const WebAsset* asset = FindWebAsset(req.path == "/" ? "/index.html" : req.path);
    if (!asset) return Send(res, Error(404, "not found"));
    res.set_content(reinterpret_cast<const char*>(asset->data), asset->size, asset->type);
    res.set_header("Cache-Control", "no-cache");
  });
  const auto refuse = [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Allow", "GET, HEAD");
    Send(res, Error(405, "only GET is served"));
  };
  server.Post(".*", refuse);
  server.Put(".*", refuse);
  server.Patch(".*", refuse);
  server.Delete(".*", refuse);
  server.Options(".*", refuse);

  if (port == 0) {
    port = server.bind_to_any_port(host);
    if (port < 0) port = -1;
  } else if (!server.bind_to_port(host, port)) {
    port = -1;
  }
  if (port < 0) {
    std::fprintf(stderr, "quorvane-tb: cannot listen on %s\n", o.bind.c_str());
    quorvane_close(tb);
    return 1;
  }
  const bool brackets = host.find(':') != std::string::npos;
  std::fprintf(stderr, "quorvane-tb: serving %d endings of \"%s\" on http://%s%s%s:%d/\n", quorvane_ending_count(tb),
               o.tables.c_str(), brackets ? "[" : "", host.c_str(), brackets ? "]" : "", port);
  std::fflush(stderr);

  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
  });
  server.listen_after_bind();
  // Stopped by a signal, or the listening socket failed: wake the stopper
  // if it still waits.
  if (server.is_running()) server.stop();
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  quorvane_close(tb);
  std::fprintf(stderr, "quorvane-tb: stopped\n");
  return 0;
}

}  // namespace qtb
