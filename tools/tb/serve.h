// quorvane-tb serve: the tables over HTTP, answering in the shape of the
// lichess tablebase API, and the embedded web explorer.
#pragma once
#include <string>

#include "quorvane/tb.h"
#include "tools/tb/options.h"

namespace qtb {

struct HttpReply {
  int status = 200;
  std::string body;  // JSON
};

// GET /standard?fen=FEN: the position and every legal move, best first.
HttpReply StandardReply(const quorvane_tb* tb, const std::string& fen);
// GET /standard/mainline?fen=FEN: the mating line.
HttpReply MainlineReply(const quorvane_tb* tb, const std::string& fen);

// Listens on o.bind (ADDR:PORT; port 0 picks a free one) until SIGINT or
// SIGTERM; returns the exit status.
int Serve(const Options& o);

}  // namespace qtb
