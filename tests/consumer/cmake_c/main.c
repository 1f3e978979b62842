/* engine TABLES: a C program linked with the static library, with globals
 * named as the library's own helpers are; probes KQK. */
#include <quorvane/tb.h>
#include <stdio.h>

/* An engine's own names: the library must not define them too. */
unsigned long long BitMask[64];
int SquareOf(int file, int rank) { return rank * 8 + file; }
int KingsApart = 1;

int main(int argc, char** argv) {
  char error[256];
  quorvane_man men[3] = {{'K', 1, 0}, {'Q', 1, 9}, {'K', 0, 37}};
  quorvane_result r;
  quorvane_tb* tb;
  if (argc != 2) return 2;
  BitMask[0] = 1;
  tb = quorvane_open(argv[1], error, sizeof error);
  if (!tb) {
    fprintf(stderr, "engine: %s\n", error);
    return 1;
  }
  if (quorvane_probe(tb, men, 3, 1, 0, QUORVANE_NO_SQUARE, &r) != QUORVANE_OK) return 1;
  printf("KQK wdl %d dtm %d, own globals %llu %d %d\n", r.wdl, r.dtm, BitMask[0], SquareOf(1, 1), KingsApart);
  quorvane_close(tb);
  return 0;
}
