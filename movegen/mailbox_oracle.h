// Move, un-move and attack sets of kings, pieces and pawns, stepped square by
// square on the mailbox board: the slow, plain oracle the tests and the
// benchmarks hold the generators' bitboard sets (fastsets.h, pawnsets.h)
// against. The generator itself never calls these. Every operation
// takes MailboxSquares in the order White king, Black king, third man, fourth
// man (0 for an absent or transparent man) and returns a Bitboard.
#pragma once
#include "prepares/board.h"

// King steps of s1 that are KingsApart from s2: WhiteKingSet(a1, c3, 0, 0) = {a2, b1}.
Bitboard WhiteKingSet(int s1, int s2, int s3, int s4);
// King steps of s2 that are KingsApart from s1.
Bitboard BlackKingSet(int s1, int s2, int s3, int s4);

// Rays from s3 ending on the first of s4, s1, s2 (that square included).
// QueenSet(c3, 0, a1, 0): the diagonal holds b2 and c3 and stops.
Bitboard QueenSet(int s1, int s2, int s3, int s4);
Bitboard RookSet(int s1, int s2, int s3, int s4);
Bitboard BishopSet(int s1, int s2, int s3, int s4);
// Rays from s4 ending before s1 or s2 and on s3 (included).
// QueenSetExcl(0, 0, a4, a1): the file holds a2, a3, a4 and stops.
Bitboard QueenSetExcl(int s1, int s2, int s3, int s4);
Bitboard RookSetExcl(int s1, int s2, int s3, int s4);
Bitboard BishopSetExcl(int s1, int s2, int s3, int s4);
// The eight jumps of s4 on the board: KnightSet(0, 0, 0, a1) = {b3, c2}.
Bitboard KnightSet(int s1, int s2, int s3, int s4);

// Pawn sets; a is the White king, b the Black king, p the pawn, enemy the one
// man of the other side the pawn may take (0 when there is none).
Bitboard WhitePawnSet(int a, int b, int p, int enemy);
// Squares the pawn now on p came from; when enemy == p, the squares from
// which it took a man on p.
Bitboard WhitePawnUnSet(int a, int b, int p, int enemy);
Bitboard WhitePawnAttackSet(int p);
Bitboard BlackPawnSet(int a, int b, int p, int enemy);
Bitboard BlackPawnUnSet(int a, int b, int p, int enemy);
Bitboard BlackPawnAttackSet(int p);
