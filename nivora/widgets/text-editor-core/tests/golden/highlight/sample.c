#include <stdio.h>
/* a comment
   over lines */
int main(void) { return "x" #y; }
"s" #define LATE 1
  #if DEBUG
