// The web explorer in a real headless Chromium: loads a known position,
// reads the result and the moves, hovers and clicks a move, goes back, opens
// the mainline, plays a move on the board, sets a position up in the
// editor, goes back and forward with the keys, races two quick clicks, and
// saves screenshots of a laptop window (light and dark) and a phone.
//   node explorer.mjs QUORVANE_TB TABLES ARTIFACTS
// Exits 77 (skipped) when chromium or playwright-core is absent.
import { spawn, execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";

const [tb, tables, artifacts] = process.argv.slice(2);

function skip(why) {
  console.log("SKIPPED: " + why);
  process.exit(77);
}

let chromium;
try {
  ({ chromium } = await import("playwright-core"));
} catch {
  skip("playwright-core is not installed (npm ci)");
}
let executablePath = process.env.CHROMIUM;
if (!executablePath) {
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      executablePath = execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
      if (executablePath) break;
    } catch { /* next */ }
  }
}
if (!executablePath) skip("no chromium on PATH (apt-get install chromium)");

let failures = 0;
function check(what, ok, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${ok ? "" : "  " + detail}`);
  if (!ok) failures += 1;
}

const server = spawn(tb, ["serve", "--tables", tables, "--bind", "127.0.0.1:0"],
                     { stdio: ["ignore", "ignore", "pipe"] });
const base = await new Promise((resolve, reject) => {
  let text = "";
  server.stderr.on("data", (chunk) => {
    text += chunk;
    const match = text.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
    if (match) resolve(`http://127.0.0.1:${match[1]}`);
  });
  server.on("exit", (code) => reject(new Error(`the server ended with ${code}: ${text}`)));
});

