// Defines one global integer that starts at zero, nothing else.
int guest = 0;
