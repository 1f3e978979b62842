// Writers of the folded table files. Each reads the raw tables the ending
// left and writes full tables (and bitbases when asked) into the working
// folder; a failure throws TableFileError.
#pragma once
#include <string>

// KQK, KRK: name + ".FTW", ".FTB" (29568 bytes), ".BBW", ".BBB" on request.
void WriteThreeMenFiles(const std::string& name, bool withBitbases);
// The ten pieceless four-men endings: ".FTW", ".FTB" (1892352 bytes) and
// ".BBW", ".BBB" (236544 bytes).
void WriteFourMenFiles(const std::string& name, bool withBitbases);
// KPK: ".FTW", ".FTB" (86688 bytes).
void WriteKpkFiles(const std::string& name);
// Endings keyed by the White pawn (third man): ".FTW", ".FTB" (5548032 bytes)
// and "AB"/"CD" bitbase halves, or one ".BBW"/".BBB" pair for "KPKP".
void WriteWhitePawnFiles(const std::string& name, bool withBitbases);
// Endings keyed by the Black pawn (fourth man): KRKP, KQKP.
void WriteBlackPawnFiles(const std::string& name, bool withBitbases);
