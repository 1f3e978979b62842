/* dlclose LIBRARY: loads the shared library, opens nothing, unloads it, and
 * says whether it is gone from the process's mappings. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

static int Mapped(const char* name) {
  char line[4096];
  int found = 0;
  FILE* maps = fopen("/proc/self/maps", "r");
  if (!maps) return -1;
  while (fgets(line, sizeof line, maps))
    if (strstr(line, name)) found = 1;
  fclose(maps);
  return found;
}

int main(int argc, char** argv) {
  void* lib;
  if (argc != 2) return 2;
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib || !dlsym(lib, "quorvane_probe")) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  if (Mapped("libquorvane_probe") != 1) return 1;
  dlclose(lib);
  printf("%s\n", Mapped("libquorvane_probe") == 0 ? "unloaded" : "still mapped");
  return 0;
}
