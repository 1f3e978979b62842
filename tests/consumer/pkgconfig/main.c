/* consumer TABLES: a C program built with pkg-config; probes KRKQ with Black
 * to move, which Black wins. */
#include <quorvane/tb.h>
#include <stdio.h>

int main(int argc, char** argv) {
  char error[256];
  quorvane_man men[4];
  int count, white_to_move, ep;
  unsigned castling;
  quorvane_result r;
  quorvane_tb* tb;
  if (argc != 2) return 2;
  tb = quorvane_open(argv[1], error, sizeof error);
  if (!tb) {
    fprintf(stderr, "consumer: %s\n", error);
    return 1;
  }
  if (quorvane_parse_fen("kq6/1R6/8/2K5/8/8/8/8 b - - 0 1", men, &count, &white_to_move, &castling, &ep, error,
                         sizeof error) != QUORVANE_OK ||
      quorvane_probe(tb, men, count, white_to_move, castling, ep, &r) != QUORVANE_OK) {
    quorvane_close(tb);
    return 1;
  }
  printf("KRKQ, Black to move: wdl %d dtm %d mate in %d\n", r.wdl, r.dtm, r.mate_in);
  quorvane_close(tb);
  return 0;
}