mkdirSync(artifacts, { recursive: true });
const browser = await chromium.launch({
  executablePath,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  const shown = (fen) => page.waitForFunction((f) => document.body.dataset.shown === f, fen);

  const start = "8/8/8/8/8/2k5/8/K6Q w - - 0 1";
  await page.goto(`${base}/?fen=${start.replaceAll(" ", "_")}`);
  await shown(start);
  check("the result in words", (await page.textContent("#result")) === "White mates in 6",
        await page.textContent("#result"));
  const winning = page.locator('#moves .group[data-group="win"] .move');
  check("winning moves listed", (await winning.count()) > 0);
  check("the best move first with its badge",
        (await winning.first().textContent()) === "Qe4White mates in 6", await winning.first().textContent());
  check("no losing moves in a queen ending", await page.locator('#moves .group[data-group="loss"]').isHidden());
  check("the board shows the pieces", (await page.locator("#board .piece").count()) === 3);

  await winning.first().hover();
  check("hover marks the move's squares", (await page.locator("#board .marker-square").count()) === 2);

  const after = "8/8/8/8/4Q3/2k5/8/K7 b - - 0 1";
  await winning.first().click();
  await shown(after);
  check("a click plays the move into the URL", page.url().endsWith("?fen=8/8/8/8/4Q3/2k5/8/K7_b_-_-_0_1"), page.url());
  check("the new result", (await page.textContent("#result")) === "White mates in 5", await page.textContent("#result"));
  check("Black's moves are all losing",
        (await page.locator('#moves .group[data-group="loss"] .move').count()) > 0 &&
        await page.locator('#moves .group[data-group="win"]').isHidden());

  await page.click("#back");
  await shown(start);
  check("back returns to the first position", (await page.textContent("#result")) === "White mates in 6");
  await page.click("#forward");
  await shown(after);
  check("forward plays it again", page.url().includes("4Q3"));

  await page.click("#show-mainline");
  await page.waitForSelector("#mainline li");
  check("the mainline", (await page.locator("#mainline li").count()) === 10,
        String(await page.locator("#mainline li").count()));

  await page.fill("#fen", "8/8/8/3k4/8/8/8/K7 w - - 0 1");
  await page.press("#fen", "Enter");
  await shown("8/8/8/3k4/8/8/8/K7 w - - 0 1");
  check("a draw in words", (await page.textContent("#result")) === "Draw: insufficient material");

  await page.click("#side");
  await shown("8/8/8/3k4/8/8/8/K7 b - - 0 1");
  check("the side-to-move switch", page.url().includes("K7_b"), page.url());

  await page.fill("#fen", "8/8/8/8/8/8/8/Kk6 w - - 0 1");
  await page.press("#fen", "Enter");
  await shown("8/8/8/8/8/8/8/Kk6 w - - 0 1");
  check("an illegal position says so", (await page.textContent("#result")) === "illegal position");

  // The mainline with real move numbers, a ply of it clickable.
  await page.goto(`${base}/?fen=${start.replaceAll(" ", "_")}`);
  await shown(start);
  await page.click("#show-mainline");
  await page.waitForSelector("#mainline li");
  const firstPly = await page.locator("#mainline li").first().textContent();
  check("the mainline numbers its moves", firstPly.startsWith("1.Qe4"), firstPly);
  await page.locator("#mainline li button").nth(1).click();
  await page.waitForFunction(() => document.body.dataset.shown && document.body.dataset.shown.includes(" w "));
  check("a ply of the mainline plays up to it", (await page.textContent("#result")) === "White mates in 5",
        await page.textContent("#result"));

  // A move on the board: a click on the queen, then on e4.
  await page.goto(`${base}/?fen=${start.replaceAll(" ", "_")}`);
  await shown(start);
  await page.click('#board [data-square="h1"]');
  await page.click('#board .square[data-square="e4"]', { force: true });
  await shown(after);
  check("a move played on the board", page.url().includes("4Q3"), page.url());
  check("the last move is marked", (await page.locator("#board .marker-frame").count()) === 2,
        String(await page.locator("#board .marker-frame").count()));
  check("no check, no ring", (await page.locator("#board .marker-circle-danger").count()) === 0);

  // A check rings the king: Qh8+ from the start.
  await page.goBack();
  await shown(start);
  await page.locator('#moves .move[data-uci="h1h8"]').click();
  await shown("7Q/8/8/8/8/2k5/8/K7 b - - 0 1");
  check("a king in check is ringed", (await page.locator("#board .marker-circle-danger").count()) === 1);
  await page.goBack();
  await shown(start);
  await page.click('#board [data-square="h1"]');
  await page.click('#board .square[data-square="e4"]', { force: true });
  await shown(after);

  // The keys: left goes back, right forward, f flips.
  await page.locator("body").press("ArrowLeft");
  await shown(start);
  check("the left arrow goes back", (await page.textContent("#result")) === "White mates in 6");
  await page.locator("body").press("ArrowRight");
  await shown(after);
  check("the right arrow goes forward", page.url().includes("4Q3"));
  const h8Below = () => page.waitForFunction(() => {
    const y = (s) => document.querySelector(`#board .square[data-square="${s}"]`).getBoundingClientRect().y;
    return y("h8") > y("a1");
  }, null, { timeout: 3000 }).then(() => true, () => false);
  await page.locator("body").press("f");
  check("f flips the board", await h8Below());
  await page.locator("body").press("f");

  // Two quick clicks, then back: the board, the URL and the answer agree.
  await page.goto(`${base}/?fen=${start.replaceAll(" ", "_")}`);
  await shown(start);
  await winning.nth(0).click();
  await page.locator("#moves .move").first().click();
  await page.goBack();
  await page.waitForFunction(() => document.body.dataset.shown && !document.body.dataset.loading);
  const agreed = await page.evaluate(() => ({
    url: new URLSearchParams(location.search).get("fen").replaceAll("_", " "),
    shown: document.body.dataset.shown, field: document.getElementById("fen").value,
  }));
  check("after a race the URL, the board and the answer show one position",
        agreed.url === agreed.shown && agreed.shown === agreed.field, JSON.stringify(agreed));

  // The editor: a Black rook placed on d5, the colours swapped, mirrored.
  await page.goto(`${base}/?fen=${start.replaceAll(" ", "_")}`);
  await shown(start);
  await page.click("#edit");
  await page.click('.palette button[data-piece="br"]');
  await page.click('#board .square[data-square="d5"]', { force: true });
  const withRook = "8/8/8/3r4/8/2k5/8/K6Q w - - 0 1";
  await shown(withRook);
  check("the editor places a piece", (await page.inputValue("#fen")) === withRook, await page.inputValue("#fen"));
  check("the editor's position is answered", (await page.textContent("#result")).length > 0);
  await page.click("#swap");
  await shown("k6q/8/2K5/8/3R4/8/8/8 b - - 0 1");
  check("swap colours turns the board and the side", page.url().includes("k6q"), page.url());
  await page.click("#mirror");
  await shown("q6k/8/5K2/8/4R3/8/8/8 b - - 0 1");
  check("mirror exchanges the files", page.url().includes("q6k"), page.url());
  await page.click("#clear");
  await shown("8/8/8/8/8/8/8/8 b - - 0 1");
  check("clear empties the board", (await page.locator("#board .piece").count()) === 0);
  await page.click("#edit");

  // Keyboard play: a move chosen with Enter leaves the focus in the new list.
  await page.goto(`${base}/?fen=${start.replaceAll(" ", "_")}`);
  await shown(start);
  await winning.first().focus();
  await page.keyboard.press("Enter");
  await shown(after);
  check("the focus stays in the move list",
        await page.evaluate(() => document.activeElement?.classList.contains("move") ?? false));

  // Accessibility: axe-core finds nothing on the page, light and dark.
  const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");
  for (const scheme of ["light", "dark"]) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.addScriptTag({ path: axePath });
    const violations = await page.evaluate(async () =>
      (await window.axe.run(document)).violations.map((v) => `${v.id}: ${v.nodes.length}`));
    check(`axe-core finds no violations (${scheme})`, violations.length === 0, violations.join("; "));
  }
  await page.emulateMedia({ colorScheme: "light" });

  await page.goto(`${base}/?fen=${start.replaceAll(" ", "_")}`);
  await shown(start);
  await page.click("#flip");
  await page.screenshot({ path: join(artifacts, "explorer-laptop.png"), fullPage: true });
  // Dark mode follows the system's.
  await page.emulateMedia({ colorScheme: "dark" });
  const paper = await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
  check("dark mode", paper === "rgb(13, 17, 23)", paper);
  await page.screenshot({ path: join(artifacts, "explorer-laptop-dark.png"), fullPage: true });
  check("no script errors", errors.length === 0, errors.join("; "));

  const phone = await browser.newPage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true });
  await phone.goto(`${base}/?fen=${start.replaceAll(" ", "_")}`);
  await phone.waitForFunction((f) => document.body.dataset.shown === f, start);
  const width = await phone.evaluate(() => document.documentElement.scrollWidth);
  check("the phone page does not scroll sideways", width <= 390, String(width));
  await phone.screenshot({ path: join(artifacts, "explorer-phone.png"), fullPage: true });
} finally {
  await browser.close();
  server.kill("SIGTERM");
}
console.log(failures === 0 ? "all checks passed" : `${failures} checks failed`);
process.exit(failures === 0 ? 0 : 1);
