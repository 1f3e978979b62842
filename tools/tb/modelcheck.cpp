/*
 * Checks tables against the rules of chess: the value of each position is worked out again from
 * the values after its moves and compared with the stored one. ModelCheck does this through
 * ExpectedCell for ending tables, which know only White's wins, and ModelCheckEngine for engine
 * tables, which hold wins, draws and losses of the side to move. Both divide the positions among
 * threads; each part fills its own report, merged under a mutex, and the total keeps at most ten
 * examples.
 */
#include "tools/tb/modelcheck.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/parallel.h"
#include "engine/tablefile.h"
#include "prepares/cells.h"
#include "probe/answer.h"
#include "probe/enginetable.h"
#include "probe/rules.h"
#include "probe/walk.h"

namespace qtb {

namespace {

// The cell a successor holds; material we have no table for (bare kings, a
// lone minor piece, Black's men alone) is no win for White.
Cell SuccessorCell(TableFolder& folder, const Position& after) {
  auto cell = folder.RawCell(after);
  return cell ? *cell : Cell{0};
}

std::string CellName(Cell c) {
  switch (c) {
    case 0: return "0";
    case CellCaptured: return "Captured";
    case CellEscape: return "Escape";
    case CellStalemate: return "Stalemate";
    case CellMated: return "Mated";
    case CellIllegal: return "Illegal";
    default: return std::to_string(c);
  }
}

// Returned by ExpectedCell when a move leads to a cell that no legal move can reach; ModelCheck
// words it separately.
constexpr Cell kBadSuccessor = 255;

}  // namespace

// Looks one move ahead: White takes the quickest win, Black the slowest loss, or any move that
// avoids losing. It trusts the successors' cells, so a fault shows where a cell and its successors
// disagree.
Cell ExpectedCell(TableFolder& folder, const Position& position) {
  const bool white = position.whiteToMove;
  // The side that has just moved may not stand in check. This comes first, as such a position
  // needs no moves.
  if (InCheck(position, !white)) return CellIllegal;
  MoveList moves;
  TableModelMoves(position, moves);
  const bool inCheck = InCheck(position, white);
  if (white) {
    if (moves.count == 0) return inCheck ? CellCaptured : 0;
    // 1000 means that no winning move has been found yet.
    int best = 1000;
    for (int i = 0; i < moves.count; ++i) {
      Cell c = SuccessorCell(folder, Play(position, moves.moves[i]));
      if (c == CellIllegal || c == CellEscape) return kBadSuccessor;
      // A mated Black counts as 0, so mating at once gives depth 1. Successors of depth 3 and 5
      // give 3 + 1 = 4.
      int depth = c == CellMated ? 0 : IsDepth(c) ? c : -1;
      if (depth >= 0) best = std::min(best, depth);
    }
    return best == 1000 ? Cell{0} : static_cast<Cell>(best + 1);
  }
  if (moves.count == 0) return inCheck ? CellMated : CellStalemate;
  int worst = 0;
  for (int i = 0; i < moves.count; ++i) {
    Cell c = SuccessorCell(folder, Play(position, moves.moves[i]));
    if (c == CellIllegal || c == CellEscape || c == CellMated || c == CellStalemate) return kBadSuccessor;
    // One move that keeps Black from losing settles the cell, whatever the others hold.
    if (!IsDepth(c)) return 0;
    worst = std::max(worst, static_cast<int>(c));
  }
  // Nothing is added, because depths count White's moves: successors of 2 and 5 give 5.
  return static_cast<Cell>(worst);
}

ModelReport ModelCheck(TableFolder& folder, const EndingInfo& ending, int threads) {
  ModelReport total;
  const Cell* tables[2] = {folder.TableUnchecked(ending, true, total.outOfRange[0]),
                           folder.TableUnchecked(ending, false, total.outOfRange[1])};
  // Read every table a successor may need before the threads start.
  std::size_t count = 0;
  const EndingInfo* all = AllEndings(count);
  // Stops at this ending by its address, so only the endings listed before it are read ahead.
  for (std::size_t e = 0; e < count && &all[e] != &ending; ++e) {
    try {
      folder.Table(all[e], true);
      folder.Table(all[e], false);
    } catch (const ProbeError&) {
      // Only an error when a successor really needs it.
    }
  }
  std::mutex mutex;
  const std::uint32_t blocks = BlockCount(ending);
  threads = std::max(1, threads);
  std::vector<std::thread> workers;
  auto work = [&](int t) {
    ModelReport local;
    // Neighbouring parts share a bound, so no block is missed or done twice: 10 blocks on 3
    // threads give 0 to 3, 3 to 6 and 6 to 10.
    std::uint32_t first = blocks * t / threads, last = blocks * (t + 1) / threads;
    try {
      WalkStored(ending, first, last, [&](std::uint32_t offset, Position p) {
        for (int side = 0; side < 2; ++side) {
          p.whiteToMove = side == 0;
          const Cell ours = tables[side][offset];
          const Cell expected = ExpectedCell(folder, p);
          ++local.checked;
          if (ours != expected) {
            ++local.wrong;
            if (local.examples.size() < 10)
              local.examples.push_back(
                  ToFen(p) + ": ours " + CellName(ours) + ", expected " +
                  (expected == kBadSuccessor ? "no value (a successor is illegal)" : CellName(expected)));
          }
        }
      });
    } catch (const ProbeError& error) {
      // An exception leaving a thread would end the program, so it becomes a wrong cell and the
      // first of this thread's examples. The rest of the thread's part stays unchecked.
      ++local.wrong;
      local.examples.insert(local.examples.begin(), error.what());
    }
    std::lock_guard lock(mutex);
    total.checked += local.checked;
    total.wrong += local.wrong;
    for (auto& e : local.examples)
      if (total.examples.size() < 10) total.examples.push_back(e);
  };
  std::string failed;
  for (int t = 0; t < threads && failed.empty(); ++t) {
    try {
      workers.emplace_back(work, t);
    } catch (const std::system_error& error) {
      failed = error.what();
    }
  }
  // Threads already started are joined even if a later one failed to start, since destroying a
  // running std::thread ends the program.
  for (auto& w : workers) w.join();
  if (!failed.empty())
    throw ProbeError("cannot start " + std::to_string(threads) + " threads for the model check: " + failed);
  return total;
}

namespace {

// An answer for the side to move as an engine value; false when no table
// decides it.
bool ValueOfAnswer(const Answer& a, engine::Value& v) {
  if (a.status != Status::Ok) return false;
  // A win is its number of moves, a loss is kLost plus that number, and kLost alone is mate on the
  // board.
  if (a.checkmate) v = engine::kLost;
  else if (a.wdl > 0) v = static_cast<engine::Value>(a.mateMoves);
  else if (a.wdl < 0) v = static_cast<engine::Value>(engine::kLost + a.mateMoves);
  else v = engine::kDraw;
  return true;
}

std::string ValueName(engine::Value v) {
  if (engine::IsWin(v)) return "mate in " + std::to_string(v);
  if (v == engine::kLost) return "mated";
  if (engine::IsLoss(v)) return "mated in " + std::to_string(v - engine::kLost);
  return "draw";
}

}  // namespace

ModelReport ModelCheckEngine(TableFolder& folder, const std::string& path, const std::string& name, int threads) {
  std::string error;
  const auto material = engine::Material::Parse(name, error);
  if (!material) throw ProbeError(error);
  const auto table = engine::ReadTable(path, *material, error, threads, engine::WholeChecksum::Always);
  if (!table) throw ProbeError(error);
  const int men = material->Men();
  const engine::Numbering numbering(*material);
  // The engine's tables a capture or a promotion leads to, read whole where
  // the folder has them (a probe through the folder would decode a block
  // per move).
  std::map<std::string, engine::Table, std::less<>> after;
  auto keep = [&](const engine::Material& to) {
    const engine::Material stored = to.Canonical() ? to : to.Swapped();
    const std::string file = (std::filesystem::path(path).parent_path() / engine::FileName(stored)).string();
    // Several captures can lead to the same material, which is read once. A file that is absent is
    // passed over, and valueOf then asks the folder.
    if (after.count(stored.Name()) || !std::filesystem::exists(file)) return;
    auto read = engine::ReadTable(file, stored, error, threads);
    if (!read) throw ProbeError(error);
    after.emplace(stored.Name(), std::move(*read));
  };
  auto promotions = [&](const engine::Material& from) {
    // The kings are men 0 and 1, so the search starts at 2.
    for (int i = 2; i < from.Men(); ++i)
      if (from.kinds[i] == engine::Kind::Pawn)
        for (engine::Kind k : engine::kPromotions) keep(from.Promoted(i, k));
  };
  promotions(*material);
  // A pawn can capture and promote in one move, so the promotions of each reduced material are
  // needed too.
  for (int i = 2; i < men; ++i) {
    keep(material->Without(i));
    promotions(material->Without(i));
  }
  // The value of a position for its side to move, from this table, one
  // read whole, or the folder; false (with the reason told) when no table
  // decides it.
  auto valueOf = [&](const Position& q, engine::Value& v, const std::function<void(const std::string&)>& why) {
    EngineKey key;
    if (EngineKeyOf(q, key)) {
      if (key.name == material->Name()) {
        v = table->cells[key.Side(q.whiteToMove)][key.Number()];
        return true;
      }
      if (const auto read = after.find(std::string_view(key.name)); read != after.end()) {
        v = read->second.cells[key.Side(q.whiteToMove)][key.Number()];
        return true;
      }
    }
    // Tables are loaded only when the first attempt finds one missing.
    Answer a = Solve(folder, q);
    if (a.status == Status::MissingTable) {
      LoadTablesFor(folder, q, false);
      a = Solve(folder, q);
    }
    if (ValueOfAnswer(a, v)) return true;
    why(DescribeAnswer(a, q.whiteToMove));
    return false;
  };
  // What a move is worth to the side that makes it, from the value after it.
  auto moverValue = [](engine::Value after) -> engine::Value {
    // The value after a move belongs to the opponent, so it is turned round: mated in 2 becomes
    // mate in 3, while mate in 3 becomes mated in 3, as only the winner's moves count.
    if (engine::IsLoss(after)) return static_cast<engine::Value>(after - engine::kLost + 1);
    if (engine::IsWin(after)) return static_cast<engine::Value>(engine::kLost + after);
    return engine::kDraw;
  };
  auto rank = [](engine::Value v) {
    // Orders values from best to worst for their side: mate in 3 is 997, mate in 5 is 995, a draw
    // 0, mated in 6 is -994 and mated in 2 is -998.
    return engine::IsWin(v) ? 1000 - v : engine::IsLoss(v) ? -1000 + (v - engine::kLost) : 0;
  };
  ModelReport total;
  std::mutex mutex;
  engine::ParallelFor(numbering.count, std::max(1, threads), [&](int, std::uint64_t begin, std::uint64_t end) {
    ModelReport local;
    auto wrong = [&](const std::string& text) {
      ++local.wrong;
      if (local.examples.size() < 10) local.examples.push_back(text);
    };
    try {
      for (std::uint64_t index = begin; index < end; ++index) {
        int sq[engine::kMaxMen];
        numbering.Squares(index, sq);
        // Different indices can stand for the same position; only the one that Index gives back
        // owns it, and the others must hold kNoPosition.
        const bool own = numbering.Index(sq) == index;
        Position p;
        // One man that cannot be placed makes this false for good, though Add is still called for
        // the rest.
        bool placed = true;
        for (int i = 0; i < men; ++i)
          placed = p.Add({static_cast<Piece>(engine::Letter(material->kinds[i])), material->white[i], sq[i]}) && placed;
        for (int side = 0; side < 2; ++side) {
          p.whiteToMove = side == 0;
          const engine::Value ours = table->cells[side][index];
          ++local.checked;
          // Stays so for an index that is not its own, men that cannot be placed and an illegal
          // position.
          engine::Value expected = engine::kNoPosition;
          bool known = true;
          if (own && placed && IsLegalPosition(p)) {
            MoveList moves;
            LegalMoves(p, moves);
            int win = 0, loss = -1;
            bool draw = false;
            for (int m = 0; m < moves.count && known; ++m) {
              const Position q = Play(p, moves.moves[m]);
              engine::Value v = engine::kDraw;
              auto unknown = [&](const std::string& why) {
                known = false;
                wrong(ToFen(p) + ": the move " + Uci(moves.moves[m]) + " leads where no table decides (" + why + ")");
              };
              if (!valueOf(q, v, unknown)) continue;
              // After a double step the other side may take en passant:
              // the position is worth the better for it of the table's
              // value (no right) and each capture.
              if (const int ep = EnPassantSquareAfter(p, moves.moves[m]); ep >= 0) {
                Move captures[2];
                const int n = EnPassantCaptures(q, ep, captures);
                for (int c = 0; c < n && known; ++c) {
                  engine::Value taken = engine::kDraw;
                  if (!valueOf(PlayEnPassant(q, captures[c]), taken, unknown)) break;
                  // Here v belongs to the side that may capture, so it takes the better one: if v
                  // is a draw and a capture leaves the opponent mated in 2, v becomes mate in 3.
                  if (rank(moverValue(taken)) > rank(v)) v = moverValue(taken);
                }
                if (!known) continue;
              }
              if (engine::IsLoss(v)) {
                // The opponent is lost after this move: already mated gives mate in 1, mated in 4
                // gives mate in 5. The smallest is kept.
                const int mate = v - engine::kLost + 1;
                win = win == 0 ? mate : std::min(win, mate);
              } else if (engine::IsWin(v)) {
                // The longest resistance counts, and it matters only if no move wins or draws.
                loss = std::max(loss, static_cast<int>(v));
              } else {
                draw = true;
              }
            }
            // The unknown move has already been reported as wrong, so the cell is not compared as
            // well.
            if (!known) continue;
            if (moves.count == 0) expected = InCheck(p, p.whiteToMove) ? engine::kLost : engine::kDraw;
            else if (win > 0) expected = static_cast<engine::Value>(win);
            else if (draw) expected = engine::kDraw;
            else expected = static_cast<engine::Value>(engine::kLost + loss);
          }
          if (ours != expected) wrong(ToFen(p) + ": ours " + ValueName(ours) + ", expected " + ValueName(expected));
        }
      }
    } catch (const ProbeError& e) {
      // Ends only this range of indices, and the count of wrong cells keeps the check from
      // passing.
      wrong(e.what());
    }
    std::lock_guard lock(mutex);
    total.checked += local.checked;
    total.wrong += local.wrong;
    for (auto& e : local.examples)
      if (total.examples.size() < 10) total.examples.push_back(e);
  });
  return total;
}

}  // namespace qtb
