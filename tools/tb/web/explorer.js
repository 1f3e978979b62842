// The explorer: a board, the position's result and its moves from the
// server's /standard answer; the position lives in the URL (?fen=).
const DEFAULT_FEN = "8/8/8/8/8/2k5/8/K6Q w - - 0 1";

const $ = (id) => document.getElementById(id);
const ui = {
  fen: $("fen"), result: $("result"), ending: $("ending"), side: $("side"),
  back: $("back"), forward: $("forward"), flip: $("flip"),
  showMainline: $("show-mainline"), mainline: $("mainline"),
};

let board = null;      // cm-chessboard, when its files were built in
let markers = null;    // its marker types
let current = null;    // the answer shown
let depth = 0;         // positions played in this page, for the back button

function fenFromUrl() {
  const fen = new URLSearchParams(location.search).get("fen");
  return fen ? fen.replaceAll("_", " ").trim() : DEFAULT_FEN;
}

function urlFor(fen) {
  return "?fen=" + encodeURI(fen.trim().replaceAll(" ", "_"));
}

function sideOf(fen) {
  return (fen.trim().split(/\s+/)[1] || "w") === "b" ? "b" : "w";
}

// Winning, drawing or losing for the side that makes the move: the answer
// after a move is from the other side's view.
function groupOf(move) {
  return { loss: "win", win: "loss", draw: "draw" }[move.category] || "unknown";
}

function badgeOf(move) {
  if (move.checkmate) return "checkmate";
  if (move.category === "loss") return "mate in " + (Math.abs(move.dtm) / 2 + 1);
  if (move.category === "win") return "mate in " + (move.dtm + 1) / 2;
  if (move.category === "draw") return move.stalemate ? "stalemate" : "draw";
  return "unknown";
}

function showMarkers(move) {
  if (!board || !markers) return;
  board.removeMarkers(markers.square);
  if (move) {
    board.addMarker(markers.square, move.uci.slice(0, 2));
    board.addMarker(markers.square, move.uci.slice(2, 4));
  }
}

function renderMoves(moves) {
  for (const group of document.querySelectorAll("#moves .group")) {
    group.querySelector("ul").replaceChildren();
    group.hidden = true;
  }
  for (const move of moves) {
    const group = document.querySelector(`#moves .group[data-group="${groupOf(move)}"]`);
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.className = "move";
    button.dataset.uci = move.uci;
    const san = document.createElement("span");
    san.className = "san";
    san.textContent = move.san;
    const badge = document.createElement("span");
    badge.className = "badge";
    badge.textContent = badgeOf(move);
    button.append(san, badge);
    button.addEventListener("mouseenter", () => showMarkers(move));
    button.addEventListener("focus", () => showMarkers(move));
    button.addEventListener("mouseleave", () => showMarkers(null));
    button.addEventListener("click", () => go(move.fen, true));
    item.append(button);
    group.querySelector("ul").append(item);
    group.hidden = false;
  }
}

function showError(message, fen) {
  document.body.dataset.shown = fen;
  current = null;
  ui.result.textContent = message;
  ui.result.classList.add("error");
  ui.ending.textContent = "";
  renderMoves([]);
  ui.showMainline.disabled = true;
}

async function show(fen) {
  ui.fen.value = fen;
  ui.side.textContent = sideOf(fen) === "w" ? "White to move" : "Black to move";
  ui.mainline.hidden = true;
  ui.mainline.replaceChildren();
  ui.back.disabled = depth === 0;
  if (board) {
    // A position the board cannot read is still sent to the server, which says why.
    try { await board.setPosition(fen.split(/\s+/)[0], true); } catch (e) { /* shown below */ }
    showMarkers(null);
  }
  let answer;
  try {
    const response = await fetch("/standard?fen=" + encodeURIComponent(fen));
    answer = await response.json();
    if (!response.ok) return showError(answer.error || `error ${response.status}`, fen);
  } catch (e) {
    return showError("the server did not answer: " + e.message, fen);
  }
  current = answer;
  ui.result.classList.remove("error");
  ui.result.textContent = answer.description;
  ui.ending.textContent = answer.ending ? `${answer.ending} table` + (answer.dtm ? ` · ${Math.abs(answer.dtm)} half-moves to mate` : "") : "";
  renderMoves(answer.moves);
  ui.showMainline.disabled = !(answer.category === "win" || answer.category === "loss") || answer.checkmate;
  document.title = `${answer.description} · Quorvane`;
  document.body.dataset.shown = fen;
}

function go(fen, push) {
  fen = fen.trim();
  if (push) {
    history.pushState({ depth: depth + 1 }, "", urlFor(fen));
    depth += 1;
  }
  return show(fen);
}

async function showMainline() {
  if (!current) return;
  const response = await fetch("/standard/mainline?fen=" + encodeURIComponent(ui.fen.value));
  const answer = await response.json();
  ui.mainline.replaceChildren();
  for (const ply of answer.mainline || []) {
    const item = document.createElement("li");
    item.textContent = ply.san;
    const dtm = document.createElement("span");
    dtm.className = "dtm";
    dtm.textContent = ply.dtm ?? "#";  // null after the mating move
    item.append(dtm);
    ui.mainline.append(item);
  }
  ui.mainline.hidden = false;
}

async function loadBoard() {
  try {
    const { Chessboard } = await import("/cm-chessboard/src/Chessboard.js");
    const { Markers, MARKER_TYPE } = await import("/cm-chessboard/src/extensions/markers/Markers.js");
    board = new Chessboard($("board"), {
      position: "8/8/8/8/8/8/8/8",
      assetsUrl: "/cm-chessboard/assets/",
      style: { cssClass: "default", showCoordinates: true, animationDuration: 150 },
      extensions: [{ class: Markers, props: { autoMarkers: null } }],
    });
    markers = MARKER_TYPE;
  } catch (e) {
    console.error(e);
    $("board").textContent = "The board is not available: this build of quorvane-tb lacks cm-chessboard (npm ci).";
  }
}

ui.back.addEventListener("click", () => history.back());
ui.forward.addEventListener("click", () => history.forward());
ui.flip.addEventListener("click", () => {
  if (board) board.setOrientation(board.getOrientation() === "w" ? "b" : "w");
});
ui.side.addEventListener("click", () => {
  const fields = ui.fen.value.trim().split(/\s+/);
  fields[1] = sideOf(ui.fen.value) === "w" ? "b" : "w";
  if (fields.length > 3) fields[3] = "-";  // no en passant for the other side
  go(fields.join(" "), true);
});
$("fen-form").addEventListener("submit", (event) => {
  event.preventDefault();
  go(ui.fen.value, true);
});
ui.showMainline.addEventListener("click", showMainline);
window.addEventListener("popstate", (event) => {
  depth = event.state?.depth ?? 0;
  show(fenFromUrl());
});

history.replaceState({ depth: 0 }, "", location.search ? urlFor(fenFromUrl()) : location.pathname);
await loadBoard();
await show(fenFromUrl());
