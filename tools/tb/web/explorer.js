// The explorer: a board, the position's result and its moves from the
// server's /standard answer; the position lives in the URL (?fen=). Moves
// are played from the list or on the board (drag or click), a position is
// set up in the editor; the arrow keys go back and forward, f flips.
const DEFAULT_FEN = "8/8/8/8/8/2k5/8/K6Q w - - 0 1";

const $ = (id) => document.getElementById(id);
const ui = {
  fen: $("fen"), result: $("result"), ending: $("ending"), side: $("side"),
  back: $("back"), forward: $("forward"), flip: $("flip"), edit: $("edit"), editor: $("editor"),
  boardText: $("board-text"), showMainline: $("show-mainline"), mainline: $("mainline"),
};

let board = null;      // cm-chessboard, when its files were built in
let markers = null;    // its marker types
let inputTypes = null; // its move-input event types
let current = null;    // the answer shown
let shownFen = "";     // the position the board, the URL and the answer show
let depth = 0;         // positions played in this page, for the back button
let asked = 0;         // the last position asked for: answers to earlier ones are dropped
let inFlight = null;   // its requests, aborted when another position is asked for
let placing = null;    // the editor's piece ("wq"; "" removes), null when not editing
let arrowType = null;  // the board's arrow for a hovered move, when it has arrows
let lastMove = null;   // the move that led to the shown position ({uci, san}), within this page

function fenFromUrl() {
  const fen = new URLSearchParams(location.search).get("fen");
  return fen ? fen.replaceAll("_", " ").trim() : DEFAULT_FEN;
}

function urlFor(fen) {
  return "?fen=" + encodeURI(fen.trim().replaceAll(" ", "_"));
}

function fieldsOf(fen) {
  const f = fen.trim().split(/\s+/);
  return [f[0] || "8/8/8/8/8/8/8/8", f[1] === "b" ? "b" : "w", f[2] || "-", f[3] || "-", f[4] || "0", f[5] || "1"];
}

function sideOf(fen) {
  return fieldsOf(fen)[1];
}

const NAMES = { k: "king", q: "queen", r: "rook", b: "bishop", n: "knight", p: "pawn" };

// The board as 8 ranks of 8 squares (rank 8 first), "" or a FEN letter each.
function squaresOf(fen) {
  return fieldsOf(fen)[0].split("/").map((rank) => {
    const row = [];
    for (const c of rank) {
      if (/\d/.test(c)) for (let i = 0; i < Number(c); i++) row.push("");
      else row.push(c);
    }
    while (row.length < 8) row.push("");
    return row.slice(0, 8);
  });
}

function boardOf(squares) {
  return squares.map((row) => row.map((c) => c || "1").join("").replace(/1+/g, (ones) => String(ones.length)))
    .join("/");
}

// The editor's changes: a new board with the side to move kept, and no
// castling or en passant (the tables hold none).
function withBoard(fen, squares, side = sideOf(fen)) {
  return `${boardOf(squares)} ${side} - - 0 1`;
}

function describeBoard(fen) {
  const squares = squaresOf(fen);
  const men = { w: [], b: [] };
  squares.forEach((row, r) => row.forEach((c, f) => {
    if (c) men[c === c.toUpperCase() ? "w" : "b"].push(`${NAMES[c.toLowerCase()]} ${"abcdefgh"[f]}${8 - r}`);
  }));
  return `White: ${men.w.join(", ") || "nothing"}. Black: ${men.b.join(", ") || "nothing"}. ` +
    `${sideOf(fen) === "w" ? "White" : "Black"} to move.`;
}

// Winning, drawing or losing for the side that makes the move: the answer
// after a move is from the other side's view.
function groupOf(move) {
  return { loss: "win", win: "loss", draw: "draw" }[move.category] || "unknown";
}

function badgeOf(move, fen) {
  const mover = sideOf(fen) === "w" ? "White" : "Black", other = mover === "White" ? "Black" : "White";
  if (move.checkmate) return "checkmate";
  if (move.category === "loss") return `${mover} mates in ${Math.abs(move.dtm) / 2 + 1}`;
  if (move.category === "win") return `${other} mates in ${(move.dtm + 1) / 2}`;
  if (move.category === "draw") return move.stalemate ? "stalemate" : move.insufficient_material ? "dead draw" : "draw";
  return "unknown";
}

