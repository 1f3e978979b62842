/* threads_probe TABLES [MORE...]: a C program against the installed library.
 * Eight threads probe one handle (the folders as one search path, a cache of
 * 16 MB, far less than the tables) at once; every answer must equal the
 * one-thread answer, and ThreadSanitizer must stay silent. Each material of
 * the folders gets the same share of the positions, so the five-men tables
 * (many blocks, most of them evicted again) are probed as much as the small
 * ones. */
#include <pthread.h>
#include <quorvane/tb.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define CASES 6000
#define THREADS 8

typedef struct probe_case {
  quorvane_man men[QUORVANE_MAX_MEN];
  int count, white_to_move;
  quorvane_status status; /* OK, or MISSING_TABLE where a folder holds one colouring only */
  quorvane_result result;
  int root_count, best_to;
} probe_case;

static probe_case cases[CASES];
static int case_count;
static quorvane_tb* tb;

static uint64_t rng_state = 7;
static unsigned next_random(void) {
  rng_state = rng_state * 6364136223846793005ull + 1442695040888963407ull;
  return (unsigned)(rng_state >> 33);
}

static int same(const quorvane_result* a, const quorvane_result* b) {
  return a->wdl == b->wdl && a->dtm == b->dtm && a->mate_in == b->mate_in && a->checkmate == b->checkmate &&
         a->stalemate == b->stalemate;
}

typedef struct worker {
  int first, wrong;
} worker;

static void* probe_all(void* arg) {
  worker* w = arg;
  for (int i = w->first; i < case_count * 2; i += 3) {
    const probe_case* c = &cases[i % case_count];
    quorvane_result r;
    if (quorvane_probe(tb, c->men, c->count, c->white_to_move, 0, QUORVANE_NO_SQUARE, &r) != c->status ||
        (c->status == QUORVANE_OK && !same(&r, &c->result)))
      ++w->wrong;
    if (i % 5 == 0) {
      quorvane_root_move moves[QUORVANE_MAX_MOVES];
      int n = 0;
      quorvane_probe_root(tb, c->men, c->count, c->white_to_move, 0, QUORVANE_NO_SQUARE, moves, QUORVANE_MAX_MOVES,
                          &n);
      if (n != c->root_count || (n && moves[0].to != c->best_to)) ++w->wrong;
    }
  }
  return NULL;
}

int main(int argc, char** argv) {
  char error[512];
  quorvane_options options;
  pthread_t threads[THREADS];
  worker workers[THREADS];
  int endings, wrong = 0, five = 0;
  if (argc < 2) return 2;
  memset(&options, 0, sizeof options);
  options.size = sizeof options;
  options.cache_bytes = (size_t)16 << 20;
  tb = quorvane_open_with(argv[1], &options, error, sizeof error);
  for (int i = 2; tb && i < argc; ++i)
    if (quorvane_add_folder(tb, argv[i], error, sizeof error) != QUORVANE_OK) {
      quorvane_close(tb);
      tb = NULL;
    }
  if (!tb) {
    fprintf(stderr, "threads_probe: %s\n", error);
    return 1;
  }
  endings = quorvane_ending_count(tb);
  for (int tries = 0; case_count < CASES; ++tries) {
    const char* name = quorvane_ending_name(tb, tries % endings);
    probe_case* c = &cases[case_count];
    quorvane_root_move moves[QUORVANE_MAX_MOVES];
    int white = 1;
    memset(c, 0, sizeof *c);
    for (int i = 0; name[i] && c->count < QUORVANE_MAX_MEN; ++i) {
      if (name[i] == 'K' && i > 0) white = 0;
      c->men[c->count].piece = name[i];
      c->men[c->count].white = white;
      c->men[c->count].square = (int)(next_random() % 64);
      ++c->count;
    }
    c->white_to_move = (int)(next_random() % 2);
    c->status = quorvane_probe(tb, c->men, c->count, c->white_to_move, 0, QUORVANE_NO_SQUARE, &c->result);
    if (c->status == QUORVANE_ILLEGAL) continue;
    if (c->status != QUORVANE_OK && c->status != QUORVANE_MISSING_TABLE) {
      fprintf(stderr, "threads_probe: a position of %s answers status %d\n", name, (int)c->status);
      quorvane_close(tb);
      return 1;
    }
    quorvane_probe_root(tb, c->men, c->count, c->white_to_move, 0, QUORVANE_NO_SQUARE, moves, QUORVANE_MAX_MOVES,
                        &c->root_count);
    c->best_to = c->root_count ? moves[0].to : -1;
    five += c->count == 5 && c->status == QUORVANE_OK;
    ++case_count;
  }
  for (int t = 0; t < THREADS; ++t) {
    workers[t].first = t;
    workers[t].wrong = 0;
    pthread_create(&threads[t], NULL, probe_all, &workers[t]);
  }
  for (int t = 0; t < THREADS; ++t) {
    pthread_join(threads[t], NULL);
    wrong += workers[t].wrong;
  }
  printf("%d threads, %d positions (%d of five men) of %d materials (%d men at most) probed twice over: "
         "%d answers differ from the one-thread answers\n",
         THREADS, case_count, five, endings, quorvane_max_men(tb), wrong);
  quorvane_close(tb);
  return wrong == 0 ? 0 : 1;
}
