/* Quorvane tablebase probing: the C interface.
 *
 * Depth-to-mate tables of three to five men, read from one or more folders
 * that the generator wrote. Open once, probe from any number of threads,
 * close. Opening reads no cells: of an engine's file (NAME.qtb) it reads
 * the header and the end of the block index, of a four-men file its size. A probe reads
 * (pread) and decodes the one block it needs into a cache shared by all
 * tables, bounded by the size given at open (64 MB by default); a probe
 * whose blocks are held allocates nothing. A block that cannot be read
 * (a file truncated under the reader) or fails its checksum gives
 * QUORVANE_CORRUPT_TABLE. Probes never throw.
 *
 *   char error[256];
 *   quorvane_tb* tb = quorvane_open("tables", error, sizeof error);
 *   quorvane_man men[3] = {{'K', 1, 0}, {'Q', 1, 9}, {'K', 0, 37}};  // Ka1 Qb2, Kf5
 *   quorvane_result r;
 *   if (quorvane_probe(tb, men, 3, 1, 0, QUORVANE_NO_SQUARE, &r) == QUORVANE_OK)
 *     printf("%d %d\n", r.wdl, r.dtm);   // 1 19: White mates in 10 moves
 *   quorvane_close(tb);
 *
 * Squares: a1 = 0, b1 = 1, ..., h8 = 63. Pieces: 'K' 'Q' 'R' 'B' 'N' 'P'.
 *
 * Compatibility: within a major version calls are only added, and every
 * call keeps its meaning; structs that may grow carry their size as their
 * first field; new status values may be added, so treat any status you do
 * not know as an error. quorvane_version() names the library loaded.
 */
#ifndef QUORVANE_TB_H
#define QUORVANE_TB_H

#include <stddef.h>

#if defined(_WIN32)
#define QUORVANE_API
#elif defined(__GNUC__)
#define QUORVANE_API __attribute__((visibility("default")))
#else
#define QUORVANE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANE_VERSION_MAJOR 1
#define QUORVANE_VERSION_MINOR 3
#define QUORVANE_VERSION_PATCH 0
#define QUORVANE_NO_SQUARE (-1)
/* The most men a position of the tables has. */
#define QUORVANE_MAX_MEN 5
/* The bound of the block cache when none is given. */
#define QUORVANE_DEFAULT_CACHE_BYTES ((size_t)64 << 20)

typedef struct quorvane_tb quorvane_tb;

typedef enum quorvane_status {
  QUORVANE_OK = 0,
  QUORVANE_ILLEGAL = 1,       /* cannot arise: kings touching, men on one square, a pawn on rank 1
                                 or 8, the side not to move in check, an impossible en-passant square */
  QUORVANE_MISSING_TABLE = 2, /* no table decides it: the material is not covered or a file is absent */
  QUORVANE_UNSUPPORTED = 3,   /* castling rights */
  QUORVANE_INVALID = 4,       /* not a position: a square off the board, an unknown piece, a king
                                 missing or doubled, more than five men, a null pointer */
  QUORVANE_BUFFER_TOO_SMALL = 5,
  QUORVANE_CORRUPT_TABLE = 6, /* a table disagrees with itself (a position of the best line has no
                                 move that keeps the mate it is scored), or a block of it cannot be read */
  QUORVANE_IO_ERROR = 7        /* a folder or a table file cannot be read (quorvane_add_folder) */
} quorvane_status;

/* Room for every legal move of a position (root moves), with en passant. */
#define QUORVANE_MAX_MOVES 130

typedef struct quorvane_man {
  char piece; /* 'K', 'Q', 'R', 'B', 'N' or 'P' */
  int white;  /* non-zero for White */
  int square; /* 0 (a1) .. 63 (h8) */
} quorvane_man;

typedef struct quorvane_result {
  int wdl;                   /* for the side to move: 1 win, 0 draw, -1 loss */
  int dtm;                   /* half-moves to mate: positive when the side to move wins, negative when it
                                loses, 0 for a draw or a side to move that is checkmated */
  int mate_in;               /* moves of the winning side to mate, its mating move included; 0 without a win */
  int checkmate;             /* the side to move is checkmated (wdl -1, dtm 0) */
  int stalemate;             /* the side to move is stalemated (a draw) */
  int insufficient_material; /* KK, KBK, KNK in either colouring: a draw */
  char ending[8];            /* our table of the material as it stands, White first, e.g. "KQKR"; "" for none */
  char missing[8];           /* QUORVANE_MISSING_TABLE: the ending whose table would decide it */
  int white_unknown;         /* QUORVANE_MISSING_TABLE: whether White's chances are unknown; when only */
  int black_unknown;         /* one side's are, the other side is known not to win */
} quorvane_result;

typedef struct quorvane_root_move {
  int from, to;          /* squares */
  char promotion;        /* 'Q', 'R', 'N' ... or 0 */
  int en_passant;        /* non-zero for an en-passant capture */
  int status;            /* a quorvane_status for the position after the move */
  quorvane_result after; /* that position, from the side then to move */
} quorvane_root_move;

/* The library's version, "MAJOR.MINOR.PATCH" as the macros above name it
 * (of the library loaded, which may be newer than the header a program was
 * built with). */
QUORVANE_API const char* quorvane_version(void);