// Marks the last move's squares and a king it checks; while a move is
// hovered, its squares and an arrow instead.
function showMarkers(move) {
  if (!board || !markers) return;
  board.removeMarkers(markers.square);
  board.removeMarkers(markers.frame);
  if (arrowType) board.removeArrows();
  if (move) {
    board.addMarker(markers.square, move.uci.slice(0, 2));
    board.addMarker(markers.square, move.uci.slice(2, 4));
    if (arrowType) board.addArrow(arrowType, move.uci.slice(0, 2), move.uci.slice(2, 4));
  } else if (lastMove) {
    board.addMarker(markers.frame, lastMove.uci.slice(0, 2));
    board.addMarker(markers.frame, lastMove.uci.slice(2, 4));
  }
  // A king in check (the last move gave it), ringed.
  board.removeMarkers(markers.circleDanger);
  if (lastMove && /[+#]$/.test(lastMove.san)) {
    const king = sideOf(shownFen) === "w" ? "K" : "k";
    squaresOf(shownFen).forEach((row, r) => row.forEach((c, f) => {
      if (c === king) board.addMarker(markers.circleDanger, `${"abcdefgh"[f]}${8 - r}`);
    }));
  }
}

function renderMoves(moves, fen) {
  // A move chosen from the list by keyboard leaves the focus in the list.
  const focusInList = document.activeElement?.classList.contains("move") ?? false;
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
    badge.textContent = badgeOf(move, fen);
    button.append(san, badge);
    button.addEventListener("mouseenter", () => showMarkers(move));
    button.addEventListener("focus", () => showMarkers(move));
    button.addEventListener("mouseleave", () => showMarkers(null));
    button.addEventListener("blur", () => showMarkers(null));
    button.addEventListener("click", () => play(move));
    item.append(button);
    group.querySelector("ul").append(item);
    group.hidden = false;
  }
  if (focusInList) document.querySelector("#moves .move")?.focus();
}

function showError(message) {
  current = null;
  ui.result.textContent = message;
  ui.result.classList.add("error");
  ui.ending.textContent = "";
  renderMoves([], shownFen);
  ui.showMainline.disabled = true;
}

async function show(fen) {
  const mine = ++asked;
  inFlight?.abort();
  const controller = new AbortController();
  inFlight = controller;
  shownFen = fen;
  ui.fen.value = fen;
  ui.side.textContent = sideOf(fen) === "w" ? "White to move" : "Black to move";
  ui.mainline.hidden = true;
  ui.mainline.replaceChildren();
  ui.back.disabled = depth === 0;
  ui.boardText.textContent = describeBoard(fen);
  // The board's picture is named by its position (the SVG is an image).
  board?.view?.svg?.setAttribute("aria-label", "chessboard: " + describeBoard(fen));
  document.body.dataset.loading = "1";
  ui.result.setAttribute("aria-busy", "true");
  delete document.body.dataset.shown;
  if (board) {
    // A position the board cannot read is still sent to the server, which says why.
    try { await board.setPosition(fieldsOf(fen)[0], true); } catch (e) { /* shown below */ }
  }
  let answer, ok;
  try {
    const response = await fetch("/standard?fen=" + encodeURIComponent(fen), { signal: controller.signal });
    answer = await response.json();
    ok = response.ok;
  } catch (e) {
    if (mine !== asked) return;  // another position was asked for meanwhile
    answer = { error: "the server did not answer: " + e.message };
    ok = false;
  }
  if (mine !== asked) return;
  delete document.body.dataset.loading;
  ui.result.setAttribute("aria-busy", "false");
  if (!ok) {
    showError(answer.error || "no answer");
  } else {
    current = answer;
    ui.result.classList.remove("error");
    ui.result.textContent = answer.description;
    ui.ending.textContent = answer.ending
      ? `${answer.ending} table` + (answer.dtm ? ` · ${Math.abs(answer.dtm)} half-moves to mate` : "") : "";
    renderMoves(answer.moves, fen);
    ui.showMainline.disabled = !(answer.category === "win" || answer.category === "loss") || answer.checkmate;
    document.title = `${answer.description} · Quorvane`;
  }
  showMarkers(null);
  document.body.dataset.shown = fen;
}

// mode: "push" a new entry of the history, "replace" the shown one.
function go(fen, mode = "push", move = null) {
  fen = fen.trim();
  lastMove = move;
  if (mode === "push") {
    history.pushState({ depth: depth + 1, move }, "", urlFor(fen));
    depth += 1;
  } else if (mode === "replace") {
    history.replaceState({ depth, move }, "", urlFor(fen));
  }
  return show(fen);
}

function play(move) {
  return go(move.fen, "push", { uci: move.uci, san: move.san });
}

async function showMainline() {
  if (!current) return;
  const mine = asked;
  const from = shownFen;
  let answer;
  try {
    const response = await fetch("/standard/mainline?fen=" + encodeURIComponent(from), { signal: inFlight?.signal });
    answer = await response.json();
  } catch (e) {
    return;
  }
  if (mine !== asked) return;  // the position changed meanwhile
  ui.mainline.replaceChildren();
  // Real move numbers, from the shown position's.
  let [, side, , , , number] = fieldsOf(from);
  number = Number(number) || 1;
  for (const ply of answer.mainline || []) {
    const item = document.createElement("li");
    const label = document.createElement("span");
    label.className = "number";
    label.textContent = side === "w" ? `${number}.` : `${number}...`;
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = ply.san;
    button.addEventListener("click", () => go(ply.fen, "push", { uci: ply.uci, san: ply.san }));
    const dtm = document.createElement("span");
    dtm.className = "dtm";
    dtm.textContent = ply.dtm ?? "#";  // null after the mating move
    item.append(label, button, dtm);
    ui.mainline.append(item);
    if (side === "b") number += 1;
    side = side === "w" ? "b" : "w";
  }
  ui.mainline.hidden = false;
}

