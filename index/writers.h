// Writers of the folded table files. Each reads the raw tables the ending
// left and writes full tables (and the bitbases its catalogue entry names)
// into the working folder; a failure throws TableFileError.
#pragma once
#include <string>

#include "index/catalogue.h"

// NAME.FTW and NAME.FTB (the catalogue's file size) and the bitbases of the
// ending named in the catalogue, from the raw tables its passes left.
void WriteEndingFiles(const std::string& name);