/* Options of quorvane_open_with. Set `size` to sizeof(quorvane_options);
 * fields a later version adds past it take their defaults. */
typedef struct quorvane_options {
  size_t size;
  size_t cache_bytes; /* the bound of the decoded blocks kept; 0 for QUORVANE_DEFAULT_CACHE_BYTES */
} quorvane_options;

/* Opens a folder of tables and looks up every table file it holds (of
 * NAME.qtb, the header and the end of the block index; of a four-men file,
 * its size).
 * Returns NULL with a message in `error` (when not NULL) if the folder does
 * not exist or a table file in it cannot be read, is of the wrong size or
 * has a corrupt header. Tables that are absent are simply not covered.
 * Several handles may be open at once. */
QUORVANE_API quorvane_tb* quorvane_open(const char* folder, char* error, size_t error_size);
/* The same with options (NULL: the defaults). */
QUORVANE_API quorvane_tb* quorvane_open_with(const char* folder, const quorvane_options* options, char* error,
                                             size_t error_size);
/* Adds a folder to look in after those already open (a search path, as
 * several folders of one set): a material is read from the first folder
 * that holds its table. QUORVANE_IO_ERROR with a message when the folder
 * does not exist or a table file in it cannot be read. Not while other
 * threads probe the handle. */
QUORVANE_API quorvane_status quorvane_add_folder(quorvane_tb* tb, const char* folder, char* error,
                                                 size_t error_size);
QUORVANE_API void quorvane_close(quorvane_tb* tb);

/* The largest number of men of the tables present (3 to 5; 0 for none). */
QUORVANE_API int quorvane_max_men(const quorvane_tb* tb);
/* How many materials have tables present (a four-men ending with both its
 * files, or an engine's NAME.qtb), and the name of the i-th ("KQK", "KQKR",
 * "KRPKR", ...), NULL past the end. */
QUORVANE_API int quorvane_ending_count(const quorvane_tb* tb);
QUORVANE_API const char* quorvane_ending_name(const quorvane_tb* tb, int i);

/* Probes a position: `count` men (kings included, any order), the side to
 * move, castling rights (any non-zero value: QUORVANE_UNSUPPORTED) and the
 * en-passant square (QUORVANE_NO_SQUARE for none), which is resolved one ply
 * deep: the position is worth its best move, the captures included. */
QUORVANE_API quorvane_status quorvane_probe(const quorvane_tb* tb, const quorvane_man* men, int count,
                                            int white_to_move, unsigned castling, int ep_square,
                                            quorvane_result* result);

/* Every legal move of the position with the result after it, best first for
 * the side to move (the quickest mate, draws, undecided moves, the longest
 * loss). Every promotion is listed, each valued from the table it leads to
 * (QUORVANE_MISSING_TABLE in its status where that table is absent); a double
 * step that an enemy pawn can take en passant is valued with that capture.
 * Stores at most `capacity` moves (QUORVANE_MAX_MOVES always suffice, and 64
 * for four men) and their number in `*stored`; QUORVANE_BUFFER_TOO_SMALL when
 * some did not fit. */
QUORVANE_API quorvane_status quorvane_probe_root(const quorvane_tb* tb, const quorvane_man* men, int count,
                                                 int white_to_move, unsigned castling, int ep_square,
                                                 quorvane_root_move* moves, int capacity, int* stored);

/* The best line from the position: the winner's quickest mate against the
 * longest resistance, as root moves (each with the result after it), up to
 * the mate. Empty for a position that is a draw or already over. Stores at
 * most `capacity` moves (QUORVANE_BUFFER_TOO_SMALL when the line is longer;
 * no line is longer than 245 plies); QUORVANE_CORRUPT_TABLE, with the moves
 * up to the faulty position stored, when a table disagrees with itself; the
 * status of the position otherwise. */
QUORVANE_API quorvane_status quorvane_best_line(const quorvane_tb* tb, const quorvane_man* men, int count,
                                                int white_to_move, unsigned castling, int ep_square,
                                                quorvane_root_move* line, int capacity, int* stored);

/* Reads a FEN (board, side to move, castling, en-passant square; the move
 * counters are optional) into men, side, castling bits (K=1, Q=2, k=4, q=8)
 * and en-passant square. At most four men (the array's size in version
 * 1.0); quorvane_parse_fen_men takes more. Returns QUORVANE_OK or
 * QUORVANE_INVALID with a message in `error`. */
QUORVANE_API quorvane_status quorvane_parse_fen(const char* fen, quorvane_man men[4], int* count, int* white_to_move,
                                                unsigned* castling, int* ep_square, char* error, size_t error_size);
/* The same into `men` of `capacity` places (QUORVANE_MAX_MEN always
 * suffice): QUORVANE_INVALID when the board has more men than that. */
QUORVANE_API quorvane_status quorvane_parse_fen_men(const char* fen, quorvane_man* men, int capacity, int* count,
                                                    int* white_to_move, unsigned* castling, int* ep_square,
                                                    char* error, size_t error_size);

/* A status in words: "ok", "illegal position", ... */
QUORVANE_API const char* quorvane_status_text(quorvane_status status);

#ifdef __cplusplus
}
#endif

#endif /* QUORVANE_TB_H */