// A move made on the board: the list's move from and to those squares (a
// promotion to a queen first).
function onMoveInput(event) {
  if (placing !== null || !current) return false;
  if (event.type === inputTypes.moveInputStarted)
    return current.moves.some((m) => m.uci.startsWith(event.squareFrom));
  if (event.type === inputTypes.validateMoveInput) {
    const uci = event.squareFrom + event.squareTo;
    const move = current.moves.find((m) => m.uci === uci || m.uci === uci + "q") ||
      current.moves.find((m) => m.uci.startsWith(uci));
    if (move) play(move);
    return Boolean(move);
  }
  return true;
}

// The editor: a click on a square places the chosen piece there (or
// empties it).
function onSquare(event) {
  if (placing === null || !event.square) return;
  const squares = squaresOf(shownFen);
  const file = "abcdefgh".indexOf(event.square[0]), rank = 8 - Number(event.square[1]);
  const letter = placing ? (placing[0] === "w" ? placing[1].toUpperCase() : placing[1]) : "";
  squares[rank][file] = squares[rank][file] === letter ? "" : letter;
  go(withBoard(shownFen, squares), "replace");
}

function setEditing(on) {
  placing = on ? (placing ?? "wq") : null;
  ui.edit.setAttribute("aria-pressed", String(on));
  ui.editor.hidden = !on;
  for (const b of ui.editor.querySelectorAll(".palette button"))
    b.setAttribute("aria-checked", String(on && b.dataset.piece === placing));
}

async function loadBoard() {
  try {
    const cm = await import("/cm-chessboard/src/Chessboard.js");
    const { Markers, MARKER_TYPE } = await import("/cm-chessboard/src/extensions/markers/Markers.js");
    const extensions = [{ class: Markers, props: { autoMarkers: null } }];
    try {
      const { Arrows, ARROW_TYPE } = await import("/cm-chessboard/src/extensions/arrows/Arrows.js");
      extensions.push({ class: Arrows });
      arrowType = ARROW_TYPE.default;
    } catch (e) { /* no arrows in this build */ }
    board = new cm.Chessboard($("board"), {
      position: "8/8/8/8/8/8/8/8",
      assetsUrl: "/cm-chessboard/assets/",
      style: { cssClass: "default", showCoordinates: true, animationDuration: 150 },
      extensions,
    });
    markers = MARKER_TYPE;
    inputTypes = cm.INPUT_EVENT_TYPE;
    board.enableMoveInput(onMoveInput);
    board.enableSquareSelect(cm.POINTER_EVENTS.pointerdown, onSquare);
  } catch (e) {
    console.error(e);
    $("board").textContent = "The board is not available: this build of quorvane-tb lacks cm-chessboard (npm ci).";
  }
}

function flip() {
  if (board) board.setOrientation(board.getOrientation() === "w" ? "b" : "w");
}

ui.back.addEventListener("click", () => history.back());
ui.forward.addEventListener("click", () => history.forward());
ui.flip.addEventListener("click", flip);
ui.side.addEventListener("click", () => {
  const f = fieldsOf(ui.fen.value);
  go(`${f[0]} ${f[1] === "w" ? "b" : "w"} - - ${f[4]} ${f[5]}`);  // no en passant for the other side
});
ui.edit.addEventListener("click", () => setEditing(placing === null));
for (const b of ui.editor.querySelectorAll(".palette button"))
  b.addEventListener("click", () => {
    placing = b.dataset.piece;
    setEditing(true);
  });
$("clear").addEventListener("click", () => go(withBoard(shownFen, squaresOf("8/8/8/8/8/8/8/8")), "replace"));
$("swap").addEventListener("click", () => {
  // The board upside down with the colours exchanged: the same position for the other side.
  const swapped = squaresOf(shownFen).reverse()
    .map((row) => row.map((c) => (c === c.toUpperCase() ? c.toLowerCase() : c.toUpperCase())));
  go(withBoard(shownFen, swapped, sideOf(shownFen) === "w" ? "b" : "w"), "replace");
});
$("mirror").addEventListener("click", () => go(withBoard(shownFen, squaresOf(shownFen).map((row) => row.reverse())),
                                                "replace"));
$("fen-form").addEventListener("submit", (event) => {
  event.preventDefault();
  go(ui.fen.value);
});
ui.showMainline.addEventListener("click", showMainline);
window.addEventListener("popstate", (event) => {
  depth = event.state?.depth ?? 0;
  lastMove = event.state?.move ?? null;
  show(fenFromUrl());
});
// Keys, but not while typing a FEN: left and right go back and forward
// (the focus stays where it was), f flips the board.
document.addEventListener("keydown", (event) => {
  if (event.target instanceof HTMLInputElement || event.altKey || event.ctrlKey || event.metaKey) return;
  if (event.key === "ArrowLeft") {
    event.preventDefault();
    history.back();
  } else if (event.key === "ArrowRight") {
    event.preventDefault();
    history.forward();
  } else if (event.key === "f") {
    flip();
  }
});

history.replaceState({ depth: 0 }, "", location.search ? urlFor(fenFromUrl()) : location.pathname);
await loadBoard();
await show(fenFromUrl());
