/*
 * Runs the preparation steps in order, board tables first, cell tables last.
 */
#include "prepares/attacks.h"
#include "prepares/board.h"
#include "prepares/cells.h"
#include "prepares/numbering.h"

void PrepareTables() {
  PrepareBoardTables();
  PrepareNumberingTables();
  fast::Prepare();
  PrepareCellTables();
}
